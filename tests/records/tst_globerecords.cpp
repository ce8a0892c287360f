/*
 * Pins the JSON readers behind the globe: markers and their pages, temperature cells, search hits,
 * place lookups, directory entries, horizon boards and account preferences. Some records are then
 * turned into others, a search hit into a marker and a directory entry into a search hit, and the
 * cases fix which ids, layers and texts come out of that step. Readers differ in how they treat
 * the same kind of bad value, so a rule seen in one can't be assumed in the next. Expected labels
 * are looked up through UiCopy, whose language binding is shared between cases.
 */
#include "api/directorydistance.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/directoryrecords.h"
#include "api/records/globerecords.h"
#include "api/records/horizonrecords.h"
#include "api/records/placerecords.h"
#include "jsontext.h"
#include "l10n/uicopy.h"
#include "localescope.h"
#include "testregistry.h"

namespace {

// Lays extra over a complete external marker and reads the result. Keys in extra replace the base
// values and the rest stays valid, so a refusal can be put down to the field the case names.
GlobeMarker marker(const Json &extra) {
    Json m = {
        {"site_id", "s1"}, {"layer", "external"}, {"lat", 12.1}, {"lon", -68.3}, {"label", "Klein Bonaire"}};
    m.update(extra);
    return GlobeMarker::fromJson(m);
}
} // namespace

class GlobeRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markerDefaultsAndRefusals() {
        const auto m = marker(Json::object());
        // A marker without a cluster count stands for itself, hence 1 and not 0.
        QCOMPARE(m.clustered, 1);
        QCOMPARE(m.diveCount, 0);
        QCOMPARE(m.position, (GeoPosition{12.1, -68.3}));
        QVERIFY(!m.externalSource && !m.lastDiveAt && !m.clusterLevel);

