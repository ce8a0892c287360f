#include "features/dive_edit/profile/chart/profilechart.h"

#include "data/numberformat.h"
#include "data/systemlocale.h"
#include "l10n/uicopy.h"

#include <QImage>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr double kLeftMargin = 36;
constexpr double kBottomMargin = 24;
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
ChartPaint ink(ChartInk which, double opacity = 1) {
    return {which, QColor(), opacity};
}

class SceneBuilder {
public:
    explicit SceneBuilder(ProfileChartScene &scene)
        : m_shapes(scene.shapes) {}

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

// The labels' numbers as formatDecimal writes them without grouping, with the number
// locale looked up once per chart instead of once per label.
class ChartNumbers {
public:
    ChartNumbers() {
        // The last locale's symbols; its name is asked for on every chart, so that a change
        // of the system's locale shows on the next one.
        thread_local QString knownName;
        thread_local QString knownPoint;
        thread_local bool knownAscii = false;
        const QString name = numberLocaleName();
        if (knownName.isEmpty() || name != knownName) {
            const QLocale locale(name);
            knownPoint = locale.decimalPoint();
            knownAscii = locale.zeroDigit() == QLatin1String("0");
            knownName = name;
        }
        m_point = knownPoint;
        m_ascii = knownAscii;
    }

