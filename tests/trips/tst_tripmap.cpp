// The trip map on the screen: the suggested zoom and its limits, a zoom the diver chose that
// survives new pins while a new focus still recentres, pins drawn only where the map shows,
// a map drawn in steps (a tile arriving, a zoom, another day) as it is drawn afresh,
// and which pins show a photo and draw which picture, the photo a disc within its ring. Pins without a photo are drawn together
// by one item, which names each pin it draws and where, laid in their order and moved with a drag.
#include "features/trips/tripmapcanvas.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/globe/compactpinbatch.h"
#include "widgets/map/maptilecache.h"
#include "widgets/map/tileservices.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

using testing::FakeReply;

namespace {

QVariantMap tripMapPin(double latitude, double longitude, bool highlighted = false, const QString &cover = {}) {
    return {{QStringLiteral("latitude"), latitude},       {QStringLiteral("longitude"), longitude},
            {QStringLiteral("kind"), QStringLiteral("dive")}, {QStringLiteral("highlighted"), highlighted},
            {QStringLiteral("coverUrl"), cover},          {QStringLiteral("mediaId"), QString()}};
}

} // namespace

class TripMapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_harness = std::make_unique<testing::QmlHarness>(QSize(600, 400));
        m_preview = m_harness->load(QStringLiteral("TripMapPreview"));
        QVERIFY2(m_preview, qPrintable(m_harness->error()));
        m_preview->setWidth(600);
    }
    void cleanup() {
        m_harness.reset();
        m_platform.reset();
    }

    // The route is drawn in pieces for speed; it must look as the one stroke it stands for,
    // also where it crosses itself, at twice the pixels and on a moved painter.
    void theRouteLooksAsOneRoundJoinedStroke_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("pale route") << QColor(255, 255, 255, 71) << 2.0 << 1.0 << QPointF();
        QTest::newRow("halo, twice the pixels, moved") << QColor(20, 184, 166, 115) << 7.0 << 2.0
                                                      << QPointF(13.5, 7.25);
        QTest::newRow("opaque line") << QColor(20, 184, 166) << 3.0 << 1.0 << QPointF();
    }
    void theRouteLooksAsOneRoundJoinedStroke() {
        QFETCH(QColor, colour);
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(QPointF, offset);
        // A zigzag over the whole map, as a trip's moments go back and forth between its sites.
        QList<QPointF> points;
        for (int i = 0; i < 120; ++i)
            points << QPointF(20 + (i * 37) % 260, 15 + (i * 23) % 170);
        const auto canvas = [ratio] {
            QImage image(QSize(300, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(qRgb(26, 42, 26));
            return image;
        };
        QImage expected = canvas();
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(offset);
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(points.data(), int(points.size()));
        }
        QImage drawn = canvas();
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(offset);
            drawTripRoute(&p, points, colour, width);
        }
        // Smoothing may differ where lines cross; a line laid twice (darker crossings) or
        // misplaced differs by far more.
        const QColor ground(26, 42, 26);
        const double contrast = colour.alphaF() * std::max({std::abs(colour.red() - ground.red()),
                                                            std::abs(colour.green() - ground.green()),
                                                            std::abs(colour.blue() - ground.blue())});
        int marked = 0, apart = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb e = expected.pixel(x, y), d = drawn.pixel(x, y);
                if (e != qRgb(26, 42, 26)) ++marked;
                const int gap = std::max({std::abs(qRed(e) - qRed(d)), std::abs(qGreen(e) - qGreen(d)),
                                          std::abs(qBlue(e) - qBlue(d))});
                if (gap > 0.4 * contrast) ++apart;
            }
        QVERIFY2(marked > 2000, qPrintable(QString::number(marked)));
        QVERIFY2(apart * 200 < marked, qPrintable(QStringLiteral("%1 of %2").arg(apart).arg(marked)));
    }

    // The routes are kept between paints and an arrived tile paints only its square: whatever
    // came before, the map must look as the same map drawn at once.
    void aMapDrawnInStepsLooksAsOneDrawnAtOnce_data() {
        QTest::addColumn<int>("zoomSteps");
        QTest::addColumn<bool>("otherDay");
        QTest::newRow("a tile arrives") << 0 << false;
        QTest::newRow("zoomed in, then a tile arrives") << 1 << false;
        QTest::newRow("another day chosen, then a tile arrives") << 0 << true;
        QTest::newRow("zoomed in on another day, then a tile arrives") << 1 << true;
    }
    void aMapDrawnInStepsLooksAsOneDrawnAtOnce() {
        QFETCH(int, zoomSteps);
        QFETCH(bool, otherDay);
        const auto pins = [](bool secondDay) {
            QVariantList out;
            for (int i = 0; i < 12; ++i)
                out << tripMapPin(27.0 + (i % 4) * 0.01, 34.0 + (i % 3) * 0.012, (i < 6) != secondDay);
            return out;
        };
        testing::FakeService service;
        QVERIFY(service.start());
        const QString imageryWas = tileservices::imageryBase(), streetWas = tileservices::streetTileBase();
        tileservices::setServiceBases(service.baseUrl().toString(), service.baseUrl().toString());
        const QColor ground(200, 60, 40);
        FakeReply tileReply = FakeReply::text(200, testing::pngBytes(256, 256, ground), "image/png");
        tileReply.gate = std::make_shared<testing::ReplyGate>();
        service.route("GET", QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/*"), tileReply);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        MapTileCache stepwise(folder.path(), MapTileCache::defaultMaxBytes);
        canvas()->setTileCache(&stepwise);
        setPins(pins(false));
        m_harness->grab();
        for (int i = 0; i < zoomSteps; ++i) canvas()->nudge(1);
        if (otherDay) setPins(pins(true));
        m_harness->grab();
        // The tiles come one by one, each painting its own square.
        tileReply.gate->open();
        QTRY_COMPARE(stepwise.pendingCount(), 0);
        m_harness->settle();
        const QStringList urls = canvas()->tileUrls();
        for (const QString &url : urls) QVERIFY2(stepwise.image(url), qPrintable(url));
        const QRectF box = canvas()->mapRectToScene(QRectF(0, 0, canvas()->width(), canvas()->height()));
        const QImage steps = m_harness->grab();
        canvas()->setTileCache(nullptr);

        // The same map with its tiles already at hand.
        m_harness = std::make_unique<testing::QmlHarness>(QSize(600, 400));
        m_preview = m_harness->load(QStringLiteral("TripMapPreview"));
        QVERIFY2(m_preview, qPrintable(m_harness->error()));
        m_preview->setWidth(600);
        QTemporaryDir otherFolder;
        MapTileCache atOnce(otherFolder.path(), MapTileCache::defaultMaxBytes);
        for (const QString &url : urls) atOnce.keep(url, *stepwise.image(url));
        canvas()->setTileCache(&atOnce);
        setPins(pins(otherDay));
        for (int i = 0; i < zoomSteps; ++i) canvas()->nudge(1);
        m_harness->settle();
        QCOMPARE(canvas()->tileUrls(), urls);
        const QImage whole = m_harness->grab();
        QTRY_COMPARE(atOnce.pendingCount(), 0);
        canvas()->setTileCache(nullptr);
        tileservices::setServiceBases(streetWas, imageryWas);

        const double ratio = whole.devicePixelRatio();
        const QRect area(QPointF(box.topLeft() * ratio).toPoint(), QPointF(box.bottomRight() * ratio).toPoint());
        const QImage a = steps.copy(area), b = whole.copy(area);
        int tilePixels = 0, apart = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) ++apart;
                if (b.pixel(x, y) == ground.rgb()) ++tilePixels;
            }
        // Mostly tile, with the routes over it.
        QVERIFY2(tilePixels * 2 > a.width() * a.height(), qPrintable(QString::number(tilePixels)));
        QVERIFY2(tilePixels < a.width() * a.height() - 500, qPrintable(QString::number(tilePixels)));
        QCOMPARE(apart, 0);
    }

    void onePinSuggestsZoom12AndTheButtonsStopAtTheLimits() {
        QVERIFY(m_harness->isShown(QStringLiteral("trip-map-empty")));
        setPins({tripMapPin(27.2, 33.8)});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-map")));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-map-empty")));
        QCOMPARE(canvas()->zoom(), 12);
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-map-routes")));
        QVERIFY(waitForPin(QStringLiteral("trip-map-pin-fallback:27.2,33.8")));
        for (int i = 0; i < 4; ++i) QVERIFY(m_harness->click(QStringLiteral("trip-map-zoom-in")));
        QCOMPARE(canvas()->zoom(), 16);
        QVERIFY(!m_harness->find(QStringLiteral("trip-map-zoom-in"))->isEnabled());
        // The wheel beyond the limit does nothing, and a sideways scroll never zooms.
        canvas()->wheel(0, 120);
        canvas()->wheel(-120, 0);
        QCOMPARE(canvas()->zoom(), 16);
        for (int i = 0; i < 14; ++i) canvas()->wheel(0, -120);
        QCOMPARE(canvas()->zoom(), 2);
        QVERIFY(!m_harness->find(QStringLiteral("trip-map-zoom-out"))->isEnabled());
    }

    void aChosenZoomSurvivesNewPinsAndAFocusStillRecentres() {
        setPins({tripMapPin(27.0, 34.0), tripMapPin(27.05, 34.05)});
        QCOMPARE(canvas()->zoom(), 11);
        QVERIFY(m_harness->isShown(QStringLiteral("trip-map-routes")));
        // New pins without a chosen zoom take their own.
        setPins({tripMapPin(27.0, 34.0), tripMapPin(27.1, 34.0)});
        QCOMPARE(canvas()->zoom(), 9);
        QVERIFY(m_harness->click(QStringLiteral("trip-map-zoom-in")));
        setPins({tripMapPin(10.0, 20.0), tripMapPin(70.0, 20.0)});
        QCOMPARE(canvas()->zoom(), 10);
        m_preview->setProperty("focusLatitude", 12.5);
        m_preview->setProperty("focusLongitude", 21.5);
        m_preview->setProperty("hasFocus", true);
        QCOMPARE(canvas()->centreLatitude(), 12.5);
        QCOMPARE(canvas()->centreLongitude(), 21.5);
        QCOMPARE(canvas()->zoom(), 10);
    }

    void onlyThePinsInViewAreBuiltAndOutsidePhotosShow() {
        QVariantList pins{tripMapPin(27.0, 34.0, true, QStringLiteral("https://example.org/reef.jpg")),
                          tripMapPin(27.001, 34.001, true)};
        for (int i = 0; i < 50; ++i) pins << tripMapPin(28.0 + i * 0.0001, 34.0);
        m_preview->setProperty("focusLatitude", 27.0);
        m_preview->setProperty("focusLongitude", 34.0);
        m_preview->setProperty("hasFocus", true);
        setPins(pins);
        while (canvas()->zoom() < 12) canvas()->nudge(1);
        m_harness->settle();
        QCOMPARE(canvas()->pinPoints()->count(), 1);
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-map-pin-photo:27,34")));
        QCOMPARE(drawnPins(), QStringList{QStringLiteral("trip-map-pin-fallback:27.001,34.001")});
        // Over at the other pins, they get their views and the first two go.
        m_preview->setProperty("focusLatitude", 28.0);
        m_harness->settle();
        QCOMPARE(canvas()->pinPoints()->count(), 0);
        QCOMPARE(drawnPins().size(), 50);
        QVERIFY(drawnPins().contains(QStringLiteral("trip-map-pin-fallback:28,34")));
        QVERIFY(!drawnPins().contains(QStringLiteral("trip-map-pin-fallback:27.001,34.001")));
        QVERIFY(!m_harness->find(QStringLiteral("trip-map-pin-photo:27,34")));
    }

    // The pins without a photo are laid together into one picture: it must show each pin's
    // picture where the pin sits, a later pin over an earlier one, and follow the view when the
    // map is dragged, the picture of the old places not kept.
    void crowdedPinsShowInTheirOrderAndFollowADrag() {
        m_preview->setProperty("focusLatitude", 27.0);
        m_preview->setProperty("focusLongitude", 34.0);
        m_preview->setProperty("hasFocus", true);
        QVariantList pins;
        for (int i = 0; i < 6; ++i) pins << tripMapPin(27.0, 34.0 + i * 0.004, i == 5);
        setPins(pins);
        QVERIFY(waitForPin(QStringLiteral("trip-map-pin-fallback:27,34.02")));
        const auto expected = [&](const QImage &shot) {
            // The shot's pixels without the pins, then each pin's picture over them in order.
            QImage painted = shot.copy();
            const double ratio = shot.devicePixelRatio();
            const QRgb ground = shot.pixel((canvas()->mapToScene(QPointF(30, 30)) * ratio).toPoint());
            const QRectF map = canvas()->mapRectToScene(canvas()->boundingRect());
            QPainter p(&painted);
            p.resetTransform();
            p.fillRect(QRectF(map.topLeft() * ratio, map.size() * ratio).adjusted(20, 20, -60, -60), ground);
            for (const CompactPinBatch::Pin &pin : batch()->pins()) {
                const int side = pin.look.side(ratio);
                const QPointF centre = batch()->mapToScene(pin.centre) * ratio;
                p.drawImage((centre - QPointF(side / 2.0, side / 2.0)).toPoint(), drawCompactPin(pin.look, side));
            }
            return painted;
        };
        const auto apart = [&](const QImage &a, const QImage &b) {
            const QRectF map = canvas()->mapRectToScene(canvas()->boundingRect());
            const double ratio = a.devicePixelRatio();
            const QRect area = QRectF(map.topLeft() * ratio, map.size() * ratio).toAlignedRect().adjusted(20, 20, -60, -60);
            int off = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = a.pixelColor(x, y), d = b.pixelColor(x, y);
                    if (std::abs(c.red() - d.red()) + std::abs(c.green() - d.green()) + std::abs(c.blue() - d.blue()) > 12) ++off;
                }
            return off;
        };
        const QImage before = m_harness->grab();
        QCOMPARE(apart(before, expected(before)), 0);
        const QRectF first = batch()->pinBounds(QStringLiteral("trip-map-pin-fallback:27,34"));
        canvas()->press(300, 100);
        canvas()->moveTo(260, 130);
        m_harness->settle();
        QCOMPARE(batch()->pinBounds(QStringLiteral("trip-map-pin-fallback:27,34")).topLeft(),
                 first.topLeft() + QPointF(-40, 30));
        const QImage dragged = m_harness->grab();
        QCOMPARE(apart(dragged, expected(dragged)), 0);
        QVERIFY(apart(before, dragged) > 500);
        canvas()->release();
    }

    // A pin on the map's edge is cut there: nothing of it shows over what lies above the map.
    void aPinOnTheEdgeIsCutAtTheMapsEdge() {
        m_preview->setY(80);
        m_preview->setProperty("focusLatitude", 27.0);
        m_preview->setProperty("focusLongitude", 34.0);
        m_preview->setProperty("hasFocus", true);
        setPins({tripMapPin(27.0, 34.0), tripMapPin(27.2446, 34.0)});
        const QString edge = QStringLiteral("trip-map-pin-fallback:27.2446,34");
        QVERIFY(waitForPin(edge));
        const QRectF map = canvas()->mapRectToScene(canvas()->boundingRect());
        const auto pinBox = [&] { return batch()->mapRectToScene(batch()->pinBounds(edge)); };
        // Zoomed in until the far pin sits on the map's top edge.
        for (int step = 0; step < 8 && pinBox().center().y() > map.top() + 10; ++step) {
            canvas()->nudge(1);
            m_harness->settle();
        }
        const QRectF pin = pinBox();
        QVERIFY2(pin.top() < map.top() - 4 && pin.bottom() > map.top() + 4,
                 qPrintable(QStringLiteral("%1 %2").arg(pin.top()).arg(map.top())));
        const QImage shot = m_harness->grab();
        const double ratio = shot.devicePixelRatio();
        const QRgb ground = shot.pixel(2, 2);
        int over = 0;
        for (int y = int(std::ceil(pin.top() * ratio)); y < int(std::floor(map.top() * ratio)); ++y)
            for (int x = int(std::ceil(pin.left() * ratio)); x < int(std::floor(pin.right() * ratio)); ++x)
                if (shot.pixel(x, y) != ground) ++over;
        QCOMPARE(over, 0);
    }

    // Pins handed over again keep what they had worked out only while it still holds: a pin
    // that moved takes its new place, one that gained a cover shows it, and one that lost it
    // falls back.
    void pinsHandedOverAgainShowTheirNewPlacesAndCovers() {
        const QString cover = QStringLiteral("https://example.org/reef.jpg");
        setPins({tripMapPin(27.0, 34.0), tripMapPin(27.001, 34.001), tripMapPin(27.002, 34.002, false, cover)});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-map-pin-photo:27.002,34.002")));
        QVERIFY(waitForPin(QStringLiteral("trip-map-pin-fallback:27,34")));
        setPins({tripMapPin(27.0005, 34.0), tripMapPin(27.001, 34.001, true, cover), tripMapPin(27.002, 34.002, true)});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-map-pin-photo:27.001,34.001")));
        QVERIFY(!m_harness->find(QStringLiteral("trip-map-pin-photo:27.002,34.002")));
        QCOMPARE(drawnPins(), (QStringList{QStringLiteral("trip-map-pin-fallback:27.0005,34"),
                                           QStringLiteral("trip-map-pin-fallback:27.002,34.002")}));
    }

    // A cover that is only blanks is no photo; a remote one is, and shows the photo key.
    void aPinShowsAPhotoOnlyWhenItHasOne_data() {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("key");
        QTest::newRow("no cover") << "" << "trip-map-pin-fallback:27.2,33.8";
        QTest::newRow("blank cover") << "  " << "trip-map-pin-fallback:27.2,33.8";
        QTest::newRow("remote cover") << "https://example.org/reef.jpg" << "trip-map-pin-photo:27.2,33.8";
    }
    void aPinShowsAPhotoOnlyWhenItHasOne() {
        QFETCH(QString, cover);
        QFETCH(QString, key);
        setPins({tripMapPin(27.2, 33.8, false, cover)});
        const bool photo = key.startsWith(QLatin1String("trip-map-pin-photo"));
        QVERIFY(photo ? m_harness->waitForShown(key) : waitForPin(key));
        // Either a view of its own or a pin of the batch, never both.
        QCOMPARE(canvas()->pinPoints()->count(), photo ? 1 : 0);
        QCOMPARE(drawnPins().size(), photo ? 0 : 1);
        // The pin's picture where it stands: halfway through its ring, cyan without a photo,
        // light with one (the photo itself never comes here).
        QQuickItem *view = m_harness->find(key);
        const QRectF box = photo ? view->mapRectToScene(QRectF(0, 0, view->width(), view->height()))
                                 : batch()->mapRectToScene(batch()->pinBounds(key));
        QCOMPARE(box.size(), QSizeF(44, 44));
        const double size = 28;
        const QPointF centre = box.center();
        const QImage shot = m_harness->grab();
        const double ratio = shot.devicePixelRatio();
        const QColor edge = shot.pixelColor(int(std::round(centre.x() * ratio)),
                                            int(std::round((centre.y() - size / 2 - 1.2) * ratio)));
        QVERIFY2(photo ? edge.red() > 200 && edge.blue() > 200 : edge.red() < 120 && edge.blue() > 200,
                 qPrintable(edge.name(QColor::HexArgb)));
    }

    // The photo fills the disc inside the ring and no more: where the corners of its square would
    // be, the map shows. A wide photo covers the disc, cut at both sides.
    void aPinsPhotoIsADiscWithinItsRing_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("bareMap");
        QTest::newRow("plain") << false << true;
        // The glow's ring lies over the corners.
        QTest::newRow("selected") << true << false;
    }
    void aPinsPhotoIsADiscWithinItsRing() {
        QFETCH(bool, selected);
        QFETCH(bool, bareMap);
        QImage photo(60, 30, QImage::Format_RGB32);
        photo.fill(QColor(255, 0, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(photo.save(&buffer, "PNG"));
        const QString cover = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        const QString key = QStringLiteral("trip-map-pin-photo:27.2,33.8");
        setPins({tripMapPin(27.2, 33.8, selected, cover)});
        QVERIFY(m_harness->waitForShown(key));
        QQuickItem *view = m_harness->find(key);
        QVERIFY(m_harness->waitFor([&] { return view->property("photoShown").toBool(); }));
        m_harness->settle();

        const double size = selected ? 32 : 28;
        const QPointF centre = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).center();
        const QImage shot = m_harness->grab();
        const double ratio = shot.devicePixelRatio();
        const auto at = [&](double dx, double dy) {
            return shot.pixelColor(int(std::floor((centre.x() + dx) * ratio)), int(std::floor((centre.y() + dy) * ratio)));
        };
        const auto isPhoto = [](const QColor &c) { return c.red() > 200 && c.blue() > 200 && c.green() < 60; };
        // Out past the pin's glow, the bare map.
        const QColor map = at(-size, -size / 2);
        QVERIFY2(!isPhoto(map), qPrintable(map.name()));
        for (const QPointF &inside : {QPointF(0, 0), QPointF(0, -size / 2 + 2), QPointF(size / 2 - 2, 0)})
            QVERIFY2(isPhoto(at(inside.x(), inside.y())), qPrintable(at(inside.x(), inside.y()).name()));
        // The top corners of the photo's square, beyond the ring and its light halo; the shadow
        // falls below.
        const double corner = size / 2 - 1;
        for (const double dx : {-corner, corner}) {
            const QColor c = at(dx, -corner);
            QVERIFY2(!isPhoto(c), qPrintable(c.name()));
            if (!bareMap) continue;
            const int apart = std::abs(c.red() - map.red()) + std::abs(c.green() - map.green()) +
                              std::abs(c.blue() - map.blue());
            QVERIFY2(apart < 60, qPrintable(c.name() + QStringLiteral(" against the map's ") + map.name()));
        }
    }

    // A batched pin is drawn over only a part of its picture: every texel the linear sampler
    // reaches from a point outside that part must be clear, or the pin would lose a rim of its
    // shadow or glow. Without a glow the part is smaller than the box.
    void aBatchedPinDrawsAllOfItsPictureThatShows_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<double>("ratio");
        QTest::newRow("dive") << 28.0 << false << "diver" << 1.0;
        QTest::newRow("surface, at twice the ratio") << 28.0 << false << "sun" << 2.0;
        QTest::newRow("at a fractional ratio") << 28.0 << false << "diver" << 1.25;
        QTest::newRow("selected") << 32.0 << true << "diver" << 1.0;
        QTest::newRow("selected, at twice the ratio") << 32.0 << true << "sun" << 2.0;
    }
    void aBatchedPinDrawsAllOfItsPictureThatShows() {
        QFETCH(double, size);
        QFETCH(bool, selected);
        QFETCH(QString, icon);
        QFETCH(double, ratio);
        const CompactPinLook look{size, selected, false, icon, QColor(0x14, 0xb8, 0xa6)};
        const int side = look.side(ratio);
        const QImage image = drawCompactPin(look, side);
        const QRectF part = compactPinDrawnPart(look, side);
        QVERIFY(QRectF(0, 0, side, side).contains(part));
        int shown = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                if (qAlpha(image.pixel(x, y)) == 0) continue;
                ++shown;
                const QRectF reach = QRectF(x - 0.5, y - 0.5, 2, 2) & QRectF(0, 0, side, side);
                QVERIFY2(part.contains(reach), qPrintable(QStringLiteral("texel %1,%2").arg(x).arg(y)));
            }
        QVERIFY(shown > 0);
        if (!selected) QVERIFY(part.width() * part.height() < 0.9 * side * side);
    }

    void thePinPicturesFollowTheirKind_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("dive") << 28.0 << false << false << "diver" << true;
        QTest::newRow("surface, selected, photo") << 32.0 << true << true << "sun" << true;
        QTest::newRow("unknown icon") << 28.0 << false << false << "boat" << false;
        QTest::newRow("no size") << 0.0 << false << false << "sun" << false;
    }
    void thePinPicturesFollowTheirKind() {
        QFETCH(double, size);
        QFETCH(bool, selected);
        QFETCH(bool, photo);
        QFETCH(QString, icon);
        QFETCH(bool, drawn);
        const CompactPinLook look{size, selected, photo, icon, QColor(0x14, 0xb8, 0xa6)};
        const QImage image = drawCompactPin(look, 88);
        QCOMPARE(!image.isNull(), drawn);
        if (!drawn) return;
        QCOMPARE(image.width(), 88);
        // A pin covers its box at the window's ratio once, not squared.
        QCOMPARE(look.side(1), int(std::ceil(size + 16)));
        QCOMPARE(look.side(2), int(std::ceil((size + 16) * 2)));
        // Halfway through the ring: cyan without a photo, light with one.
        const double ringMiddle = (size / 2 + (selected ? 1.5 : 1.2)) * 88 / (size + 16);
        const QColor edge = image.pixelColor(44, int(std::round(44 - ringMiddle)));
        QVERIFY2(photo ? edge.red() > 200 && edge.blue() > 200 : edge.red() < 120 && edge.blue() > 200,
                 qPrintable(edge.name(QColor::HexArgb)));
    }

private:
    TripMapCanvas *canvas() const { return qobject_cast<TripMapCanvas *>(m_harness->find(QStringLiteral("trip-map"))); }
    CompactPinBatch *batch() const {
        return qobject_cast<CompactPinBatch *>(m_harness->find(QStringLiteral("trip-map-pins")));
    }
    // The pins without a photo that the map draws now.
    QStringList drawnPins() const {
        return m_harness->isShown(QStringLiteral("trip-map-pins")) ? batch()->pinKeys() : QStringList();
    }
    bool waitForPin(const QString &key) {
        return m_harness->waitFor([&] { return drawnPins().contains(key); });
    }
    void setPins(const QVariantList &pins) {
        m_preview->setProperty("pins", pins);
        m_harness->settle();
    }

    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::QmlHarness> m_harness;
    QQuickItem *m_preview = nullptr;
};

PELARVINDE_TEST(TripMapTest)
#include "tst_tripmap.moc"