        // Each pass starts from a fresh, complete marker and removes one key, so each of the five
        // fields is shown to be required on its own.
        for (const char *key : {"site_id", "layer", "lat", "lon", "label"}) {
            Json m = {{"site_id", "s1"}, {"layer", "own"}, {"lat", 1}, {"lon", 2}, {"label", "x"}};
            m.erase(key);
            QVERIFY_THROWS_EXCEPTION(JsonReadError, GlobeMarker::fromJson(m));
        }
        // The cluster count refuses a float, even a whole one like 2.0, whereas nearby_km in
        // searchHits is cut from 12.9 to 12.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, marker(j(R"({"clustered": 2.0})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, marker(j(R"({"last_dive_at": 5})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, marker(j(R"({"lat": "12.1"})")));
    }

    void sourceLabel_data() {
        // Each row is laid over marker()'s base, which has the external layer and names no source,
        // so "{}" tests the plain fallback.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("argument"); // the placeholder's value, when the text has one
        QTest::newRow("own") << QByteArray(R"({"layer": "own"})") << "ownLogbook"
                             << "";
        // Spaces around the name are trimmed. A name made of nothing but spaces falls back to the
        // unnamed text, as the next row shows.
        QTest::newRow("buddy named") << QByteArray(R"({"layer": "other", "buddy_name": " Mia "})")
                                     << "buddyNamed"
                                     << "Mia";
        QTest::newRow("buddy blank") << QByteArray(R"({"layer": "other", "buddy_name": "   "})") << "buddy"
                                     << "";
        // Source words are trimmed and matched without regard to case, so "OpenDiveMap " is still
        // recognised.
        QTest::newRow("odm via source, mixed case")
            << QByteArray(R"({"source": "OpenDiveMap "})") << "sourceOdm"
            << "";
        // With both keys present, external_source decides and source is ignored.
        QTest::newRow("external source wins")
            << QByteArray(R"({"external_source": "marlofeen", "source": "opendivemap"})") << "sourceMarlofeen"
            << "";
        QTest::newRow("deep map") << QByteArray(R"({"external_source": "opendeepmap"})") << "sourceOdeep"
                                  << "";
        QTest::newRow("catalog") << QByteArray(R"({"source": "catalog"})") << "catalogSource"
                                 << "";
        QTest::newRow("nothing") << QByteArray("{}") << "catalogSource"
                                 << "";
        QTest::newRow("blank") << QByteArray(R"({"source": "  "})") << "catalogSource"
                               << "";
        // A word without a text of its own is still shown, but trimmed and in lower case: "
        // Reef-Check " becomes "reef-check".
        QTest::newRow("unknown word") << QByteArray(R"({"source": " Reef-Check "})") << "sourceColonRaw"
                                      << "reef-check";
    }
    void sourceLabel() {
        QFETCH(QByteArray, extra);
        QFETCH(QString, key);
        QFETCH(QString, argument);
        // The placeholder is called name in the buddy text and source in the text for unknown
        // words. Rows with an empty argument use neither.
        const QString name = key == "buddyNamed" ? QStringLiteral("name") : QStringLiteral("source");
        const QString expected = argument.isEmpty() ? UiCopy::t(key) : UiCopy::t(key, {{name, argument}});
        QCOMPARE(marker(Json::parse(extra.toStdString())).sourceLabel(), expected);
    }

    void pages() {
        const auto page = GlobePageResult::fromJson(
            j(R"({"items": [], "skipped_layers": ["other", 3], "truncated": true})"));
        QVERIFY(page.items.isEmpty());
        // Skipped layers are read as text, so 3 is kept as "3"; accountPrefs shows a layer list
        // that drops such a number.
        QCOMPARE(page.skippedLayers, (QStringList{"other", "3"}));
        // A page must bring an items list, and one bad entry refuses all of it. GlobeSearchResult
        // differs on both points: it accepts a missing list and passes over entries that aren't
        // objects.
        for (const char *bad : {"{}", R"({"items": null})", R"({"items": {}})", R"({"items": [1]})",
                                R"({"items": [{"site_id": "s", "layer": "own", "lon": 1, "label": "x"}]})",
                                R"({"items": [], "truncated": "no"})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, GlobePageResult::fromJson(j(bad)));
    }

    void temperatureCells() {
        // The observation time "?" is no date, yet the cell is still read. Mode, kind and depth
        // are absent here and get the defaults checked below.
        const auto c =
            GlobeTempCell::fromJson(j(R"({"lat": 1, "lon": 2, "celsius": 24.5, "observed_at": "?"})"));
        QCOMPARE(c.mode, QStringLiteral("sst"));
        QCOMPARE(c.kind, QStringLiteral("meteo"));
        QCOMPARE(c.depth, QStringLiteral("surface"));
        QCOMPARE(c.celsius, 24.5);
        // The temperature has no default, so a cell without one is refused rather than shown as
        // zero degrees.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, GlobeTempCell::fromJson(j(R"({"lat": 1, "lon": 2})")));
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError, GlobeTempCell::fromJson(j(R"({"lat": 1, "lon": 2, "celsius": 3, "source": 1})")));
    }

    void searchHits() {
        const auto hit = GlobeSearchHit::fromJson(j(R"({"lat": 1, "lon": 2, "nearby_km": 12.9,
            "preview": [{"kind": "place", "lat": 3, "lon": 4, "label": "Inside"}, "x"]})"));
        QCOMPARE(hit.kind, QStringLiteral("site"));
        QVERIFY(!hit.isPlace());
        QCOMPARE(*hit.nearbyKm, 12);
        QCOMPARE(hit.bbox, QString());
        QCOMPARE(hit.preview.size(), 1);
        // The kind given inside a preview isn't taken over: the entry says "place" and reads as
        // "site".
        QCOMPARE(hit.preview[0].kind, QStringLiteral("site"));
        QCOMPARE(hit.preview[0].label, QStringLiteral("Inside"));

        QVERIFY_THROWS_EXCEPTION(JsonReadError, GlobeSearchHit::fromJson(j(R"({"lat": 1})")));
        // A preview entry that isn't an object is skipped, but an object there that can't be read
        // refuses the whole hit.
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError, GlobeSearchHit::fromJson(j(R"({"lat": 1, "lon": 2, "preview": [{"lat": 1}]})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 GlobeSearchHit::fromJson(j(R"({"lat": 1, "lon": 2, "own_site_id": 3})")));

        const auto result =
            GlobeSearchResult::fromJson(j(R"({"query": "bon", "items": [{"lat": 1, "lon": 2}, 7]})"));
        QCOMPARE(result.items.size(), 1);
        QVERIFY(GlobeSearchResult::fromJson(Json::object()).items.isEmpty());
    }

    void hitAsMarker_data() {
        QTest::addColumn<QByteArray>("hit");
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<QString>("layer");
        // A place has no site id, so its marker gets one built from "place", the place kind and
        // the label. Without a place kind the word "place" fills that slot too, giving
        // place:place:Lisbon. These hits name no layer and come out as external.
        QTest::newRow("place without kind details")
            << QByteArray(R"({"kind": "place", "label": "Lisbon", "lat": 1, "lon": 2})")
            << "place:place:Lisbon"
            << "external";
        QTest::newRow("country place")
            << QByteArray(
                   R"({"kind": "place", "place_kind": "country", "label": "Malta", "lat": 1, "lon": 2})")
            << "place:country:Malta"
            << "external";
        // A hit with its own site id and layer passes both on unchanged.
        QTest::newRow("site with layer")
            << QByteArray(R"({"site_id": "s9", "layer": "own", "label": "Pier", "lat": 1, "lon": 2})") << "s9"
            << "own";
    }
    void hitAsMarker() {
        QFETCH(QByteArray, hit);
        QFETCH(QString, siteId);
        QFETCH(QString, layer);
        const auto m = GlobeSearchHit::fromJson(Json::parse(hit.toStdString())).asMarker();
        QCOMPARE(m.siteId, siteId);
        QCOMPARE(m.layer, layer);
        QCOMPARE(m.clustered, 1);
        QCOMPARE(m.position, (GeoPosition{1, 2}));
        // One hit becomes one marker with a count of 1, so nothing ties it to a cluster.
        QVERIFY(!m.clusterId && !m.clusterLevel && !m.parentId && !m.lastDiveAt);
    }

    void geoHitsAndSuggestions() {
        const auto hit = GeoHit::fromJson(j(R"({"label": "Delft", "latitude": 52, "longitude": 4.36})"));
        QCOMPARE(hit.latitude, 52.0);
        QVERIFY(!hit.countryCode);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, GeoHit::fromJson(j(R"({"label": "Delft", "latitude": 52})")));

        const auto s = AirTempSuggestion::fromJson(j(R"({"celsius": 21, "place": "Delft"})"));
        QCOMPARE(s.celsius, 21.0);
        QCOMPARE(s.label, QStringLiteral("Historical weather"));
        for (const char *bad : {"{}", R"({"celsius": "21"})", R"({"celsius": null})"}) {
            // Written out by hand because the exception macro checks the type alone, and here the
            // message counts too: a missing, textual or null temperature must each report "missing
            // celsius".
            try {
                AirTempSuggestion::fromJson(j(bad));
                // Reached when no exception came; QFAIL records the failure and leaves the slot.
                QFAIL("read without a temperature");
            } catch (const JsonReadError &e) {
                QCOMPARE(QByteArray(e.what()), QByteArray("missing celsius"));
            }
        }
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 AirTempSuggestion::fromJson(j(R"({"celsius": 1, "label": 2})")));
    }

    void directory() {
        const auto hit =
            DirectoryHit::fromJson(j(R"({"id": 42, "lat": "52.1", "lon": true, "distance_m": "far",
            "operator_id": 7, "sources": [{"provider": "osm", "id": 9}, "x"], "confidence": 3})"));
        QCOMPARE(hit.id, QStringLiteral("42"));
        // Coordinates and distance are read leniently: the text "52.1" gives 52.1, while the flag
        // true and the word "far" give 0.0 instead of an error.
        QCOMPARE(hit.lat, 52.1);
        QCOMPARE(hit.lon, 0.0);
        QCOMPARE(hit.distanceM, 0.0);
        QCOMPARE(*hit.operatorId, QStringLiteral("7"));
        QCOMPARE(hit.attribution, QString());
        QVERIFY(!hit.suggested && !hit.alreadyInLogbook);

        // A school without an id must never be addressed as "null".
        QCOMPARE(DirectoryHit::fromJson(j(R"({"id": null})")).id, QString());
        QCOMPARE(DirectoryHit::fromJson(Json::object()).id, QString());

        // The leniency ends here: numbers are refused for name, provider and email, text is
        // refused for suggested, and confidence takes the 3 above but not 0.5.
        for (const char *bad : {R"({"name": 1})", R"({"sources": [{"provider": 1}]})",
                                R"({"confidence": 0.5})", R"({"email": 1})", R"({"suggested": "yes"})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, DirectoryHit::fromJson(j(bad)));

        const auto list =
            DirectoryListResult::fromJson(j(R"({"items": [{"name": "Dive Inn"}, 1], "stale": true})"));
        QCOMPARE(list.items.size(), 1);
        QVERIFY(list.stale && !list.disabled && !list.blocked);
        // The argument sets disabled and nothing else; the list, the attribution and the other
        // flags stay empty or false.
        const auto off = DirectoryListResult::empty(true);
        QVERIFY(off.disabled && off.items.isEmpty() && !off.stale && off.attribution.isEmpty() &&
                !off.blocked);
        QVERIFY(!DirectoryListResult::empty(false).disabled);
    }

    void directoryLines() {
        testing::LocaleScope scope(QStringLiteral("en_US"));
        const auto here = DirectoryHit::fromJson(j(R"({"id": 7, "name": "Dive Inn", "lat": 52, "lon": 4.36,
            "distance_m": 0, "city": "Delft", "country_code": "NL", "attribution": "OpenStreetMap"})"));
        // A distance of 0 is still printed. The parts are joined in the order distance, city,
        // attribution, while the search hit made from the same entry shows the city alone.
        QCOMPARE(here.subtitle(), formatDirectoryDistance(0) + " · Delft · OpenStreetMap");
        const auto hit = here.asSearchHit();
        QCOMPARE(*hit.subtitle, QStringLiteral("Delft"));
        QCOMPARE(hit.kind, QStringLiteral("operator"));
        QCOMPARE(*hit.layer, QStringLiteral("operator"));
        QCOMPARE(*hit.siteId, QStringLiteral("7"));
        QCOMPARE(hit.label, QStringLiteral("Dive Inn"));
        QCOMPARE(hit.position, (GeoPosition{52, 4.36}));
        QCOMPARE(*hit.countryCode, QStringLiteral("NL"));
        QVERIFY(hit.bbox.isEmpty() && hit.preview.isEmpty() && !hit.catalog && !hit.region && !hit.photoUrl);
        QCOMPARE(hit.siteCount + hit.diveCount, 0);

        const auto far = DirectoryHit::fromJson(j(R"({"id": "d", "distance_m": "1250", "city": ""})"));
        // The empty city is left out together with its separator.
        QCOMPARE(far.subtitle(), formatDirectoryDistance(1250));
        // Without a city the search hit shows the distance instead, read here from the text
        // "1250". With neither, as on the next line, its subtitle is set but empty.
        QCOMPARE(*far.asSearchHit().subtitle, formatDirectoryDistance(1250));
        QCOMPARE(*DirectoryHit::fromJson(j(R"({"id": "d"})")).asSearchHit().subtitle, QString());
        // Without an id the hit names no site at all rather than an empty one.
        QVERIFY(!DirectoryHit::fromJson(Json::object()).asSearchHit().siteId);
    }

    void horizon() {
        // A site without a name gets its default while it is read, so the language has to be bound
        // before fromJson and stay bound until the expected text is looked up.
        UiCopy::bind(QStringLiteral("nl"));
        const auto board =
            HorizonBoard::fromJson(j(R"({"sites": [{"id": "h1", "site_id": "s1", "max_depth_m": 30}],
            "trips": [{"id": "t1", "country_codes": ["MT", null], "sort": 2}, 4]})"));
        QCOMPARE(board.sites[0].name, UiCopy::t(QStringLiteral("site")));
        // The binding outlasts this case, so English is bound before the rest runs.
        UiCopy::bind(QStringLiteral("en"));
        QVERIFY(!board.sites[0].priority && !board.sites[0].dived);
        QCOMPARE(board.trips.size(), 1);
        QCOMPARE(board.trips[0].title, QString());
        QCOMPARE(board.trips[0].countryCodes, (QStringList{"MT", "null"}));

        // An id alone isn't enough for a horizon site; it must also say which site it refers to.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, HorizonSiteView::fromJson(j(R"({"id": "h"})")));
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError, HorizonSiteView::fromJson(j(R"({"id": "h", "site_id": "s", "water_type": 1})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 HorizonTripView::fromJson(j(R"({"id": "t", "target_year": 2025.0})")));
    }

    void accountPrefs() {
        const auto prefs =
            GlobeAccountPrefs::fromJson(j(R"({"layers": ["own", 3, "other"], "horizon": "yes"})"));
        // The number among the layers is dropped rather than turned into text, and the word "yes"
        // leaves horizon unset.
        QCOMPARE(*prefs.layers, (QStringList{"own", "other"}));
        QVERIFY(!prefs.horizon);
        const auto odd = GlobeAccountPrefs::fromJson(j(R"({"layers": "own", "horizon": false})"));
        QVERIFY(!odd.layers);
        // A given false is kept as a value, so it can be told from a preference that is unset.
        QCOMPARE(*odd.horizon, false);
        QVERIFY(!GlobeAccountPrefs::fromJson(j("[]")).layers);
    }
};

PELARVINDE_TEST(GlobeRecordsTest)
#include "tst_globerecords.moc"
