// The map services the local service draws: street tiles from the land and country
// shapes, imagery tiles and the imagery export from the globe's texture; a User-Agent is
// required and bad addresses are refused, never a crash.
#include "rawhttp.h"
#include "servicerunner.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using namespace testing;

namespace {

const QString street = QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/tile/");
const QString imagery = QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/");
const QString exportPath = QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/export");
const QString streetExport = QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/export");
const QList<QPair<QByteArray, QByteArray>> agent{{"User-Agent", "Pelarvinde/1.0 (test; maps@example.org)"}};

bool isSea(QRgb c) {
    return qBlue(c) > qRed(c) + 20;
}

} // namespace

class MapTilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_svc.start()); }

    // Land where the world has land, sea where it has sea, on the PNG tile at zoom 3.
    void streetTileShowsLandAndSea_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("land");
        QTest::newRow("central Germany") << 4 << 2 << 51.0 << 10.5 << true;
        QTest::newRow("the North Sea") << 4 << 2 << 56.0 << 3.0 << false;
        QTest::newRow("Chukotka, east of the date line") << 0 << 2 << 66.0 << -173.5 << true;
        QTest::newRow("the Bering Sea") << 0 << 2 << 58.0 << -178.0 << false;
        QTest::newRow("Siberia, west of the date line") << 7 << 2 << 64.0 << 170.0 << true;
        QTest::newRow("central Australia") << 6 << 4 << -25.0 << 134.0 << true;
        QTest::newRow("mid Pacific") << 0 << 3 << 20.0 << -170.0 << false;
    }
    void streetTileShowsLandAndSea() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(bool, land);
        // The first tile waits for the shapes the service reads after it starts; that takes
        // seconds under the sanitizers.
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + street + QStringLiteral("3/%1/%2").arg(y).arg(x)),
                                       {}, agent, 60'000);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.contentType, QByteArray("image/png"));
        const QImage tile = QImage::fromData(a.body, "PNG");
        QCOMPARE(tile.size(), QSize(256, 256));
        const double world = 256.0 * 8;
        const double px = (lon + 180) / 360 * world - x * 256;
        const double phi = lat * M_PI / 180;
        const double py = (1 - std::log(std::tan(M_PI / 4 + phi / 2)) / M_PI) / 2 * world - y * 256;
        QVERIFY(px >= 0 && px < 256 && py >= 0 && py < 256);
        QCOMPARE(!isSea(tile.pixel(int(px), int(py))), land);
    }

    void imageryTileAndExportAreJpegs() {
        const RawAnswer tile = rawRequest("GET", QUrl(m_svc.baseUrl() + imagery + QStringLiteral("8/85/132")), {}, agent);
        QCOMPARE(tile.status, 200);
        QCOMPARE(tile.contentType, QByteArray("image/jpeg"));
        QCOMPARE(QImage::fromData(tile.body, "JPEG").size(), QSize(256, 256));
        const RawAnswer picture = rawRequest(
            "GET",
            QUrl(m_svc.baseUrl() + exportPath +
                 QStringLiteral("?bbox=4.1,51.9,4.5,52.1&bboxSR=4326&imageSR=4326&size=320,180&format=jpg&f=image")),
            {}, agent);
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/jpeg"));
        QCOMPARE(QImage::fromData(picture.body, "JPEG").size(), QSize(320, 180));
    }

    // Seen close (a story card's still of a site, a trip's map), the imagery draws the coast
    // where the shapes have it, sharp, and the water near it; not a blur of a few of the
    // texture's pixels.
    void imageryCloseUpShowsTheCoast_data() {
        QTest::addColumn<QString>("path");
        // The tip of Ras Mohammed as a story card asks for it, and the same coast as a tile.
        QTest::newRow("export") << exportPath + QStringLiteral("?bbox=34.236,27.718,34.276,27.742&bboxSR=4326&imageSR=4326"
                                                               "&size=640,400&format=jpg&f=image");
        QTest::newRow("tile at zoom 11") << imagery + QStringLiteral("11/859/1218");
    }
    void imageryCloseUpShowsTheCoast() {
        QFETCH(QString, path);
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + path), {}, agent, 60'000);
        QCOMPARE(a.status, 200);
        const QImage picture = QImage::fromData(a.body, "JPEG");
        QVERIFY(!picture.isNull());
        int sea = 0;
        int sharp = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb c = picture.pixel(x, y);
                if (isSea(c)) ++sea;
                // A step from sea to land between neighbours: the coast drawn sharp.
                if (x + 2 < picture.width() && isSea(c) != isSea(picture.pixel(x + 2, y))) ++sharp;
            }
        const int all = picture.width() * picture.height();
        QVERIFY2(sea > all / 20 && sea < all * 19 / 20, qPrintable(QStringLiteral("%1 of %2 at sea").arg(sea).arg(all)));
        QVERIFY2(sharp > 0, "no coast");
    }

    void badAddressesAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("row below the world") << street + "3/8/1";
        QTest::newRow("column beyond the world") << imagery + "3/1/8";
        QTest::newRow("negative row") << street + "3/-1/1";
        QTest::newRow("zoom 20") << street + "20/0/0";
        QTest::newRow("negative zoom") << imagery + "-1/0/0";
        QTest::newRow("not a number") << street + "z/1/1";
        QTest::newRow("huge number") << street + "3/99999999999999999999/1";
        QTest::newRow("a sign") << street + "3/+2/4";
        QTest::newRow("a blank before") << street + "3/%202/4";
        QTest::newRow("a null after") << imagery + "3/2%00/4";
        QTest::newRow("a fraction") << street + "3/2.0/4";
        QTest::newRow("bbox not numbers") << exportPath + "?bbox=a,b,c,d&size=10,10";
        QTest::newRow("bbox of three") << exportPath + "?bbox=1,2,3&size=10,10";
        QTest::newRow("bbox upside down") << exportPath + "?bbox=5,53,4,52&size=10,10";
        QTest::newRow("bbox beyond the pole") << exportPath + "?bbox=4,52,5,95&size=10,10";
        QTest::newRow("size too large") << exportPath + "?bbox=4,52,5,53&size=100000,10";
        QTest::newRow("size zero") << exportPath + "?bbox=4,52,5,53&size=0,10";
        QTest::newRow("another projection") << exportPath + "?bbox=4,52,5,53&size=10,10&bboxSR=3857";
    }
    void badAddressesAreRefused() {
        QFETCH(QString, path);
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + path), {}, agent);
        QCOMPARE(a.status, 400);
        QVERIFY(!a.body.isEmpty());
        QVERIFY(m_svc.running());
    }

    // A street export takes its zoom from both sides of the box: a tall, narrow one would
    // need hundreds of thousands of tiles and is refused at once, while signing in goes on
    // beside eight of them. A box as the printed logbook asks for is drawn.
    void streetExportsAreBoundedAndSigningInGoesOn() {
        const QString account = QStringLiteral("maps@example.org");
        QVERIFY(!signUp(m_svc, account).isEmpty());
        const QString tall =
            m_svc.baseUrl() + streetExport + QStringLiteral("?bbox=10,-80,10.0001,80&size=10,10");
        QElapsedTimer alone;
        alone.start();
        const RawAnswer refused = rawRequest("GET", QUrl(tall), {}, agent, 30'000);
        QCOMPARE(refused.status, 400);
        QVERIFY2(alone.elapsed() < 2'000, qPrintable(QString::number(alone.elapsed())));

        QNetworkAccessManager network;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QNetworkReply>> boxes;
        for (int i = 0; i < 8; ++i) {
            QNetworkRequest request{QUrl(tall)};
            request.setRawHeader("User-Agent", agent.first().second);
            boxes.emplace_back(network.get(request));
        }
        QNetworkRequest login(QUrl(m_svc.baseUrl() + QStringLiteral("/auth/login")));
        login.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> signIn(network.post(
            login, QStringLiteral(R"({"email":"%1","password":"coral-reef-2024!"})").arg(account).toUtf8()));
        qint64 signedInAt = -1;
        connect(signIn.get(), &QNetworkReply::finished, this, [&] { signedInAt = clock.elapsed(); });
        QTRY_VERIFY_WITH_TIMEOUT(
            signIn->isFinished() &&
                std::all_of(boxes.begin(), boxes.end(), [](const auto &r) { return r->isFinished(); }),
            60'000);
        QCOMPARE(signIn->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        for (const auto &box : boxes)
            QCOMPARE(box->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        QVERIFY2(signedInAt < 10'000, qPrintable(QString::number(signedInAt)));

        const RawAnswer printed = rawRequest(
            "GET",
            QUrl(m_svc.baseUrl() + streetExport +
                 QStringLiteral(
                     "?bbox=3.7,51.55,4.1,51.7&bboxSR=4326&imageSR=4326&size=640,480&format=jpg&f=image")),
            {}, agent, 60'000);
        QCOMPARE(printed.status, 200);
        QCOMPARE(QImage::fromData(printed.body, "JPEG").size(), QSize(640, 480));
        QVERIFY(m_svc.running());
    }

    // The client library adds a User-Agent of its own, so the request is written by hand.
    void withoutUserAgentIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("street tile") << street + "3/2/4";
        QTest::newRow("imagery tile") << imagery + "3/2/4";
        QTest::newRow("export") << exportPath + "?bbox=4,52,5,53&size=10,10";
    }
    void withoutUserAgentIsRefused() {
        QFETCH(QString, path);
        for (const bool withAgent : {false, true}) {
            QTcpSocket socket;
            QVERIFY(connectTo(socket, m_svc.port()));
            QByteArray request = "GET " + path.toUtf8() + " HTTP/1.1\r\n" + hostHeader(m_svc.port());
            if (withAgent) request += "User-Agent: Pelarvinde/1.0\r\n";
            socket.write(request + "Connection: close\r\n\r\n");
            const WireAnswer a = readAnswer(socket);
            QCOMPARE(a.status, withAgent ? 200 : 400);
        }
    }

private:
    LocalService m_svc;
};

PELARVINDE_TEST(MapTilesTest)
#include "tst_maptiles.moc"
