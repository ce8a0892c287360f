// The offline store's files as a crash or another program may leave them: the state file
// read whole, then (after a line "--journal--") journal lines, each parsed as the store
// parses them and read as the queued operation a line carries.
#include "data/jsonparse.h"
#include "fuzzsupport.h"
#include "offline/memoryofflinestore.h"
#include "offline/offlinestatefile.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    const QByteArray input = fuzzing::bytes(data, size);
    const qsizetype cut = input.indexOf("\n--journal--\n");
    MemoryOfflineStore memory;
    (void)readStateFile(cut < 0 ? input : input.left(cut), memory);
    if (cut < 0) return 0;
    for (const QByteArray &line : input.mid(cut + 13).split('\n')) {
        Json entry;
        if (!parseJsonText(line, entry, kJsonStoredMaxDepth) || !entry.is_object()) continue;
        bool clean = true;
        for (auto it = entry.begin(); it != entry.end(); ++it)
            (void)readStateOp(it.value(), clean);
    }
    return 0;
}