    // `decimals` fraction digits, rounded half away from zero on the exact value as QLocale
    // rounds, then `suffix`.
    QString fixed(double value, int decimals, QStringView suffix = {}) const {
        static constexpr double kScales[] = {1, 10, 100, 1000};
        const bool simple = m_ascii && decimals >= 0 && decimals <= 3 && !std::signbit(value);
        const double scale = simple ? kScales[decimals] : 1;
        const double product = value * scale;
        // Negative numbers keep the locale's own sign and its rule for a rounded zero.
        if (!simple || !(product < 1e15))
            return formatDecimal(value, decimals, false, decimals).append(suffix);
        // What the rounded product missed, exactly, decides a near tie.
        const double error = std::fma(value, scale, -product);
        double whole = std::floor(product);
        const double fromHalf = product - whole - 0.5;
        if (error >= -fromHalf) whole += 1;
        char digits[24];
        int count = 0;
        auto rest = static_cast<std::uint64_t>(whole);
        do {
            digits[count++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest > 0 || count <= decimals);
        QString out;
        out.reserve(count + m_point.size() + suffix.size());
        for (int i = count - 1; i >= 0; --i) {
            if (i == decimals - 1) out += m_point;
            out += QLatin1Char(digits[i]);
        }
        out += suffix;
        return out;
    }

private:
    QString m_point;
    bool m_ascii = false;
};

// Multiplied by 9 before the division, as everywhere else temperatures are shown.
double chartTemperature(bool fahrenheit, double celsius) {
    return fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

// A list of points written through a plain pointer into room taken once: no check or
// initialisation per point, for the lines of thousands of samples.
class PointBuffer {
public:
    PointBuffer() = default;
    explicit PointBuffer(qsizetype room)
        : m_data(QTypedArrayData<QPointF>::allocate(std::max<qsizetype>(room, 1))) {}

    QPointF *begin() { return m_data.data(); }
    // The points from begin() up to `end`.
    QList<QPointF> take(const QPointF *end) {
        m_data.size = end - m_data.data();
        return QList<QPointF>(std::move(m_data));
    }
    // The same, and in the same memory the points between the first and the last.
    std::pair<QList<QPointF>, QList<QPointF>> takeWithInner(const QPointF *end) {
        m_data.size = end - m_data.data();
        QArrayDataPointer<QPointF> inner(m_data);
        inner.ptr += 1;
        inner.size -= 2;
        return {QList<QPointF>(std::move(m_data)), QList<QPointF>(std::move(inner))};
    }

private:
    QArrayDataPointer<QPointF> m_data;
};

// Lines with more points than the screen has pixel columns are cut down, before they are
// stroked, to the lowest and highest point of each device-pixel column, in their order; a
// line's first and last point stay as they are. A sample within a column lies on the
// segment between that column's extremes, less than a device pixel from the drawn line.
// The `N` lines share each sample's x, so one pass over the samples cuts them all:
// `sample(i, ys)` returns sample i's x and puts its y on every line into `ys`. Each line is
// written from ends[k] on, never more points than samples, and ends[k] is moved past its
// last point. A column's extremes are kept as points, so that writing them out looks
// nothing up again.
template <int N, typename Sample>
void cutToColumns(qsizetype n, double devicePixelRatio, const Sample &sample,
                  std::array<QPointF *, N> &ends) {
    if (n <= 0) return;
    const double scale = devicePixelRatio > 0 ? devicePixelRatio : 1;
    std::array<QPointF *, N> end = ends;
    std::array<double, N> ys;
    double x = sample(0, ys);
    for (int k = 0; k < N; ++k)
        *end[k]++ = QPointF(x, ys[k]);
    if (n > 1) {
        QPointF low[N], high[N];
        qsizetype lowAt[N], highAt[N];
        const auto start = [&](qsizetype at) __attribute__((always_inline)) {
            for (int k = 0; k < N; ++k) {
                low[k] = high[k] = QPointF(x, ys[k]);
                lowAt[k] = highAt[k] = at;
            }
        };
        const auto flush = [&]() __attribute__((always_inline)) {
            for (int k = 0; k < N; ++k) {
                const bool lowFirst = lowAt[k] <= highAt[k];
                *end[k]++ = lowFirst ? low[k] : high[k];
                if (lowAt[k] != highAt[k]) *end[k]++ = lowFirst ? high[k] : low[k];
            }
        };
        // The first sample stands alone; the rest of its column starts the first run.
        // Truncation is floor for the plot's points; any other point only starts a run.
        x = sample(1, ys);
        qint64 column = qint64(x * scale);
        start(1);
        for (qsizetype i = 2; i < n; ++i) {
            x = sample(i, ys);
            const qint64 c = qint64(x * scale);
            if (c == column) {
                for (int k = 0; k < N; ++k) {
                    if (ys[k] < low[k].y()) {
                        low[k] = QPointF(x, ys[k]);
                        lowAt[k] = i;
                    } else if (ys[k] > high[k].y()) {
                        high[k] = QPointF(x, ys[k]);
                        highAt[k] = i;
                    }
                }
                continue;
            }
            flush();
            column = c;
            start(i);
        }
        flush();
        // A line ends where the samples end, not at the extreme of its last column.
        x = sample(n - 1, ys);
        for (int k = 0; k < N; ++k)
            if (std::max(lowAt[k], highAt[k]) != n - 1) *end[k]++ = QPointF(x, ys[k]);
    }
    ends = end;
}

// Room for a line cut down per column: `columns` is how many device-pixel columns the line
// crosses when its samples run left to right within the plot, else -1.
qsizetype cutRoom(qsizetype samples, qsizetype columns) {
    return columns >= 0 ? std::min(samples, 2 * columns + 3) : samples;
}

// Device-pixel columns the plot spans, with one to spare at each side.
qsizetype plotColumns(const QRectF &plot, double devicePixelRatio) {
    const double scale = devicePixelRatio > 0 ? devicePixelRatio : 1;
    return qsizetype(std::ceil(plot.right() * scale) - std::floor(plot.left() * scale)) + 2;
}

// What one pass over a profile's samples tells before anything is mapped.
struct ProfileScan {
    double longest = 0; // s
    double deepest = 0; // m
    double lowBar = std::numeric_limits<double>::infinity();
    double highBar = -std::numeric_limits<double>::infinity();
    qsizetype pressures = 0; // samples with a pressure
    qsizetype temperatures = 0;
    bool inTimeOrder = true;
    bool inPlot = true; // in time order from 0 on: left to right within the plot
};

// The extremes of every other sample.
struct ScanLane {
    double longest = 0;
    double deepest = 0;
    double lowBar = std::numeric_limits<double>::infinity();
    double highBar = -std::numeric_limits<double>::infinity();

    void take(const DiveProfilePoint &p) {
        longest = std::max(longest, double(p.t));
        deepest = std::max(deepest, p.depthM);
        // A branch rather than a neutral value: nearly every sample has a pressure or none
        // has, so it is taken the same way throughout.
        if (p.pressureBar) {
            lowBar = std::min(lowBar, *p.pressureBar);
            highBar = std::max(highBar, *p.pressureBar);
        }
    }
};

ProfileScan scanProfile(const DiveProfile &profile) {
    ProfileScan s;
    const DiveProfilePoint *p = profile.points.constData();
    const qsizetype n = profile.points.size();
    // Two samples a step, each into extremes of its own: the comparisons of one sample need
    // not wait for those of the one before.
    ScanLane even;
    ScanLane odd;
    qsizetype pressures = 0;
    qsizetype temperatures = 0;
    bool ordered = true;
    qint64 before = n > 0 ? p[0].t : 0;
    qsizetype i = 0;
    for (; i + 1 < n; i += 2) {
        even.take(p[i]);
        odd.take(p[i + 1]);
        pressures += qsizetype(p[i].pressureBar.has_value()) + qsizetype(p[i + 1].pressureBar.has_value());
        temperatures += qsizetype(p[i].tempC.has_value()) + qsizetype(p[i + 1].tempC.has_value());
        ordered &= (p[i].t >= before) & (p[i + 1].t >= p[i].t);
        before = p[i + 1].t;
    }
    if (i < n) {
        even.take(p[i]);
        pressures += p[i].pressureBar.has_value();
        temperatures += p[i].tempC.has_value();
        ordered &= p[i].t >= before;
    }
    s.longest = std::max(even.longest, odd.longest);
    s.deepest = std::max(even.deepest, odd.deepest);
    s.lowBar = std::min(even.lowBar, odd.lowBar);
    s.highBar = std::max(even.highBar, odd.highBar);
    s.pressures = pressures;
    s.temperatures = temperatures;
    s.inTimeOrder = ordered;
    s.inPlot = ordered && (n == 0 || p[0].t >= 0);
    return s;
}

using ProfileScans = std::array<ProfileScan, kCompareLimit>;

// Compare shows the first three profiles, else the one at the selected index.
QList<DiveProfile> shownProfiles(bool compare, const QList<DiveProfile> &profiles, qsizetype selectedIndex) {
    if (compare) return profiles.mid(0, kCompareLimit);
    if (profiles.isEmpty()) return {};
    return {profiles[std::clamp<qsizetype>(selectedIndex, 0, profiles.size() - 1)]};
}

QRectF plotRect(bool compare, bool detailed, bool hasPressure, QSizeF size) {
    const double right = !compare && hasPressure ? 44 : 12;
    const double top = detailed ? 16 : 12;
    const double width = std::max(size.width() - kLeftMargin - right, 8.0);
    const double height = std::max(size.height() - top - kBottomMargin, 8.0);
    return QRectF(kLeftMargin, top, width, height);
}

// The metrics of the shown profiles from what the pass over each found.
ProfileChartMetrics metricsOf(QList<DiveProfile> shown, const ProfileScans &scans, bool compare,
                              bool detailed, QSizeF size) {
    ProfileChartMetrics m;
    m.profiles = std::move(shown);
    double longest = 0;
    double deepest = 0;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < m.profiles.size(); ++i) {
        const ProfileScan &s = scans[std::size_t(i)];
        longest = std::max(longest, s.longest);
        deepest = std::max(deepest, s.deepest);
        if (s.pressures == 0) continue;
        m.hasPressure = true;
        low = std::min(low, s.lowBar);
        high = std::max(high, s.highBar);
    }
    m.timeSpan = std::max(longest, 1.0);
    m.depthSpan = std::max(deepest, 1.0);
    if (m.hasPressure) {
        if (high - low < 8) {
            // A nearly flat pressure would fill the plot's height with noise.
            low = std::max(0.0, low - 10);
            high += 10;
        }
        m.minPressure = low;
        m.maxPressure = high;
    }
    m.plot = plotRect(compare, detailed, m.hasPressure, size);
    return m;
}

// The metrics, with what the pass over each shown profile found on the way.
ProfileChartMetrics chartMetrics(bool compare, bool detailed, const QList<DiveProfile> &profiles,
                                 qsizetype selectedIndex, QSizeF size, ProfileScans &scans) {
    QList<DiveProfile> shown = shownProfiles(compare, profiles, selectedIndex);
    for (qsizetype i = 0; i < shown.size(); ++i)
        scans[std::size_t(i)] = scanProfile(shown[i]);
    return metricsOf(std::move(shown), scans, compare, detailed, size);
}

// The value to pixel mappings, worked out once for every sample of a line.
struct SampleMapping {
    explicit SampleMapping(const ProfileChartMetrics &m)
        : left(m.plot.left())
        , top(m.plot.top())
        , height(m.plot.height())
        , perSecond(m.plot.width() / m.timeSpan)
        , perMetre(m.plot.height() / m.depthSpan)
        , minPressure(m.minPressure)
        , perBar(1 / (m.maxPressure - m.minPressure > 1 ? m.maxPressure - m.minPressure : 1)) {}

