#pragma once

#include <QString>
#include <optional>

// Positions in decimal degrees: latitude −90..90, longitude −180..180, limits included.

struct LatLon {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const LatLon &, const LatLon &) = default;
};

// What an edit of a coordinate field amounts to.
struct CoordInput {
    double latitude = 0;
    double longitude = 0;
    bool fromPair = false; // a whole position was pasted into one field
};

// Exactly `fractionDigits` digits and "." in every locale.
QString formatCoord(double degrees, int fractionDigits = 5);
// Rewrites a field that holds a number within its axis; leaves anything else alone.
QString formatCoordField(const QString &text, bool latitude);

// One number: either decimal mark, a sign (also U+2212), an optional trailing degree mark.
std::optional<double> parseCoordNumber(const QString &text);
bool looksLikeCoordPair(const QString &text);
// A map link ("@lat,lon" or "?q=lat,lon"), degrees-minutes-seconds, or two numbers with
// optional hemisphere letters. A first number that can only be a longitude swaps the pair.
std::optional<LatLon> parseLatLonPair(const QString &text);
std::optional<CoordInput> readCoordInput(const QString &editedText, const QString &latitudeText,
                                         const QString &longitudeText);
