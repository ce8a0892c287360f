/*
 * Runs the globe and horizon calls of HttpPelarvindeApi against a fake transport and checks both
 * directions: the request that goes out and what becomes of the answer. runGlobe maps a short
 * operation name to one call and returns its outcome as text, which lets two tables cover many
 * calls; the other slots await typed results and look at their fields. Each test that makes calls
 * builds its own ApiFixture and must set the fake's answer before the call.
 */
#include "accesstoken.h"
#include "api/json/jsonfull.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "outcomes.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

const QString world = QStringLiteral("-180,-80,180,80");
// One trip and one wish-list site, used as the answer to horizon calls. The entry's own id "e1"
// differs from its site_id "s1": patching and deleting address e1, adding names s1.
const QByteArray board =
    R"({"trips":[{"id":"t1","title":"Egypt"}],"sites":[{"id":"e1","site_id":"s1","name":"Reef"}]})";

// Makes the call that belongs to the name and gives its result or failure as a string. A name
// without a branch yields "unknown operation", which no row of the outcomes table expects, so a
// typing slip there fails instead of passing unnoticed.
QString runGlobe(HttpPelarvindeApi &api, const QString &op) {
    // Starts from one base query and lets the caller alter it, so a row's request differs from the
    // default one only by the fields set in its lambda.
    const auto view = [](auto change) {
        GlobeMarkerQuery q;
        q.bbox = QStringLiteral("1,2,3,4");
        q.layers = QStringList{"own", "external", "other"};
        change(q);
        return q;
    };
    if (op == "markers") return outcome(api.markers(tok, view([](GlobeMarkerQuery &) {})));
    if (op == "markersAll") {
        const GlobeMarkerQuery q = view([](GlobeMarkerQuery &q) {
            q.layers = {"other", "own"};
            q.compact = true;
            q.density = 0.5;
            q.ownBundle = 2;
            q.otherBundle = 5;
            q.cluster = false;
            q.clusterId = "c 7";
        });
        return outcome(api.markers(tok, q));
    }
    if (op == "markersWholeDensity") {
        // Two edge cases in one query: a whole number as density, which must keep its decimal as
        // "2.0", and an empty cluster id, which must be left out of the URL.
        const GlobeMarkerQuery q = view([](GlobeMarkerQuery &q) {
            q.density = 2.0;
            q.clusterId = "";
        });
        return outcome(api.markers(tok, q));
    }
    // Zero days and the depth "surface" stand for the defaults and are not sent. The band variant
    // with 7 and "0-10" makes both parameters appear.
    if (op == "temperature") return outcome(api.globeTemperature(tok, world, 0, "surface", "sst"));
    if (op == "temperatureBand") return outcome(api.globeTemperature(tok, world, 7, "0-10", "air"));
    if (op == "prefs") return outcome(api.getGlobePrefs(tok));
    if (op == "putLayers") return outcome(api.putGlobeLayers(tok, {"own", "other"}));
    if (op == "putHorizon") return outcome(api.putGlobeHorizon(tok, true));
    if (op == "search") return outcome(api.searchGlobe(tok, "blue hole", {"own", "external"}));
    if (op == "discover")
        return outcome(api.searchGlobe(tok, "", {"own", "external", "other"}, 52.5, 4.0, 30));
    if (op == "season") return outcome(api.getGlobeSeason(tok, world));
    if (op == "horizon") return outcome(api.getHorizon(tok));
    if (op == "createTrip") return outcome(api.createHorizonTrip(tok, " Egypt "));
    if (op == "patchTrip") return outcome(api.patchHorizonTrip(tok, "t1", QStringLiteral("o1"), false));
    // No operator plus a true flag means remove the operator. The flag is needed because a missing
    // id alone does not say whether to clear the value or leave it.
    if (op == "clearOperator") return outcome(api.patchHorizonTrip(tok, "t1", std::nullopt, true));
    if (op == "patchSite") return outcome(api.patchHorizonSite(tok, "e1", QStringLiteral("t1")));
    if (op == "clearTrip") return outcome(api.patchHorizonSite(tok, "e1", std::nullopt, true));
    if (op == "deleteSite") return outcome(api.deleteHorizonSite(tok, "e1"));
    if (op == "addSite") return outcome(api.addHorizonSite(tok, "s1"));
    if (op == "addSiteToTrip") return outcome(api.addHorizonSite(tok, "s1", QStringLiteral("t1")));
    if (op == "deleteTrip") return outcome(api.deleteHorizonTrip(tok, "t1"));
    if (op == "deleteTripNoId") return outcome(api.deleteHorizonTrip(tok, ""));
    return QStringLiteral("unknown operation");
}

} // namespace

class GlobeEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected string is the method, the path with its encoded query and, for writes, the JSON
    // body. It is compared as a whole, so parameter order and key order count too.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        QTest::newRow("markers at the defaults")
            << "markers"
            << "GET /globe/markers?bbox=1%2C2%2C3%2C4&layers=own%2Cexternal%2Cother";
        // Layers follow the order of the list, here other before own. The two flags are written
        // differently: compact as "true", but a switched-off cluster as "0".
        QTest::newRow("markers of an opened cluster")
            << "markersAll"
            << "GET "
               "/globe/"
               "markers?bbox=1%2C2%2C3%2C4&layers=other%2Cown&density=0.5&own_bundle=2&other_bundle=5&"
               "compact=true&cluster_id=c%207&cluster=0";
        QTest::newRow("markers, whole density and an empty cluster id")
            << "markersWholeDensity"
            << "GET /globe/markers?bbox=1%2C2%2C3%2C4&layers=own%2Cexternal%2Cother&density=2.0";
        QTest::newRow("temperature at the surface")
            << "temperature"
            << "GET /globe/temperature?bbox=-180%2C-80%2C180%2C80&mode=sst";
        QTest::newRow("temperature of a band")
            << "temperatureBand"
            << "GET /globe/temperature?bbox=-180%2C-80%2C180%2C80&mode=air&days=7&depth=0-10";
        QTest::newRow("settings") << "prefs"
                                  << "GET /me/globe-prefs";
        QTest::newRow("layers") << "putLayers"
                                << R"(PUT /me/globe-prefs {"layers":["own","other"]})";
        QTest::newRow("horizon layer") << "putHorizon"
                                       << R"(PUT /me/globe-prefs {"horizon":true})";
        QTest::newRow("typed search") << "search"
                                      << "GET /globe/search?q=blue%20hole&layers=own%2Cexternal&limit=12";
        // An empty search text still sends the key, as a bare "q" without an equals sign. The
        // limit is the given 30, where the typed search above falls back to 12.
        QTest::newRow("discovery near a point")
            << "discover"
            << "GET /globe/search?q&layers=own%2Cexternal%2Cother&limit=30&lat=52.5&lon=4.0";
        QTest::newRow("area season") << "season"
                                     << "GET /globe/season?bbox=-180%2C-80%2C180%2C80";
        QTest::newRow("wish list") << "horizon"
                                   << "GET /me/horizon";
        // The spaces around the title reach the service unchanged; this call does no trimming.
        QTest::newRow("new trip, title as given") << "createTrip"
                                                  << R"(POST /me/horizon/trips {"title":" Egypt "})";
        QTest::newRow("trip operator")
            << "patchTrip"
            << R"(PATCH /me/horizon/trips/t1 {"operator_id":"o1","clear_operator":false})";
        // When clearing, operator_id is absent from the body rather than sent as null. Setting an
        // operator sends the id together with clear_operator false, and the trip of a site follows
        // the same pattern.
        QTest::newRow("trip operator cleared") << "clearOperator"
                                               << R"(PATCH /me/horizon/trips/t1 {"clear_operator":true})";
        QTest::newRow("site into a trip")
            << "patchSite"
            << R"(PATCH /me/horizon/sites/e1 {"trip_id":"t1","clear_trip":false})";
        QTest::newRow("site out of its trip") << "clearTrip"
                                              << R"(PATCH /me/horizon/sites/e1 {"clear_trip":true})";
        QTest::newRow("site removed") << "deleteSite"
                                      << "DELETE /me/horizon/sites/e1";
        // priority is sent as false even though the caller gives none, while trip_id appears only
        // when a trip is named.
        QTest::newRow("site added") << "addSite"
                                    << R"(POST /me/horizon/sites {"site_id":"s1","priority":false})";
        QTest::newRow("site added to a trip")
            << "addSiteToTrip"
            << R"(POST /me/horizon/sites {"site_id":"s1","trip_id":"t1","priority":false})";
        QTest::newRow("trip removed") << "deleteTrip"
                                      << "DELETE /me/horizon/trips/t1";
        // An empty id would leave a path ending in "trips/", so the call has to give up before
        // anything is sent.
        QTest::newRow("trip without an id") << "deleteTripNoId"
                                            << "<none>";
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, sent);
        ApiFixture f;
        // Only the request matters here. The outcome of runGlobe is dropped, so it makes no
        // difference how a call treats the 418.
        answerAll(f.fake, FakeReply::json(418, "{}"));
        runGlobe(*f.api, op);
        QCOMPARE(lastSent(f.fake), sent);
    }

    // In the expected column "ok" means the call returned, "decoding" means a good status with a
    // body of the wrong shape, and anything else is the error's text. A bar and a number after the
    // text show that the status travels with the error.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Here the quota marker is the detail itself, not a code inside a detail object.
        const QByteArray quota = R"({"detail":"storage_quota_exceeded"})";
        QTest::newRow("markers 200") << "markers" << 200 << QByteArray(R"({"items":[],"truncated":false})")
                                     << "ok";
        QTest::newRow("markers 500") << "markers" << 500 << QByteArray("{}") << t("errGlobeLoad");
        // A 200 is not enough: the items list must be present, its entries must be objects and
        // truncated must be a real boolean, or the whole answer is rejected.
        QTest::newRow("markers without items") << "markers" << 200 << QByteArray("{}") << "decoding";
        QTest::newRow("markers with a text item")
            << "markers" << 200 << QByteArray(R"({"items":["x"]})") << "decoding";
        QTest::newRow("markers, truncated not a flag")
            << "markers" << 200 << QByteArray(R"({"items":[],"truncated":"yes"})") << "decoding";
        QTest::newRow("temperature 404") << "temperature" << 404 << QByteArray("{}") << t("errGlobeLoad");
        QTest::newRow("temperature not an object") << "temperature" << 200 << QByteArray("[]") << "decoding";
        // Reading the settings does not fail on a refusal, and neither do search and season below.
        // Writing the settings does, so a lost change is reported while a missing read is
        // tolerated.
        QTest::newRow("settings refused") << "prefs" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("layers 200") << "putLayers" << 200 << QByteArray("{}") << "ok";
        QTest::newRow("layers 500") << "putLayers" << 500 << QByteArray("{}") << "globe-prefs 500";
        // 204 is a success in HTTP, yet this write counts it as a failure and names the status in
        // its error.
        QTest::newRow("horizon 204 is refused") << "putHorizon" << 204 << QByteArray() << "globe-prefs 204";
        QTest::newRow("search refused") << "search" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("season refused") << "season" << 403 << QByteArray("{}") << "ok";
        QTest::newRow("wish list 500")
            << "horizon" << 500 << QByteArray("{}") << t("errHorizonLoad") + "|500";
        QTest::newRow("new trip 200") << "createTrip" << 200 << board << "ok";
        QTest::newRow("new trip 201") << "createTrip" << 201 << board << "ok";
        QTest::newRow("new trip 400") << "createTrip" << 400 << QByteArray("{}") << t("errTripSave");
        // Creating a trip takes 200 or 201, but changing one does not take 201, even with a
        // complete board in the body.
        QTest::newRow("trip operator 201 is refused") << "patchTrip" << 201 << board << t("errTripSave");
        QTest::newRow("site into a trip 500")
            << "patchSite" << 500 << QByteArray("{}") << t("errHorizonUpdate");
        QTest::newRow("site removed 200") << "deleteSite" << 200 << board << "ok";
        // Deletes answer with the updated board. A 204 has no body to read it from, so it is
        // handled as a failed removal.
        QTest::newRow("site removed 204 is refused")
            << "deleteSite" << 204 << QByteArray() << t("errHorizonRemove");
        QTest::newRow("site added 201") << "addSite" << 201 << board << "ok";
        QTest::newRow("site added, storage full") << "addSite" << 403 << quota << t("errQuota") + "|403";
        QTest::newRow("site added, other 403")
            << "addSite" << 403 << QByteArray("{}") << t("errHorizonAdd") + "|403";
        // The same quota body that gives the quota text at 403 is ignored at 500: the general
        // message appears, and without a status.
        QTest::newRow("site added 500") << "addSite" << 500 << quota << t("errHorizonAdd");
        QTest::newRow("trip removed 204 is refused")
            << "deleteTrip" << 204 << QByteArray() << t("errTripDelete");
        // The fake would answer 200 with a board, so this error can only come from the check on
        // the empty id.
        QTest::newRow("trip without an id") << "deleteTripNoId" << 200 << board << t("errTripDelete");
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiFixture f;
        answerAll(f.fake, FakeReply::json(status, body));
        QCOMPARE(runGlobe(*f.api, op), expected);
    }

    // Marker items keep the order of the answer, and whole numbers are accepted as coordinates.
    // The 3 in skipped_layers becomes the text "3" instead of being dropped.
    void markersAndCellsAreReadInOrder() {
        ApiFixture f;
        f.fake.route(
            "GET", "/globe/markers",
            FakeReply::json(
                200,
                R"({"items":[{"site_id":"s1","layer":"own","lat":1.5,"lon":2.5,"label":"Reef"},{"site_id":"s2","layer":"other","lat":3,"lon":4,"label":"Wreck"}],"skipped_layers":["external",3]})"));
        GlobeMarkerQuery view;
        view.bbox = world;
        view.layers = QStringList{"own"};
        const GlobePageResult page = await(f.api->markers(tok, view));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[1].siteId, QStringLiteral("s2"));
        QCOMPARE(page.skippedLayers, (QStringList{"external", "3"}));

        // Temperature cells are read more leniently than markers: the stray "x" is skipped, so
        // three entries give two cells and cells[1] is the third entry.
        f.fake.route(
            "GET", "/globe/temperature",
            FakeReply::json(
                200,
                R"({"items":[{"lat":1,"lon":2,"celsius":24.5},"x",{"lat":3,"lon":4,"celsius":12,"mode":"air"}]})"));
        const QList<GlobeTempCell> cells = await(f.api->globeTemperature(tok, world, 0, "surface", "sst"));
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[0].celsius, 24.5);
        QCOMPARE(cells[1].mode, QStringLiteral("air"));
        // Setting the route again replaces its earlier answer. An object without items means no
        // cells, whereas a body that is not an object is a decoding error in the outcomes table.
        f.fake.route("GET", "/globe/temperature", FakeReply::json(200, "{}"));
        QVERIFY(await(f.api->globeTemperature(tok, world, 0, "surface", "sst")).isEmpty());
    }

    // Separates two kinds of nothing. With answered false there are no settings at all; with
    // answered true and empty optionals the service replied but holds no usable choice. A stored
    // false for horizon must therefore stay distinct from an empty value.
    void globeSettingsKeepOnlyWhatTheyUnderstand_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<std::optional<QStringList>>("layers");
        QTest::addColumn<std::optional<bool>>("horizon");
        // The 5 among the layers is dropped and the two names around it survive, so one odd entry
        // does not discard the list.
        QTest::newRow("both") << 200 << QByteArray(R"({"layers":["own",5,"other"],"horizon":false})") << true
                              << std::optional<QStringList>({"own", "other"}) << std::optional<bool>(false);
        QTest::newRow("horizon as text") << 200 << QByteArray(R"({"layers":"own","horizon":"true"})") << true
                                         << std::optional<QStringList>() << std::optional<bool>();
        QTest::newRow("no stored choice")
            << 200 << QByteArray("{}") << true << std::optional<QStringList>() << std::optional<bool>();
        QTest::newRow("not an object")
            << 200 << QByteArray("[]") << false << std::optional<QStringList>() << std::optional<bool>();
        // The body holds a valid horizon value, but at a 404 it must not be used.
        QTest::newRow("404") << 404 << QByteArray(R"({"horizon":true})") << false
                             << std::optional<QStringList>() << std::optional<bool>();
    }
    void globeSettingsKeepOnlyWhatTheyUnderstand() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, answered);
        QFETCH(std::optional<QStringList>, layers);
        QFETCH(std::optional<bool>, horizon);
        ApiFixture f;
        f.fake.route("GET", "/me/globe-prefs", FakeReply::json(status, body));
        const std::optional<GlobeAccountPrefs> prefs = await(f.api->getGlobePrefs(tok));
        QCOMPARE(prefs.has_value(), answered);
        // Rows without settings end here, since reading through an empty optional is undefined
        // behaviour.
        if (!prefs) return;
        QCOMPARE(prefs->layers, layers);
        QCOMPARE(prefs->horizon, horizon);
    }

    // The 7 among the hits is skipped, leaving one result whose kind "place" makes isPlace true.
    // The season answer only has to carry its too_wide flag through.
    void searchHitsAndTheAreaSeasonAreRead() {
        ApiFixture f;
        f.fake.route(
            "GET", "/globe/search",
            FakeReply::json(
                200,
                R"({"query":"x","items":[{"kind":"place","label":"Egypt","lat":27,"lon":34,"bbox":"1,2,3,4"},7]})"));
        const GlobeSearchResult result = await(f.api->searchGlobe(tok, "x", {"own"}));
        QCOMPARE(result.items.size(), 1);
        QVERIFY(result.items[0].isPlace());
        f.fake.route("GET", "/globe/season", FakeReply::json(200, R"({"too_wide":true,"bbox":"1,2,3,4"})"));
        QVERIFY(await(f.api->getGlobeSeason(tok, world)).tooWide);
    }

    // Runs the read and each kind of write on one fixture with the same board as the answer, so a
    // call that could not read its result from a full board would fail here.
    void horizonWritesAnswerWithTheWholeBoard() {
        ApiFixture f;
        answerAll(f.fake, FakeReply::json(200, board));
        for (const char *op :
             {"horizon", "createTrip", "patchTrip", "patchSite", "deleteSite", "addSite", "deleteTrip"}) {
            QCOMPARE(runGlobe(*f.api, op), QStringLiteral("ok"));
        }
        // The returned board is read from the answer and not worked out locally, which is why the
        // site just deleted is still listed: the fake's body contains it.
        const HorizonBoard got = await(f.api->deleteHorizonSite(tok, "e1"));
        QCOMPARE(got.trips.size(), 1);
        QCOMPARE(got.trips[0].title, QStringLiteral("Egypt"));
        QCOMPARE(got.sites.size(), 1);
        // Compares with s1, not e1, to prove that siteId is filled from site_id and not from the
        // entry's own id.
        QCOMPARE(got.sites[0].siteId, QStringLiteral("s1"));
    }
};

PELARVINDE_TEST(GlobeEndpointsTest)
#include "tst_globeendpoints.moc"
