// The local service's reader of a video's container boxes: the input is the stored file.
#include "fuzzsupport.h"
#include "mediavideo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const localservice::StoredVideoFacts facts = localservice::readStoredVideoFacts(fuzzing::bytes(data, size));
    // A size the reader gives is whole pixels of a 16.16 field.
    if ((facts.widthPx && (*facts.widthPx < 0 || *facts.widthPx > 0xFFFF)) ||
        (facts.heightPx && (*facts.heightPx < 0 || *facts.heightPx > 0xFFFF)))
        __builtin_trap();
    return 0;
}
