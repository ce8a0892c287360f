/*
 * Turns dive profiles into a flat list of shapes in logical pixels, and a pointer position back
 * into a sample time. ProfileChartMetrics picks the shown profiles and fixes the plot rectangle
 * and value ranges; profileChartCurves then appends grid, labels and curves through a
 * SceneBuilder. The selection is built separately from the same metrics, so it can change without
 * redoing the curves. Long lines are thinned to the device's pixel columns on the way. Lookups by
 * time go through ProfileSampleIndex or a plain scan, which agree on ties, and strokeOutline turns
 * a left-to-right line into a polygon.
 */
#include "features/dive_edit/profilechart.h"

#include "data/numberformat.h"
#include "data/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kLeftMargin = 36;
constexpr double kBottomMargin = 24;
// Matches the three colours of profileChartColor; a higher limit would give further profiles the
// last colour again.
constexpr qsizetype kCompareLimit = 3;
constexpr qsizetype kMaxDottedPoints = 80;

using Role = ChartShape::Role;
using Kind = ChartShape::Kind;

ChartPaint fixed(QRgb rgb, double opacity = 1) {
    return {ChartInk::fixed, QColor::fromRgba(rgb), opacity};
}
ChartPaint fixed(const QColor &color, double opacity = 1) {
    return {ChartInk::fixed, color, opacity};
}
// Carries no colour of its own: ChartPaint::resolved fills in the text colours given to it, so the
// shapes need not be rebuilt when those change.
ChartPaint ink(ChartInk which, double opacity = 1) {
    return {which, QColor(), opacity};
}

// Appends to the scene's own shape list by reference, so the scene must outlive the builder. The
// order of the calls is the order of the shapes in the list.
class SceneBuilder {
public:
    explicit SceneBuilder(ProfileChartScene &scene)
        : m_shapes(scene.shapes) {}

    // The returned reference points into the list and is good only until the next shape is added,
    // as growing the list can move its elements.
    ChartShape &polyline(Role role, ChartPaint paint, QList<QPointF> points, double width, int profile = -1) {
        ChartShape s;
        s.kind = Kind::polyline;
        s.role = role;
        s.paint = paint;
        s.points = std::move(points);
        s.width = width;
        s.profile = profile;
        m_shapes.push_back(std::move(s));
        return m_shapes.last();
    }
    void area(Role role, ChartPaint paint, QList<QPointF> points, int profile) {
        ChartShape s;
        s.kind = Kind::area;
        s.role = role;
        s.paint = paint;
        s.points = std::move(points);
        s.profile = profile;
        m_shapes.push_back(std::move(s));
    }
    void disc(Role role, ChartPaint paint, QPointF centre, double radius, int profile = -1) {
        ChartShape s;
        s.kind = Kind::disc;
        s.role = role;
        s.paint = paint;
        s.points = {centre};
        s.radius = radius;
        s.profile = profile;
        m_shapes.push_back(std::move(s));
    }
    void ring(Role role, ChartPaint paint, QPointF centre, double radius, double width, int profile) {
        ChartShape s;
        s.kind = Kind::ring;
        s.role = role;
        s.paint = paint;
        s.points = {centre};
        s.radius = radius;
        s.width = width;
        s.profile = profile;
        m_shapes.push_back(std::move(s));
    }
    void label(Role role, ChartPaint paint, QPointF topLeft, QString text, double size, bool semiBold = false,
               int profile = -1) {
        ChartShape s;
        s.kind = Kind::label;
        s.role = role;
        s.paint = paint;
        s.points = {topLeft};
        s.text = std::move(text);
        s.fontSize = size;
        s.semiBold = semiBold;
        s.profile = profile;
        m_shapes.push_back(std::move(s));
    }

private:
    QList<ChartShape> &m_shapes;
};

QString wholeNumber(double value) {
    return formatDecimal(value, 0, false);
}

// A line with more points than the screen has pixel columns is cut down, before it is
// stroked, to the lowest and highest point of each device-pixel column, in their order;
// the line's first and last point stay as they are. A sample within a column lies on the
// segment between that column's extremes, less than a device pixel from the drawn line.
class ColumnReducer {
public:
    // `columns`: how many device-pixel columns the line may cross, so that one reservation
    // holds the whole line.
    ColumnReducer(double devicePixelRatio, qsizetype expected, qsizetype columns)
        : m_scale(devicePixelRatio > 0 ? devicePixelRatio : 1) {
        // Two extremes for each column, plus the first and last point and one spare. A plot from x
        // 36 to 336 at ratio 2 spans 602 columns, so 10000 samples reserve 1207 places. An
        // expected count of 0 reserves nothing.
        if (expected > 0) m_out.reserve(std::min(expected, 2 * columns + 3));
    }

