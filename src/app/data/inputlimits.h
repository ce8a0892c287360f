#pragma once

#include <QtGlobal>
#include <optional>

// What a reader of outside input (a file the user picks, a dump, a service answer, a typed
// value) accepts before it computes with a number. No real dive lies beyond these bounds,
// and sums and products of values within them cannot overflow; a value outside is refused
// the way the reader refuses any malformed one.

// Seconds a dive lasts at most, and how far from its start a time in its profile may lie.
inline constexpr qint64 kLongestDiveS = 172'800;
// Seconds between two dives at most that a logbook keeps as a surface interval.
inline constexpr qint64 kLongestSurfaceIntervalS = 100'000'000;
// Metres below (or above) the surface at most: the deepest sea floor, beyond which no
// reading is a depth.
inline constexpr double kDeepestDiveM = 11'000;
// Samples in the profile of one dive at most.
inline constexpr qsizetype kMostProfileSamples = 500'000;

// The value when it lies within ±limit, else none.
constexpr std::optional<qint64> withinLimit(qint64 value, qint64 limit) {
    if (value < -limit || value > limit) return std::nullopt;
    return value;
}

// A real cut to whole seconds when it lies within ±limit (NaN never does), else none.
constexpr std::optional<qint64> wholeSecondsWithin(double seconds, qint64 limit) {
    if (!(seconds >= -double(limit) && seconds <= double(limit))) return std::nullopt;
    return qint64(seconds);
}

// A depth in metres within the deepest dive either side of the surface (NaN never is).
constexpr bool depthWithinLimit(double metres) {
    return metres >= -kDeepestDiveM && metres <= kDeepestDiveM;
}