    double x(qint64 t) const { return left + double(t) * perSecond; }
    double depthY(double metres) const { return top + metres * perMetre; }
    double pressureY(double bar) const {
        return top + (1 - std::clamp((bar - minPressure) * perBar, 0.0, 1.0)) * height;
    }

    double left;
    double top;
    double height;
    double perSecond;
    double perMetre;
    double minPressure;
    double perBar;
};

// The depth area and line from the line's points, written from the area's second point up
// to `lineEnd`, and the pressure line when it is drawn.
void addDepthAndPressure(SceneBuilder &b, const ProfileChartMetrics &m, PointBuffer &fillBuffer,
                         QPointF *lineEnd, QList<QPointF> bars, const QColor &color, int position,
                         bool withPressure) {
    QPointF *fillPoints = fillBuffer.begin();
    fillPoints[0] = QPointF(fillPoints[1].x(), m.plot.top());
    *lineEnd++ = m.plot.topRight();
    auto [fill, line] = fillBuffer.takeWithInner(lineEnd);
    b.area(Role::depthArea, fixed(color, 0.18), std::move(fill), position);
    b.polyline(Role::depthLine, fixed(color), std::move(line), 2, position);
    if (!withPressure || bars.size() < 2) return;
    b.polyline(Role::pressureLine, fixed(profilechart::violet), std::move(bars), 1.6, 0);
}

// The depth line with its area, and the tank pressure when it is drawn, in one pass over
// the samples: this runs for every sample of long profiles on every layout.
void drawDepthAndPressure(SceneBuilder &b, const ProfileChartMetrics &m, const DiveProfile &profile,
                          const ProfileScan &scan, const QColor &color, int position, double devicePixelRatio,
                          bool withPressure) {
    const qsizetype n = profile.points.size();
    if (n == 0) return;
    const SampleMapping map(m);
    const qsizetype columns = scan.inPlot ? plotColumns(m.plot, devicePixelRatio) : -1;
    const DiveProfilePoint *points = profile.points.constData();
    const qsizetype room = cutRoom(n, columns);
    // The area is the line closed along the plot's top: its points are the line's with a
    // corner at each end, and the line shares them instead of a copy of its own.
    PointBuffer fillBuffer(room + 2);
    QPointF *lineEnd = fillBuffer.begin() + 1;
    QList<QPointF> bars;
    if (withPressure && scan.pressures == n) {
        // A pressure at every sample, as most computers record it: both lines share the
        // columns.
        PointBuffer barBuffer(room);
        std::array<QPointF *, 2> ends{lineEnd, barBuffer.begin()};
        cutToColumns<2>(
            n, devicePixelRatio,
            [&](qsizetype i, std::array<double, 2> & ys) __attribute__((always_inline)) {
                const DiveProfilePoint &p = points[i];
                ys[0] = map.depthY(p.depthM);
                ys[1] = map.pressureY(*p.pressureBar);
                return map.x(p.t);
            },
            ends);
        lineEnd = ends[0];
        bars = barBuffer.take(ends[1]);
    } else {
        std::array<QPointF *, 1> ends{lineEnd};
        cutToColumns<1>(
            n, devicePixelRatio,
            [&](qsizetype i, std::array<double, 1> & ys) __attribute__((always_inline)) {
                ys[0] = map.depthY(points[i].depthM);
                return map.x(points[i].t);
            },
            ends);
        lineEnd = ends[0];
        if (withPressure) {
            // Pressure at some samples only: its line joins those.
            std::vector<const DiveProfilePoint *> with;
            with.reserve(std::size_t(scan.pressures));
            for (qsizetype i = 0; i < n; ++i)
                if (points[i].pressureBar) with.push_back(&points[i]);
            PointBuffer barBuffer(cutRoom(qsizetype(with.size()), columns));
            std::array<QPointF *, 1> barEnds{barBuffer.begin()};
            cutToColumns<1>(
                qsizetype(with.size()), devicePixelRatio,
                [&](qsizetype i, std::array<double, 1> & ys) __attribute__((always_inline)) {
                    ys[0] = map.pressureY(*with[std::size_t(i)]->pressureBar);
                    return map.x(with[std::size_t(i)]->t);
                },
                barEnds);
            bars = barBuffer.take(barEnds[0]);
        }
    }
    addDepthAndPressure(b, m, fillBuffer, lineEnd, std::move(bars), color, position, withPressure);
}

// The one-pass way to the same lines. Which sample of a column is its lowest or highest
// does not depend on how values map to the plot, as the mappings keep their order, so one
// pass over the samples can scan them and cut the lines on their own values, and only the
// kept points are mapped once the scan is done. The columns do depend on the plot's time
// span and width: the pass takes the span from the last samples' times and the width from
// whether the first sample has a pressure, which holds when every shown profile is in time
// order from 0 on and the guess about the pressure was right. Whenever it does not, the
// two passes of chartMetrics and drawDepthAndPressure stand in.

// The passes over every sample and every kept point are built for the baseline processor
// and again with AVX2, taken where the processor has it.
#if defined(Q_PROCESSOR_X86_64)
#define CHART_WITH_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define CHART_WITH_AVX2
#endif

// The plot's x mapping, known before the samples are scanned.
struct TimeScale {
    double left = 0;
    double perSecond = 0;
    double columnScale = 1; // device pixels per logical pixel

