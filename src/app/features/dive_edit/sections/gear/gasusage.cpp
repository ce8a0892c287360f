/*
 * Turns tank pressure readings into surface litres, consumption rates and a depth-corrected rate.
 * Each pressure is corrected by a compressibility factor from the Peng-Robinson equation, solved
 * at one fixed temperature, and the gas used is the free gas at the start minus that at the end. A
 * whole dive sums its tanks; a single tank goes through the same correction. The conversions for
 * the volume field stand apart and use the ideal gas law at the working pressure. Nothing here
 * keeps state between calls.
 */
#include "features/dive_edit/sections/gear/gasusage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kTemperatureK = 288.15;
constexpr double kRT = 23.95812403420856;        // R·T in L·bar/mol
constexpr double kRTSquared = 573.9917072385218; // (R·T)²
constexpr double kBarPerAtm = 1.01325;
constexpr double kCubicFeetPerLiter = 0.0353146667;

struct PrSpecies {
    double tc; // K
    double pc; // bar
    double omega;

    // a and b at the fixed temperature.
    std::pair<double, double> at() const {
        // The usual Peng-Robinson alpha function: kappa depends on the acentric factor, and alpha
        // scales a with temperature. The two constants below already contain R, so a comes out in
        // L²·bar/mol² and b in L/mol.
        const double kappa = 0.37464 + 1.54226 * omega - 0.26992 * omega * omega;
        const double root = 1 + kappa * (1 - std::sqrt(kTemperatureK / tc));
        const double alpha = root * root;
        return {0.003160913317257199 * tc * tc / pc * alpha, 0.00646865191692322 * tc / pc};
    }
};

// Oxygen, nitrogen, helium.
constexpr std::array<PrSpecies, 3> kSpecies{{
    {154.581, 50.43, 0.0222},
    {126.192, 33.958, 0.0372},
    {5.1953, 2.2746, -0.387},
}};

struct PrMix {
    double a = 0;
    double b = 0;
};

PrMix prMix(double helium, double nitrogen, double oxygen) {
    // The order must match kSpecies: oxygen, nitrogen, helium. Swapping two entries would compile
    // and give a wrong mix.
    const std::array<double, 3> x{oxygen, nitrogen, helium};
    std::array<std::pair<double, double>, 3> ab;
    for (std::size_t i = 0; i < kSpecies.size(); ++i)
        ab[i] = kSpecies[i].at();
    PrMix mix;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j)
            mix.a += x[i] * x[j] * std::sqrt(ab[i].first * ab[j].first);
        mix.b += x[i] * ab[i].second;
    }
    return mix;
}

// Solves the cubic z³ + c2·z² + c1·z + c0 = 0 by Newton's method, starting from the ideal gas
// value 1. It stops after 24 steps, on a nearly flat slope or once z moves less than 1e-10.
double pengRobinsonZ(double A, double B) {
    const double c2 = -(1 - B);
    const double c1 = A - 2 * B - 3 * B * B;
    const double c0 = -(A * B - B * B - B * B * B);
    double z = 1;
    for (int step = 0; step < 24; ++step) {
        const double derivative = 3 * z * z + 2 * c2 * z + c1;
        if (std::fabs(derivative) < 1e-12) break;
        const double value = z * z * z + c2 * z * z + c1 * z + c0;
        const double next = z - value / derivative;
        const bool settled = std::fabs(next - z) < 1e-10;
        z = next;
        if (settled) break;
    }
    // A root outside 0.2 to 3 or one that is not finite falls back to the ideal gas.
    if (!std::isfinite(z) || z < 0.2 || z > 3) return 1;
    return z;
}

double workingPressure(std::optional<double> bar) {
    // Both limits are included: 100 and 400 bar are kept, 99 gives the default.
    if (bar && *bar >= 100 && *bar <= 400) return *bar;
    return kDefaultWorkingPressureBar;
}

std::optional<double> minutesOf(std::optional<qint64> durationS) {
    // Below one second there is no duration, so the rates never divide by zero.
    if (!durationS || *durationS < 1) return std::nullopt;
    return double(*durationS) / 60;
}

bool counts(const TankReading &tank) {
    // Equal or rising pressures do not count, so the drop is strictly positive.
    return tank.startBar && tank.endBar && *tank.startBar > *tank.endBar;
}

