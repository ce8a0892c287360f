#pragma once

// The raw rows of the country table: code, then the Dutch, English, German, French and
// Spanish names, in UTF-8.
struct CountryRow {
    const char *code;
    const char *names[5];
};

inline constexpr int kCountryRowCount = 248;
extern const CountryRow countryRows[kCountryRowCount];
