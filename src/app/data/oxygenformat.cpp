#include "data/oxygenformat.h"

#include "data/numberformat.h"

#include <cmath>

double roundO2Percent(double percent) {
    return std::round(percent * 10) / 10;
}

double o2PercentFromFraction(double fraction) {
    return roundO2Percent(fraction * 100);
}

QString formatO2Percent(double percent) {
    return formatInputNumber(roundO2Percent(percent), 1);
}

QString eanPercentLabel(double fraction) {
    const double percent = o2PercentFromFraction(fraction);
    if (percent == std::floor(percent)) return QString::number(qint64(percent));
    return QString::number(percent, 'f', 1);
}
