// The globe's marker areas through the real client against the local service: the
// catalogue's sites clustered from afar and single up close, a cluster opened into its
// members, layers it does not know left out, bad boxes refused (a box past the poles is
// clamped, not refused).
#include "api/httppelarvindeapi.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QImage>
#include <QTest>
#include <QUrlQuery>

using namespace testing;

// Marker queries go through the HTTP client to one service that initTestCase starts, and their
// answers are checked by count, by cluster and by layer. Qt Test runs initTestCase first and the
// other slots in the order they stand, so the sites and pictures one slot stores are still there
// for the next. The photo slot goes further than the client: it takes the address out of a marker
// and loads it with a raw request that carries no token.
class GlobeRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("globe@example.org"));
        // A failed check in initTestCase makes Qt Test skip the tests, so none of them runs with
        // an empty token or without a client.
        QVERIFY(!m_token.isEmpty());
    }

    void theCatalogueClustersFromAfarAndOpensUp() {
        GlobeMarkerQuery world;
        // The order is west, south, east, north, as the refused row with north below south shows.
        world.bbox = QStringLiteral("-180,-85,180,85");
        world.layers = {QStringLiteral("external")};
        const GlobePageResult far = await(m_api->markers(m_token, world));
        QVERIFY(!far.items.isEmpty());
        // A marker's clustered value is the number of sites it stands for, so more than 1 means a
        // cluster and 1 a single site.
        const auto cluster = std::find_if(far.items.begin(), far.items.end(),
                                          [](const GlobeMarker &m) { return m.clustered > 1; });
        QVERIFY(cluster != far.items.end());
        // The id is optional and is the handle for opening the cluster below, so it is checked
        // before use.
        QVERIFY(cluster->clusterId);
        qint64 total = 0;
        for (const GlobeMarker &m : far.items) total += m.clustered;
        // Markers standing for 5, 1 and 1 sites give a total of 7 against 3 markers.
        QVERIFY(total > qint64(far.items.size()));

        GlobeMarkerQuery open = world;
        // The box stays the whole world; the cluster id narrows the answer to its members, and
        // clustering is off so that each member comes as a marker of its own.
        open.cluster = false;
        open.clusterId = cluster->clusterId;
        const GlobePageResult members = await(m_api->markers(m_token, open));
        QCOMPARE(qint64(members.items.size()), cluster->clustered);
        for (const GlobeMarker &m : members.items) QCOMPARE(m.clustered, qint64(1));
    }

    void anUnknownLayerIsLeftOut() {
        GlobeMarkerQuery q;
        q.bbox = QStringLiteral("-10,30,40,60");
        q.layers = {QStringLiteral("own"), QStringLiteral("nonsense")};
        const GlobePageResult r = await(m_api->markers(m_token, q));
        // The account has no sites yet, as the slot that creates some runs later. The known layer
        // is still answered, though the other one is skipped.
        QVERIFY(r.items.isEmpty());
        QCOMPARE(r.skippedLayers, QStringList{QStringLiteral("nonsense")});
    }

    // An own site with a photo carries its address, which a picture view loads without the
    // token; the address opens that photo alone, and a site without one carries none.
    void aSitesPhotoComesWithAnAddressThatNeedsNoToken() {
        NewSite pictured;
        pictured.name = QStringLiteral("Photo Reef");
        pictured.latitude = -12.1;
        pictured.longitude = 96.8;
        const QString siteId = await(m_api->createSite(m_token, pictured)).id;
        NewSite bare = pictured;
        bare.name = QStringLiteral("Bare Reef");
        bare.longitude = 96.9;
        const QString bareId = await(m_api->createSite(m_token, bare)).id;
        const QString photo = await(m_api->uploadLibraryMedia(m_token, pngBytes(600, 400, Qt::magenta),
                                                              QStringLiteral("image/png"), QStringLiteral("reef.png")))
                                  .id;
        const QString other = await(m_api->uploadLibraryMedia(m_token, pngBytes(20, 20, Qt::green),
                                                              QStringLiteral("image/png"), QStringLiteral("other.png")))
                                  .id;
        await(m_api->attachMedia(m_token, siteId, QStringLiteral("site"), photo));

        GlobeMarkerQuery q;
        q.bbox = QStringLiteral("96,-13,97,-11");
        q.layers = {QStringLiteral("own")};
        // Without this the two sites, a tenth of a degree apart, might come as one marker and
        // could not be looked up by id.
        q.cluster = false;
        const GlobePageResult r = await(m_api->markers(m_token, q));
        QHash<QString, QString> photos;
        for (const GlobeMarker &m : r.items) photos.insert(m.siteId, m.photoUrl.value_or(QString()));
        // Both sites must be present first: value() gives an empty string for a missing key too,
        // so the check on the bare site would otherwise pass with no marker.
        QCOMPARE(photos.size(), 2);
        QCOMPARE(photos.value(bareId), QString());
        const QUrl address(photos.value(siteId));
        QVERIFY2(address.toString().startsWith(m_svc.baseUrl()), qPrintable(address.toString()));

        const RawAnswer loaded = rawRequest("GET", address);
        QCOMPARE(loaded.status, 200);
        const QImage image = QImage::fromData(loaded.body);
        QCOMPARE(image.width(), 256); // the thumbnail
        // At 256 wide a 600 by 400 picture is about 171 high, so this is its middle. The bounds
        // let scaling and encoding shift the magenta of 255, 0, 255 a little.
        const QColor middle = image.pixelColor(128, 85);
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() > 200, qPrintable(middle.name()));

        const QString sig = QUrlQuery(address).queryItemValue(QStringLiteral("sig"));
        const auto at = [&](const QString &media, const QString &signature) {
            return rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/media/") + media +
                                          QStringLiteral("/photo?sig=") + signature))
                .status;
        };
        // A signature belongs to one picture: the one made for the reef photo does not open the
        // green one.
        QCOMPARE(at(other, sig), 404);
        QString altered = sig;
        // Swapping the first character for 0, or for 1 if it was 0 already, gives a signature that
        // surely differs.
        altered[0] = sig.startsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(at(photo, altered), 404);
        QCOMPARE(at(photo, QString()), 404);
        // The right pair through the same helper shows that the refusals above came from the
        // signature and not from how the address is put together.
        QCOMPARE(at(photo, sig), 200);
    }

    void badBoxesAreRefused_data() {
        QTest::addColumn<QString>("bbox");
        QTest::newRow("three numbers") << "1,2,3";
        QTest::newRow("not a number") << "a,b,c,d";
        // West equals east and south equals north, so the box has no area.
        QTest::newRow("empty") << "10,10,10,10";
        QTest::newRow("north below south") << "-10,40,10,20";
    }
    void badBoxesAreRefused() {
        QFETCH(QString, bbox);
        GlobeMarkerQuery q;
        q.bbox = bbox;
        q.layers = {QStringLiteral("own")};
        bool refused = false;
        try {
            // A refusal reaches the caller as an exception out of await; the flag carries it past
            // the try block to the check.
            await(m_api->markers(m_token, q));
        } catch (const std::exception &) {
            refused = true;
        }
        QVERIFY(refused);
    }

private:
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(GlobeRoutesTest)
#include "tst_globeroutes.moc"
