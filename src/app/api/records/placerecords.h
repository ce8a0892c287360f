#pragma once

#include "api/json/json.h"

#include <QString>
#include <optional>

// One geocoding hit.
struct GeoHit {
    QString label;
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> countryCode;
    std::optional<QString> region;

    static GeoHit fromJson(const Json &json);
};

// The air and water temperatures suggested for a dive at a place and time.
struct AirTempSuggestion {
    double celsius = 0;
    QString label; // read: the service's, else "historicWeather" in the interface's language
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> surfaceCelsius;
    std::optional<QString> surfaceSource;
    std::optional<QString> surfaceLabel;

    // Fails with "missing celsius" when the air temperature is not a number.
    static AirTempSuggestion fromJson(const Json &json);
};