    // Points arrive left of the plot's right edge and right of 0, so truncation is floor.
    void add(QPointF p) {
        const qint64 column = qint64(p.x() * m_scale);
        ++m_count;
        m_last = p;
        // The first point goes out at once and is not made pending, so later points of the same
        // column form their own group and cannot displace it.
        if (m_count == 1) {
            flush();
            put(p, m_count);
            m_column = column;
            return;
        }
        if (column != m_column) {
            flush();
            m_column = column;
        }
        // Low and high refer to y, which grows downwards, so m_low is the upper point on the
        // screen. Of equal values the earlier one stays.
        if (!m_pending) {
            m_low = m_high = p;
            m_lowAt = m_highAt = m_count;
            m_pending = true;
        } else if (p.y() < m_low.y()) {
            m_low = p;
            m_lowAt = m_count;
        } else if (p.y() > m_high.y()) {
            m_high = p;
            m_highAt = m_count;
        }
    }

    // Moves the result out, so a reducer serves one line and is spent afterwards.
    QList<QPointF> take() {
        flush();
        // The end of the line is where the samples end, not the column's extreme.
        if (m_count > 0 && m_emittedAt != m_count) put(m_last, m_count);
        return std::move(m_out);
    }

private:
    void put(QPointF p, qsizetype at) {
        m_out.push_back(p);
        m_emittedAt = at;
    }
    void flush() {
        if (!m_pending) return;
        m_pending = false;
        // The extremes are written in the order they arrived, so the line does not run backwards
        // in time. Equal positions mean a column with one distinct point, which is written once.
        if (m_lowAt <= m_highAt) {
            put(m_low, m_lowAt);
            if (m_highAt != m_lowAt) put(m_high, m_highAt);
        } else {
            put(m_high, m_highAt);
            put(m_low, m_lowAt);
        }
    }

    double m_scale;
    QList<QPointF> m_out;
    qint64 m_column = 0;
    bool m_pending = false;
    QPointF m_low;
    QPointF m_high;
    qsizetype m_lowAt = 0; // 1-based positions among the added points
    qsizetype m_highAt = 0;
    QPointF m_last;
    qsizetype m_count = 0;
    qsizetype m_emittedAt = 0;
};

// Device-pixel columns the plot spans, with one to spare at each side.
qsizetype plotColumns(const ProfileChartMetrics &m, double devicePixelRatio) {
    // Uses the same fallback ratio as ColumnReducer; the two must agree, or the reservation would
    // not fit the columns met.
    const double scale = devicePixelRatio > 0 ? devicePixelRatio : 1;
    return qsizetype(std::ceil(m.plot.right() * scale) - std::floor(m.plot.left() * scale)) + 2;
}

// The depth line with its area, and the tank pressure when it is drawn, in one pass over
// the samples: this runs for every sample of long profiles on every layout.
void drawDepthAndPressure(SceneBuilder &b, const ProfileChartMetrics &m, const DiveProfile &profile,
                          const QColor &color, int position, double devicePixelRatio, bool withPressure) {
    // Besides saving work, this guards line.first() below, which needs at least one point.
    if (profile.points.isEmpty()) return;
    const double left = m.plot.left();
    const double top = m.plot.top();
    const double height = m.plot.height();
    const double perSecond = m.plot.width() / m.timeSpan;
    const double perMetre = height / m.depthSpan;
    // At least 1 bar, so the division below cannot be by zero.
    const double range = m.maxPressure - m.minPressure > 1 ? m.maxPressure - m.minPressure : 1;
    const double perBar = 1 / range;
    const qsizetype columns = plotColumns(m, devicePixelRatio);
    ColumnReducer depth(devicePixelRatio, profile.points.size(), columns);
    ColumnReducer pressure(devicePixelRatio, withPressure ? profile.points.size() : 0, columns);
    for (const auto &p : profile.points) {
        const double x = left + double(p.t) * perSecond;
        depth.add({x, top + p.depthM * perMetre});
        // Samples without a pressure are passed over, so the line runs straight between the
        // readings around the gap. The highest pressure lies at the top: with a range of 50 to
        // 200, 125 bar lands at half the height.
        if (withPressure && p.pressureBar)
            pressure.add(
                {x, top + (1 - std::clamp((*p.pressureBar - m.minPressure) * perBar, 0.0, 1.0)) * height});
    }
    QList<QPointF> line = depth.take();
    QList<QPointF> fill;
    fill.reserve(line.size() + 2);
    // Two extra points at surface level close the area, one straight above the first sample and
    // one at the plot's top right corner.
    fill.push_back({line.first().x(), m.plot.top()});
    fill.append(line);
    fill.push_back(m.plot.topRight());
    b.area(Role::depthArea, fixed(color, 0.18), std::move(fill), position);
    // The line is moved away here, after the area has taken its copy; the other way round the area
    // would be empty.
    b.polyline(Role::depthLine, fixed(color), std::move(line), 2, position);
    if (!withPressure) return;
    QList<QPointF> bars = pressure.take();
    // A single reading makes no line.
    if (bars.size() < 2) return;
    b.polyline(Role::pressureLine, fixed(profilechart::violet), std::move(bars), 1.6, 0);
}

