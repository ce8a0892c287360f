#pragma once

#include <QList>
#include <optional>

// Gas a dive used, from its tanks. Free gas is computed with the Peng-Robinson real-gas
// factor at 15 °C rather than the ideal volume × pressure, which overstates a full tank.

// One tank as the editor reads it from its fields.
struct TankReading {
    std::optional<double> liters; // water capacity
    std::optional<double> startBar;
    std::optional<double> endBar;
    double o2Fraction = 0.21;
    double heFraction = 0; // carried, not yet used: every gas here is air or nitrox
};

struct DiveGasUsage {
    std::optional<double> freeLiters;
    std::optional<double> litersPerMinute;
    std::optional<double> sacLitersPerMinute; // at surface pressure
    bool sacAtMeanDepth = false;              // false at the maximum depth, or without a SAC
    bool operator==(const DiveGasUsage &) const = default;
};

struct TankConsumption {
    double barUsed = 0;
    double liters = 0; // 0 when the tank has no capacity
    std::optional<double> barPerMinute;
    std::optional<double> litersPerMinute;
    bool operator==(const TankConsumption &) const = default;
};

// 3000 psi, the working pressure of a tank whose own is missing or implausible.
inline constexpr double kDefaultWorkingPressureBar = 206.84271841029403;

// The tank volume field: litres for metric users, cubic feet of free gas at the working
// pressure for imperial ones.
double tankLitersToDisplay(bool imperial, std::optional<double> workingPressureBar, double liters);
double tankDisplayToLiters(bool imperial, std::optional<double> workingPressureBar, double value);

// Absolute pressure in atmospheres at a depth in metres of sea water.
double ataFromDepthM(double depthM);

// The compressibility factor Z of air or nitrox; 1 for a pressure that is not above 0.
double gasCompressibilityFactor(double o2Fraction, double pressureBar);
// Free gas (surface litres) in a tank of that capacity at that pressure.
double realGasFreeLiters(double o2Fraction, double pressureBar, double liters);

// Only tanks with both pressures and a drop count. The SAC is taken at the mean depth
// when known, else at the maximum depth.
DiveGasUsage diveGasUsage(std::optional<qint64> durationS, std::optional<double> maxDepthM,
                          std::optional<double> meanDepthM, const QList<TankReading> &tanks);
// None without both pressures or without a drop.
std::optional<TankConsumption> tankConsumption(const TankReading &tank, std::optional<qint64> durationS);