    double x(qint64 t) const { return left + double(t) * perSecond; }
};

// One line cut to the current device-pixel column and written out as it goes, as
// cutToColumns keeps it: from `at` on, the column's first sample while it is both its
// least and greatest y, else the extreme found first and then the one found last.
// kRising: y grows with the value, as depth's does; pressure's falls.
template <bool kRising> class ColumnCut {
public:
    explicit ColumnCut(QPointF *first)
        : m_at(first)
        , m_end(first) {}

    QPointF *end() const { return m_end; }

    __attribute__((always_inline)) void start(double x, double value) {
        m_at = m_end;
        *m_at = QPointF(x, value);
        m_end = m_at + 1;
        m_last = Last::start;
        m_least = m_greatest = value;
    }
    // Whether the sample is kept, so far.
    __attribute__((always_inline)) bool take(double x, double value) {
        if (above(value, m_least)) {
            keep(x, value, Last::least);
            m_least = value;
            return true;
        }
        if (above(m_greatest, value)) {
            keep(x, value, Last::greatest);
            m_greatest = value;
            return true;
        }
        return false;
    }

private:
    // What m_at[1] holds, if anything: the extreme found last.
    enum class Last : unsigned char { start, least, greatest };

    // Whether value a maps to a smaller y than b.
    static bool above(double a, double b) { return kRising ? a < b : a > b; }
    // The other extreme comes first: it moves there when it was the one found last.
    __attribute__((always_inline)) void keep(double x, double value, Last found) {
        if (m_last != found && m_last != Last::start) m_at[0] = m_at[1];
        m_at[1] = QPointF(x, value);
        m_end = m_at + 2;
        m_last = found;
    }

    QPointF *m_at;
    QPointF *m_end;
    Last m_last = Last::start;
    double m_least = 0; // the value with the least y
    double m_greatest = 0;
};

// Scans a profile as scanProfile does and cuts its depth line, and with kPressure its
// pressure line, on the way: ends[0] and ends[1] move past the points written, with their
// values as y. False when the samples are not in time order from 0 on or, with kPressure,
// a sample has no pressure: `time` is then not the plot's, and what was written is of no
// use.
template <bool kPressure>
CHART_WITH_AVX2 bool scanAndCut(const DiveProfile &profile, const TimeScale time,
                                std::array<QPointF *, 2> &ends, ProfileScan &scan) {
    const DiveProfilePoint *p = profile.points.constData();
    const qsizetype n = profile.points.size();
    scan = ProfileScan();
    if (n == 0) return true;
    // Locals rather than the scan's members, so that they stay in registers.
    double deepest = 0;
    double lowBar = std::numeric_limits<double>::infinity();
    double highBar = -std::numeric_limits<double>::infinity();
    qsizetype pressures = 0;
    qsizetype temperatures = 0;
    // The sample's part of the scan, and its x; false if it may not be cut here. `before`
    // is the time of the sample before, read again rather than kept, which would cost the
    // loop a register, and 0 for the first: no sample may come earlier.
    const auto visit = [&](const DiveProfilePoint &q, qint64 before, double &x)
        __attribute__((always_inline)) {
        if (q.t < before || (kPressure && !q.pressureBar)) return false;
        deepest = std::max(deepest, q.depthM);
        temperatures += qsizetype(q.tempC.has_value());
        if (kPressure || q.pressureBar) {
            lowBar = std::min(lowBar, *q.pressureBar);
            highBar = std::max(highBar, *q.pressureBar);
            if (!kPressure) ++pressures;
        }
        x = time.x(q.t);
        return true;
    };
    double x = 0;
    if (!visit(p[0], 0, x)) return false;
    ColumnCut<true> depth(ends[0]);
    ColumnCut<false> bars(ends[1]);
    depth.start(x, p[0].depthM);
    if constexpr (kPressure) bars.start(x, *p[0].pressureBar);
    if (n > 1) {
        // A sample beyond the last one's column comes before a later, earlier one: the
        // check bounds what is written before that one is met.
        const qint64 lastColumn = qint64(time.x(p[n - 1].t) * time.columnScale);
        // The first sample stands alone; the rest of its column starts the first run.
        if (!visit(p[1], p[0].t, x)) return false;
        qint64 column = qint64(x * time.columnScale);
        depth.start(x, p[1].depthM);
        if constexpr (kPressure) bars.start(x, *p[1].pressureBar);
        bool depthKept = true;
        bool barKept = true;
        for (const DiveProfilePoint *q = p + 2; q != p + n; ++q) {
            if (!visit(*q, q[-1].t, x)) [[unlikely]]
                return false;
            // Read before any point is written, which the compiler cannot tell from a sample.
            const double metres = q->depthM;
            const double bar = kPressure ? *q->pressureBar : 0;
            const qint64 c = qint64(x * time.columnScale);
            if (c == column) {
                depthKept = depth.take(x, metres);
                if constexpr (kPressure) barKept = bars.take(x, bar);
                continue;
            }
            if (c > lastColumn) return false;
            column = c;
            depth.start(x, metres);
            if constexpr (kPressure) bars.start(x, bar);
            depthKept = barKept = true;
        }
        // A line ends where the samples end, not at the extreme of its last column.
        if (!depthKept) depth.start(x, p[n - 1].depthM);
        if (kPressure && !barKept) bars.start(x, *p[n - 1].pressureBar);
    }
    ends[0] = depth.end();
    if constexpr (kPressure) ends[1] = bars.end();
    scan.longest = double(p[n - 1].t);
    scan.deepest = deepest;
    scan.lowBar = lowBar;
    scan.highBar = highBar;
    scan.pressures = kPressure ? n : pressures;
    scan.temperatures = temperatures;
    return true;
}

// A profile's depth line, as the area's points from the second on, and its pressure line,
// cut in the pass, their y still values.
struct CutLines {
    PointBuffer fill;
    QPointF *lineEnd = nullptr; // null without samples
    PointBuffer bars;
    QPointF *barsEnd = nullptr;
};
using ProfileCuts = std::array<CutLines, kCompareLimit>;

enum class CutResult {
    cut,     // the metrics, the scans and the lines are set
    scanned, // the metrics and the scans are set, the lines were cut on a wrong x mapping
    failed,  // nothing of use
};

// The metrics, with the scans and the lines of every shown profile in one pass each.
CutResult scanAndCutShown(const ProfileChartInput &input, QSizeF size, ProfileChartMetrics &metrics,
                          ProfileScans &scans, ProfileCuts &cuts) {
    QList<DiveProfile> shown = shownProfiles(input.compare, input.profiles, input.selectedIndex);
    const QList<DiveProfile> &profiles = shown; // read only, so that no list is copied
    // The plot's width depends on whether a single profile has a pressure.
    const bool single = profiles.size() == 1;
    const bool withPressure =
        single && !profiles[0].points.isEmpty() && profiles[0].points.constFirst().pressureBar;
    double longest = 0;
    for (const DiveProfile &profile : profiles)
        if (!profile.points.isEmpty()) longest = std::max(longest, double(profile.points.constLast().t));
    const QRectF plot = plotRect(input.compare, input.detailed, withPressure, size);
    const TimeScale time{plot.left(), plot.width() / std::max(longest, 1.0),
                         input.devicePixelRatio > 0 ? input.devicePixelRatio : 1};
    const qsizetype columns = plotColumns(plot, input.devicePixelRatio);
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const qsizetype n = profiles[i].points.size();
        ProfileScan &scan = scans[std::size_t(i)];
        CutLines &cut = cuts[std::size_t(i)];
        if (n == 0) {
            scan = ProfileScan();
            continue;
        }
        const qsizetype room = cutRoom(n, columns);
        cut.fill = PointBuffer(room + 2);
        std::array<QPointF *, 2> ends{cut.fill.begin() + 1, nullptr};
        bool scanned;
        if (withPressure) {
            cut.bars = PointBuffer(room);
            ends[1] = cut.bars.begin();
            scanned = scanAndCut<true>(profiles[i], time, ends, scan);
        } else {
            scanned = scanAndCut<false>(profiles[i], time, ends, scan);
        }
        if (!scanned) return CutResult::failed;
        cut.lineEnd = ends[0];
        cut.barsEnd = ends[1];
    }
    metrics = metricsOf(std::move(shown), scans, input.compare, input.detailed, size);
    if (single && metrics.hasPressure != withPressure) return CutResult::scanned;
    for (qsizetype i = 0; i < metrics.profiles.size(); ++i) {
        const ProfileScan &scan = scans[std::size_t(i)];
        // An endless depth or pressure maps every other value to the same y. And of equal
        // extremes the pass keeps the first, where scanProfile, which takes every other
        // sample apart, may keep another: for a pressure of 0, that could be -0 instead.
        if (!std::isfinite(scan.deepest)) return CutResult::scanned;
        if (scan.pressures > 0 && (!std::isfinite(scan.lowBar) || !std::isfinite(scan.highBar) ||
                                   scan.lowBar == 0 || scan.highBar == 0))
            return CutResult::scanned;
    }
    // A pressure below the plot's lowest is drawn at the bottom with every other one there.
    if (withPressure && metrics.minPressure > scans[0].lowBar) return CutResult::scanned;
    return CutResult::cut;
}

// Points side by side, as x, y, x, y and so on: the mappings below run on several points at
// once and leave x as it is, the plot's x being at least its left margin. Two points fill
// the vectors most processors have, four those of the newer ones.
typedef double TwoPoints __attribute__((vector_size(4 * sizeof(double))));
typedef double FourPoints __attribute__((vector_size(8 * sizeof(double))));

// Lanes of x and y. Set rather than returned: a vector is handed over in the registers of
// the processor's vector unit, which differ between the functions' targets.
template <typename Points>
__attribute__((always_inline)) inline void setLanes(Points &points, double x, double y) {
    for (std::size_t i = 0; i < sizeof(Points) / sizeof(double); ++i)
        points[i] = i % 2 ? y : x;
}

// The kept depths' y, as depthY maps them.
template <typename Points>
__attribute__((always_inline)) inline void mapDepthsBy(QPointF *from, QPointF *to, const SampleMapping &map) {
    Points scale, offset;
    setLanes(scale, 1, map.perMetre);
    setLanes(offset, 0, map.top);
    constexpr qsizetype count = sizeof(Points) / sizeof(QPointF);
    for (const QPointF *whole = to - (to - from) % count; from != whole; from += count) {
        Points points;
        std::memcpy(&points, from, sizeof points);
        points = points * scale + offset;
        std::memcpy(static_cast<void *>(from), &points, sizeof points);
    }
    for (; from != to; ++from)
        from->ry() = map.depthY(from->y());
}

// The kept pressures' y, as pressureY maps them; the vectors skip its clamp from below, which
// no pressure here needs, the plot's lowest being at most the lowest of them.
template <typename Points>
__attribute__((always_inline)) inline void mapPressuresBy(QPointF *from, QPointF *to,
                                                          const SampleMapping &map) {
    Points lowest, scale, highest, one, sign, height, offset;
    setLanes(lowest, 0, map.minPressure);
    setLanes(scale, 1, map.perBar);
    setLanes(highest, std::numeric_limits<double>::infinity(), 1);
    // x goes through 0 - x * -1 where y goes through 1 - share * 1.
    setLanes(one, 0, 1);
    setLanes(sign, -1, 1);
    setLanes(height, 1, map.height);
    setLanes(offset, 0, map.top);
    constexpr qsizetype count = sizeof(Points) / sizeof(QPointF);
    for (const QPointF *whole = to - (to - from) % count; from != whole; from += count) {
        Points points;
        std::memcpy(&points, from, sizeof points);
        Points share = (points - lowest) * scale;
        share = share > highest ? highest : share;
        points = offset + (one - share * sign) * height;
        std::memcpy(static_cast<void *>(from), &points, sizeof points);
    }
    for (; from != to; ++from)
        from->ry() = map.pressureY(from->y());
}

CHART_WITH_AVX2 void mapLinesNarrow(QPointF *depths, QPointF *depthsEnd, QPointF *bars, QPointF *barsEnd,
                                    const SampleMapping &map) {
    mapDepthsBy<TwoPoints>(depths, depthsEnd, map);
    mapPressuresBy<TwoPoints>(bars, barsEnd, map);
}

#if defined(Q_PROCESSOR_X86_64)
__attribute__((target("avx512f"))) void mapLinesWide(QPointF *depths, QPointF *depthsEnd, QPointF *bars,
                                                     QPointF *barsEnd, const SampleMapping &map) {
    mapDepthsBy<FourPoints>(depths, depthsEnd, map);
    mapPressuresBy<FourPoints>(bars, barsEnd, map);
}
#endif

// The kept points' y from their values: the depths from `depths`, the pressures from `bars`.
void mapLines(QPointF *depths, QPointF *depthsEnd, QPointF *bars, QPointF *barsEnd,
              const SampleMapping &map) {
#if defined(Q_PROCESSOR_X86_64)
    // Lanes of four points need vector compares as wide, which the older vector units
    // would do one lane at a time.
    if (__builtin_cpu_supports("avx512f")) return mapLinesWide(depths, depthsEnd, bars, barsEnd, map);
#endif
    mapLinesNarrow(depths, depthsEnd, bars, barsEnd, map);
}

// The depth area and line, and the pressure line when it is drawn, from what the pass cut,
// its values mapped to the plot.
void drawCutLines(SceneBuilder &b, const ProfileChartMetrics &m, CutLines &cut, const QColor &color,
                  int position, bool withPressure) {
    if (!cut.lineEnd) return;
    const SampleMapping map(m);
    mapLines(cut.fill.begin() + 1, cut.lineEnd, cut.bars.begin(),
             withPressure ? cut.barsEnd : cut.bars.begin(), map);
    QList<QPointF> bars;
    if (withPressure) bars = cut.bars.take(cut.barsEnd);
    addDepthAndPressure(b, m, cut.fill, cut.lineEnd, std::move(bars), color, position, withPressure);
}

void drawTemperatures(SceneBuilder &b, const ProfileChartMetrics &m, const DiveProfile &profile,
                      const ProfileScan &scan, const ChartNumbers &numbers, bool detailed, bool fahrenheit) {
    if (scan.temperatures == 0) return;
    const qsizetype step = std::max<qsizetype>(1, scan.temperatures / (detailed ? 6 : 3));
    const auto label = [&](const DiveProfilePoint &p) {
        const QPointF at(m.xForTime(double(p.t)) + 4, m.yForDepth(p.depthM) - 14);
        b.label(Role::temperatureLabel, fixed(profilechart::amber), at,
                numbers.fixed(chartTemperature(fahrenheit, *p.tempC), 1, u"°"), detailed ? 10 : 9, true, 0);
    };
    const qsizetype n = profile.points.size();
    if (scan.temperatures == n) {
        // Every sample has one: the labelled ones are every step-th, with no pass.
        for (qsizetype i = 0; i < n; i += step)
            label(profile.points[i]);
        return;
    }
    // Counting down instead of a division for every sample.
    qsizetype untilNext = 0;
    for (const DiveProfilePoint &p : profile.points) {
        if (!p.tempC) continue;
        if (untilNext-- > 0) continue;
        untilNext = step - 1;
        label(p);
    }
}

void drawEvents(SceneBuilder &b, const ProfileChartMetrics &m, const DiveProfile &profile,
                const ProfileSampleIndex &nearestOf) {
    for (const auto &event : profile.events) {
        const auto nearest = nearestOf.nearest(double(event.t));
        const QPointF at(m.xForTime(double(event.t)), m.yForDepth(nearest ? nearest->depthM : 0));
        b.disc(Role::eventDot, fixed(profilechart::rose), at, 4, 0);
        const QString name = event.name.value_or(QString());
        b.label(Role::eventLabel, fixed(profilechart::rose), at + QPointF(6, -12),
                name.trimmed().isEmpty() ? event.type : name, 9, false, 0);
    }
}

void drawTissues(SceneBuilder &b, const ProfileChartMetrics &m, const TissueLoadSeries &series,
                 double devicePixelRatio) {
    const qsizetype n = series.samples.size();
    if (n < 2) return;
    const double scale = tissuePercentScale(series);
    const double top = m.plot.top();
    const double height = m.plot.height();
    const double perPercent = 1 / scale;
    const double perSecond = m.plot.width() / m.timeSpan;
    // The sixteen compartments and the leading load in one pass over the samples.
    constexpr int kLines = kTissueCompartments + 1;
    bool inPlot = true;
    for (qsizetype i = 0; i < n; ++i)
        inPlot &= series.samples[i].time >= (i > 0 ? series.samples[i - 1].time : 0);
    inPlot &= double(series.samples.last().time) <= m.timeSpan;
    const qsizetype room = cutRoom(n, inPlot ? plotColumns(m.plot, devicePixelRatio) : -1);
    std::vector<PointBuffer> buffers;
    buffers.reserve(kLines);
    std::array<QPointF *, kLines> ends;
    for (int k = 0; k < kLines; ++k)
        ends[std::size_t(k)] = buffers.emplace_back(room).begin();
    const TissueLoadSample *samples = series.samples.constData();
    cutToColumns<kLines>(
        n, devicePixelRatio,
        [&](qsizetype i, std::array<double, kLines> & ys) __attribute__((always_inline)) {
            const TissueLoadSample &s = samples[i];
            for (int c = 0; c < kTissueCompartments; ++c)
                ys[std::size_t(c)] =
                    top + (1 - std::clamp(s.percents[std::size_t(c)] * perPercent, 0.0, 1.0)) * height;
            ys.back() = top + (1 - std::clamp(s.leadingPercent * perPercent, 0.0, 1.0)) * height;
            return m.plot.left() + double(s.time) * perSecond;
        },
        ends);
    for (int c = 0; c < kTissueCompartments; ++c)
        b.polyline(Role::tissueLine, fixed(tissueCompartmentColor(c), 0.38),
                   buffers[std::size_t(c)].take(ends[std::size_t(c)]), 1, 0)
            .compartment = c;
    b.polyline(Role::leadingTissueLine, fixed(profilechart::tissueLeading), buffers.back().take(ends.back()),
               2.2, 0);
    const double y = m.yForPercentM(100, scale);
    b.polyline(Role::fullLoadLine, fixed(profilechart::tissueLeading, 0.45),
               {QPointF(m.plot.left(), y), QPointF(m.plot.right(), y)}, 1, 0);
    b.label(Role::fullLoadLabel, fixed(profilechart::tissueLeading), QPointF(m.plot.left() + 4, y - 12),
            QStringLiteral("100 %M"), 9, true, 0);
}

} // namespace

