/*
 * Pure functions turn chart values into heights, widths, positions and angles, and keep nothing
 * between calls. Bars are scaled against the largest value, trend points against padded bounds:
 * trendBounds() gives the lower edge and span that trendY() divides by, and trendX() spreads the
 * points evenly over a width.
 */
#include "features/dashboard/charts/chartgeometry.h"

#include <algorithm>
#include <cmath>

namespace chartgeometry {

int largestOf(const QList<int> &values) {
    int largest = 0;
    for (int v : values)
        largest = std::max(largest, v);
    return largest;
}

QList<double> barHeights(const QList<int> &values, double maxBarHeight) {
    const int largest = largestOf(values);
    QList<double> heights;
    heights.reserve(values.size());
    // Values 0, 5 and 10 with a maxBarHeight of 72 give 4, 68 * 5 / 10 + 4 = 38, and 72.
    for (int v : values)
        heights << (v > 0 && largest > 0 ? (maxBarHeight - minBarHeight) * v / largest + minBarHeight
                                         : minBarHeight);
    return heights;
}

QStringList barAxis(int largest) {
    QStringList axis{QString::number(largest)};
    // A largest of 7 gives 7, 4, 0; for 1 the half would round to 1 and repeat the top.
    if (largest > 1) axis << QString::number(std::lround(largest / 2.0));
    axis << QStringLiteral("0");
    return axis;
}

bool barsScroll(bool scrollable, qsizetype count) {
    return scrollable && count >= 11;
}

double barContentWidth(bool scrolls, qsizetype count, double available) {
    return scrolls ? std::max(barColumnWidth * double(count), minScrollWidth) : available;
}

TrendBounds trendBounds(const QList<double> &values) {
    if (values.isEmpty()) return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double range = *hi - *lo;
    // Equal values would give a span of 0. With 1 instead, the pad is 0.08, so a flat 5 gets
    // bounds 4.92 to 5.08 and lies at mid-height.
    if (range == 0 || std::abs(range) < 1e-9) range = 1;
    const double pad = range * 0.08;
    const double lower = *lo - pad;
    return {lower, *hi + pad - lower};
}

bool trendDots(qsizetype count) {
    return count <= 40;
}

bool trendLabelShown(qsizetype index, qsizetype count) {
    if (count <= 8 || index == 0 || index == count - 1) return true;
    // For 20 labels the step is 5: 0, 5, 10, 15 and the last, 19, are shown.
    const qsizetype step = std::max<qsizetype>(count / 4, 1);
    return index % step == 0;
}

bool trendScrolls(qsizetype count) {
    return count >= 15;
}

double trendPlotWidth(qsizetype count, double available) {
    return trendScrolls(count) ? std::max(trendColumnWidth * double(count), minScrollWidth) : available;
}

double trendX(qsizetype index, qsizetype count, double w) {
    return count == 1 ? w / 2 : double(index) / double(count - 1) * w;
}

double trendY(double value, const TrendBounds &bounds, double h) {
    const double f = std::clamp((value - bounds.lower) / bounds.span, 0.0, 1.0);
    // Painter y grows downwards, so the lower bound maps to h and the top to 0.
    return (1 - f) * h;
}

QList<Arc> donutArcs(const QList<int> &counts) {
    double total = 0;
    for (int c : counts)
        total += c;
    QList<Arc> arcs;
    if (total < 1) return arcs;
    double start = -90;
    for (int c : counts) {
        const double sweep = c / total * 360.0;
        arcs.append({start, sweep});
        start += sweep;
    }
    return arcs;
}

} // namespace chartgeometry
