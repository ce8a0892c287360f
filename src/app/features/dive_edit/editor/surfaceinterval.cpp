/*
 * Turns the gap between two instants, counted in microseconds, into whole minutes.
 */
#include "features/dive_edit/editor/surfaceinterval.h"

namespace {
constexpr qint64 kTwelveHoursUs = 43'200'000'000;
constexpr qint64 kMinuteUs = 60'000'000;
} // namespace

std::optional<qint64> surfaceIntervalMinutes(const std::optional<Instant> &previousEnd,
                                             const Instant &start) {
    if (!previousEnd) return std::nullopt;
    const qint64 d = start.micros() - previousEnd->micros();
    // Exactly 12 hours still counts and gives 720; one microsecond more gives none.
    if (d < 0 || d > kTwelveHoursUs) return std::nullopt;
    return d / kMinuteUs;
}
