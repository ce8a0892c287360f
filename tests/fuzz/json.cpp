// Any text read by the program's own JSON reader, against nlohmann's parser: both refuse
// it, or both make the same value of it with the same number types.
#include "../data/jsonlibraryread.h"
#include "data/jsonparse.h"
#include "fuzzsupport.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    int depth = 0, deepest = 0;
    for (const char c : text) {
        if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    // Past that depth the program refuses what the library reads, on purpose.
    if (deepest > kJsonMaxDepth) return 0;
    const QString differs = testing::readsAsTheLibrary(text);
    if (!differs.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(differs));
        std::abort();
    }
    return 0;
}
