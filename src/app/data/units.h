#pragma once

#include <QString>
#include <optional>

// Depths and temperatures are kept in metres and degrees Celsius; the user's units
// apply only when they are shown.

inline constexpr double kFeetPerMetre = 3.280839895;
// Shown in place of a value that is not there.
inline const QString kMissingValue = QStringLiteral("\u2014");

double metersToDisplay(bool imperial, double metres);
QString depthUnit(bool imperial);
QString formatDepth(std::optional<double> metres, bool imperial, int decimals = 1);

QString tempUnit(bool fahrenheit);
QString formatTemp(std::optional<double> celsius, bool fahrenheit, int decimals = 1);
// For input fields: no unit, no grouping.
QString formatTempValue(bool fahrenheit, double celsius, int decimals = 1);
// "< 18 °C", "18–22 °C" or "28 °C+" in Fahrenheit when asked; any other label as it is.
QString formatTempBandLabel(const QString &label, bool fahrenheit);