void drawTemperatures(SceneBuilder &b, const ProfileChartMetrics &m, const DiveProfile &profile,
                      bool detailed, bool fahrenheit) {
    const qsizetype warmCount = std::count_if(profile.points.cbegin(), profile.points.cend(),
                                              [](const auto &p) { return p.tempC.has_value(); });
    if (warmCount == 0) return;
    // Labels every step-th reading, starting with the first. The rounding down can give some more
    // than the divisor: 100 readings have a step of 16 when detailed, which labels readings 0, 16
    // and so on to 96, seven in all. The minimum of 1 covers fewer readings than the divisor.
    const qsizetype step = std::max<qsizetype>(1, warmCount / (detailed ? 6 : 3));
    // Counting down instead of a division for every sample.
    qsizetype untilNext = 0;
    for (const DiveProfilePoint &p : profile.points) {
        if (!p.tempC) continue;
        // Samples without a temperature were skipped before this, so the countdown runs over
        // readings and not over samples.
        if (untilNext-- > 0) continue;
        untilNext = step - 1;
        const QPointF at(m.xForTime(double(p.t)) + 4, m.yForDepth(p.depthM) - 14);
        b.label(Role::temperatureLabel, fixed(profilechart::amber), at,
                formatTempValue(fahrenheit, *p.tempC, 1) + QStringLiteral("°"), detailed ? 10 : 9, true, 0);
    }
}

void drawEvents(SceneBuilder &b, const ProfileChartMetrics &m, const DiveProfile &profile,
                const ProfileSampleIndex &nearestOf) {
    for (const auto &event : profile.events) {
        const auto nearest = nearestOf.nearest(double(event.t));
        // An event has a time but takes its depth from the nearest sample; in a profile without
        // samples it sits at the surface.
        const QPointF at(m.xForTime(double(event.t)), m.yForDepth(nearest ? nearest->depthM : 0));
        b.disc(Role::eventDot, fixed(profilechart::rose), at, 4, 0);
        const QString name = event.name.value_or(QString());
        b.label(Role::eventLabel, fixed(profilechart::rose), at + QPointF(6, -12),
                name.trimmed().isEmpty() ? event.type : name, 9, false, 0);
    }
}