QColor ChartPaint::resolved(const QColor &text, const QColor &mutedText) const {
    QColor c = ink == ChartInk::text ? text : ink == ChartInk::mutedText ? mutedText : color;
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

ProfileChartMetrics ProfileChartMetrics::of(bool compare, bool detailed, const QList<DiveProfile> &profiles,
                                            qsizetype selectedIndex, QSizeF size) {
    ProfileScans scans;
    return chartMetrics(compare, detailed, profiles, selectedIndex, size, scans);
}

double ProfileChartMetrics::timeAtX(double x) const {
    if (!(plot.width() > 0)) return 0;
    return std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0) * timeSpan;
}

ProfileChartScene profileChartCurves(const ProfileChartInput &input, QSizeF size) {
    ProfileChartScene scene;
    if (input.profiles.isEmpty()) return scene;
    scene.empty = false;
    ProfileScans scans;
    ProfileCuts cuts;
    const CutResult result = scanAndCutShown(input, size, scene.metrics, scans, cuts);
    if (result == CutResult::failed)
        scene.metrics =
            chartMetrics(input.compare, input.detailed, input.profiles, input.selectedIndex, size, scans);
    const ProfileChartMetrics &m = scene.metrics;
    const QRectF &plot = m.plot;
    const ChartNumbers numbers;
    scene.shapes.reserve(32);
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
            numbers.fixed(m.depthSpan, 0, u" m"), labelSize);

    const bool single = m.profiles.size() == 1;
    if (single && m.hasPressure) {
        const double x = plot.right() + 4;
        const ChartPaint violet = fixed(profilechart::violet);
        b.label(Role::pressureLabel, violet, QPointF(x, plot.top() - 2),
                numbers.fixed(m.maxPressure, 0, u" bar"), labelSize);
        b.label(Role::pressureLabel, violet, QPointF(x, plot.top() + plot.height() / 2 - 6),
                numbers.fixed((m.maxPressure + m.minPressure) / 2, 0), labelSize);
        b.label(Role::pressureLabel, violet, QPointF(x, plot.bottom() - 10),
                numbers.fixed(m.minPressure, 0, u" bar"), labelSize);
    }

    for (qsizetype i = 0; i < m.profiles.size(); ++i) {
        const DiveProfile &profile = m.profiles[i];
        const ProfileScan &scan = scans[std::size_t(i)];
        const QColor color = profileChartColor(i, m.profiles.size());
        if (result == CutResult::cut)
            drawCutLines(b, m, cuts[std::size_t(i)], color, int(i), single && m.hasPressure);
        else
            drawDepthAndPressure(b, m, profile, scan, color, int(i), input.devicePixelRatio,
                                 single && m.hasPressure);
        if (!single) continue;
        drawTemperatures(b, m, profile, scan, numbers, input.detailed, input.fahrenheit);
        if (!profile.events.isEmpty())
            drawEvents(b, m, profile, ProfileSampleIndex(profile, scan.inTimeOrder));
        if (input.detailed && profile.points.size() <= kMaxDottedPoints)
            for (const auto &p : profile.points)
                b.disc(Role::sampleDot, fixed(color), QPointF(m.xForTime(double(p.t)), m.yForDepth(p.depthM)),
                       3, 0);
    }
    if (input.tissue && single) drawTissues(b, m, *input.tissue, input.devicePixelRatio);
    return scene;
}

