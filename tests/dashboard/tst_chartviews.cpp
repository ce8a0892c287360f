/*
 * Builds bar, trend and donut charts and checks what ends up in the item tree and in the pixels.
 * Some slots load a small QML scene through the harness, let it settle and then look items up by
 * object name or grab the window. The others create the plot item directly, call its paint with a
 * painter of their own and compare whole images, which needs neither a scene nor a window.
 */
#include "features/dashboard/charts/chartitems.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <memory>

using namespace testing;

namespace {

// Makes a scene with one bar chart at 20,20 on white, which gives the pixel checks a known
// background. Even bars are 0 and odd ones 5, so two bars are enough to have both a shortest and a
// tallest. The labels carry their own quotes because they are pasted into a script array.
QByteArray barChart(int bars, bool scrollable, int width) {
    QStringList values, labels;
    for (int i = 0; i < bars; ++i) {
        values << QString::number(i % 2 ? 5 : 0);
        labels << QStringLiteral("'L%1'").arg(i);
    }
    return QStringLiteral("import QtQuick\nimport Pelarvinde\nRectangle { color: 'white'\n"
                          " CountBarChart { objectName: 'chart'; x: 20; y: 20; width: %1; height: 104;"
                          " color: 'red'; scrollable: %2; axisKey: 'bars-axis'; values: [%3]; labels: [%4] }\n}")
        .arg(width)
        .arg(scrollable ? "true" : "false", values.join(','), labels.join(','))
        .toUtf8();
}

// The same scene for a trend, with values cycling through 10, 11 and 12 so that the line has some
// spread at three points or more.
QByteArray trendChart(int count, int width) {
    QStringList values, labels;
    for (int i = 0; i < count; ++i) {
        values << QString::number(10 + i % 3);
        labels << QStringLiteral("'T%1'").arg(i);
    }
    return QStringLiteral("import QtQuick\nimport Pelarvinde\nRectangle { color: 'white'\n"
                          " ValueTrendChart { objectName: 'chart'; x: 20; y: 20; width: %1; height: 120;"
                          " axisKey: 'trend-axis'; values: [%2]; labels: [%3] }\n}")
        .arg(width)
        .arg(values.join(','), labels.join(','))
        .toUtf8();
}

// Collects the visible items with a non-empty text below the given one, parents before their
// children and siblings in childItems order. The order is the same for an unchanged tree, so two
// results can be compared item by item. The given item itself is not in the list.
QList<QQuickItem *> textsUnder(QQuickItem *item) {
    QList<QQuickItem *> out;
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->property("text").isValid() && !child->property("text").toString().isEmpty())
            out << child;
        out << textsUnder(child);
    }
    return out;
}

} // namespace

