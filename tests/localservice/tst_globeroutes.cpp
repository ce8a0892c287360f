// The globe's marker areas through the real client against the local service: the
// catalogue's sites clustered from afar and single up close, a cluster opened into its
// members, layers it does not know left out, bad boxes refused (a box past the poles is
// clamped, not refused).
#include "api/httppelarvindeapi.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

class GlobeRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("globe@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    void theCatalogueClustersFromAfarAndOpensUp() {
        GlobeMarkerQuery world;
        world.bbox = QStringLiteral("-180,-85,180,85");
        world.layers = {QStringLiteral("external")};
        const GlobePageResult far = await(m_api->markers(m_token, world));
        QVERIFY(!far.items.isEmpty());
        const auto cluster = std::find_if(far.items.begin(), far.items.end(),
                                          [](const GlobeMarker &m) { return m.clustered > 1; });
        QVERIFY(cluster != far.items.end());
        QVERIFY(cluster->clusterId);
        qint64 total = 0;
        for (const GlobeMarker &m : far.items) total += m.clustered;
        QVERIFY(total > qint64(far.items.size()));

        GlobeMarkerQuery open = world;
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
        QVERIFY(r.items.isEmpty());
        QCOMPARE(r.skippedLayers, QStringList{QStringLiteral("nonsense")});
    }

    void badBoxesAreRefused_data() {
        QTest::addColumn<QString>("bbox");
        QTest::newRow("three numbers") << "1,2,3";
        QTest::newRow("not a number") << "a,b,c,d";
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