QList<ChartShape> profileChartSelection(const ProfileChartMetrics &m, qint64 selectedTime,
                                        const QList<ProfileSampleIndex> &indexes) {
    ProfileChartScene scene;
    if (m.profiles.isEmpty()) return {};
    SceneBuilder b(scene);
    const double x = std::clamp(m.xForTime(double(selectedTime)), m.plot.left(), m.plot.right());
    b.polyline(Role::selectionLine, ink(ChartInk::text, 0.45),
               {QPointF(x, m.plot.top()), QPointF(x, m.plot.bottom())}, 1);
    const bool single = m.profiles.size() == 1;
    for (qsizetype i = 0; i < m.profiles.size(); ++i) {
        const auto point = i < indexes.size()
                               ? indexes[i].nearest(double(selectedTime))
                               : ProfileSampleIndex(m.profiles[i]).nearest(double(selectedTime));
        if (!point) continue;
        const QColor color = profileChartColor(i, m.profiles.size());
        const QPointF at(m.xForTime(double(point->t)), m.yForDepth(point->depthM));
        const int position = int(i);
        b.disc(Role::selectionHalo, fixed(color, 0.25), at, 6, position);
        b.ring(Role::selectionRing, fixed(color), at, 5, 2, position);
        b.disc(Role::selectionDot, ink(ChartInk::text), at, 3, position);
        if (single && point->pressureBar)
            b.disc(Role::selectionPressureDot, fixed(profilechart::violet),
                   QPointF(at.x(), m.yForPressure(*point->pressureBar)), 4, position);
    }
    return std::move(scene.shapes);
}

