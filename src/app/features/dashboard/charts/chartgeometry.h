#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The measures of the small statistics charts, apart from any view so that they can be
// checked by tables.
namespace chartgeometry {

constexpr double minBarHeight = 4;
constexpr double barColumnWidth = 36;
constexpr double trendColumnWidth = 28;
constexpr double minScrollWidth = 280;

// The largest value, never below 0.
int largestOf(const QList<int> &values);
// Each bar's height: the largest reaches maxBarHeight, every bar stands at least 4 high.
QList<double> barHeights(const QList<int> &values, double maxBarHeight);
// The value axis from top to bottom: the largest, its rounded half when above 1, and 0.
QStringList barAxis(int largest);
bool barsScroll(bool scrollable, qsizetype count);
// The width the bars take: the given width, or 36 a bar (at least 280) when they scroll.
double barContentWidth(bool scrolls, qsizetype count, double available);

struct TrendBounds {
    double lower = 0;
    double span = 1;
    double top() const { return lower + span; }
};
TrendBounds trendBounds(const QList<double> &values);
bool trendDots(qsizetype count);
// Whether label i of count is shown under the plot.
bool trendLabelShown(qsizetype index, qsizetype count);
bool trendScrolls(qsizetype count);
double trendPlotWidth(qsizetype count, double available);
// The position of value i of count on a plot of w by h.
double trendX(qsizetype index, qsizetype count, double w);
double trendY(double value, const TrendBounds &bounds, double h);

struct Arc {
    double startDegrees; // clockwise from the direction to the right
    double sweepDegrees; // clockwise
};
// One arc per count from the top, clockwise; none when the total is below 1.
QList<Arc> donutArcs(const QList<int> &counts);

} // namespace chartgeometry