void drawTissues(SceneBuilder &b, const ProfileChartMetrics &m, const TissueLoadSeries &series,
                 double devicePixelRatio) {
    // One sample gives no line, and without lines the full-load mark would stand alone.
    if (series.samples.size() < 2) return;
    const double scale = tissuePercentScale(series);
    // The sixteen compartments and the leading load in one pass over the samples.
    const qsizetype columns = plotColumns(m, devicePixelRatio);
    std::vector<ColumnReducer> lines;
    lines.reserve(kTissueCompartments + 1);
    // Runs one past the compartments on purpose: the extra reducer at the back takes the leading
    // load.
    for (int c = 0; c <= kTissueCompartments; ++c)
        lines.emplace_back(devicePixelRatio, series.samples.size(), columns);
    for (const auto &s : series.samples) {
        const double x = m.xForTime(double(s.time));
        for (int c = 0; c < kTissueCompartments; ++c)
            lines[std::size_t(c)].add({x, m.yForPercentM(s.percents[std::size_t(c)], scale)});
        lines.back().add({x, m.yForPercentM(s.leadingPercent, scale)});
    }
    // The compartment lines go in before the leading load, and each shape gets its compartment
    // number through the reference polyline returns, before the next one is added.
    for (int c = 0; c < kTissueCompartments; ++c)
        b.polyline(Role::tissueLine, fixed(tissueCompartmentColor(c), 0.38), lines[std::size_t(c)].take(), 1,
                   0)
            .compartment = c;
    b.polyline(Role::leadingTissueLine, fixed(profilechart::tissueLeading), lines.back().take(), 2.2, 0);
    // The scale is at least 120, so the 100 percent mark stays inside it even when the loads are
    // low.
    const double y = m.yForPercentM(100, scale);
    b.polyline(Role::fullLoadLine, fixed(profilechart::tissueLeading, 0.45),
               {QPointF(m.plot.left(), y), QPointF(m.plot.right(), y)}, 1, 0);
    b.label(Role::fullLoadLabel, fixed(profilechart::tissueLeading), QPointF(m.plot.left() + 4, y - 12),
            QStringLiteral("100 %M"), 9, true, 0);
}

} // namespace

// Opacity multiplies the alpha the colour already has instead of replacing it: alpha 0.5 with
// opacity 0.5 gives 0.25.
QColor ChartPaint::resolved(const QColor &text, const QColor &mutedText) const {
    QColor c = ink == ChartInk::text ? text : ink == ChartInk::mutedText ? mutedText : color;
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// The one place where the shown profiles, ranges and margins are decided. Curves, selection and
// picking all read the result, so they stay aligned as long as they are given the same metrics.
ProfileChartMetrics ProfileChartMetrics::of(bool compare, bool detailed, const QList<DiveProfile> &profiles,
                                            qsizetype selectedIndex, QSizeF size) {
    ProfileChartMetrics m;
    if (compare) {
        m.profiles = profiles.mid(0, kCompareLimit);
    } else if (!profiles.isEmpty()) {
        // The clamp lets a stale index show an existing profile instead of reading outside the
        // list.
        m.profiles = {profiles[std::clamp<qsizetype>(selectedIndex, 0, profiles.size() - 1)]};
    }
    double longest = 0;
    double deepest = 0;
    double low = 0;
    double high = 0;
    for (const auto &profile : m.profiles) {
        for (const auto &p : profile.points) {
            longest = std::max(longest, double(p.t));
            deepest = std::max(deepest, p.depthM);
            if (!p.pressureBar) continue;
            // The first reading sets both ends. Starting from 0 instead would pin the lower end of
            // the range to 0.
            if (!m.hasPressure) {
                low = high = *p.pressureBar;
                m.hasPressure = true;
            } else {
                low = std::min(low, *p.pressureBar);
                high = std::max(high, *p.pressureBar);
            }
        }
    }
    // At least one second and one metre, so that positions can be divided by the spans even for
    // empty or flat profiles.
    m.timeSpan = std::max(longest, 1.0);
    m.depthSpan = std::max(deepest, 1.0);
    if (m.hasPressure) {
        // Readings from 200 to 203 bar become a range of 190 to 213. The lower end stops at 0:
        // readings from 4 to 6 give 0 to 16.
        if (high - low < 8) {
            // A nearly flat pressure would fill the plot's height with noise.
            low = std::max(0.0, low - 10);
            high += 10;
        }
        m.minPressure = low;
        m.maxPressure = high;
    }
    // The wide right margin makes room for the pressure labels beside the plot. A single view 400
    // wide with pressure keeps 400 - 36 - 44 = 320 for the plot.
    const double right = !compare && m.hasPressure ? 44 : 12;
    const double top = detailed ? 16 : 12;
    // A chart smaller than its margins would otherwise get a negative plot size; 8 keeps the
    // rectangle valid.
    const double width = std::max(size.width() - kLeftMargin - right, 8.0);
    const double height = std::max(size.height() - top - kBottomMargin, 8.0);
    m.plot = QRectF(kLeftMargin, top, width, height);
    return m;
}

double ProfileChartMetrics::timeAtX(double x) const {
    // Written as a negation so that a NaN width is turned away together with zero and negative
    // ones.
    if (!(plot.width() > 0)) return 0;
    // Positions in the margins count as the nearest edge. With the plot from x 36, 320 wide and
    // spanning 3200 seconds, x 196 gives 0.5 and so 1600 seconds.
    return std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0) * timeSpan;
}

