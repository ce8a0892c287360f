#include "data/gaswarnings.h"

#include <cmath>

QString toString(Ppo2Warning warning) {
    switch (warning) {
    case Ppo2Warning::none:
        return QStringLiteral("Ppo2Warning.none");
    case Ppo2Warning::aboveRecommended:
        return QStringLiteral("Ppo2Warning.aboveRecommended");
    case Ppo2Warning::aboveLimit:
        return QStringLiteral("Ppo2Warning.aboveLimit");
    }
    return {};
}

Ppo2Warning ppo2WarningFor(std::optional<double> ppo2Bar) {
    if (!ppo2Bar || !std::isfinite(*ppo2Bar)) return Ppo2Warning::none;
    const double hundredths = std::round(*ppo2Bar * 100);
    if (hundredths > 160) return Ppo2Warning::aboveLimit;
    if (hundredths > 140) return Ppo2Warning::aboveRecommended;
    return Ppo2Warning::none;
}

Ppo2Warning modWarningFor(std::optional<double> o2Percent, std::optional<double> depthM) {
    if (!o2Percent || !depthM || !(*o2Percent > 0)) return Ppo2Warning::none;
    return ppo2WarningFor(*o2Percent / 100 * (*depthM / 10 + 1));
}
