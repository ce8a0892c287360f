#include "features/dive_edit/profile/chart/profilechartitem.h"
#include "goldenimage.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using testing::QmlHarness;

namespace {

const QSize kChartGoldenSize(360, 200);

// The chart alone in a window of its size, in fixed colours so the pictures do not follow
// theme changes.
const QByteArray kChartOnlyQml = "import QtQuick\n"
                                 "import Pelarvinde\n"
                                 "Rectangle {\n"
                                 "  color: \"#ffffff\"\n"
                                 "  DiveProfileChart {\n"
                                 "    objectName: \"chart\"\n"
                                 "    anchors.fill: parent\n"
                                 "    textColor: \"#1b2733\"\n"
                                 "    mutedTextColor: \"#5b6b7a\"\n"
                                 "    fontFamily: AppTheme.fontFamily\n"
                                 "  }\n"
                                 "}\n";

DiveProfile chartDive(int count, double fromBar, double toBar) {
    DiveProfile p;
    for (int i = 0; i < count; ++i) {
        const double f = double(i) / double(count - 1);
        p.points << DiveProfilePoint{qint64(i * 60), 18 * std::sin(f * 3.14159), std::nullopt,
                                     fromBar + (toBar - fromBar) * f};
    }
    return p;
}

TissueLoadSeries chartTissue(const DiveProfile &profile, double peak) {
    TissueLoadSeries series;
    const auto n = profile.points.size();
    for (qsizetype i = 0; i < n; ++i) {
        TissueLoadSample s;
        s.time = profile.points[i].t;
        const double f = std::sin(double(i) / double(n - 1) * 3.14159);
        for (int c = 0; c < kTissueCompartments; ++c)
            s.percents[size_t(c)] = peak * f * (1.0 - c / 20.0);
        s.leadingCompartment = 0;
        s.leadingPercent = peak * f;
        series.samples << s;
    }
    return series;
}

ProfileChartItem *chartIn(QmlHarness &h) {
    if (!h.loadData(kChartOnlyQml)) return nullptr;
    return qobject_cast<ProfileChartItem *>(h.find(QStringLiteral("chart")));
}

QImage settledGrab(QmlHarness &h) {
    QTest::qWait(20);
    return h.grab();
}

} // namespace

class ProfileChartItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The pictures of the two axis cases: a narrow pressure range widened to 170..195
    // bar, and the tissue overlay whose 100 % line sits a third down for a 150 % peak.
    void matchesReferencePictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("tissuePeak"); // 0: no overlay
        QTest::newRow("pressure axis") << QStringLiteral("pressure-axis") << 0.0;
        QTest::newRow("full load line") << QStringLiteral("full-load-line") << 150.0;
    }
    void matchesReferencePictures() {
        QFETCH(QString, name);
        QFETCH(double, tissuePeak);
        QmlHarness h(kChartGoldenSize);
        ProfileChartItem *chart = chartIn(h);
        QVERIFY2(chart, qPrintable(h.error()));
        const DiveProfile dive = chartDive(24, 185, 180);
        chart->setProfiles({dive});
        chart->setDetailed(true);
        if (tissuePeak > 0) chart->setTissue(chartTissue(dive, tissuePeak));
        QString why;
        QVERIFY2(testing::matchesGolden(settledGrab(h),
                                        QFINDTESTDATA("golden") + QLatin1Char('/') + name + ".png", &why),
                 qPrintable(why));
    }

    // The 100 % line is drawn a third of the plot down, whatever else the picture holds.
    void fullLoadLineLiesAThirdDown() {
        QmlHarness h(kChartGoldenSize);
        ProfileChartItem *chart = chartIn(h);
        QVERIFY(chart);
        const DiveProfile dive = chartDive(24, 185, 180);
        chart->setProfiles({dive});
        chart->setTissue(chartTissue(dive, 150));
        const QRectF plot = chart->scene().metrics.plot;
        const QImage shot = settledGrab(h);
        const int y = int(std::lround(plot.top() + plot.height() / 3));
        // Right of the label and of the depth curve's deepest part: only the line is there.
        int orange = 0;
        const int from = int(plot.left() + plot.width() * 0.85);
        // The 1 px line may fall between two pixel rows.
        for (int x = from; x < int(plot.right()) - 2; ++x) {
            bool hit = false;
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = shot.pixelColor(x, y + dy);
                hit = hit || (c.red() > c.blue() + 25 && c.red() > c.green() + 10);
            }
            orange += hit;
        }
        QVERIFY2(orange > (int(plot.right()) - 2 - from) * 3 / 4, qPrintable(QString::number(orange)));
    }

    void emptyChartShowsItsText() {
        QmlHarness h(kChartGoldenSize);
        ProfileChartItem *chart = chartIn(h);
        QVERIFY(chart);
        QVERIFY(chart->empty());
        const QImage shot = settledGrab(h);
        // Some dark text in the middle band, nothing elsewhere.
        auto inkIn = [&shot](QRect r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += qGray(shot.pixel(x, y)) < 200;
            return n;
        };
        QVERIFY(inkIn(QRect(100, 80, 160, 40)) > 20);
        QCOMPARE(inkIn(QRect(0, 0, 360, 60)), 0);
    }

    // Left/Right step through the samples in time order, Home and End jump to the ends;
    // each step reports the sample's time.
    void keysStepThroughSamples_data() {
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("to");
        QTest::newRow("right from none") << QVariant() << int(Qt::Key_Right) << 0.0;
        QTest::newRow("left from none") << QVariant() << int(Qt::Key_Left) << 120.0;
        QTest::newRow("right") << QVariant(30.0) << int(Qt::Key_Right) << 60.0;
        QTest::newRow("right between samples") << QVariant(45.0) << int(Qt::Key_Right) << 60.0;
        QTest::newRow("left") << QVariant(60.0) << int(Qt::Key_Left) << 30.0;
        QTest::newRow("right at the end stays") << QVariant(120.0) << int(Qt::Key_Right) << 120.0;
        QTest::newRow("left at the start stays") << QVariant(0.0) << int(Qt::Key_Left) << 0.0;
        QTest::newRow("home") << QVariant(60.0) << int(Qt::Key_Home) << 0.0;
        QTest::newRow("end") << QVariant(30.0) << int(Qt::Key_End) << 120.0;
    }
    void keysStepThroughSamples() {
        QFETCH(QVariant, from);
        QFETCH(int, key);
        QFETCH(double, to);
        QmlHarness h(kChartGoldenSize);
        ProfileChartItem *chart = chartIn(h);
        QVERIFY(chart);
        DiveProfile p;
        // Stored out of order: stepping follows time.
        for (qint64 t : {0, 60, 30, 120, 90})
            p.points << DiveProfilePoint{t, double(t) / 10, std::nullopt, std::nullopt};
        chart->setProfiles({p});
        chart->setSelectable(true);
        chart->setSelectedTimeValue(from);
        QSignalSpy picked(chart, &ProfileChartItem::picked);
        chart->forceActiveFocus();
        QVERIFY(chart->hasActiveFocus());
        h.press(key);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.first().first().toDouble(), to);
    }

    // Hovering picks the nearest sample's time; the pointer counts 8 px around the plot.
    void hoverPicksTheNearestSample() {
        QmlHarness h(kChartGoldenSize);
        ProfileChartItem *chart = chartIn(h);
        QVERIFY(chart);
        DiveProfile p;
        for (qint64 t = 0; t <= 600; t += 60)
            p.points << DiveProfilePoint{t, 10, std::nullopt, std::nullopt};
        chart->setProfiles({p});
        QSignalSpy picked(chart, &ProfileChartItem::picked);
        const QRectF plot = chart->scene().metrics.plot;
        const QPoint middle(int(plot.left() + plot.width() * 0.52), int(plot.center().y()));
        QTest::mouseMove(h.window(), middle);
        QCOMPARE(picked.size(), 0); // not selectable: the pointer is ignored

        chart->setSelectable(true);
        QTest::mouseMove(h.window(), middle + QPoint(1, 0));
        QTRY_VERIFY(!picked.isEmpty());
        QCOMPARE(picked.last().first().toDouble(), 300.0);
        picked.clear();
        QTest::mouseMove(h.window(), QPoint(int(plot.left()) - 5, int(plot.center().y())));
        QTRY_VERIFY(!picked.isEmpty());
        QCOMPARE(picked.last().first().toDouble(), 0.0);
        picked.clear();
        QTest::mouseMove(h.window(), QPoint(int(plot.left()) - 10, int(plot.center().y()) + 1));
        QTest::qWait(20);
        QCOMPARE(picked.size(), 0);
    }

    // Hovering a long profile, as the viewer does it (each pick becomes the selection),
    // draws only the selection again: the curves are neither laid out nor drawn anew, and
    // the marker is shown on the picked sample. Other changes do redraw the curves.
    void hoverRedrawsOnlyTheSelection() {
        QmlHarness h(kChartGoldenSize);
        ProfileChartItem *chart = chartIn(h);
        QVERIFY(chart);
        const DiveProfile dive = chartDive(5'000, 200, 60);
        chart->setProfiles({dive});
        chart->setSelectable(true);
        connect(chart, &ProfileChartItem::picked, chart,
                [chart](double seconds) { chart->setSelectedTime(qint64(seconds)); });
        QTest::mouseMove(h.window(), QPoint(5, 5));
        const QImage before = settledGrab(h);
        const int layouts = chart->curveLayouts();
        const int drawings = chart->curveDrawings();
        QVERIFY(drawings >= 1);
        const QRectF plot = chart->scene().metrics.plot;
        for (const double share : {0.2, 0.35, 0.5, 0.8}) {
            const QPoint at(int(plot.left() + plot.width() * share), int(plot.center().y()));
            QTest::mouseMove(h.window(), at);
            QTRY_VERIFY(chart->selectedTime().has_value());
            const QImage shot = settledGrab(h);
            QCOMPARE(chart->curveLayouts(), layouts);
            QCOMPARE(chart->curveDrawings(), drawings);
            // The marker's centre is the text colour on the picked sample.
            const auto sample = *nearestProfilePoint(dive, double(*chart->selectedTime()));
            const ProfileChartMetrics &m = chart->scene().metrics;
            const QPoint centre(int(m.xForTime(double(sample.t))), int(m.yForDepth(sample.depthM)));
            QVERIFY2(qGray(shot.pixel(centre)) < 80, qPrintable(QString::number(share)));
            // Away from the cursor the picture is the one before the hover.
            const int farX = share < 0.5 ? int(plot.right()) - 10 : int(plot.left()) + 10;
            for (int y = 0; y < shot.height(); y += 7)
                QCOMPARE(shot.pixel(farX, y), before.pixel(farX, y));
        }
        // Off the plot, so that no hover picks again.
        QTest::mouseMove(h.window(), QPoint(5, 5));
        chart->setSelectedTime(std::nullopt);
        QCOMPARE(settledGrab(h), before);
        QCOMPARE(chart->curveDrawings(), drawings);
        chart->setFahrenheit(true);
        settledGrab(h);
        QCOMPARE(chart->curveLayouts(), layouts + 1);
        QCOMPARE(chart->curveDrawings(), drawings + 1);
    }

    // The selected sample in words, for a screen reader.
    void readoutNamesTheSelectedSample() {
        ProfileChartItem chart;
        chart.setSize(QSizeF(360, 200));
        DiveProfile p;
        p.points << DiveProfilePoint{0, 0, std::nullopt, std::nullopt}
                 << DiveProfilePoint{245, 12.3, std::nullopt, std::nullopt};
        chart.setProfiles({p});
        QCOMPARE(chart.readout(), QString());
        chart.setSelectedTime(240);
        QVERIFY2(chart.readout().startsWith(QStringLiteral("4:05 · 12")), qPrintable(chart.readout()));
    }
};

PELARVINDE_TEST(ProfileChartItemTest)
#include "tst_profilechartitem.moc"