ProfileChartScene profileChartCurves(const ProfileChartInput &input, QSizeF size) {
    ProfileChartScene scene;
    // The scene goes back as constructed, without metrics or shapes; the empty flag is cleared
    // just below for the other case.
    if (input.profiles.isEmpty()) return scene;
    scene.empty = false;
    scene.metrics =
        ProfileChartMetrics::of(input.compare, input.detailed, input.profiles, input.selectedIndex, size);
    const ProfileChartMetrics &m = scene.metrics;
    const QRectF &plot = m.plot;
    SceneBuilder b(scene);

    for (int k = 0; k <= 4; ++k) {
        const double y = plot.top() + k * plot.height() / 4;
        b.polyline(Role::grid, ink(ChartInk::mutedText, 0.25),
                   {QPointF(plot.left(), y), QPointF(plot.right(), y)}, 1);
    }
    const double labelSize = input.detailed ? 10 : 9;
    b.label(Role::depthLabel, ink(ChartInk::mutedText), QPointF(4, plot.top() - 2), QStringLiteral("0 m"),
            labelSize);
    b.label(Role::depthLabel, ink(ChartInk::mutedText), QPointF(4, plot.bottom() - 10),
            wholeNumber(m.depthSpan) + QStringLiteral(" m"), labelSize);

    // Counts the profiles shown and does not look at the mode, so a comparison with one profile in
    // it also gets the single-profile details.
    const bool single = m.profiles.size() == 1;
    if (single && m.hasPressure) {
        const double x = plot.right() + 4;
        const ChartPaint violet = fixed(profilechart::violet);
        b.label(Role::pressureLabel, violet, QPointF(x, plot.top() - 2),
                wholeNumber(m.maxPressure) + QStringLiteral(" bar"), labelSize);
        // The value halfway up the plot is the mean of the two ends, since the pressure scale is
        // linear.
        b.label(Role::pressureLabel, violet, QPointF(x, plot.top() + plot.height() / 2 - 6),
                wholeNumber((m.maxPressure + m.minPressure) / 2), labelSize);
        b.label(Role::pressureLabel, violet, QPointF(x, plot.bottom() - 10),
                wholeNumber(m.minPressure) + QStringLiteral(" bar"), labelSize);
    }

    for (qsizetype i = 0; i < m.profiles.size(); ++i) {
        const DiveProfile &profile = m.profiles[i];
        const QColor color = profileChartColor(i, m.profiles.size());
        drawDepthAndPressure(b, m, profile, color, int(i), input.devicePixelRatio, single && m.hasPressure);
        if (!single) continue;
        drawTemperatures(b, m, profile, input.detailed, input.fahrenheit);
        // Building the index can mean sorting the samples, so it is done just for profiles that
        // have events to place.
        if (!profile.events.isEmpty()) drawEvents(b, m, profile, ProfileSampleIndex(profile));
        // Past this number the dots would crowd the line, and they are left out altogether.
        if (input.detailed && profile.points.size() <= kMaxDottedPoints)
            for (const auto &p : profile.points)
                b.disc(Role::sampleDot, fixed(color), QPointF(m.xForTime(double(p.t)), m.yForDepth(p.depthM)),
                       3, 0);
    }
    if (input.tissue && single) drawTissues(b, m, *input.tissue, input.devicePixelRatio);
    return scene;
}

// Builds the marks for one moment, leaving the curves untouched. The indexes must be in the order
// of the shown profiles.
QList<ChartShape> profileChartSelection(const ProfileChartMetrics &m, qint64 selectedTime,
                                        const QList<ProfileSampleIndex> &indexes) {
    ProfileChartScene scene;
    if (m.profiles.isEmpty()) return {};
    SceneBuilder b(scene);
    // The vertical line follows the asked time, held within the plot, while the markers below sit
    // on the nearest real samples. The two can therefore differ in x.
    const double x = std::clamp(m.xForTime(double(selectedTime)), m.plot.left(), m.plot.right());
    b.polyline(Role::selectionLine, ink(ChartInk::text, 0.45),
               {QPointF(x, m.plot.top()), QPointF(x, m.plot.bottom())}, 1);
    const bool single = m.profiles.size() == 1;
    for (qsizetype i = 0; i < m.profiles.size(); ++i) {
        // A profile without a prepared index gets a temporary one, which costs a pass over its
        // samples on each call.
        const auto point = i < indexes.size()
                               ? indexes[i].nearest(double(selectedTime))
                               : ProfileSampleIndex(m.profiles[i]).nearest(double(selectedTime));
        if (!point) continue;
        const QColor color = profileChartColor(i, m.profiles.size());
        const QPointF at(m.xForTime(double(point->t)), m.yForDepth(point->depthM));
        const int position = int(i);
        // Added from the outside in, radius 6, 5 and 3, so that in list order the small dot comes
        // last.
        b.disc(Role::selectionHalo, fixed(color, 0.25), at, 6, position);
        b.ring(Role::selectionRing, fixed(color), at, 5, 2, position);
        b.disc(Role::selectionDot, ink(ChartInk::text), at, 3, position);
        if (single && point->pressureBar)
            b.disc(Role::selectionPressureDot, fixed(profilechart::violet),
                   QPointF(at.x(), m.yForPressure(*point->pressureBar)), 4, position);
    }
    // A member of a local object is not moved by a plain return, so without std::move the list
    // would be returned as a copy.
    return std::move(scene.shapes);
}

