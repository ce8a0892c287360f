// The local service's reader of multipart/form-data bodies: the first line is the
// request's content type, the rest its body.
#include "multipart.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto [contentType, body] = fuzzing::headAndRest(fuzzing::bytes(data, size));
    if (const auto parts = localservice::parseMultipart(body, contentType)) {
        for (const auto &part : *parts)
            (void)localservice::findPart(*parts, part.name);
        (void)localservice::findPart(*parts, QStringLiteral("file"));
    }
    return 0;
}
