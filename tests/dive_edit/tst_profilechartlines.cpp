// Long profiles are cut down per device-pixel column before they are stroked: what is
// left must still reach every column's lowest and highest point, start and end where the
// samples do, and stay the same whatever sample is selected.
#include "features/dive_edit/profilechart.h"
#include "testregistry.h"

#include <QHash>
#include <QTest>
#include <cmath>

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
};

PELARVINDE_TEST(ProfileChartLinesTest)
#include "tst_profilechartlines.moc"