ProfileChartScene profileChartScene(const ProfileChartInput &input, QSizeF size) {
    ProfileChartScene scene = profileChartCurves(input, size);
    // The selection is appended last, behind the curves in the shape list.
    if (!scene.empty && input.selectedTime)
        scene.shapes.append(profileChartSelection(scene.metrics, *input.selectedTime));
    return scene;
}

ProfileSampleIndex::ProfileSampleIndex(const DiveProfile &profile)
    : m_points(profile.points) {
    const auto earlier = [](const DiveProfilePoint &a, const DiveProfilePoint &b) { return a.t < b.t; };
    // Samples already in time order need no order list, so m_order stays empty in that case.
    if (std::is_sorted(m_points.cbegin(), m_points.cend(), earlier)) return;
    m_order.resize(std::size_t(m_points.size()));
    for (qsizetype i = 0; i < m_points.size(); ++i)
        m_order[std::size_t(i)] = i;
    // A stable sort keeps samples of equal time in their stored order. The lookup relies on it:
    // the first rank of a time is then the sample stored first.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](qsizetype a, qsizetype b) { return m_points[a].t < m_points[b].t; });
}

// Finds the nearest sample by binary search and gives the same answer as nearestProfilePoint,
// including on ties. For times 0, 10, 20 and a query of 15, the candidates are 20 after and 10
// before, both 5 away, and 10 wins because it is stored earlier.
std::optional<DiveProfilePoint> ProfileSampleIndex::nearest(double seconds) const {
    const qsizetype n = m_points.size();
    if (n == 0) return std::nullopt;
    // The first rank at or after the time, and the first rank of the time just before it.
    qsizetype lo = 0;
    qsizetype hi = n;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (timeAt(mid) < seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    const qsizetype after = lo;
    std::optional<qsizetype> best;
    // A query past the last sample has nothing after it; the candidate before then stands alone.
    if (after < n) best = positionAt(after);
    if (after > 0) {
        const double beforeTime = timeAt(after - 1);
        qsizetype first = 0;
        // Rank after - 1 is the last sample of its time, but the first one is wanted. With times
        // 0, 10, 10, 20 and a query of 12, after is 3 and this second search steps back from rank
        // 2 to rank 1.
        hi = after - 1;
        while (first < hi) {
            const qsizetype mid = first + (hi - first) / 2;
            if (timeAt(mid) < beforeTime)
                first = mid + 1;
            else
                hi = mid;
        }
        const qsizetype before = positionAt(first);
        if (!best) {
            best = before;
        } else {
            const double gapBefore = std::fabs(double(m_points[before].t) - seconds);
            const double gapAfter = std::fabs(double(m_points[*best].t) - seconds);
            // Equally near: the one stored first.
            if (gapBefore < gapAfter || (gapBefore == gapAfter && before < *best)) best = before;
        }
    }
    // Set whenever there are samples: with after at 0 the first branch has filled it, otherwise
    // the second has.
    return m_points[*best];
}
QColor profileChartColor(qsizetype position, qsizetype shownCount) {
    // A lone profile has the same teal as the first of a comparison, so it keeps its colour when
    // others join it.
    if (shownCount <= 1) return QColor::fromRgba(profilechart::teal);
    static constexpr QRgb byPosition[] = {profilechart::teal, profilechart::amber, profilechart::violet};
    return QColor::fromRgba(byPosition[std::clamp<qsizetype>(position, 0, 2)]);
}

QColor tissueCompartmentColor(int compartment) {
    // Runs evenly from 0 for the first compartment to 1 for the last, so both end colours are met
    // exactly. With sixteen compartments number 3 gives 0.2, and a channel going from 100 to 200
    // becomes 120. Numbers out of range take the nearest end.
    const double t = std::clamp(compartment, 0, kTissueCompartments - 1) / double(kTissueCompartments - 1);
    const QColor a = QColor::fromRgba(profilechart::tissueFirst);
    const QColor z = QColor::fromRgba(profilechart::tissueLast);
    const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
    return QColor(mix(a.red(), z.red()), mix(a.green(), z.green()), mix(a.blue(), z.blue()),
                  mix(a.alpha(), z.alpha()));
}

double tissuePercentScale(const TissueLoadSeries &series) {
    // Loads up to 120 share one scale, so dives can be compared by eye; a peak of 140 stretches it
    // to 140.
    return std::max(120.0, series.maxPercent());
}

// Builds an index for this one call. For repeated picks, such as a moving pointer, the overload
// taking a ready index avoids that work.
std::optional<qint64> pickProfileTime(const ProfileChartMetrics &metrics, QPointF position) {
    if (metrics.profiles.isEmpty()) return std::nullopt;
    return pickProfileTime(metrics, ProfileSampleIndex(metrics.profiles.first()), position);
}

std::optional<qint64> pickProfileTime(const ProfileChartMetrics &metrics, const ProfileSampleIndex &first,
                                      QPointF position) {
    // Eight pixels of slack around the plot make its edges easier to hit; timeAtX then holds the
    // time to the ends of the plot.
    if (!metrics.plot.adjusted(-8, -8, 8, 8).contains(position)) return std::nullopt;
    if (metrics.profiles.isEmpty()) return std::nullopt;
    // The result is the time of a real sample of the first shown profile, not the time under the
    // pointer. In a comparison the other profiles have no say in it.
    const auto point = first.nearest(std::round(metrics.timeAtX(position.x())));
    if (!point) return std::nullopt;
    return point->t;
}

// Gives the stroke's outline as one polygon, with round ends and joins, by measuring its vertical
// extent at each device-pixel column. An empty result means no outline could be made: fewer than
// two points, no positive width, or x running backwards.
QList<QPointF> strokeOutline(const QList<QPointF> &points, double width, double devicePixelRatio) {
    const qsizetype n = points.size();
    if (n < 2 || !(width > 0)) return {};
    // Equal x values are allowed, so vertical steps pass. The negated comparison also turns away
    // NaN.
    for (qsizetype i = 1; i < n; ++i)
        if (!(points[i].x() >= points[i - 1].x())) return {};
    const double r = width / 2;
    // At least two samples a logical pixel: coarser, the round ends show as corners.
    const double ratio = std::max(2.0, devicePixelRatio);
    const double from = points.first().x() - r;
    const double to = points.last().x() + r;
    // The cap tips, and the centre of every device-pixel column between them.
    const qint64 firstColumn = qint64(std::floor(from * ratio - 0.5)) + 1;
    const qint64 lastColumn = qint64(std::ceil(to * ratio - 0.5)) - 1;
    const qsizetype inner = std::max<qsizetype>(0, qsizetype(lastColumn - firstColumn + 1));
    const qsizetype count = inner + 2;
    std::vector<double> xs(static_cast<std::size_t>(count));
    // Slot 0 is the left tip and the last slot the right tip; column c sits in slot c -
    // firstColumn + 1.
    xs.front() = from;
    xs.back() = to;
    for (qsizetype k = 0; k < inner; ++k)
        xs[std::size_t(k + 1)] = (double(firstColumn + k) + 0.5) / ratio;
    // The infinities mark slots not reached yet, and any real value replaces them through min and
    // max.
    std::vector<double> top(std::size_t(count), std::numeric_limits<double>::infinity());
    std::vector<double> bottom(std::size_t(count), -std::numeric_limits<double>::infinity());
    const auto reach = [&](std::size_t k, double high, double low) {
        top[k] = std::min(top[k], high);
        bottom[k] = std::max(bottom[k], low);
    };
    const auto disc = [&](std::size_t k, QPointF c) {
        const double dx = xs[k] - c.x();
        const double h = r * r - dx * dx;
        // At a cap tip h should be exactly 0, but rounding can push it slightly below. The
        // tolerance keeps the tip, and the max below keeps the square root defined.
        if (h < -1e-9) return;
        const double dy = std::sqrt(std::max(h, 0.0));
        reach(k, c.y() - dy, c.y() + dy);
    };
    // Each segment with its end discs is a capsule; the stroke is their union, and as the
    // line runs left to right, its cut at any x is one span from the highest top to the
    // lowest bottom.
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // The upward normal of the segment; its offset lines are the capsule's flanks.
        const double nx = length > 0 ? (b.y() - a.y()) / length * r : 0;
        const double ny = length > 0 ? -(b.x() - a.x()) / length * r : 0;
        const double slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0;
        const double lo = a.x() - r;
        const double hi = b.x() + r;
        // Limits the work to the columns this segment can reach, so short segments of a long line
        // do not visit its whole width.
        qint64 c0 = std::max(firstColumn, qint64(std::ceil(lo * ratio - 0.5)));
        const qint64 c1 = std::min(lastColumn, qint64(std::floor(hi * ratio - 0.5)));
        const auto visit = [&](std::size_t k) {
            disc(k, a);
            disc(k, b);
            // A vertical segment has no flank above or below it. Its two discs already give the
            // span, as the top comes from the upper one and the bottom from the lower.
            if (!(b.x() > a.x())) return;
            const double x = xs[k];
            // The flank is shifted sideways with the normal, so its x range is shifted too. From
            // (0,0) to (3,4) with radius 1 the normal is (0.8, -0.6); the top flank runs from x
            // 0.8 to 3.8, and at x 2 its y is -0.6 + 1.2 * 4/3 = 1.
            if (x >= a.x() + nx && x <= b.x() + nx) {
                const double y = a.y() + ny + (x - a.x() - nx) * slope;
                top[k] = std::min(top[k], y);
            }
            if (x >= a.x() - nx && x <= b.x() - nx) {
                const double y = a.y() - ny + (x - a.x() + nx) * slope;
                bottom[k] = std::max(bottom[k], y);
            }
        };
        // The tips are not column centres, so the loop below misses them; segments reaching the
        // first or last x visit them here.
        if (lo <= from) visit(0);
        if (hi >= to) visit(std::size_t(count - 1));
        for (; c0 <= c1; ++c0)
            visit(std::size_t(c0 - firstColumn + 1));
    }
    QList<QPointF> out;
    out.reserve(2 * count);
    for (qsizetype k = 0; k < count; ++k)
        if (std::isfinite(top[std::size_t(k)])) out.emplace_back(xs[std::size_t(k)], top[std::size_t(k)]);
    // The lower edge is walked from right to left, so the polygon goes round once without crossing
    // itself.
    for (qsizetype k = count - 1; k >= 0; --k)
        if (std::isfinite(bottom[std::size_t(k)]))
            out.emplace_back(xs[std::size_t(k)], bottom[std::size_t(k)]);
    return out;
}