ProfileChartScene profileChartScene(const ProfileChartInput &input, QSizeF size) {
    ProfileChartScene scene = profileChartCurves(input, size);
    if (!scene.empty && input.selectedTime)
        scene.shapes.append(profileChartSelection(scene.metrics, *input.selectedTime));
    return scene;
}

ProfileSampleIndex::ProfileSampleIndex(const DiveProfile &profile)
    : ProfileSampleIndex(profile, std::is_sorted(profile.points.cbegin(), profile.points.cend(),
                                                 [](const DiveProfilePoint &a, const DiveProfilePoint &b) {
                                                     return a.t < b.t;
                                                 })) {}

ProfileSampleIndex::ProfileSampleIndex(const DiveProfile &profile, bool inTimeOrder)
    : m_points(profile.points) {
    if (inTimeOrder) return;
    m_order.resize(std::size_t(m_points.size()));
    for (qsizetype i = 0; i < m_points.size(); ++i)
        m_order[std::size_t(i)] = i;
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](qsizetype a, qsizetype b) { return m_points[a].t < m_points[b].t; });
}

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
    if (after < n) best = positionAt(after);
    if (after > 0) {
        const double beforeTime = timeAt(after - 1);
        qsizetype first = 0;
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
    return m_points[*best];
}
QColor profileChartColor(qsizetype position, qsizetype shownCount) {
    if (shownCount <= 1) return QColor::fromRgba(profilechart::teal);
    static constexpr QRgb byPosition[] = {profilechart::teal, profilechart::amber, profilechart::violet};
    return QColor::fromRgba(byPosition[std::clamp<qsizetype>(position, 0, 2)]);
}

QColor tissueCompartmentColor(int compartment) {
    const double t = std::clamp(compartment, 0, kTissueCompartments - 1) / double(kTissueCompartments - 1);
    const QColor a = QColor::fromRgba(profilechart::tissueFirst);
    const QColor z = QColor::fromRgba(profilechart::tissueLast);
    const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
    return QColor(mix(a.red(), z.red()), mix(a.green(), z.green()), mix(a.blue(), z.blue()),
                  mix(a.alpha(), z.alpha()));
}

double tissuePercentScale(const TissueLoadSeries &series) {
    return std::max(120.0, series.maxPercent());
}

std::optional<qint64> pickProfileTime(const ProfileChartMetrics &metrics, QPointF position) {
    if (metrics.profiles.isEmpty()) return std::nullopt;
    return pickProfileTime(metrics, ProfileSampleIndex(metrics.profiles.first()), position);
}

std::optional<qint64> pickProfileTime(const ProfileChartMetrics &metrics, const ProfileSampleIndex &first,
                                      QPointF position) {
    if (!metrics.plot.adjusted(-8, -8, 8, 8).contains(position)) return std::nullopt;
    if (metrics.profiles.isEmpty()) return std::nullopt;
    const auto point = first.nearest(std::round(metrics.timeAtX(position.x())));
    if (!point) return std::nullopt;
    return point->t;
}

