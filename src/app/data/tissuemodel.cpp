#include "data/tissuemodel.h"

#include <algorithm>
#include <cmath>

namespace {

struct Compartment {
    double n2HalfTime; // minutes
    double heHalfTime; // minutes
    double n2A;        // bar
    double n2B;
    double heA; // bar
    double heB;
};

enum Variant { A, B, C };

// The published ZH-L16 coefficients: A. A. Bühlmann, E. B. Völlm, P. Nussberger,
// "Tauchmedizin", 5th edition, Springer 2002 (compartment 1 in its form 1a). Nitrogen a
// for each of the A, B and C variants; half-times, nitrogen b and all helium values are
// shared.
struct Row {
    double n2HalfTime;
    double n2A[3];
    double n2B;
    double heHalfTime;
    double heA;
    double heB;
};
constexpr Row kZhl16[kTissueCompartments] = {
    // N2 t½   a (A)   a (B)   a (C)    N2 b    He t½    He a    He b
    {4.0, {1.2599, 1.2599, 1.2599}, 0.5050, 1.51, 1.7424, 0.4245},
    {8.0, {1.0000, 1.0000, 1.0000}, 0.6514, 3.02, 1.3830, 0.5747},
    {12.5, {0.8618, 0.8618, 0.8618}, 0.7222, 4.72, 1.1919, 0.6527},
    {18.5, {0.7562, 0.7562, 0.7562}, 0.7825, 6.99, 1.0458, 0.7223},
    {27.0, {0.6667, 0.6667, 0.6200}, 0.8126, 10.21, 0.9220, 0.7582},
    {38.3, {0.5933, 0.5600, 0.5043}, 0.8434, 14.48, 0.8205, 0.7957},
    {54.3, {0.5282, 0.4947, 0.4410}, 0.8693, 20.53, 0.7305, 0.8279},
    {77.0, {0.4701, 0.4500, 0.4000}, 0.8910, 29.11, 0.6502, 0.8553},
    {109.0, {0.4187, 0.4187, 0.3750}, 0.9092, 41.20, 0.5950, 0.8757},
    {146.0, {0.3798, 0.3798, 0.3500}, 0.9222, 55.19, 0.5545, 0.8903},
    {187.0, {0.3497, 0.3497, 0.3295}, 0.9319, 70.69, 0.5333, 0.8997},
    {239.0, {0.3223, 0.3223, 0.3065}, 0.9403, 90.34, 0.5189, 0.9073},
    {305.0, {0.2971, 0.2850, 0.2835}, 0.9477, 115.29, 0.5181, 0.9122},
    {390.0, {0.2737, 0.2737, 0.2610}, 0.9544, 147.42, 0.5176, 0.9171},
    {498.0, {0.2523, 0.2523, 0.2480}, 0.9602, 188.24, 0.5172, 0.9217},
    {635.0, {0.2327, 0.2327, 0.2327}, 0.9653, 240.03, 0.5119, 0.9267},
};

using Compartments = std::array<Compartment, kTissueCompartments>;

constexpr Compartments compartmentsOf(Variant v) {
    Compartments out{};
    for (int i = 0; i < kTissueCompartments; ++i) {
        const Row &r = kZhl16[i];
        out[i] = {r.n2HalfTime, r.heHalfTime, r.n2A[v], r.n2B, r.heA, r.heB};
    }
    return out;
}

const Compartments &compartmentsFor(const QString &variant) {
    static constexpr Compartments a = compartmentsOf(A);
    static constexpr Compartments b = compartmentsOf(B);
    static constexpr Compartments c = compartmentsOf(C);
    if (variant == u"ZH-L16A") return a;
    if (variant == u"ZH-L16B") return b;
    return c;
}

constexpr double kWaterVapourBar = 0.0627;
constexpr double kLn2 = 0.6931471805599453;

double alveolar(double ambient, double fraction) {
    return std::max(ambient - kWaterVapourBar, 0.0) * fraction;
}

} // namespace

