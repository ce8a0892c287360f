/*
 * Derives three dive summaries from a point list, with an empty result where the points cannot
 * support a value. Stop time and mean depth first drop the points out of limits, so the neighbours
 * of a dropped point form one longer step. The pressures are read from the unfiltered list.
 */
#include "features/dive_edit/profile/profilepoints.h"

#include "data/inputlimits.h"

#include <algorithm>
#include <iterator>

namespace {

// Points come from files and answers as they stand: one beyond any real dive is left out,
// so that the sums below stay within range.
bool pointWithinLimits(const DiveProfilePoint &p) {
    return withinLimit(p.t, kLongestDiveS) && depthWithinLimit(p.depthM);
}

QList<DiveProfilePoint> pointsWithinLimits(const QList<DiveProfilePoint> &points) {
    if (std::all_of(points.cbegin(), points.cend(), pointWithinLimits)) return points;
    QList<DiveProfilePoint> out;
    std::copy_if(points.cbegin(), points.cend(), std::back_inserter(out), pointWithinLimits);
    return out;
}

} // namespace

std::optional<qint64> stopTimeFromPoints(const QList<DiveProfilePoint> &all) {
    const QList<DiveProfilePoint> points = pointsWithinLimits(all);
    if (points.size() < 3) return std::nullopt;
    qsizetype lastDeep = -1;
    for (qsizetype i = points.size() - 1; i >= 0; --i) {
        if (points[i].depthM > 7) {
            lastDeep = i;
            break;
        }
    }
    // A deep point at the very end leaves no step after it to count.
    if (lastDeep < 0 || lastDeep == points.size() - 1) return std::nullopt;
    qint64 total = 0;
    for (qsizetype i = lastDeep + 1; i < points.size(); ++i) {
        const DiveProfilePoint &previous = points[i - 1];
        const DiveProfilePoint &next = points[i];
        const qint64 step = next.t - previous.t;
        if (step <= 0) continue;
        const double mean = (previous.depthM + next.depthM) / 2;
        // Points of 10 m at 1000 s, 5 m at 1060 s, 5 m at 1240 s and 0 m at 1300 s have step means
        // of 7.5, 5 and 2.5 m, so 180 + 60 = 240 s count.
        if (mean >= 2.4 && mean <= 6.5) total += step;
    }
    if (total < 30) return std::nullopt;
    return total;
}

std::optional<double> meanDepthFromPoints(const QList<DiveProfilePoint> &all) {
    const QList<DiveProfilePoint> points = pointsWithinLimits(all);
    if (points.size() < 2) return std::nullopt;
    double weighted = 0;
    double totalTime = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const double step = double(points[i].t - points[i - 1].t);
        if (step <= 0) continue;
        // From 0 to 10 m in 60 s adds 300, then 120 s at 10 m adds 1200: 1500 / 180 gives 8.3 m.
        weighted += step * (points[i - 1].depthM + points[i].depthM) / 2;
        totalTime += step;
    }
    if (totalTime == 0) return std::nullopt;
    return weighted / totalTime;
}

std::pair<std::optional<double>, std::optional<double>>
tankPressureFromPoints(const QList<DiveProfilePoint> &points) {
    std::optional<double> first;
    std::optional<double> last;
    int seen = 0;
    for (const DiveProfilePoint &p : points) {
        if (!p.pressureBar) continue;
        if (!first) first = p.pressureBar;
        last = p.pressureBar;
        ++seen;
    }
    // A lone reading would pass for both start and end pressure.
    if (seen < 2) return {std::nullopt, std::nullopt};
    return {first, last};
}
