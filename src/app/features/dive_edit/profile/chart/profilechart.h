#pragma once

#include "api/records/diveprofile.h"
#include "data/tissuemodel.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

class QImage;

// What the dive profile chart shows, worked out without drawing: the layout, the value to
// pixel mappings and every line, dot and label in drawing order, so that the item on
// screen only strokes, fills and writes them. Coordinates are logical pixels of the
// chart's own area; depth grows downwards from the plot's top edge.

namespace profilechart {
inline constexpr QRgb teal = 0xFF14B8A6;   // the single profile; the first when comparing
inline constexpr QRgb amber = 0xFFF59E0B;  // the second when comparing; temperatures
inline constexpr QRgb violet = 0xFF7C6FBF; // the third when comparing; tank pressure
inline constexpr QRgb rose = 0xFFE11D48;   // events
inline constexpr QRgb tissueFirst = 0xFFF97316;
inline constexpr QRgb tissueLast = 0xFF6366F1;
inline constexpr QRgb tissueLeading = 0xFFEA580C; // the leading load and its 100 % line
} // namespace profilechart

// Shown in place of the chart when there is no profile.
QString noProfileText();

struct ProfileChartMetrics {
    QRectF plot;
    double timeSpan = 1;  // s, at least 1
    double depthSpan = 1; // m, at least 1
    double minPressure = 0;
    double maxPressure = 200;
    bool hasPressure = false;
    QList<DiveProfile> profiles; // the shown ones

    // Compare shows the first three profiles, else the one at the selected index (clamped).
    static ProfileChartMetrics of(bool compare, bool detailed, const QList<DiveProfile> &profiles,
                                  qsizetype selectedIndex, QSizeF size);

    // Inline: they run for every sample of every line.
    double xForTime(double seconds) const { return plot.left() + seconds / timeSpan * plot.width(); }
    double timeAtX(double x) const; // clamped to the plot's time span
    double yForDepth(double depthM) const { return plot.top() + depthM / depthSpan * plot.height(); }
    // The highest pressure at the top.
    double yForPressure(double bar) const {
        const double range = maxPressure - minPressure > 1 ? maxPressure - minPressure : 1;
        return plot.top() + (1 - std::clamp((bar - minPressure) / range, 0.0, 1.0)) * plot.height();
    }
    // `scale` % at the top.
    double yForPercentM(double percent, double scale) const {
        const double s = scale > 1 ? scale : 1;
        return plot.top() + (1 - std::clamp(percent / s, 0.0, 1.0)) * plot.height();
    }
};

// The theme's colours are known only to the item that draws.
enum class ChartInk { fixed, text, mutedText };

struct ChartPaint {
    ChartInk ink = ChartInk::fixed;
    QColor color; // for ChartInk::fixed
    double opacity = 1;

    QColor resolved(const QColor &text, const QColor &mutedText) const;
};

struct ChartShape {
    enum class Kind { polyline, area, disc, ring, label };
    // What the shape stands for, so that a drawer or a test can pick out its layer.
    enum class Role {
        grid,
        depthLabel,
        pressureLabel,
        depthArea,
        depthLine,
        pressureLine,
        temperatureLabel,
        eventDot,
        eventLabel,
        sampleDot,
        tissueLine,
        leadingTissueLine,
        fullLoadLine,
        fullLoadLabel,
        selectionLine,
        selectionHalo,
        selectionRing,
        selectionDot,
        selectionPressureDot,
    };

    Kind kind = Kind::polyline;
    Role role = Role::grid;
    ChartPaint paint;
    QList<QPointF> points; // polyline, area: the path (an area is closed); disc, ring: the
                           // centre; label: the top-left corner of the text
    double width = 0;      // stroke of a polyline or ring
    double radius = 0;     // disc, ring
    QString text;          // label, written left to right
    double fontSize = 0;
    bool semiBold = false;
    int profile = -1;     // position among the shown profiles; -1 for the whole chart
    int compartment = -1; // 0-based, for a tissue line
};

