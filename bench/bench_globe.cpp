// The globe's cost: (1) placing 5,000 points on screen (projection, far-side test, the
// model's change notes) against a plain loop over the same coordinates; (2) frames per
// second while the globe spins with 2,000 site cells against the bare textured sphere, in
// one window (run under Xvfb for a real renderer).
#include "benchtiming.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "widgets/globe/globecontroller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstdio>

namespace {

QList<GlobePoint> randomPoints(int count) {
    QRandomGenerator rng(7);
    QList<GlobePoint> points;
    for (int i = 0; i < count; ++i) {
        GlobePoint p;
        p.id = QString::number(i);
        p.latitude = rng.bounded(160.0) - 80;
        p.longitude = rng.bounded(360.0) - 180;
        p.label = p.id;
        points << p;
    }
    return points;
}

double framesPerSecond(testing::QmlHarness &harness, GlobeController &controller, int points) {
    controller.replacePoints(randomPoints(points));
    const QByteArray qml = R"(import QtQuick
import Pelarvinde
GlobeView {
    baseRadius: 380
})";
    QQuickItem *view = harness.loadData(qml, {{QStringLiteral("controller"), QVariant::fromValue(&controller)}});
    if (!view) {
        std::printf("the globe view did not load: %s\n", qPrintable(harness.error()));
        return 0;
    }
    controller.startRotation(0.02);
    int frames = 0;
    auto counting = QObject::connect(harness.window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    QTest::qWait(500);
    frames = 0;
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(3000);
    const double fps = frames * 1000.0 / double(timer.elapsed());
    QObject::disconnect(counting);
    controller.stopRotation();
    return fps;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    testing::FakePlatform platform;

    // (1) Placement.
    const QList<GlobePoint> points = randomPoints(5000);
    GlobeController controller;
    controller.viewBuilt(1600, 1000);
    controller.setBaseRadius(380);
    controller.replacePoints(points);
    double lat = 20, lon = 0;
    const double placed = bench::medianMs(101, [&] {
        lon += 0.5;
        controller.turnTo({lat, lon}, false);
    });
    std::vector<QPointF> out(points.size());
    constexpr double rad = 3.14159265358979323846 / 180;
    const double plain = bench::medianMs(101, [&] {
        lon += 0.5;
        const double r = controller.sphereRadius(), s0 = std::sin(lat * rad), c0 = std::cos(lat * rad);
        for (qsizetype i = 0; i < points.size(); ++i) {
            const double phi = points[i].latitude * rad, dl = (points[i].longitude - lon) * rad;
            const double cosc = s0 * std::sin(phi) + c0 * std::cos(phi) * std::cos(dl);
            out[size_t(i)] = cosc > 0 ? QPointF(800 + r * std::cos(phi) * std::sin(dl),
                                                500 - r * (c0 * std::sin(phi) - s0 * std::cos(phi) * std::cos(dl)))
                                      : QPointF(-1, -1);
        }
        bench::sink = out[0].x();
    });
    std::printf("placing 5000 points: %.3f ms a frame, plain loop %.3f ms, ratio %.2f (target <= 3, < 2 ms)\n", placed,
                plain, placed / plain);

    // (2) Spinning.
    testing::QmlHarness harness(QSize(1600, 1000));
    GlobeController bare;
    const double bareFps = framesPerSecond(harness, bare, 0);
    GlobeController full;
    const double fullFps = framesPerSecond(harness, full, 2000);
    std::printf("spinning: %.1f fps with 2000 site cells, %.1f fps bare, ratio %.2f (target >= 0.7)\n", fullFps,
                bareFps, bareFps > 0 ? fullFps / bareFps : 0.0);
    return 0;
}