// A plain scan that needs no sorted samples and no preparation. The strict comparison keeps the
// sample stored first when two are equally near.
std::optional<DiveProfilePoint> nearestProfilePoint(const DiveProfile &profile, double seconds) {
    if (profile.points.isEmpty()) return std::nullopt;
    const DiveProfilePoint *best = &profile.points.first();
    double bestGap = std::fabs(double(best->t) - seconds);
    for (const auto &p : profile.points) {
        const double gap = std::fabs(double(p.t) - seconds);
        if (gap < bestGap) {
            best = &p;
            bestGap = gap;
        }
    }
    return *best;
}

// An event belongs to the sample nearest to it in time, so each one appears with some sample even
// if none has its exact time. The match is by time, so samples sharing a time share their events.
// Each event costs a scan of the samples.
QList<DiveProfileEvent> eventsForSample(const DiveProfile &profile, const DiveProfilePoint &point) {
    QList<DiveProfileEvent> out;
    for (const auto &event : profile.events) {
        const auto nearest = nearestProfilePoint(profile, double(event.t));
        if (nearest && nearest->t == point.t) out << event;
    }
    return out;
}

QString formatProfileClock(qint64 seconds) {
    // Negative times are shown as 0:00. Below an hour the minutes stand unpadded, so 754 gives
    // 12:34, while 3725 gives 1:02:05.
    const qint64 s = std::max<qint64>(0, seconds);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (s < 3600) return QString::number(s / 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) + QLatin1Char(':') + two(s % 60);
}
