// A profile file the user picks: an HTML table export read into a profile and into a
// one-dive dump, and that dump read back into the profile the chart shows.
#include "features/dive_edit/import/readers/dumpprofile.h"
#include "features/dive_edit/import/readers/htmprofile.h"
#include "features/dive_edit/profile/profilepoints.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    const QByteArray bytes = fuzzing::bytes(data, size);
    (void)looksLikePelarvindeHtmProfile(bytes);
    if (const auto profile = parsePelarvindeHtmProfile(bytes)) {
        (void)meanDepthFromPoints(profile->points);
        (void)stopTimeFromPoints(profile->points);
        (void)tankPressureFromPoints(profile->points);
    }
    if (const auto dump = pelarvindeHtmToLibdcDump(bytes)) (void)profileFromLibdcDump(*dump, 0);
    return 0;
}
