// Long profiles are cut down per device-pixel column before they are stroked: what is
// left must still reach every column's lowest and highest point, start and end where the
// samples do, and stay the same whatever sample is selected.
#include "features/dive_edit/profile/chart/profilechart.h"
#include "testregistry.h"

#include <QHash>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>

using LineRole = ChartShape::Role;

namespace {

const QSizeF kLinesSize(636, 360);

DiveProfile jaggedDive(qsizetype count) {
    DiveProfile p;
    for (qsizetype i = 0; i < count; ++i) {
        // A slow wave with a sharp tooth every seventh sample: extremes inside columns.
        const double depth = 20 + 8 * std::sin(double(i) / 250.0) + (i % 7 == 3 ? 2.5 : 0);
        p.points << DiveProfilePoint{qint64(i * 2), depth, std::nullopt, 200 - double(i) * 0.03};
    }
    return p;
}

const ChartShape *lineOf(const ProfileChartScene &scene, LineRole role) {
    for (const ChartShape &s : scene.shapes)
        if (s.role == role) return &s;
    return nullptr;
}

struct Extremes {
    double low = 1e9;
    double high = -1e9;
};

QHash<qint64, Extremes> byColumn(const QList<QPointF> &points, double ratio) {
    QHash<qint64, Extremes> out;
    for (const QPointF &p : points) {
        Extremes &e = out[qint64(std::floor(p.x() * ratio))];
        e.low = std::min(e.low, p.y());
        e.high = std::max(e.high, p.y());
    }
    return out;
}

// A line as the chart maps and cuts it, worked out the plain way: every sample mapped, then
// in each run of samples in one device-pixel column the first of its least and the first of
// its greatest y, in their order; the first sample on its own, and the last one kept.
QList<QPointF> plainCut(const QList<QPointF> &points, double ratio) {
    const qsizetype n = points.size();
    if (n < 2) return points;
    QList<QPointF> out{points[0]};
    const auto columnOf = [ratio](const QPointF &p) { return qint64(p.x() * ratio); };
    for (qsizetype i = 1; i < n;) {
        qsizetype least = i;
        qsizetype greatest = i;
        qsizetype j = i + 1;
        for (; j < n && columnOf(points[j]) == columnOf(points[i]); ++j) {
            if (points[j].y() < points[least].y())
                least = j;
            else if (points[j].y() > points[greatest].y())
                greatest = j;
        }
        out << points[std::min(least, greatest)];
        if (least != greatest) out << points[std::max(least, greatest)];
        if (j == n && std::max(least, greatest) != n - 1) out << points[n - 1];
        i = j;
    }
    return out;
}

// The samples as the chart maps them: x and the depth's y, or with `pressure` the
// pressure's y of the samples that have one.
QList<QPointF> mappedSamples(const ProfileChartMetrics &m, const DiveProfile &profile, bool pressure) {
    const QRectF &plot = m.plot;
    const double perSecond = plot.width() / m.timeSpan;
    const double perMetre = plot.height() / m.depthSpan;
    const double range = m.maxPressure - m.minPressure > 1 ? m.maxPressure - m.minPressure : 1;
    const double perBar = 1 / range;
    QList<QPointF> out;
    for (const DiveProfilePoint &p : profile.points) {
        const double x = plot.left() + double(p.t) * perSecond;
        if (!pressure)
            out << QPointF(x, plot.top() + p.depthM * perMetre);
        else if (p.pressureBar)
            out << QPointF(x, plot.top() +
                                  (1 - std::clamp((*p.pressureBar - m.minPressure) * perBar, 0.0, 1.0)) *
                                      plot.height());
    }
    return out;
}

// Point for point and bit for bit, so that not a number and the sign of 0 count too.
bool sameBits(const QList<QPointF> &a, const QList<QPointF> &b) {
    return a.size() == b.size() &&
           std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QPointF)) == 0;
}

QString describe(const QList<QPointF> &points) {
    QStringList parts;
    for (const QPointF &p : points.mid(0, 12))
        parts << QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
    return QStringLiteral("%1 points: ").arg(points.size()) + parts.join(QLatin1Char(' '));
}

using Samples = QList<DiveProfilePoint>;

// Every `step` seconds from `from` on, depths from `depth(i)` and pressures from `bar(i)`.
template <typename Depth, typename Bar>
DiveProfile diveOf(qsizetype count, qint64 from, qint64 step, Depth depth, Bar bar) {
    DiveProfile p;
    for (qsizetype i = 0; i < count; ++i)
        p.points << DiveProfilePoint{from + qint64(i) * step, depth(i), std::nullopt, bar(i)};
    return p;
}

} // namespace

class ProfileChartLinesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longLinesKeepEachColumnsExtremes_data() {
        QTest::addColumn<qsizetype>("samples");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("5,000 samples at scale 1") << qsizetype(5'000) << 1.0 << true;
        QTest::newRow("5,000 samples at scale 2") << qsizetype(5'000) << 2.0 << true;
        QTest::newRow("20,000 samples at scale 1.5") << qsizetype(20'000) << 1.5 << true;
        QTest::newRow("fewer samples than columns") << qsizetype(300) << 2.0 << false;
    }
    void longLinesKeepEachColumnsExtremes() {
        QFETCH(qsizetype, samples);
        QFETCH(double, ratio);
        QFETCH(bool, reduced);
        const DiveProfile dive = jaggedDive(samples);
        const qint64 selected = dive.points[samples / 3 + 1].t;
        ProfileChartInput input;
        input.profiles = {dive};
        input.devicePixelRatio = ratio;
        input.selectedTime = selected;
        const ProfileChartScene scene = profileChartScene(input, kLinesSize);
        const ProfileChartMetrics &m = scene.metrics;
        input.selectedTime.reset();
        const ProfileChartScene unselected = profileChartScene(input, kLinesSize);

        for (const LineRole role : {LineRole::depthLine, LineRole::pressureLine}) {
            QList<QPointF> full;
            for (const auto &p : dive.points)
                full << QPointF(m.xForTime(double(p.t)), role == LineRole::depthLine
                                                             ? m.yForDepth(p.depthM)
                                                             : m.yForPressure(*p.pressureBar));
            const ChartShape *line = lineOf(scene, role);
            QVERIFY(line);
            const QList<QPointF> &drawn = line->points;
            const qsizetype columns = qsizetype(std::ceil(m.plot.width() * ratio)) + 1;
            if (reduced)
                QVERIFY2(drawn.size() <= 2 * columns + 3, qPrintable(QString::number(drawn.size())));
            else
                QCOMPARE(drawn, full);
            QCOMPARE(drawn.first(), full.first());
            QCOMPARE(drawn.last(), full.last());
            // A hover must not change the lines: the selected sample sits on its column.
            QCOMPARE(lineOf(unselected, role)->points, drawn);
            const QPointF picked = full[samples / 3 + 1];
            const auto column = byColumn(drawn, ratio).value(qint64(std::floor(picked.x() * ratio)));
            QVERIFY(picked.y() >= column.low && picked.y() <= column.high);
            // In time order, and every column reaches as low and as high as the samples do.
            QVERIFY(std::is_sorted(drawn.cbegin(), drawn.cend(),
                                   [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
            const auto want = byColumn(full, ratio);
            const auto got = byColumn(drawn, ratio);
            QCOMPARE(got.size(), want.size());
            for (auto it = want.cbegin(); it != want.cend(); ++it) {
                QCOMPARE(got.value(it.key()).low, it->low);
                QCOMPARE(got.value(it.key()).high, it->high);
            }
        }
        // The area under the depth line follows the drawn line, point for point.
        const ChartShape *area = lineOf(scene, LineRole::depthArea);
        QVERIFY(area);
        const QList<QPointF> &depthLine = lineOf(scene, LineRole::depthLine)->points;
        QCOMPARE(area->points.size(), depthLine.size() + 2);
        QCOMPARE(area->points.mid(1, depthLine.size()), depthLine);
        QCOMPARE(area->points.first(), QPointF(depthLine.first().x(), scene.metrics.plot.top()));
        QCOMPARE(area->points.last(), scene.metrics.plot.topRight());
    }

    // The lines are cut in the pass that scans the samples where their times allow, and in
    // a pass of their own where not: either way they are the plain cut of the mapped
    // samples, to the bit.
    void linesAreThePlainCut_data() {
        QTest::addColumn<QList<DiveProfile>>("profiles");
        QTest::addColumn<double>("ratio");
        using Bar = std::optional<double>;
        const auto jagged = [](qsizetype i) {
            return 20 + 8 * std::sin(double(i) / 250.0) + (i % 7 == 3 ? 2.5 : 0);
        };
        const auto falling = [](qsizetype i) -> Bar { return 200 - double(i) * 0.03; };
        const auto none = [](qsizetype) -> Bar { return std::nullopt; };
        const DiveProfile dive = diveOf(5'000, 0, 2, jagged, falling);
        const auto only = [](const DiveProfile &profile) { return QList<DiveProfile>{profile}; };

        QTest::newRow("in time order") << only(dive) << 2.0;
        QTest::newRow("at a fractional scale") << only(dive) << 1.5;
        QTest::newRow("many samples a column") << only(diveOf(20'000, 0, 1, jagged, falling)) << 1.0;
        // Ties: flat stretches, and samples repeated at their time, the last one too.
        const auto steps = [](qsizetype i) { return double((i / 40) % 5) + (i % 3 == 0 ? 0.5 : 0); };
        const auto stairs = [](qsizetype i) -> Bar { return 180 - double(i / 25); };
        QTest::newRow("equal values") << only(diveOf(3'000, 0, 3, steps, stairs)) << 2.0;
        Samples repeated = dive.points.mid(0, 2'000);
        for (qsizetype i = 1'999; i > 0; i -= 7)
            repeated.insert(i, repeated[i]);
        repeated.append(repeated.last());
        QTest::newRow("samples repeated") << only(dive.copyWith(repeated)) << 2.0;
        QTest::newRow("one sample") << only(dive.copyWith(dive.points.mid(0, 1))) << 2.0;
        QTest::newRow("two samples") << only(dive.copyWith(dive.points.mid(0, 2))) << 2.0;
        QTest::newRow("three samples in one column") << only(dive.copyWith(dive.points.mid(0, 3))) << 2.0;
        QTest::newRow("no pressure") << only(diveOf(4'000, 0, 2, jagged, none)) << 2.0;
        const auto holed = [&](qsizetype i) { return i % 97 == 5 ? std::nan("") : jagged(i); };
        QTest::newRow("a depth that is not a number") << only(diveOf(4'000, 0, 2, holed, falling)) << 2.0;
        const auto saw = [](qsizetype i) { return 30 - double(i % 100) / 7; };
        QTest::newRow("compared") << QList<DiveProfile>{dive, diveOf(3'000, 0, 3, saw, none)} << 2.0;

        // Where the pass cannot tell the plot's time span or width before it reads the
        // samples, or their values would not keep their order on the plot.
        Samples shuffled = dive.points;
        for (qsizetype i = 100; i + 1 < shuffled.size(); i += 301)
            std::swap(shuffled[i], shuffled[i + 1]);
        QTest::newRow("samples out of time order") << only(dive.copyWith(shuffled)) << 2.0;
        QTest::newRow("a first sample before the start")
            << only(diveOf(5'000, -40, 2, jagged, falling)) << 2.0;
        const auto some = [&](qsizetype i) { return i % 5 == 2 ? Bar() : falling(i); };
        QTest::newRow("pressure at some samples only") << only(diveOf(5'000, 0, 2, jagged, some)) << 2.0;
        const auto late = [&](qsizetype i) { return i == 0 ? Bar() : falling(i); };
        QTest::newRow("no pressure at the first sample") << only(diveOf(5'000, 0, 2, jagged, late)) << 2.0;
        const auto emptied = [](qsizetype i) -> Bar { return std::max(0.0, 120 - double(i) * 0.03); };
        QTest::newRow("a pressure of 0") << only(diveOf(5'000, 0, 2, jagged, emptied)) << 2.0;
        const auto negative = [](qsizetype i) -> Bar { return -3.5 + double(i % 4); };
        QTest::newRow("pressures below the plot's lowest")
            << only(diveOf(4'000, 0, 2, jagged, negative)) << 2.0;
        const auto endless = [&](qsizetype i) { return i == 1'234 ? HUGE_VAL : jagged(i); };
        QTest::newRow("an endless depth") << only(diveOf(4'000, 0, 2, endless, falling)) << 2.0;
    }
    void linesAreThePlainCut() {
        QFETCH(QList<DiveProfile>, profiles);
        QFETCH(double, ratio);
        ProfileChartInput input;
        input.profiles = profiles;
        input.compare = profiles.size() > 1;
        input.devicePixelRatio = ratio;
        const ProfileChartScene scene = profileChartCurves(input, kLinesSize);
        const ProfileChartMetrics &m = scene.metrics;
        for (qsizetype i = 0; i < profiles.size(); ++i) {
            for (const LineRole role : {LineRole::depthLine, LineRole::pressureLine}) {
                const bool pressure = role == LineRole::pressureLine;
                const QList<QPointF> want = plainCut(mappedSamples(m, profiles[i], pressure), ratio);
                const ChartShape *line = nullptr;
                for (const ChartShape &s : scene.shapes)
                    if (s.role == role && (pressure || s.profile == int(i))) line = &s;
                if (pressure && (input.compare || want.size() < 2)) {
                    QVERIFY(!line);
                    continue;
                }
                QVERIFY(line);
                QVERIFY2(sameBits(line->points, want),
                         qPrintable(QStringLiteral("\n drawn %1\n plain %2")
                                        .arg(describe(line->points), describe(want))));
            }
        }
    }
};

PELARVINDE_TEST(ProfileChartLinesTest)
#include "tst_profilechartlines.moc"