struct ProfileChartInput {
    QList<DiveProfile> profiles{};
    bool compare = false;
    qsizetype selectedIndex = 0;
    bool detailed = false; // larger labels, sample dots on short profiles
    bool fahrenheit = false;
    std::optional<qint64> selectedTime{};
    const TissueLoadSeries *tissue = nullptr; // drawn only with one profile shown
    // Device pixels per logical pixel of the surface drawn on: lines keep at most the
    // lowest and highest point of each device-pixel column.
    double devicePixelRatio = 1;
};

struct ProfileChartScene {
    ProfileChartMetrics metrics;
    QList<ChartShape> shapes; // in drawing order
    bool empty = true;        // no profile: show noProfileText() instead
};

// Finds a profile's nearest sample by binary search on time; built once per profile, so
// that pointing at a long profile costs no pass over its samples. Same answer as
// nearestProfilePoint, ties and samples stored out of order included.
class ProfileSampleIndex {
public:
    ProfileSampleIndex() = default;
    explicit ProfileSampleIndex(const DiveProfile &profile);
    // For a caller that already knows whether the samples are stored in time order.
    ProfileSampleIndex(const DiveProfile &profile, bool inTimeOrder);

    std::optional<DiveProfilePoint> nearest(double seconds) const;
    bool isEmpty() const { return m_points.isEmpty(); }

private:
    double timeAt(qsizetype rank) const {
        return double(m_points[m_order.empty() ? rank : m_order[std::size_t(rank)]].t);
    }
    qsizetype positionAt(qsizetype rank) const { return m_order.empty() ? rank : m_order[std::size_t(rank)]; }

    QList<DiveProfilePoint> m_points;
    std::vector<qsizetype> m_order; // positions by time, stable; empty when stored in time order
};

// Everything the chart shows except the selection: it does not depend on the selected time,
// so a hover leaves it as it is.
ProfileChartScene profileChartCurves(const ProfileChartInput &input, QSizeF size);
// The selection's cursor line and markers, drawn over the curves; `indexes` holds one
// index per shown profile, or is empty to build them here.
QList<ChartShape> profileChartSelection(const ProfileChartMetrics &metrics, qint64 selectedTime,
                                        const QList<ProfileSampleIndex> &indexes = {});
// The curves with the selection, in drawing order.
ProfileChartScene profileChartScene(const ProfileChartInput &input, QSizeF size);

QColor profileChartColor(qsizetype position, qsizetype shownCount);
// The colour of tissue compartment 0..15, from orange to indigo.
QColor tissueCompartmentColor(int compartment);
// The load at the plot's top edge: 120 %, or the series' peak when higher.
double tissuePercentScale(const TissueLoadSeries &series);

// The time of the first shown profile's sample nearest to a pointer at `position`; none
// outside the plot grown by 8 px on every side, or without a sample.
std::optional<qint64> pickProfileTime(const ProfileChartMetrics &metrics, QPointF position);
// The same, with the first shown profile's index.
std::optional<qint64> pickProfileTime(const ProfileChartMetrics &metrics, const ProfileSampleIndex &first,
                                      QPointF position);

// The outline of a line stroked `width` wide with round joins and caps, as one polygon
// sampled at every device-pixel column: filling it paints what stroking paints, at a small
// part of the cost for lines of thousands of points. Empty unless the points run left to
// right, as a profile's lines do.
QList<QPointF> strokeOutline(const QList<QPointF> &points, double width, double devicePixelRatio);
// Paints the same stroke straight into an image, one antialiased span per device-pixel
// column, at a small part of the cost of filling the outline: logical (x, y) is pixel
// (x, y) * `ratio` + `offset`. Nothing, and false, unless the image is premultiplied ARGB
// and the points run left to right.
bool paintStrokeSpans(QImage &image, const QList<QPointF> &points, double width, double ratio, QPoint offset,
                      QRgb premultiplied);

// Nearest in time; the earlier of two equally near points. None without points.
std::optional<DiveProfilePoint> nearestProfilePoint(const DiveProfile &profile, double seconds);
// The events whose nearest point is at the point's time.
QList<DiveProfileEvent> eventsForSample(const DiveProfile &profile, const DiveProfilePoint &point);
// "4:05" below an hour, "1:02:05" from then on; negative counts as 0.
QString formatProfileClock(qint64 seconds);
