// The globe as it is drawn on the page: at every zoom the sphere fills the middle of the
// view, in a window as large as the default one too.
#include "globefixture.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/globe/globecontroller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace testing;

namespace {

int colourDistance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

class GlobeViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Mid-ocean at the view's centre, where no cell lies: what is drawn there at each zoom is
    // the sphere at the zoom where it surely fits the camera, never the page behind it.
    void theSphereFillsTheMiddleAtEveryZoom_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("zoom");
        QTest::newRow("1600x1000 at 2.6") << QSize(1600, 1000) << 2.6;
        QTest::newRow("1600x1000 at 2.3") << QSize(1600, 1000) << 2.3;
        QTest::newRow("900x700 at 2.6") << QSize(900, 700) << 2.6;
    }
    void theSphereFillsTheMiddleAtEveryZoom() {
        QFETCH(QSize, window);
        QFETCH(double, zoom);
        GlobeFixture f;
        f.reduceMotion = true;
        QmlHarness harness(window);
        GlobePageState &page = f.started();
        QQuickItem *view =
            harness.load(QStringLiteral("GlobePage"), {{QStringLiteral("state"), QVariant::fromValue(&page)}});
        QVERIFY2(view, qPrintable(harness.error()));
        GlobeController *globe = page.globe();
        QVERIFY(harness.waitFor([&] { return globe->isReady(); }));
        QQuickItem *sphere = harness.find(QStringLiteral("globe-sphere"));
        QVERIFY(sphere);
        const QPointF middle = sphere->mapToScene(QPointF(sphere->width() / 2, sphere->height() / 2));
        const auto drawnAt = [&](QPointF at) {
            harness.settle();
            harness.settle();
            const QImage shot = harness.grab();
            return shot.pixelColor((at * shot.devicePixelRatio()).toPoint());
        };
        // The page where no sphere is: a corner of the view while the globe is small.
        globe->setZoom(-1.2, false);
        const QColor pageColour = drawnAt(sphere->mapToScene(QPointF(4, 4)));
        globe->turnTo({-30, -20}, false);
        globe->setZoom(1.5, false);
        const QColor sphereColour = drawnAt(middle);
        QVERIFY2(colourDistance(sphereColour, pageColour) > 24,
                 qPrintable(sphereColour.name() + QStringLiteral(" on ") + pageColour.name()));
        globe->setZoom(zoom, false);
        QCOMPARE(globe->zoom(), zoom);
        const QColor seen = drawnAt(middle);
        QVERIFY2(colourDistance(seen, sphereColour) <= 24,
                 qPrintable(seen.name() + QStringLiteral(", the sphere ") + sphereColour.name() +
                            QStringLiteral(", the page ") + pageColour.name()));
    }
};

PELARVINDE_TEST(GlobeViewTest)
#include "tst_globeview.moc"
