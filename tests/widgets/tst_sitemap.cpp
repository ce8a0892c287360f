// The site map's tiles, projection on screen, cache and gestures, drawn against a fake tile
// service: the layout across the date line, the User-Agent of every request, the plain
// square of a failed tile, and zooming and panning around the right place.
#include "fakeservice.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/map/maptilecache.h"
#include "widgets/map/sitemapcanvas.h"
#include "widgets/map/sitepinpicker.h"
#include "widgets/map/tileservices.h"
#include "widgets/map/webmercator.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointingDevice>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

using testing::FakeReply;
using testing::FakeRequest;
using testing::FakeService;

namespace {

QByteArray pngOf(QColor colour) {
    return testing::pngBytes(256, 256, colour);
}

QImage painted(SiteMapCanvas &canvas) {
    QImage image(int(canvas.width()), int(canvas.height()), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    canvas.paint(&painter);
    return image;
}

} // namespace

class SiteMapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        const QString base = m_service->baseUrl().toString();
        tileservices::setServiceBases(base, base);
        m_folder = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<MapTileCache>(m_folder->path(), MapTileCache::defaultMaxBytes);
    }
    void cleanup() {
        m_cache.reset();
        m_service.reset();
    }

    void addressesPutTheRowBeforeTheColumn() {
        tileservices::setServiceBases(QStringLiteral("https://tiles.example/"), QStringLiteral("https://img.example"));
        QCOMPARE(tileservices::basemapTileUrl(3, 5, 4),
                 QStringLiteral("https://tiles.example/ArcGIS/rest/services/World_Street_Map/MapServer/tile/4/5/3"));
        QCOMPARE(tileservices::imageryTileUrl(3, 5, 4),
                 QStringLiteral("https://img.example/ArcGIS/rest/services/World_Imagery/MapServer/tile/4/5/3"));
        QVERIFY(tileservices::userAgent().startsWith("Pelarvinde/1.0 ("));
        QVERIFY(tileservices::userAgent().contains("; "));
    }

    // East of the date line the columns wrap to 0.., and each tile keeps its screen place.
    void aMapOnTheDateLineShowsBothSides() {
        const QList<MapTile> tiles = siteMapTiles(QSizeF(400, 196), 10, 179.9, 8, true);
        QStringList keys;
        for (const MapTile &t : tiles) keys << t.key;
        QVERIFY2(keys.contains(QStringLiteral("site-osm-8-255-120-true")), qPrintable(keys.join(' ')));
        QVERIFY2(keys.contains(QStringLiteral("site-osm-8-0-120-true")), qPrintable(keys.join(' ')));
        QVERIFY2(keys.contains(QStringLiteral("site-osm-8-1-120-true")), qPrintable(keys.join(' ')));
        double west = NAN, east = NAN;
        for (const MapTile &t : tiles) {
            QVERIFY(t.key.startsWith(QStringLiteral("site-osm-8-")));
            const int column = t.key.section('-', 3, 3).toInt();
            QVERIFY(column >= 0 && column < 256);
            if (t.key == QStringLiteral("site-osm-8-255-120-true")) west = t.topLeft.x();
            if (t.key == QStringLiteral("site-osm-8-0-120-true")) east = t.topLeft.x();
            QVERIFY(t.url.endsWith(QStringLiteral("/%1/%2").arg(t.key.section('-', 4, 4), t.key.section('-', 3, 3))));
        }
        QCOMPARE(east - west, 256.0);
        // The seam sits 0.1° west of the middle: 0.1 / 360 of a 65536-pixel world.
        QVERIFY(std::abs(east - (200 + 0.1 / 360 * 65536)) < 1e-6);
        QVERIFY(siteMapTiles(QSizeF(0, 196), 10, 179.9, 8, true).isEmpty());
        QVERIFY(siteMapTiles(QSizeF(qInf(), 196), 10, 179.9, 8, true).isEmpty());
    }

    void rowsBeyondThePolesAreLeftOut() {
        for (const MapTile &t : siteMapTiles(QSizeF(800, 600), 85, 0, 8, false)) {
            const int row = t.key.section('-', 4, 4).toInt();
            QVERIFY(row >= 0 && row < 256);
            QVERIFY(t.key.endsWith(QStringLiteral("-false")));
        }
    }

    // Every request names the product; a tile that fails is a plain square of the mode's
    // colour, the others show their pictures.
    void tilesAreFetchedWithTheUserAgentAndAFailureIsAPlainSquare() {
        m_service->route("GET", QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/tile/*"),
                         [](const FakeRequest &r) {
                             if (r.path.endsWith(QStringLiteral("/8/120/0")))
                                 return FakeReply::text(500, "broken");
                             FakeReply reply = FakeReply::text(200, pngOf(QColor(0xF2, 0xEF, 0xE9)), "image/png");
                             return reply;
                         });
        SiteMapCanvas canvas;
        canvas.setTileCache(m_cache.get());
        canvas.setSatellite(false);
        canvas.setInitialZoom(8);
        canvas.setLatitude(10);
        canvas.setLongitude(179.9);
        canvas.setSize(QSizeF(400, 196));
        QTRY_VERIFY(m_cache->pendingCount() == 0);
        QVERIFY(!m_service->requests().isEmpty());
        for (const FakeRequest &r : m_service->requests())
            QVERIFY2(r.header("User-Agent").startsWith("Pelarvinde/1.0 ("), r.header("User-Agent").constData());
        QCOMPARE(canvas.failedTiles(), 1);
        const QImage image = painted(canvas);
        // Column 0 begins just right of the middle.
        QCOMPARE(QColor(image.pixel(230, 98)), QColor(0x2A, 0x6F, 0x97));
        QCOMPARE(QColor(image.pixel(150, 98)), QColor(0xF2, 0xEF, 0xE9));

        canvas.setSatellite(true);
        QVERIFY(canvas.tileKeys().first().endsWith(QStringLiteral("-true")));
        QVERIFY(canvas.tileUrls().first().contains(QStringLiteral("World_Imagery")));
        QTRY_VERIFY(m_cache->pendingCount() == 0);
        QCOMPARE(QColor(painted(canvas).pixel(150, 98)), QColor(0x1A, 0x2A, 0x1A));
    }

    // A tile that does not come in time is a failure like any other, and says nothing more.
    void aTileThatTimesOutFailsQuietly() {
        m_service->route("GET", QStringLiteral("/slow/*"), FakeReply::silent());
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        QSignalSpy failed(m_cache.get(), &MapTileCache::tileFailed);
        m_cache->transferTimeoutMs = 100;
        m_cache->request(m_service->baseUrl().toString() + QStringLiteral("/slow/3/2/1"));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(m_cache->pendingCount(), 0);
    }

    // A second map of the same place needs no request: memory first, then the disk.
    void seenTilesComeFromTheCache() {
        m_service->route("GET", QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/*"),
                         FakeReply::text(200, pngOf(Qt::darkGreen), "image/jpeg"));
        {
            SiteMapCanvas canvas;
            canvas.setTileCache(m_cache.get());
            canvas.setSize(QSizeF(300, 200));
            QTRY_VERIFY(m_cache->pendingCount() == 0);
            QCOMPARE(canvas.shownTiles(), canvas.tileKeys().size());
        }
        const qsizetype asked = m_service->requests().size();
        m_cache->waitForDisk();
        MapTileCache fresh(m_folder->path(), MapTileCache::defaultMaxBytes);
        m_service->setReachable(false);
        SiteMapCanvas offline;
        offline.setTileCache(&fresh);
        offline.setSize(QSizeF(300, 200));
        QTRY_VERIFY(fresh.pendingCount() == 0);
        QCOMPARE(offline.shownTiles(), offline.tileKeys().size());
        QCOMPARE(m_service->requests().size(), asked);
    }

    // The folder stays within its bound, the tiles found there from an earlier run counted too:
    // the oldest go first and every tile just written stays.
    void theFolderKeepsToItsBoundOldestOutFirst() {
        const QByteArray tile = pngOf(Qt::darkCyan);
        m_service->route("GET", QStringLiteral("/tiles/*"), FakeReply::text(200, tile, "image/png"));
        QStringList earlier;
        for (int i = 0; i < 8; ++i) {
            QFile file(m_folder->path() + QStringLiteral("/earlier%1.tile").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(tile);
            file.flush(); // else closing writes the bytes, and the time, after the time set here
            file.setFileTime(QDateTime(QDate(2020, 1, 1 + i), QTime(12, 0)), QFileDevice::FileModificationTime);
            earlier << QFileInfo(file).fileName();
        }
        MapTileCache bounded(m_folder->path(), 10 * tile.size());
        for (int i = 0; i < 6; ++i) {
            bounded.request(m_service->baseUrl().toString() + QStringLiteral("/tiles/%1").arg(i));
            QTRY_VERIFY(bounded.pendingCount() == 0);
            bounded.waitForDisk();
        }
        const QFileInfoList left = QDir(m_folder->path()).entryInfoList({QStringLiteral("*.tile")}, QDir::Files);
        qint64 total = 0;
        QStringList kept;
        for (const QFileInfo &info : left) {
            total += info.size();
            kept << info.fileName();
        }
        QVERIFY2(total <= 10 * tile.size(), qPrintable(QString::number(total)));
        QCOMPARE(left.size() - int(std::count_if(kept.begin(), kept.end(),
                                                 [](const QString &n) { return n.startsWith(QLatin1String("earlier")); })),
                 6);
        QVERIFY(!kept.contains(earlier.first()));
        QVERIFY(kept.contains(earlier.last()));
    }

    // Closing the window right after a map showed: the tile writes under way end before the
    // process does, so nothing is torn down under them and no half-written file is left.
    void writesUnderWayWhenTheAppQuitsEndFirst() {
        QTemporaryDir folder;
        QProcess quitting;
        quitting.start(QStringLiteral(MAP_TILE_EXIT), {folder.path()});
        QVERIFY(quitting.waitForFinished(60'000));
        const QByteArray errors = quitting.readAllStandardError();
        QCOMPARE(quitting.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quitting.exitCode() == 0, errors.constData());
        QCOMPARE(quitting.readAllStandardOutput().trimmed(), QByteArray("shown 40"));
        QVERIFY2(!errors.contains("destroying locked mutex"), errors.constData());
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    }

    void pinchAndDragZoomAroundTheFingers_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("zoom");
        QTest::newRow("1.1 only pans") << 1.1 << 12;
        QTest::newRow("1.3 zooms in one level") << 1.3 << 13;
        QTest::newRow("5 zooms in two levels") << 5.0 << 14;
        QTest::newRow("0.5 zooms out one level") << 0.5 << 11;
        QTest::newRow("a drag keeps the zoom") << 1.0 << 12;
    }
    void pinchAndDragZoomAroundTheFingers() {
        QFETCH(double, scale);
        QFETCH(int, zoom);
        SiteMapCanvas canvas;
        canvas.setTileCache(m_cache.get());
        canvas.setInteractive(true);
        canvas.setLatitude(52.1);
        canvas.setLongitude(4.3);
        canvas.setSize(QSizeF(400, 300));
        const QPointF start(100, 120);
        const QPointF end(200, 140);
        const QPointF place = canvas.geoAt(start);
        canvas.gestureStart(start);
        canvas.gestureUpdate(end, scale, scale == 1.0 ? 1 : 2);
        canvas.gestureEnd();
        QCOMPARE(canvas.zoom(), zoom);
        // The place under the fingers at the start is under them at the end.
        const QPointF now = canvas.geoAt(end);
        QVERIFY2(std::abs(now.x() - place.x()) < 1e-6 && std::abs(now.y() - place.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(now.x()).arg(now.y()).arg(place.x()).arg(place.y())));
    }

    void wheelZoomsOnlyOnAVerticalDelta() {
        SiteMapCanvas canvas;
        canvas.setTileCache(m_cache.get());
        canvas.setInteractive(true);
        canvas.setLatitude(52.1);
        canvas.setLongitude(4.3);
        canvas.setSize(QSizeF(400, 300));
        const QPointF at(300, 80);
        const QPointF place = canvas.geoAt(at);
        auto wheel = [&](QPoint delta) {
            QWheelEvent event(at, at, QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&canvas, &event);
        };
        wheel(QPoint(120, 0));
        QCOMPARE(canvas.zoom(), 12);
        wheel(QPoint(0, 120));
        QCOMPARE(canvas.zoom(), 13);
        const QPointF now = canvas.geoAt(at);
        QVERIFY(std::abs(now.x() - place.x()) < 1e-6 && std::abs(now.y() - place.y()) < 1e-6);
        wheel(QPoint(0, -120));
        QCOMPARE(canvas.zoom(), 12);
        for (int i = 0; i < 6; ++i) wheel(QPoint(0, 120));
        QCOMPARE(canvas.zoom(), 16);
        canvas.zoomStep(1);
        QCOMPARE(canvas.zoom(), 16);
        for (int i = 0; i < 10; ++i) canvas.zoomStep(-1);
        QCOMPARE(canvas.zoom(), 8);
        // A double tap zooms in around the tapped place.
        const QPointF tapPlace = canvas.geoAt(at);
        canvas.doubleTap(at);
        QCOMPARE(canvas.zoom(), 9);
        QVERIFY(std::abs(canvas.geoAt(at).y() - tapPlace.y()) < 1e-6);
    }

    // The same rules from a touch screen's own events on the interactive map: two fingers
    // take hold, then spread by the scale while their middle moves 40 px to the right.
    void twoFingersOnTheMapZoomByTheirSpread_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("zoom");
        QTest::newRow("1.1 only pans") << 1.1 << 12;
        QTest::newRow("1.3 zooms in one level") << 1.3 << 13;
    }
    void twoFingersOnTheMapZoomByTheirSpread() {
        QFETCH(double, scale);
        QFETCH(int, zoom);
        static QPointingDevice *touch = QTest::createTouchDevice();
        testing::QmlHarness harness(QSize(800, 600));
        QQuickItem *map = harness.loadData(R"(import QtQuick
import Pelarvinde
SiteMapPreview {
    key: "touch-map"
    mapHeight: 600
    latitude: 52.1
    longitude: 4.3
    interactive: true
})");
        QVERIFY2(map, qPrintable(harness.error()));
        harness.settle();
        QCOMPARE(map->property("zoom").toInt(), 12);
        const double latitude = map->property("centreLatitude").toDouble();
        const double longitude = map->property("centreLongitude").toDouble();
        QWindow *window = harness.window();
        const auto fingers = [&](double spread, double shift) {
            return std::pair{QPointF(400 + shift - spread / 2, 300).toPoint(), QPointF(400 + shift + spread / 2, 300).toPoint()};
        };
        // Each step waits for a frame: the window holds touch moves until its next frame and
        // sends on only the last, so on a slow machine two steps would arrive as one.
        auto [a, b] = fingers(200, 0);
        QTest::touchEvent(window, touch).press(0, a).press(1, b);
        harness.settle();
        std::tie(a, b) = fingers(240, 0);
        QTest::touchEvent(window, touch).move(0, a).move(1, b);
        harness.settle();
        std::tie(a, b) = fingers(240 * scale, 40);
        QTest::touchEvent(window, touch).move(0, a).move(1, b);
        harness.settle();
        QTest::touchEvent(window, touch).release(0, a).release(1, b);
        QTRY_COMPARE(map->property("zoom").toInt(), zoom);
        // The map moved with the fingers' middle: west of where it was centred.
        QTRY_VERIFY(map->property("centreLongitude").toDouble() < longitude - 1e-4);
        QVERIFY(std::abs(map->property("centreLatitude").toDouble() - latitude) < 1e-3);
    }

    // The pin takes the short way round the world.
    void thePinTakesTheShorterWay() {
        SiteMapCanvas canvas;
        canvas.setTileCache(m_cache.get());
        canvas.setInteractive(true);
        canvas.setInitialZoom(8);
        canvas.setLatitude(0);
        canvas.setLongitude(-170);
        canvas.setSize(QSizeF(400, 300));
        QVERIFY(std::abs(canvas.pinTip().x() - 200) < 1e-6);
        canvas.panBy(200.0 / 360 * 65536, 0);
        // The view moved 200° east to 30°; the pin, 200° west of it, shows 160° east.
        QVERIFY2(std::abs(canvas.viewLongitude() - 30) < 1e-6, qPrintable(QString::number(canvas.viewLongitude())));
        QVERIFY(std::abs(canvas.pinTip().x() - (200 + 160.0 / 360 * 65536)) < 1e-6);
    }

    // Without a pin nothing can be confirmed; a tap sets it, written with five decimals
    // and a dot, and confirming hands it over.
    void thePinPickerConfirmsOnlyAPin() {
        auto outcome = std::make_shared<std::optional<PinPick>>();
        SitePinPickerState state(false, QStringLiteral("Reef"), 10, 51.0, 3.0, outcome);
        QVERIFY(!state.hasPin());
        QVERIFY(state.positionText().isEmpty());
        QVERIFY(!state.confirm());
        QVERIFY(!outcome->has_value());
        state.setPin(12.345678, -45.678901);
        QVERIFY(state.hasPin());
        QCOMPARE(state.positionText(), QStringLiteral("12.34568, -45.67890"));
        QVERIFY(state.confirm());
        QVERIFY(outcome->has_value());
        QCOMPARE((*outcome)->latitude, 12.345678);
        QCOMPARE((*outcome)->longitude, -45.678901);
    }

private:
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<MapTileCache> m_cache;
};

PELARVINDE_TEST(SiteMapTest)
#include "tst_sitemap.moc"