double freeAt(double o2, double bar, double liters) {
    return bar > 0 ? liters * bar / gasCompressibilityFactor(o2, bar) : 0;
}

} // namespace

double tankLitersToDisplay(bool imperial, std::optional<double> workingPressureBar, double liters) {
    if (!imperial) return liters;
    // An 11.1 L tank at 206.84 bar shows 11.1 × 204.14 × 0.0353 ≈ 80 cubic feet. The way back
    // needs the same working pressure to return the same litres.
    return liters * (workingPressure(workingPressureBar) / kBarPerAtm) * kCubicFeetPerLiter;
}

double tankDisplayToLiters(bool imperial, std::optional<double> workingPressureBar, double value) {
    if (!imperial) return value;
    return value / kCubicFeetPerLiter * kBarPerAtm / workingPressure(workingPressureBar);
}

double ataFromDepthM(double depthM) {
    return depthM / 10 + 1;
}

double gasCompressibilityFactor(double o2Fraction, double pressureBar) {
    // Written as a negation so that NaN also ends up here.
    if (!(pressureBar > 0) || !std::isfinite(pressureBar)) return 1;
    const double oxygen = std::clamp(o2Fraction, 0.0, 1.0);
    const double helium = 0;
    const double nitrogen = std::clamp(1 - oxygen - helium, 0.0, 1.0);
    const PrMix mix = prMix(helium, nitrogen, oxygen);
    const double p = std::clamp(pressureBar, 0.0, 500.0);
    return pengRobinsonZ(mix.a * p / kRTSquared, mix.b * p / kRT);
}

double realGasFreeLiters(double o2Fraction, double pressureBar, double liters) {
    if (!(liters > 0) || !(pressureBar > 0)) return 0;
    return liters * pressureBar / gasCompressibilityFactor(o2Fraction, pressureBar);
}

DiveGasUsage diveGasUsage(std::optional<qint64> durationS, std::optional<double> maxDepthM,
                          std::optional<double> meanDepthM, const QList<TankReading> &tanks) {
    bool any = false;
    bool allSized = true;
    double liters = 0;
    for (const TankReading &tank : tanks) {
        if (!counts(tank)) continue;
        any = true;
        if (!tank.liters || !(*tank.liters > 0)) {
            // A partial sum would understate what the dive used.
            allSized = false;
            continue;
        }
        // Z differs between the two pressures, so each end is converted by itself before
        // subtracting.
        liters += freeAt(tank.o2Fraction, *tank.startBar, *tank.liters) -
                  freeAt(tank.o2Fraction, *tank.endBar, *tank.liters);
    }
    if (!any) return {};

    DiveGasUsage usage;
    if (allSized) usage.freeLiters = liters;
    const auto minutes = minutesOf(durationS);
    if (usage.freeLiters && minutes) usage.litersPerMinute = *usage.freeLiters / *minutes;

    const bool atMean = meanDepthM && *meanDepthM >= 0;
    const std::optional<double> depth = atMean ? meanDepthM : maxDepthM;
    std::optional<double> ata;
    if (depth && *depth >= 0) ata = ataFromDepthM(*depth);
    // With 2000 L in 50 min at a mean of 15 m, the rate is 40 L/min, and 2.5 ata makes the SAC 16
    // L/min.
    if (usage.freeLiters && minutes && ata && *ata > 0)
        usage.sacLitersPerMinute = *usage.freeLiters / (*minutes * *ata);
    usage.sacAtMeanDepth = atMean && usage.sacLitersPerMinute.has_value();
    return usage;
}

std::optional<TankConsumption> tankConsumption(const TankReading &tank, std::optional<qint64> durationS) {
    if (!counts(tank)) return std::nullopt;
    TankConsumption out;
    out.barUsed = *tank.startBar - *tank.endBar;
    if (tank.liters && *tank.liters > 0)
        out.liters = realGasFreeLiters(tank.o2Fraction, *tank.startBar, *tank.liters) -
                     realGasFreeLiters(tank.o2Fraction, *tank.endBar, *tank.liters);
    if (const auto minutes = minutesOf(durationS)) {
        out.barPerMinute = out.barUsed / *minutes;
        // Without a capacity liters stays 0, and the rate in litres is left out rather than shown
        // as 0.
        if (out.liters > 0) out.litersPerMinute = out.liters / *minutes;
    }
    return out;
}