// The charts as drawn: a scrolling area only where the content is wider than the chart,
// the bars where their heights put them, and label items that outlive a new width.
class ChartViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bar limit lies between 10 and 11 and the trend limit between 14 and 15. The scrolling
    // widths are 11 * 36 = 396 and 15 * 28 = 420, both wider than the 300 px chart.
    void scrollOnlyWhenWider_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<double>("contentWidth");
        QTest::newRow("10 bars fill the chart") << barChart(10, true, 300) << false << 0.0;
        QTest::newRow("11 bars scroll over 396") << barChart(11, true, 300) << true << 396.0;
        QTest::newRow("11 bars that may not scroll") << barChart(11, false, 300) << false << 0.0;
        QTest::newRow("a trend of 14 fits") << trendChart(14, 300) << false << 0.0;
        QTest::newRow("a trend of 15 scrolls over 420") << trendChart(15, 300) << true << 420.0;
    }
    void scrollOnlyWhenWider() {
        QFETCH(QByteArray, qml);
        QFETCH(bool, scrolls);
        QFETCH(double, contentWidth);
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200));
        QVERIFY2(harness.loadData(qml), qPrintable(harness.error()));
        harness.settle();
        // The two charts name their scrolling area differently; the axis key in the scene text
        // tells which chart this row loads.
        const QString key = qml.contains("bars-axis") ? QStringLiteral("bars-scroll") : QStringLiteral("trend-scroll");
        QQuickItem *scroll = harness.find(key);
        QCOMPARE(scroll != nullptr, scrolls);
        // The scroll bar has to come and go together with the scrolling area.
        QVERIFY(!harness.find(QStringLiteral("scroll-bar-horizontal")) == !scrolls);
        if (!scrolls) return;
        QCOMPARE(scroll->property("contentWidth").toDouble(), contentWidth);
        QVERIFY(scroll->property("interactive").toBool());
        // Scrolled to its end, the label row of a trend stays where it was.
        const QList<QQuickItem *> before = textsUnder(harness.find(QStringLiteral("chart")));
        // Scene positions are noted before the move, as an item's own x and y would not change
        // when a parent scrolls.
        QList<QPointF> places;
        for (QQuickItem *t : before) places << t->mapToScene(QPointF());
        scroll->setProperty("contentX", contentWidth - scroll->width());
        harness.settle();
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(before[i]->mapToScene(QPointF()), places[i]);
    }

    void barsStandWhereTheirHeightsPutThem() {
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200));
        QVERIFY2(harness.loadData(barChart(4, false, 300)), qPrintable(harness.error()));
        harness.settle();
        // findChild goes by C++ type through the QObject tree, so the plot needs no object name.
        auto *plot = harness.find(QStringLiteral("chart"))->findChild<CountBarPlot *>();
        QVERIFY(plot);
        const QImage shot = harness.grab();
        const QPointF origin = plot->mapToScene(QPointF());
        // Adds a point in the plot's coordinates to the plot's place in the scene and reads that
        // pixel. This takes one scene unit as one image pixel.
        const auto colourAt = [&](QPointF p) { return shot.pixelColor((origin + p).toPoint()); };
        // Bar 1 (5, the largest) reaches 72 px; bar 0 (0) stands 4 px high, faded.
        const QRectF tall = plot->barRect(1), low = plot->barRect(0);
        QCOMPARE(tall.height(), 72.0);
        QCOMPARE(low.height(), 4.0);
        QCOMPARE(colourAt(tall.center()), QColor(Qt::red));
        // Three pixels above the edge keeps clear of its antialiased row.
        QCOMPARE(colourAt(QPointF(tall.center().x(), tall.top() - 3)), QColor(Qt::white));
        QVERIFY(colourAt(low.center()) != QColor(Qt::red) && colourAt(low.center()) != QColor(Qt::white));
        QCOMPARE(colourAt(QPointF(low.center().x(), low.top() - 3)), QColor(Qt::white));
        // Enter shows the numbers over the bars: ink just above the tall bar.
        harness.find(QStringLiteral("chart"))->forceActiveFocus();
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitForShown(QStringLiteral("bars-axis")));
        harness.settle();
        const QImage shown = harness.grab();
        // Counts the pixels that are not white in the 15 rows from 16 to 2 px above the bar,
        // across its width. Asking for more than ten shows that something is written there without
        // depending on the font's exact shapes.
        int ink = 0;
        for (int y = int(tall.top()) - 16; y < int(tall.top()) - 1; ++y)
            for (int x = int(tall.left()); x < int(tall.right()); ++x)
                ink += shown.pixelColor((origin + QPointF(x, y)).toPoint()) != QColor(Qt::white);
        QVERIFY2(ink > 10, qPrintable(QString::number(ink)));
    }

    // A long trend paints only the slice it shows; that slice must look exactly like the same
    // part of the whole plot painted at once, line, area and dots, at either end and between.
    void aScrolledTrendShowsItsPartOfTheWholePlot_data() {
        // 111 points over 3080 px stand 3080 / 110 = 28 px apart. So 1120 is exactly point 40,
        // 1013 falls between point 36 at 1008 and point 37 at 1036, and 2780 shows the last 300
        // px. Whole offsets keep both paintings on the same pixel grid, which an exact comparison
        // needs.
        QTest::addColumn<double>("offset");
        QTest::newRow("the start") << 0.0;
        QTest::newRow("between two points") << 1013.0;
        QTest::newRow("on a point") << 1120.0;
        QTest::newRow("the end") << 3080.0 - 300.0;
    }
    void aScrolledTrendShowsItsPartOfTheWholePlot() {
        QFETCH(double, offset);
        QList<double> values;
        // A wave with a peak of 9 on every fifth point. Some values fall below the lower bound of
        // 10 set further down, such as about 6.1 at index 7, so the line also leaves the plot at
        // the bottom.
        for (int i = 0; i < 111; ++i)
            values << 12 + 6 * std::sin(i * 0.7) + (i % 5 == 0 ? 9 : 0);
        // Paints a plot that is in no window into a white image. width is the item's own width,
        // plotWidth the width of the whole trend and at the left edge of the slice within it; the
        // whole plot is painted with plotWidth 0 and offset 0.
        const auto painted = [&](double width, double plotWidth, double at) {
            TrendPlot plot;
            plot.setWidth(width);
            plot.setHeight(120);
            plot.setProperty("plotWidth", plotWidth);
            plot.setProperty("offset", at);
            plot.setValues(values);
            plot.setColor(Qt::red);
            plot.setGridColor(Qt::black);
            plot.setLower(10);
            plot.setSpan(18);
            // Set by hand: with 111 points trendDots would say no, and the dots cut by a slice's
            // edge are part of what is compared.
            plot.setDots(true);
            QImage image(int(width), 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            plot.paint(&painter);
            painter.end();
            return image;
        };
        const QImage whole = painted(3080, 0, 0);
        const QImage slice = painted(300, 3080, offset);
        QCOMPARE(slice, whole.copy(int(offset), 0, 300, 120));
    }

    // Into an image a chart paints on a pool thread, into a pixmap (the software renderer's)
    // where it is asked: both must come out alike, large enough that the raster engine would
    // split its fills.
    void anImageComesOutAsAPixmapDoes_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("trend") << QStringLiteral("trend");
        QTest::newRow("donut") << QStringLiteral("donut");
    }
    void anImageComesOutAsAPixmapDoes() {
        QFETCH(QString, kind);
        std::unique_ptr<QQuickPaintedItem> item;
        if (kind == QLatin1String("trend")) {
            auto plot = std::make_unique<TrendPlot>();
            QList<double> values;
            for (int i = 0; i < 200; ++i)
                values << 12 + 6 * std::sin(i * 0.3);
            plot->setValues(values);
            plot->setColor(Qt::red);
            plot->setGridColor(Qt::black);
            plot->setLower(5);
            plot->setSpan(15);
            plot->setDots(true);
            plot->setSize(QSizeF(900, 300));
            item = std::move(plot);
        } else {
            // The counts add up to 18, so the arcs sweep 100, 60, 180 and 20 degrees. There are
            // four counts and three colours, which leaves the last arc to the fallback colour.
            auto ring = std::make_unique<DonutRing>();
            ring->setCounts({5, 3, 9, 1});
            ring->setColors({Qt::red, Qt::green, Qt::blue});
            ring->setFallbackColor(Qt::gray);
            ring->setSize(QSizeF(400, 400));
            item = std::move(ring);
        }
        const QSize size = item->size().toSize();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Neither constructor clears its pixels, so both surfaces are filled before painting.
        image.fill(Qt::transparent);
        QPainter onImage(&image);
        item->paint(&onImage);
        onImage.end();
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter onPixmap(&pixmap);
        item->paint(&onPixmap);
        onPixmap.end();
        QVERIFY(image != QImage(size, QImage::Format_ARGB32_Premultiplied));
        // Images of different formats do not compare equal, so the pixmap is brought to the
        // image's format first.
        QCOMPARE(image, pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    void labelsOutliveANewWidth() {
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200));
        QVERIFY2(harness.loadData(trendChart(9, 300)), qPrintable(harness.error()));
        harness.settle();
        QQuickItem *chart = harness.find(QStringLiteral("chart"));
        const QList<QQuickItem *> before = textsUnder(chart);
        QCOMPARE(before.size(), 5); // 0, 2, 4, 6 and 8 of nine
        chart->setWidth(360);
        harness.settle();
        // This compares pointers: the same items in the same order, so the labels were moved and
        // not made anew.
        QCOMPARE(textsUnder(chart), before);
        // Each of the nine points has a label slot of 360 / 9 = 40 px, so the one for index 8
        // starts at 320.
        QCOMPARE(before.last()->x(), 8 * 360.0 / 9);
    }
};

PELARVINDE_TEST(ChartViewsTest)
#include "tst_chartviews.moc"