std::optional<TissueLoadSample> TissueLoadSeries::atTime(qint64 seconds) const {
    if (samples.isEmpty()) return std::nullopt;
    const TissueLoadSample *best = &samples.first();
    for (const auto &s : samples) {
        if (std::llabs(s.time - seconds) < std::llabs(best->time - seconds)) best = &s;
    }
    return *best;
}

double TissueLoadSeries::maxPercent() const {
    double most = 0;
    for (const auto &s : samples)
        most = std::max(most, s.leadingPercent);
    return most;
}

QString normalizeTissueModel(const QString &name) {
    const QString n = name.trimmed().toUpper();
    if (n.contains(u"L16B") || n.endsWith(u'B')) return QStringLiteral("ZH-L16B");
    if (n.contains(u"L16A") || n.endsWith(u'A')) return QStringLiteral("ZH-L16A");
    return QStringLiteral("ZH-L16C");
}

TissueLoadSeries computeTissueLoad(const InspiredGas &gas, const QList<TimeDepth> &points,
                                   const QString &model) {
    const Compartments &comps = compartmentsFor(normalizeTissueModel(model));
    TissueLoadSeries series;
    if (points.isEmpty()) return series;

    const double fN2 = std::clamp(1.0 - gas.oxygen - gas.helium, 0.0, 1.0);
    const double fHe = gas.helium;
    std::array<double, kTissueCompartments> n2;
    std::array<double, kTissueCompartments> he;
    n2.fill(alveolar(1.0, fN2));
    he.fill(alveolar(1.0, fHe));

    // Profiles are sampled at a steady rate, so the decay factors of one step length are
    // worked out once and reused until the step length changes.
    std::array<double, kTissueCompartments> n2Decay{};
    std::array<double, kTissueCompartments> heDecay{};
    double decayMinutes = -1;

    series.samples.reserve(points.size());
    qint64 previous = points.first().timeS;
    for (const TimeDepth &point : points) {
        const double minutes = std::max(0.0, double(point.timeS - previous) / 60.0);
        previous = point.timeS;
        const double ambient = point.depthM / 10 + 1;
        const double inspiredN2 = alveolar(ambient, fN2);
        const double inspiredHe = alveolar(ambient, fHe);

        // A step without elapsed time (a repeated or backward time stamp) leaves every
        // tension as it was.
        if (minutes > 0) {
            if (minutes != decayMinutes) {
                for (int i = 0; i < kTissueCompartments; ++i) {
                    n2Decay[i] = std::exp(-kLn2 / comps[i].n2HalfTime * minutes);
                    heDecay[i] = std::exp(-kLn2 / comps[i].heHalfTime * minutes);
                }
                decayMinutes = minutes;
            }
            for (int i = 0; i < kTissueCompartments; ++i) {
                n2[i] = inspiredN2 + (n2[i] - inspiredN2) * n2Decay[i];
                he[i] = inspiredHe + (he[i] - inspiredHe) * heDecay[i];
            }
        }

        TissueLoadSample sample;
        sample.time = point.timeS;
        for (int i = 0; i < kTissueCompartments; ++i) {
            const Compartment &c = comps[i];
            const double total = n2[i] + he[i];
            double mValue;
            if (total > 0) {
                const double a = (c.n2A * n2[i] + c.heA * he[i]) / total;
                const double b = (c.n2B * n2[i] + c.heB * he[i]) / total;
                mValue = b > 0 ? a + ambient / b : a + ambient;
            } else {
                mValue = c.n2A + ambient / c.n2B;
            }
            const double load = mValue > 0 ? total / mValue * 100 : 0;
            sample.percents[i] = load;
            if (load > sample.leadingPercent) {
                sample.leadingPercent = load;
                sample.leadingCompartment = i;
            }
        }
        series.samples.push_back(sample);
    }
    return series;
}

InspiredGas inspiredGasFromCylinder(std::optional<double> oxygen) {
    if (!oxygen || !(*oxygen > 0)) return {};
    const double fraction = *oxygen > 1.5 ? *oxygen / 100 : *oxygen;
    return {std::clamp(fraction, 0.05, 1.0), 0.0};
}
