#pragma once

// The proleptic Gregorian date of a day counted from 1970-01-01, by arithmetic alone, for
// the long runs of instants that would otherwise take a QDateTime each. It counts a year 0
// (1 BC), which QDate does not: callers leave years before 1 to QDateTime. Both programs
// include this file. Header only: the local service is not linked with the client.
#include <cstdint>

struct CivilDate {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
};

inline constexpr std::int64_t kMsPerDay = 86'400'000;

// The day an instant (milliseconds since the epoch) falls on, rounding down.
constexpr std::int64_t dayOfInstant(std::int64_t ms) {
    return ms / kMsPerDay - (ms % kMsPerDay < 0 ? 1 : 0);
}

constexpr CivilDate civilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153; // March is 0
    CivilDate out;
    out.day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    out.month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    out.year = yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0);
    return out;
}

static_assert(civilFromDays(0).year == 1970 && civilFromDays(0).month == 1 && civilFromDays(0).day == 1);
static_assert(civilFromDays(11'016).year == 2000 && civilFromDays(11'016).month == 2 && civilFromDays(11'016).day == 29);
static_assert(civilFromDays(-1).year == 1969 && civilFromDays(-1).month == 12 && civilFromDays(-1).day == 31);

// The day count of a date of the years 1 to 9999, the inverse of civilFromDays.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = y / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return era * 146'097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719'468;
}

static_assert(daysFromCivil(1970, 1, 1) == 0 && daysFromCivil(2000, 2, 29) == 11'016 && daysFromCivil(1969, 12, 31) == -1);
static_assert(daysFromCivil(1, 1, 1) == -719'162 && daysFromCivil(9999, 12, 31) == 2'932'896);
