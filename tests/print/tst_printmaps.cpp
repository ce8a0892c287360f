// The map images and card photos a print fetches: which places, in what order, with what
// request, and what counts as an image.
#include "fakeservice.h"
#include "printfixture.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/json/jsonfull.h"
#include "print/printmaps.h"
#include "widgets/map/tileservices.h"

#include <QTest>

using testing::FakeReply;
using testing::FakeService;

namespace {

// 30 precise places: 20 of dives, then 10 of sites at other places.
PrintSnapshotView thirtyPlaces() {
    Json json = {{"dives", Json::array()}, {"sites", Json::array()}};
    for (int i = 0; i < 20; ++i)
        json["dives"].push_back({{"id", std::string("d").append(std::to_string(i))}, {"coords_precise", true},
                                 {"site_latitude", 10.0 + i}, {"site_longitude", 4.9}});
    // Not precise: never asked for, also where another place has the same key.
    json["dives"].push_back({{"id", "x"}, {"coords_precise", false}, {"site_latitude", 10.0}, {"site_longitude", 4.9}});
    for (int i = 0; i < 10; ++i)
        json["sites"].push_back({{"id", std::string("s").append(std::to_string(i))}, {"coords_precise", true},
                                 {"latitude", -40.0 - i}, {"longitude", 170.5}});
    // The same place as the first dive: no second request.
    json["sites"].push_back({{"id", "same"}, {"coords_precise", true}, {"latitude", 10.0}, {"longitude", 4.9}});
    return PrintSnapshotView::fromJson(json);
}

} // namespace

class PrintMapsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        tileservices::setServiceBases(m_service->baseUrl().toString(), m_service->baseUrl().toString());
    }

    void twentyFourRequestsOneAfterAnotherDivesFirst() {
        int open = 0;
        int most = 0;
        m_service->route("GET", QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/export"),
                     [&](const testing::FakeRequest &) {
                         most = std::max(most, ++open);
                         --open;
                         return FakeReply::text(200, printfixture::jpeg(Qt::blue), "image/jpeg");
                     });
        const PrintImageMap maps = testing::await(fetchPrintMaps(thirtyPlaces(), QStringLiteral("satellite")));
        const auto &requests = m_service->requests();
        QCOMPARE(requests.size(), 24);
        QCOMPARE(maps.size(), 24);
        QCOMPARE(most, 1);
        // Every dive place before any site place.
        const auto bbox = [&](int i) {
            return requests[i].query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded).split(QLatin1Char(','));
        };
        QCOMPARE(bbox(19).value(1), QStringLiteral("28.982"));
        QVERIFY(bbox(20).value(0).startsWith(QStringLiteral("170.")));
        QVERIFY(maps.contains(QStringLiteral("10.0000,4.9000")));
        const testing::FakeRequest &first = requests.first();
        QCOMPARE(first.query.queryItemValue(QStringLiteral("size"), QUrl::FullyDecoded), QStringLiteral("640,480"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("bboxSR")), QStringLiteral("4326"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("format")), QStringLiteral("jpg"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("f")), QStringLiteral("image"));
        QVERIFY(first.rawQuery.contains("bbox=4.881"));
        QVERIFY(first.rawQuery.contains("%2C"));
        QCOMPARE(first.header("user-agent"), QByteArray("Pelarvinde/0.1 (dive log)"));
        QVERIFY(!first.hasHeader("authorization"));
        // A place that is not precise has no map, whatever else was fetched.
        QVERIFY(!printMapFor(10.0, 4.9, maps, false));
        QVERIFY(printMapFor(10.0, 4.9, maps, true));
    }

    void anAnswerOfSixtyThreeBytesIsNoMap_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("63 bytes") << 200 << 63 << false;
        QTest::newRow("64 bytes") << 200 << 64 << true;
        QTest::newRow("an error") << 500 << 4000 << false;
    }
    void anAnswerOfSixtyThreeBytesIsNoMap() {
        QFETCH(int, status);
        QFETCH(int, size);
        QFETCH(bool, kept);
        m_service->route("GET", QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/export"),
                     FakeReply::text(status, QByteArray(size, 'x'), "image/jpeg"));
        const auto bytes = testing::await(fetchPrintMap(52.37021, 4.89516, QStringLiteral("streets")));
        QCOMPARE(bytes.has_value(), kept);
    }

    void offAsksNothing() {
        QVERIFY(testing::await(fetchPrintMaps(thirtyPlaces(), QStringLiteral("off"))).isEmpty());
        QVERIFY(m_service->requests().isEmpty());
    }

    void keysAndBoxes() {
        QCOMPARE(printMapKey(52.37021, 4.89516), QStringLiteral("52.3702,4.8952"));
        QCOMPARE(printMapKey(-33.9, -70.12345), QStringLiteral("-33.9000,-70.1235"));
        // At 80 degrees the cosine is raised to 0.2: 0.09 to either side.
        const QString url = printMapUrl(80, 10, QStringLiteral("satellite"));
        QVERIFY2(url.contains(QStringLiteral("bbox=9.91%2C79.982%2C10.09%2C80.018")), qPrintable(url));
        // On the equator the box is as wide as it is high; numbers are written in full.
        const QString equator = printMapUrl(0, 4.9, QStringLiteral("satellite"));
        QVERIFY2(equator.contains(QStringLiteral("bbox=4.882000000000001%2C-0.018%2C4.918%2C0.018")), qPrintable(equator));
    }

private:
    std::unique_ptr<FakeService> m_service;
};

PELARVINDE_TEST(PrintMapsTest)
#include "tst_printmaps.moc"
