#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

// Tissue loading of a logged dive after Bühlmann's ZH-L16: an after-the-fact picture of
// the dive, not a plan (no stops, no ceilings).

inline constexpr int kTissueCompartments = 16;

struct InspiredGas {
    double oxygen = 0.21; // fraction, 0.05..1.0
    double helium = 0.0;  // fraction
};

// One point of a depth profile.
struct TimeDepth {
    qint64 timeS = 0;
    double depthM = 0;
};

struct TissueLoadSample {
    qint64 time = 0;
    std::array<double, kTissueCompartments> percents{}; // load in percent of the M-value
    int leadingCompartment = 0;                         // 0-based
    double leadingPercent = 0;
};

struct TissueLoadSeries {
    QList<TissueLoadSample> samples;

    // The sample nearest in time (the earlier one on a tie), or none when empty.
    std::optional<TissueLoadSample> atTime(qint64 seconds) const;
    double maxPercent() const;
};

// "ZH-L16A", "ZH-L16B" or "ZH-L16C"; anything unrecognised is C.
QString normalizeTissueModel(const QString &name);
// One sample per point, in the order of the points.
TissueLoadSeries computeTissueLoad(const InspiredGas &gas, const QList<TimeDepth> &points,
                                   const QString &model);
// The breathing gas of a cylinder from its oxygen value: a percentage above 1.5, else a
// fraction; no value, or none above 0, is air.
InspiredGas inspiredGasFromCylinder(std::optional<double> oxygen);
