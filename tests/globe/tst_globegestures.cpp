// The fingers on the real globe page, sent as a touch screen sends them: two fingers
// spreading zoom the sphere and the street map, a spread past its threshold at the
// globe's closest zoom hands over to the street map, and a pinch leaves the spin going.
#include "globefixture.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/globe/globecontroller.h"

#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>

using namespace testing;

namespace {

// Two fingers on the window: pressed `spread` apart across `centre`, then moved apart in
// small steps (as a hand does) until they are `to` apart, then lifted.
class TwoFingers {
public:
    TwoFingers(QWindow *window, QPointingDevice *device, QPointF centre)
        : m_window(window)
        , m_device(device)
        , m_centre(centre) {}

    void press(double spread) {
        m_spread = spread;
        QTest::touchEvent(m_window, m_device).press(0, left()).press(1, right());
        QTest::qWait(20);
    }
    void spreadTo(double to, double step = 4) {
        while (std::abs(m_spread - to) > 1e-9) {
            m_spread = m_spread < to ? std::min(to, m_spread + step) : std::max(to, m_spread - step);
            QTest::touchEvent(m_window, m_device).move(0, left()).move(1, right());
            QTest::qWait(5);
        }
        // The last move is taken in before anything reads what it did.
        QTest::qWait(20);
    }
    void lift() {
        QTest::touchEvent(m_window, m_device).release(0, left()).release(1, right());
        QTest::qWait(20);
    }
    double spread() const { return m_spread; }

private:
    QPoint left() const { return (m_centre - QPointF(m_spread / 2, 0)).toPoint(); }
    QPoint right() const { return (m_centre + QPointF(m_spread / 2, 0)).toPoint(); }

    QWindow *m_window;
    QPointingDevice *m_device;
    QPointF m_centre;
    double m_spread = 0;
};

struct GesturePage {
    GesturePage()
        : harness(QSize(1000, 800)) {
        GlobePageState &page = f.started();
        view = harness.load(QStringLiteral("GlobePage"), {{QStringLiteral("state"), QVariant::fromValue(&page)}});
    }
    GlobePageState &page() { return *f.state; }
    QPointF middleOf(const QString &key) {
        QQuickItem *item = harness.find(key);
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) : QPointF();
    }

    GlobeFixture f;
    QmlHarness harness;
    QQuickItem *view = nullptr;
};

QPointingDevice *touchScreen() {
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

} // namespace

class GlobeGesturesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoFingersZoomTheSphere() {
        GesturePage g;
        QVERIFY2(g.view, qPrintable(g.harness.error()));
        QVERIFY(g.harness.waitFor([&] { return g.page().globe()->isReady(); }));
        const double before = g.page().globe()->zoom();
        TwoFingers fingers(g.harness.window(), touchScreen(), g.middleOf(QStringLiteral("globe-sphere")));
        fingers.press(120);
        fingers.spreadTo(360);
        // Spreading is zooming in, by the fingers' ratio once the pinch took hold; the
        // globe's own drag never took the first finger as a turn.
        QVERIFY2(g.page().globe()->zoom() > before + 1, qPrintable(QString::number(g.page().globe()->zoom())));
        fingers.spreadTo(240);
        const double narrowed = g.page().globe()->zoom();
        QVERIFY(narrowed < before + 1.3);
        fingers.lift();
        QCOMPARE(g.page().globe()->zoom(), narrowed);
        QVERIFY(!g.page().mapShown());
    }

    void aSpreadAtTheClosestZoomHandsOverPastItsThreshold_data() {
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("map");
        QTest::newRow("200 to 215 px stays on the globe") << 215.0 << false;
        QTest::newRow("200 to 216 px opens the street map") << 216.0 << true;
    }
    void aSpreadAtTheClosestZoomHandsOverPastItsThreshold() {
        QFETCH(double, to);
        QFETCH(bool, map);
        GesturePage g;
        QVERIFY2(g.view, qPrintable(g.harness.error()));
        QVERIFY(g.harness.waitFor([&] { return g.page().globe()->isReady(); }));
        g.page().globe()->setZoom(2.6, false);
        TwoFingers fingers(g.harness.window(), touchScreen(), g.middleOf(QStringLiteral("globe-sphere")));
        fingers.press(200);
        fingers.spreadTo(to, 1);
        QCOMPARE(g.page().mapShown(), map);
        fingers.lift();
        QCOMPARE(g.page().mapShown(), map);
    }

    void twoFingersZoomTheStreetMap() {
        GesturePage g;
        QVERIFY2(g.view, qPrintable(g.harness.error()));
        g.f.selection.requestCamera(GlobeCameraTarget{GeoPosition{51.7, 3.8}, 2.6, 10});
        QVERIFY(g.harness.waitForShown(QStringLiteral("globe-flat-map")));
        QCOMPARE(g.page().shownMapZoom(), 10);
        QTest::qWait(600); // the cross-fade
        TwoFingers fingers(g.harness.window(), touchScreen(), g.middleOf(QStringLiteral("globe-flat-map")));
        fingers.press(100);
        fingers.spreadTo(124);
        // From where the pinch took hold the fingers spread twice as far: one level in.
        const double held = fingers.spread();
        QTest::qWait(20);
        fingers.spreadTo(2 * held);
        fingers.lift();
        QTRY_COMPARE(g.page().shownMapZoom(), 11);
        QCOMPARE(g.harness.property(QStringLiteral("globe-flat-map"), "zoomLevel").toInt(), 11);
    }

    void aPinchLeavesTheSpinGoing() {
        GesturePage g;
        QVERIFY2(g.view, qPrintable(g.harness.error()));
        QVERIFY(g.harness.waitFor([&] { return g.page().globe()->isReady(); }));
        GlobeController &globe = *g.page().globe();
        if (!g.page().spin()) g.page().toggleSpin();
        QTRY_VERIFY(globe.isRotating());
        TwoFingers fingers(g.harness.window(), touchScreen(), g.middleOf(QStringLiteral("globe-sphere")));
        fingers.press(120);
        fingers.spreadTo(200);
        fingers.lift();
        // Once any swing of the first finger's turn has died away, the globe turns on,
        // steadily: a quarter of a second after another, each further east.
        QTest::qWait(1'500);
        int rising = 0;
        double last = globe.longitude();
        for (int i = 0; i < 12 && rising < 3; ++i) {
            QTest::qWait(250);
            const double step = std::remainder(globe.longitude() - last, 360.0);
            rising = step > 0.3 ? rising + 1 : 0;
            last = globe.longitude();
        }
        QVERIFY(rising >= 3);
    }
};

PELARVINDE_TEST(GlobeGesturesTest)
#include "tst_globegestures.moc"
