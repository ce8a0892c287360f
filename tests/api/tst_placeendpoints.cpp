/*
 * Checks how the API's lookups of sites, places, weather and named lists build their requests and
 * read the answers. The table cases name an operation by a short word; runPlace turns it into a
 * call and hands back a text, so one table can compare requests and another results across many
 * endpoints. The remaining cases call the API directly and look at the fields built from the JSON.
 * Expected labels come from the UI texts, so they depend on the language that is bound.
 */
#include "accesstoken.h"
#include "api/json/jsonfull.h"
#include "api/siteorigin.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "outcomes.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// The separator between the parts of a subtitle, spaces included. Subtitles are compared as whole
// strings, so it has to match exactly.
const QString dot = QStringLiteral(" \u00B7 ");

// The parsed time is used without a check, so only readable ISO times may be passed in.
Instant placeAt(const char *iso) {
    return *Instant::parseIso(QString::fromLatin1(iso));
}

// Makes the call named by op and returns its result as text: "ok", "decoding" or the message of
// the failure. An operation used in a table needs a branch here, otherwise the result is the text
// at the end.
QString runPlace(HttpPelarvindeApi &api, const QString &op) {
    if (op == "site") return outcome(api.getSite(tok, "s1"));
    // The blanks around the query are deliberate. A site search must send them as they are, while
    // the place search below must trim them.
    if (op == "search") return outcome(api.searchSites(tok, " blue hole "));
    if (op == "geocode") return outcome(api.geocodePlaces(tok, "  Dahab ", QStringLiteral("eg")));
    if (op == "geocodeLongCode") return outcome(api.geocodePlaces(tok, "Dahab", QStringLiteral("EGY")));
    if (op == "geocodeBlank") return outcome(api.geocodePlaces(tok, "   "));
    if (op == "reverse") return outcome(api.reverseGeocode(tok, 52.3676, 4.0));
    if (op == "life") return outcome(api.getSiteLife(tok, "s1"));
    if (op == "airTemp")
        return outcome(api.suggestAirTemp(tok, placeAt("2024-05-01T10:30:00+02:00"), 28.5, 34.0));
    if (op == "airTempLatitudeOnly")
        return outcome(api.suggestAirTemp(tok, placeAt("2024-05-01T08:30:00Z"), 28.5, {}));
    if (op == "airTempLongitudeOnly")
        return outcome(api.suggestAirTemp(tok, placeAt("2024-05-01T08:30:00Z"), {}, 34.0));
    if (op == "operators") return outcome(api.listOperators(tok, "blue"));
    if (op == "trips") return outcome(api.listTrips(tok));
    if (op == "categories") return outcome(api.listCategories(tok, "wreck"));
    if (op == "schools") return outcome(api.listDiveSchools(tok));
    if (op == "createSchool") {
        DiveSchool s;
        // The expected request in requests_data is built from a school of the same name, so the
        // two have to be changed together.
        s.name = QStringLiteral("Blue Divers");
        return outcome(api.createDiveSchool(tok, s));
    }
    return QStringLiteral("unknown operation");
}

// The item is pasted in as text, so it can also hold several entries separated by commas, as the
// "schools 200" row does.
QByteArray items(const QByteArray &item) {
    return "{\"items\":[" + item + "]}";
}

// The first hit of a site search answered with the one item.
NamedEntity hitOf(const QByteArray &item) {
    ApiFixture f;
    f.fake.route("GET", "/sites", FakeReply::json(200, items(item)));
    const QList<NamedEntity> hits = await(f.api->searchSites(tok, "x"));
    // Throws because the check macros of Qt Test leave with a bare return, which a function that
    // returns a value cannot use.
    if (hits.size() != 1) throw std::runtime_error("expected one hit");
    return hits[0];
}

} // namespace

class PlaceEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Puts the language back to English after every case, so that texts looked up later do not
    // depend on the case that ran before.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        QTest::newRow("site") << "site"
                              << "GET /sites/s1";
        QTest::newRow("site search, query as given") << "search"
                                                     << "GET /sites?q=%20blue%20hole%20";
        QTest::newRow("geocode") << "geocode"
                                 << "GET /meteo/geocode?q=Dahab&count=3&country_code=eg";
        // A three-letter country code is dropped and the search goes out without it. The
        // two-letter code in the row above is sent as given, in lower case.
        QTest::newRow("geocode, three-letter code") << "geocodeLongCode"
                                                    << "GET /meteo/geocode?q=Dahab&count=3";
        // After trimming nothing is left to look for, so the call must end without asking the
        // service.
        QTest::newRow("geocode of blanks sends nothing") << "geocodeBlank"
                                                         << "<none>";
        // The longitude 4.0 keeps its decimal place in the query and is not shortened to 4.
        QTest::newRow("reverse") << "reverse"
                                 << "GET /meteo/reverse?latitude=52.3676&longitude=4.0";
        QTest::newRow("life") << "life"
                              << "GET /sites/s1/life";
        // The offset is converted to UTC, milliseconds are added and the colons are encoded as
        // %3A.
        QTest::newRow("air temperature, in UTC")
            << "airTemp"
            << "GET /meteo/air-temp?at=2024-05-01T08%3A30%3A00.000Z&latitude=28.5&longitude=34.0";
        QTest::newRow("air temperature, latitude alone")
            << "airTempLatitudeOnly"
            << "GET /meteo/air-temp?at=2024-05-01T08%3A30%3A00.000Z&latitude=28.5";
        // The two coordinates are not treated alike: a latitude alone is still sent, but a
        // longitude alone stops the request.
        QTest::newRow("air temperature, longitude alone sends nothing") << "airTempLongitudeOnly"
                                                                        << "<none>";
        QTest::newRow("operators") << "operators"
                                   << "GET /operators?q=blue";
        // An empty query is sent as a bare q with no equals sign. The parameter is not left out.
        QTest::newRow("trips, empty query still sent") << "trips"
                                                       << "GET /trips?q";
        QTest::newRow("categories") << "categories"
                                    << "GET /categories?q=wreck";
        // Schools are read from the same path as operators, here with an empty query.
        QTest::newRow("schools") << "schools"
                                 << "GET /operators?q";
        // The body is taken from the school's own toJson, so this row checks that exactly this
        // JSON is sent, not which fields it contains.
        QTest::newRow("new school") << "createSchool"
                                    << "POST /operators " + [] {
                                           DiveSchool s;
                                           s.name = QStringLiteral("Blue Divers");
                                           return QString::fromUtf8(json::dump(s.toJson()));
                                       }();
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, sent);
        ApiFixture f;
        // Every request gets 418. Only what was sent matters here, so the result of the call is
        // ignored and no valid bodies are needed.
        answerAll(f.fake, FakeReply::json(418, "{}"));
        runPlace(*f.api, op);
        QCOMPARE(lastSent(f.fake), sent);
    }

    // A refused lookup mostly counts as "ok", because the app can go on without a suggestion.
    // Loading a site, loading the schools and adding a school report their own message instead. A
    // 200 whose body has the wrong shape gives "decoding" even for lookups that put up with a
    // refusal.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("site 200") << "site" << 200 << QByteArray(R"({"id":"s1","name":"Reef"})") << "ok";
        QTest::newRow("site 404") << "site" << 404 << QByteArray("{}") << t("errSiteLoad");
        QTest::newRow("search refused") << "search" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("search with a text item")
            << "search" << 200 << QByteArray(R"({"items":["x"]})") << "decoding";
        // One entry that cannot be read spoils the whole search; it is not skipped.
        QTest::newRow("search hit without a name")
            << "search" << 200 << items(R"({"id":"s1"})") << "decoding";
        // The count 1.5 is a number but not a whole one, and it is neither rounded nor ignored.
        QTest::newRow("search hit, dive count not whole")
            << "search" << 200 << items(R"({"id":"s1","name":"R","own_dive_count":1.5})") << "decoding";
        QTest::newRow("geocode refused") << "geocode" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("geocode with a text item")
            << "geocode" << 200 << QByteArray(R"({"items":[1]})") << "decoding";
        QTest::newRow("reverse refused") << "reverse" << 404 << QByteArray("{}") << "ok";
        QTest::newRow("life refused") << "life" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("air temperature refused") << "airTemp" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("named list refused") << "trips" << 403 << QByteArray("{}") << "ok";
        QTest::newRow("named entry without an id")
            << "trips" << 200 << items(R"({"name":"Egypt"})") << "decoding";
        // The text entry "x" and the missing name are tolerated here, although the same faults
        // make a site search fail with "decoding".
        QTest::newRow("schools 200") << "schools" << 200 << items(R"({"id":"o1"},"x")") << "ok";
        QTest::newRow("schools 500") << "schools" << 500 << QByteArray("{}") << t("errSchoolsLoad");
        QTest::newRow("new school 201") << "createSchool" << 201 << QByteArray(R"({"id":"o1"})") << "ok";
        // The body is the same as in the row above, so it is the status alone that turns this into
        // a failure.
        QTest::newRow("new school 200 is refused")
            << "createSchool" << 200 << QByteArray(R"({"id":"o1"})") << t("errSchoolAdd");
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiFixture f;
        answerAll(f.fake, FakeReply::json(status, body));
        QCOMPARE(runPlace(*f.api, op), expected);
    }

    // One hit with nearly every fact filled in. The owner's name loses its blanks, and of the
    // buddies only " Bo " and "Cy" remain, since the empty text and the number 3 are passed over.
    void aSiteHitIsBuiltFromItsFacts() {
        const NamedEntity hit = hitOf(
            R"({"id":"s1","name":"Blue Hole","source":"shared","owner_name":"  Ana ","region":"Sinai","country_code":"EG","water_type":"salt","altitude_class":"sea","latitude":28.5,"longitude":34.5,"own_dive_count":2,"also_buddy":[" Bo ","",3,"Cy"]})");
        QCOMPARE(hit.id, QStringLiteral("s1"));
        QCOMPARE(hit.source, QStringLiteral("shared"));
        QCOMPARE(hit.ownerName, std::optional<QString>("Ana"));
        QCOMPARE(hit.region, std::optional<QString>("Sinai"));
        QCOMPARE(hit.waterType, std::optional<QString>("salt"));
        QCOMPARE(hit.latitude, std::optional<double>(28.5));
        // Three parts in a fixed order: the place "Sinai, EG", where the site comes from, and the
        // buddies who know it as well.
        QCOMPARE(hit.subtitle,
                 std::optional<QString>("Sinai, EG" + dot + t("siteOriginFromBuddy", {{"name", "Ana"}}) +
                                        dot + t("siteAlsoBuddy", {{"names", "Bo, Cy"}})));
    }

    // Each row changes one or two facts and shows which part of the subtitle follows from them.
    // Parts without a value are left out together with their separator.
    void siteHitSubtitles_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("subtitle");
        // A site with no source counts as the user's own.
        QTest::newRow("own, nothing else") << QByteArray(R"({"id":"s","name":"n"})") << t("siteOriginMine");
        // When both are given, the place is shown, trimmed, and the region is not.
        QTest::newRow("place before region")
            << QByteArray(R"({"id":"s","name":"n","place":" Dahab ","region":"Sinai"})")
            << "Dahab" + dot + t("siteOriginMine");
        // A region made of blanks counts as missing, so the country stands alone without a comma
        // in front of it.
        QTest::newRow("blank region left out")
            << QByteArray(R"({"id":"s","name":"n","region":"  ","country_code":"EG"})")
            << "EG" + dot + t("siteOriginMine");
        QTest::newRow("shared without an owner") << QByteArray(R"({"id":"s","name":"n","source":"shared"})")
                                                 << t("siteOriginFromBuddy", {{"name", t("aBuddy")}});
        // The external source is matched without regard to case, unlike the source itself.
        QTest::newRow("OpenDiveMap in mixed case")
            << QByteArray(R"({"id":"s","name":"n","source":"catalog","external_source":"OpenDiveMap"})")
            << t("catalogOdm");
        QTest::newRow("Marlofeen")
            << QByteArray(R"({"id":"s","name":"n","source":"catalog","external_source":"marlofeen"})")
            << t("catalogMarlofeen");
        QTest::newRow("another catalogue")
            << QByteArray(R"({"id":"s","name":"n","source":"catalog","external_source":"x"})")
            << t("siteOriginCatalog");
        // "Catalog" is not the known "catalog", so it is shown as it came.
        QTest::newRow("source compared exactly")
            << QByteArray(R"({"id":"s","name":"n","source":"Catalog"})") << QStringLiteral("Catalog");
        // Only the year is shown. A date in the middle of the year gives 2023 in any time zone.
        QTest::newRow("own, last dived")
            << QByteArray(R"({"id":"s","name":"n","last_dived_at":"2023-07-01T12:00:00Z"})")
            << t("siteOriginMine") + dot + t("siteLastDived", {{"year", "2023"}});
        QTest::newRow("last dived of another's site not shown")
            << QByteArray(
                   R"({"id":"s","name":"n","source":"shared","owner_name":"Ana","last_dived_at":"2023-07-01T12:00:00Z"})")
            << t("siteOriginFromBuddy", {{"name", "Ana"}});
        // A time that cannot be parsed drops that part of the subtitle; the hit itself is still
        // accepted.
        QTest::newRow("unreadable last dive ignored")
            << QByteArray(R"({"id":"s","name":"n","last_dived_at":"soon"})") << t("siteOriginMine");
        // The fourth buddy is left out without any sign that there are more.
        QTest::newRow("only three buddies")
            << QByteArray(R"({"id":"s","name":"n","also_buddy":["A","B","C","D"]})")
            << t("siteOriginMine") + dot + t("siteAlsoBuddy", {{"names", "A, B, C"}});
    }
    void siteHitSubtitles() {
        QFETCH(QByteArray, item);
        QFETCH(QString, subtitle);
        QCOMPARE(hitOf(item).subtitle, std::optional<QString>(subtitle));
    }

    // Trips, operators and categories are read alike: the source is the name of the list, and the
    // subtitle is the city or, if there is none, the country.
    void namedEntries_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("source");
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<std::optional<double>>("price");
        QTest::newRow("trip") << "trips" << QByteArray(R"({"id":"t1","name":"Egypt"})") << "trips"
                              << std::optional<QString>() << std::optional<double>();
        // The price arrives as the whole number 25 and must be read as 25.0.
        QTest::newRow("operator in a city")
            << "operators"
            << QByteArray(
                   R"({"id":"o1","name":"B","city":"Dahab","country":"EG","last_price_amount":25,"last_price_currency":"EUR"})")
            << "operators" << std::optional<QString>("Dahab") << std::optional<double>(25.0);
        QTest::newRow("operator by country")
            << "operators" << QByteArray(R"({"id":"o1","name":"B","country":"EG"})") << "operators"
            << std::optional<QString>("EG") << std::optional<double>();
        // An empty city is still a city, so the country EG does not take its place. A site's blank
        // region, by contrast, is passed over.
        QTest::newRow("empty city stays")
            << "categories" << QByteArray(R"({"id":"c1","name":"W","city":"","country":"EG"})")
            << "categories" << std::optional<QString>("") << std::optional<double>();
    }
    void namedEntries() {
        QFETCH(QString, op);
        QFETCH(QByteArray, item);
        QFETCH(QString, source);
        QFETCH(std::optional<QString>, subtitle);
        QFETCH(std::optional<double>, price);
        ApiFixture f;
        answerAll(f.fake, FakeReply::json(200, items(item)));
        // Any op other than "trips" and "operators" ends up with the categories, so a row for a
        // new list needs its own branch.
        const QList<NamedEntity> entries = op == "trips"       ? await(f.api->listTrips(tok))
                                           : op == "operators" ? await(f.api->listOperators(tok, ""))
                                                               : await(f.api->listCategories(tok, ""));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].source, source);
        QCOMPARE(entries[0].subtitle, subtitle);
        QCOMPARE(entries[0].lastPriceAmount, price);
        if (price) QCOMPARE(entries[0].lastPriceCurrency, std::optional<QString>("EUR"));
    }

    // With status 200, a body that is null, empty, a list or a place whose label is null means
    // that nothing was found. None of these may raise a decoding error.
    void reverseLookups_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::newRow("a place")
            << QByteArray(R"({"label":"Dahab","latitude":28.5,"longitude":34.5,"country_code":"EG"})")
            << std::optional<QString>("Dahab");
        QTest::newRow("null") << QByteArray("null") << std::optional<QString>();
        QTest::newRow("empty") << QByteArray() << std::optional<QString>();
        QTest::newRow("nothing named")
            << QByteArray(R"({"latitude":1,"longitude":2,"label":null})") << std::optional<QString>();
        QTest::newRow("a list") << QByteArray("[]") << std::optional<QString>();
    }
    void reverseLookups() {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, label);
        ApiFixture f;
        f.fake.route("GET", "/meteo/reverse", FakeReply::json(200, body));
        const std::optional<GeoHit> hit = await(f.api->reverseGeocode(tok, 1.0, 2.0));
        // The hit is reduced to its label, so one comparison covers both a place that was found
        // and a missing one.
        QCOMPARE(hit ? std::optional<QString>(hit->label) : std::nullopt, label);
    }

    // Each route set here replaces the answer for the call that follows it, so a route and its
    // call have to stay together.
    void lookUpAnswersAreRead() {
        ApiFixture f;
        f.fake.route(
            "GET", "/meteo/geocode",
            FakeReply::json(200, R"({"items":[{"label":"Dahab","latitude":28.5,"longitude":34.5}]})"));
        const QList<GeoHit> places = await(f.api->geocodePlaces(tok, "Dahab"));
        QCOMPARE(places.size(), 1);
        QCOMPARE(places[0].longitude, 34.5);

        // A null temperature and, below, a missing one both give no suggestion. The value must not
        // turn into 0 degrees.
        f.fake.route("GET", "/meteo/air-temp", FakeReply::json(200, R"({"celsius":null})"));
        QVERIFY(!await(f.api->suggestAirTemp(tok, placeAt("2024-05-01T08:30:00Z"), 1.0, 2.0)));
        f.fake.route("GET", "/meteo/air-temp", FakeReply::json(200, R"({"label":"x"})"));
        QVERIFY(!await(f.api->suggestAirTemp(tok, placeAt("2024-05-01T08:30:00Z"), 1.0, 2.0)));
        f.fake.route("GET", "/meteo/air-temp", FakeReply::json(200, R"({"celsius":26.5})"));
        const std::optional<AirTempSuggestion> air =
            await(f.api->suggestAirTemp(tok, placeAt("2024-05-01T08:30:00Z"), 1.0, 2.0));
        QVERIFY(air);
        QCOMPARE(air->celsius, 26.5);

        f.fake.route("GET", "/sites/s1",
                     FakeReply::json(200, R"({"id":"s1","name":"Reef","source":"catalog"})"));
        QCOMPARE(await(f.api->getSite(tok, "s1")).source, QStringLiteral("catalog"));
        // A refused request for the life at a site gives an empty list, so the caller cannot tell
        // it from a site with nothing recorded.
        f.fake.route("GET", "/sites/s1/life", FakeReply::json(500, "{}"));
        QVERIFY(await(f.api->getSiteLife(tok, "s1")).isEmpty());
    }
};

PELARVINDE_TEST(PlaceEndpointsTest)
#include "tst_placeendpoints.moc"
