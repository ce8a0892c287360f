#include "data/units.h"

#include "data/numberformat.h"

#include <QRegularExpression>
#include <cmath>

namespace {
// Multiplied by 9 before the division, so whole degrees stay exact.
double celsiusToDisplay(bool fahrenheit, double celsius) {
    return fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}
} // namespace

double metersToDisplay(bool imperial, double metres) {
    return imperial ? metres * kFeetPerMetre : metres;
}

QString depthUnit(bool imperial) {
    return imperial ? QStringLiteral("ft") : QStringLiteral("m");
}

QString formatDepth(std::optional<double> metres, bool imperial, int decimals) {
    if (!metres) return kMissingValue;
    return formatDecimal(metersToDisplay(imperial, *metres), decimals, true, decimals) + QLatin1Char(' ') +
           depthUnit(imperial);
}

QString tempUnit(bool fahrenheit) {
    return fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
}

QString formatTemp(std::optional<double> celsius, bool fahrenheit, int decimals) {
    if (!celsius) return kMissingValue;
    return formatDecimal(celsiusToDisplay(fahrenheit, *celsius), decimals, true, decimals) +
           QLatin1Char(' ') + tempUnit(fahrenheit);
}

QString formatTempValue(bool fahrenheit, double celsius, int decimals) {
    return formatDecimal(celsiusToDisplay(fahrenheit, celsius), decimals, false, decimals);
}

QString formatTempBandLabel(const QString &label, bool fahrenheit) {
    const QString trimmed = label.trimmed();
    if (!fahrenheit) return trimmed;
    static const QRegularExpression band(
        QStringLiteral(R"(^(<)?\s*(\d+(?:[.,]\d+)?)(?:\s*[\x{2013}\-]\s*(\d+(?:[.,]\d+)?))?\s*°C(\+)?$)"));
    const auto m = band.match(trimmed);
    if (!m.hasMatch()) return trimmed;
    const auto toFahrenheit = [](const QString &number) {
        const double celsius = QString(number).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        return QString::number(qint64(std::round(celsiusToDisplay(true, celsius))));
    };
    const QString low = toFahrenheit(m.captured(2));
    if (m.hasCaptured(1)) return QStringLiteral("< ") + low + QStringLiteral(" °F");
    if (m.hasCaptured(4)) return low + QStringLiteral(" °F+");
    if (!m.hasCaptured(3)) return low + QStringLiteral(" °F");
    return low + QChar(u'\u2013') + toFahrenheit(m.captured(3)) + QStringLiteral(" °F");
}