namespace {

// The cut of a stroke at the cap tips and at the centre of every device-pixel column
// between them: xs, with the span from top to bottom there.
struct StrokeColumns {
    qint64 firstColumn = 0; // of xs[1]
    std::vector<double> xs;
    std::vector<double> top;
    std::vector<double> bottom;
};

// Empty unless the points run left to right.
std::optional<StrokeColumns> strokeColumns(const QList<QPointF> &points, double width, double ratio) {
    const qsizetype n = points.size();
    if (n < 2 || !(width > 0) || !(ratio > 0)) return std::nullopt;
    for (qsizetype i = 1; i < n; ++i)
        if (!(points[i].x() >= points[i - 1].x())) return std::nullopt;
    const double r = width / 2;
    const double from = points.first().x() - r;
    const double to = points.last().x() + r;
    // The cap tips, and the centre of every device-pixel column between them.
    const qint64 firstColumn = qint64(std::floor(from * ratio - 0.5)) + 1;
    const qint64 lastColumn = qint64(std::ceil(to * ratio - 0.5)) - 1;
    const qsizetype inner = std::max<qsizetype>(0, qsizetype(lastColumn - firstColumn + 1));
    const qsizetype count = inner + 2;
    std::vector<double> xs(static_cast<std::size_t>(count));
    xs.front() = from;
    xs.back() = to;
    for (qsizetype k = 0; k < inner; ++k)
        xs[std::size_t(k + 1)] = (double(firstColumn + k) + 0.5) / ratio;
    std::vector<double> top(std::size_t(count), std::numeric_limits<double>::infinity());
    std::vector<double> bottom(std::size_t(count), -std::numeric_limits<double>::infinity());
    const auto reach = [&](std::size_t k, double high, double low) {
        top[k] = std::min(top[k], high);
        bottom[k] = std::max(bottom[k], low);
    };
    const auto disc = [&](std::size_t k, QPointF c) {
        const double dx = xs[k] - c.x();
        const double h = r * r - dx * dx;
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
        const double length =
            std::sqrt((b.x() - a.x()) * (b.x() - a.x()) + (b.y() - a.y()) * (b.y() - a.y()));
        // The upward normal of the segment; its offset lines are the capsule's flanks.
        const double nx = length > 0 ? (b.y() - a.y()) / length * r : 0;
        const double ny = length > 0 ? -(b.x() - a.x()) / length * r : 0;
        const double slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0;
        const double lo = a.x() - r;
        const double hi = b.x() + r;
        qint64 c0 = std::max(firstColumn, qint64(std::ceil(lo * ratio - 0.5)));
        const qint64 c1 = std::min(lastColumn, qint64(std::floor(hi * ratio - 0.5)));
        const auto visit = [&](std::size_t k) {
            disc(k, a);
            disc(k, b);
            if (!(b.x() > a.x())) return;
            const double x = xs[k];
            if (x >= a.x() + nx && x <= b.x() + nx) {
                const double y = a.y() + ny + (x - a.x() - nx) * slope;
                top[k] = std::min(top[k], y);
            }
            if (x >= a.x() - nx && x <= b.x() - nx) {
                const double y = a.y() - ny + (x - a.x() + nx) * slope;
                bottom[k] = std::max(bottom[k], y);
            }
        };
        if (lo <= from) visit(0);
        if (hi >= to) visit(std::size_t(count - 1));
        for (; c0 <= c1; ++c0)
            visit(std::size_t(c0 - firstColumn + 1));
    }
    return StrokeColumns{firstColumn, std::move(xs), std::move(top), std::move(bottom)};
}

// Qt's premultiplied multiply of all four channels by a / 255.
QRgb scaledPixel(QRgb x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

} // namespace

QList<QPointF> strokeOutline(const QList<QPointF> &points, double width, double devicePixelRatio) {
    // At least two samples a logical pixel: coarser, the round ends show as corners.
    const auto cut = strokeColumns(points, width, std::max(2.0, devicePixelRatio));
    if (!cut) return {};
    const std::vector<double> &xs = cut->xs;
    const std::vector<double> &top = cut->top;
    const std::vector<double> &bottom = cut->bottom;
    const qsizetype count = qsizetype(xs.size());
    QList<QPointF> out;
    out.reserve(2 * count);
    for (qsizetype k = 0; k < count; ++k)
        if (std::isfinite(top[std::size_t(k)])) out.emplace_back(xs[std::size_t(k)], top[std::size_t(k)]);
    for (qsizetype k = count - 1; k >= 0; --k)
        if (std::isfinite(bottom[std::size_t(k)]))
            out.emplace_back(xs[std::size_t(k)], bottom[std::size_t(k)]);
    return out;
}

bool paintStrokeSpans(QImage &image, const QList<QPointF> &points, double width, double ratio, QPoint offset,
                      QRgb premultiplied) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.isNull()) return false;
    const auto cut = strokeColumns(points, width, ratio);
    if (!cut) return false;
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int w = image.width();
    const int h = image.height();
    const qsizetype count = qsizetype(cut->xs.size());
    // The cap tips lie between columns: the columns next to them hold the caps' ends.
    for (qsizetype k = 1; k + 1 < count; ++k) {
        const double high = cut->top[std::size_t(k)];
        const double low = cut->bottom[std::size_t(k)];
        if (!(high <= low)) continue;
        const qint64 column = cut->firstColumn + (k - 1) + offset.x();
        if (column < 0 || column >= w) continue;
        const double y0 = high * ratio + offset.y();
        const double y1 = low * ratio + offset.y();
        const int from = std::max(0, int(std::floor(y0)));
        const int to = std::min(h - 1, int(std::ceil(y1)) - 1);
        for (int row = from; row <= to; ++row) {
            // The share of the pixel's height the span covers.
            const double covered = std::min(y1, row + 1.0) - std::max(y0, double(row));
            const uint a = uint(std::lround(std::clamp(covered, 0.0, 1.0) * 255));
            if (a == 0) continue;
            auto *pixel = reinterpret_cast<QRgb *>(bits + row * stride) + column;
            const QRgb source = a == 255 ? premultiplied : scaledPixel(premultiplied, a);
            *pixel = source + scaledPixel(*pixel, 255 - qAlpha(source));
        }
    }
    return true;
}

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

QList<DiveProfileEvent> eventsForSample(const DiveProfile &profile, const DiveProfilePoint &point) {
    QList<DiveProfileEvent> out;
    for (const auto &event : profile.events) {
        const auto nearest = nearestProfilePoint(profile, double(event.t));
        if (nearest && nearest->t == point.t) out << event;
    }
    return out;
}

QString formatProfileClock(qint64 seconds) {
    const qint64 s = std::max<qint64>(0, seconds);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (s < 3600) return QString::number(s / 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) + QLatin1Char(':') + two(s % 60);
}

QString noProfileText() {
    return l10n::t("noProfile");
}
