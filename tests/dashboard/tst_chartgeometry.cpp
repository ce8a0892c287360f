/*
 * Checks the arithmetic behind the bar, trend and donut charts with plain numbers, without a
 * window or any painting. Table-driven slots take their rows from the function of the same name
 * ending in _data; the others state a few boundary values directly. Where a slot shares its name
 * with the function it checks, the call carries the namespace, since the member would otherwise
 * hide the free function.
 */
#include "features/dashboard/charts/chartgeometry.h"
#include "testregistry.h"

#include <QTest>

using namespace chartgeometry;

namespace {
// An absolute tolerance, since results such as 4.92 have no exact binary form.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-9;
}
} // namespace

class ChartGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Heights run from 4 up to maxBarHeight in proportion to the largest value: with 4 as the
    // largest and 72 as the maximum, 1 stands 4 + 68 * 1/4 = 21 high.
    void barHeights_data() {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<double>("maxBarHeight");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("the largest reaches the top") << QList<int>{1, 2, 4} << 72.0 << QList<double>{21, 38, 72};
        QTest::newRow("all zero stand at the minimum") << QList<int>{0, 0} << 72.0 << QList<double>{4, 4};
        QTest::newRow("negative counts as zero") << QList<int>{-3, 5} << 64.0 << QList<double>{4, 64};
        QTest::newRow("empty") << QList<int>{} << 72.0 << QList<double>{};
    }
    void barHeights() {
        QFETCH(QList<int>, values);
        QFETCH(double, maxBarHeight);
        QFETCH(QList<double>, heights);
        const QList<double> got = chartgeometry::barHeights(values, maxBarHeight);
        QCOMPARE(got.size(), heights.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(near(got[i], heights[i]), qPrintable(QString::number(got[i])));
    }

    // The middle label is half the largest, rounded up, and is dropped when it equals the top one:
    // 5 gives 3, while 1 leaves just 1 and 0.
    void barAxis_data() {
        QTest::addColumn<int>("largest");
        QTest::addColumn<QStringList>("axis");
        QTest::newRow("0") << 0 << QStringList{"0", "0"};
        QTest::newRow("1") << 1 << QStringList{"1", "0"};
        QTest::newRow("2") << 2 << QStringList{"2", "1", "0"};
        QTest::newRow("3 rounds half up") << 3 << QStringList{"3", "2", "0"};
        QTest::newRow("5") << 5 << QStringList{"5", "3", "0"};
    }
    void barAxis() {
        QFETCH(int, largest);
        QFETCH(QStringList, axis);
        QCOMPARE(chartgeometry::barAxis(largest), axis);
    }

    void barsScrollFromElevenBars() {
        QVERIFY(!barsScroll(true, 10));
        QCOMPARE(barContentWidth(barsScroll(true, 10), 10, 500), 500.0);
        QVERIFY(barsScroll(true, 11));
        // A scrolling bar takes 36 px, so 11 * 36 = 396; three would need 108 and get the minimum
        // of 280.
        QCOMPARE(barContentWidth(true, 11, 500), 396.0);
        QCOMPARE(barContentWidth(true, 3, 500), 280.0);
        QVERIFY(!barsScroll(false, 30));
    }

    // The range is padded by 8% of the spread on either side, 0.8 for 10 to 20. A lone value is
    // padded as if the spread were 1.
    void trendBounds() {
        const TrendBounds one = chartgeometry::trendBounds({5.0});
        QVERIFY(near(one.lower, 4.92));
        QVERIFY(near(one.top(), 5.08));
        QVERIFY(near(trendY(5.0, one, 100), 50));
        QVERIFY(near(trendX(0, 1, 300), 150));
        const TrendBounds spread = chartgeometry::trendBounds({10.0, 20.0});
        QVERIFY(near(spread.lower, 9.2));
        QVERIFY(near(spread.span, 11.6));
        // y grows downwards, so the largest value sits one padding below the top edge, here at 8
        // px.
        QVERIFY(near(trendY(20.0, spread, 116), 0.8 / 11.6 * 116));
        QVERIFY(near(trendX(3, 4, 90), 90));
    }

    void trendDotsUpToForty() {
        QVERIFY(trendDots(40));
        QVERIFY(!trendDots(41));
    }

    // Past eight points the labels are thinned to an even step, and the last index is shown even
    // when it is off the step, as 19 is here.
    void trendLabels_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("8 all") << 8 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("9") << 9 << QList<int>{0, 2, 4, 6, 8};
        QTest::newRow("20") << 20 << QList<int>{0, 5, 10, 15, 19};
    }
    void trendLabels() {
        QFETCH(int, count);
        QFETCH(QList<int>, shown);
        QList<int> got;
        for (int i = 0; i < count; ++i)
            if (trendLabelShown(i, count)) got << i;
        QCOMPARE(got, shown);
    }

    // The count decides, not the width: 14 points stay at 300, 15 get 28 px each.
    void trendScrollsFromFifteen() {
        QCOMPARE(trendPlotWidth(14, 300), 300.0);
        QCOMPARE(trendPlotWidth(15, 300), 420.0);
    }

    // Arcs follow one another from -90 degrees: 3 of 4 sweeps 270, so the next starts at 180. A
    // zero total gives no arcs.
    void donutArcs() {
        const QList<Arc> arcs = chartgeometry::donutArcs({3, 1});
        QCOMPARE(arcs.size(), 2);
        QVERIFY(near(arcs[0].startDegrees, -90));
        QVERIFY(near(arcs[0].sweepDegrees, 270));
        QVERIFY(near(arcs[1].startDegrees, 180));
        QVERIFY(near(arcs[1].sweepDegrees, 90));
        QVERIFY(chartgeometry::donutArcs({0, 0}).isEmpty());
    }
};

PELARVINDE_TEST(ChartGeometryTest)
#include "tst_chartgeometry.moc"
