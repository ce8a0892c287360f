/*
 * Checks the client's calls for dive operators, the operator directory, species and timeline
 * suggestions. One dispatcher turns an operation's name into a client call and its outcome into
 * text, so two tables can share it: the first compares the request that was sent, the second what
 * a given status and body lead to. Separate tests then look at the returned values. The tables
 * expect a failing write to give a message of its own, while directory and species reads pass over
 * a failure and come back with little or nothing.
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

// One complete entry and an attribution. It is also sent with a 500, to show that a good body does
// not rescue a failed status.
const QByteArray directory =
    R"({"items":[{"id":"x1","name":"Blue Divers","lat":1,"lon":2,"distance_m":800}],"attribution":"OSM"})";

// Used for the call and for the expected body, so both sides of that comparison change together.
DiveSchool school() {
    DiveSchool s;
    s.id = QStringLiteral("o1");
    s.name = QStringLiteral("Blue Divers");
    s.city = QStringLiteral("Dahab");
    return s;
}

// Keeps the arguments of each call in one place, so a table row needs just a name. The final text
// is no valid outcome, so a misspelt name fails the outcome table.
QString runOperator(HttpPelarvindeApi &api, const QString &op) {
    const std::optional<QString> none;
    if (op == "createOperator")
        return outcome(api.createOperator(tok, "Blue Divers", "Dahab", "EG", "Main 1"));
    if (op == "createOperatorBare") return outcome(api.createOperator(tok, "Blue Divers", "", "", ""));
    if (op == "adopt") return outcome(api.adoptOperator(tok, "x1"));
    if (op == "adoptName") return outcome(api.adoptOperator(tok, "x1", true));
    // The padded query and the lower-case country code are deliberate: the request should carry
    // "blue" and "NL".
    if (op == "search") return outcome(api.directorySearch(tok, "  blue  ", QStringLiteral("nl"), 52.5, 4.0));
    if (op == "searchLongCode") return outcome(api.directorySearch(tok, "blue", QStringLiteral("NLD")));
    // Without its spaces this is a single letter, too short to search for, although three
    // characters are passed in.
    if (op == "searchOneLetter") return outcome(api.directorySearch(tok, " b ", QStringLiteral("NL")));
    if (op == "nearby") return outcome(api.directoryNearby(tok, 52.3676, 4.0, 40000));
    if (op == "nearbySite")
        return outcome(api.directoryNearby(tok, 1.5, 2.5, 40000,
                                           QStringLiteral("0192f0e4-6a7b-7c00-8d9e-0123456789ab")));
    // This id is 36 characters long with hyphens, just like the real one above, so checking the
    // length alone would let it through.
    if (op == "nearbyDraft")
        return outcome(api.directoryNearby(tok, 1.5, 2.5, 40000,
                                           QStringLiteral("draft-f0e4-6a7b-7c00-8d9e-0123456789")));
    // The same digits as the accepted id but without hyphens, 32 characters in all. This form is
    // left out of the request too.
    if (op == "nearbyShortId")
        return outcome(
            api.directoryNearby(tok, 1.5, 2.5, 40000, QStringLiteral("0192f0e46a7b7c008d9e0123456789ab")));
    if (op == "patchSchool") return outcome(api.patchDiveSchool(tok, school()));
    if (op == "deleteSchool") return outcome(api.deleteDiveSchool(tok, "o1"));
    if (op == "taxa") return outcome(api.searchTaxa(tok, " ab "));
    if (op == "taxaOneLetter") return outcome(api.searchTaxa(tok, " a "));
    if (op == "taxon") return outcome(api.getTaxon(tok, "tx1"));
    if (op == "collection") return outcome(api.getLifeCollection(tok));
    // An empty id must act like no id at all, not send an empty compare_user_id.
    if (op == "collectionEmptyBuddy") return outcome(api.getLifeCollection(tok, QStringLiteral("")));
    if (op == "collectionCompared") return outcome(api.getLifeCollection(tok, QStringLiteral("u2")));
    if (op == "feed")
        return outcome(api.suggestTimelineFeed(tok, "https://dive.example/rss", "Dive news", "NL"));
    if (op == "feedBare") return outcome(api.suggestTimelineFeed(tok, "https://dive.example/rss", "", ""));
    return QStringLiteral("unknown operation");
}

} // namespace

class OperatorEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        QTest::newRow("new operator")
            << "createOperator"
            << R"(POST /operators {"name":"Blue Divers","city":"Dahab","country":"EG","address":"Main 1"})";
        // Empty city, country and address are left out of the body, not sent as empty strings.
        QTest::newRow("new operator by name only") << "createOperatorBare"
                                                   << R"(POST /operators {"name":"Blue Divers"})";
        QTest::newRow("adopt") << "adopt"
                               << R"(POST /operators/adopt {"directory_id":"x1","name_only":false})";
        QTest::newRow("adopt the name") << "adoptName"
                                        << R"(POST /operators/adopt {"directory_id":"x1","name_only":true})";
        QTest::newRow("directory search")
            << "search"
            << "GET /operators/directory/search?q=blue&country_code=NL&lat=52.5&lon=4.0";
        // The code is dropped and the search still goes out: a country that does not fit the
        // two-letter form widens the search instead of stopping it.
        QTest::newRow("three-letter country code") << "searchLongCode"
                                                   << "GET /operators/directory/search?q=blue";
        QTest::newRow("one letter sends nothing") << "searchOneLetter"
                                                  << "<none>";
        QTest::newRow("nearby") << "nearby"
                                << "GET /operators/directory/nearby?lat=52.3676&lon=4.0&radius_m=40000";
        // The text compares the whole query, so the order of its parameters counts as well:
        // site_id comes before radius_m.
        QTest::newRow("nearby a site")
            << "nearbySite"
            << "GET "
               "/operators/directory/"
               "nearby?lat=1.5&lon=2.5&site_id=0192f0e4-6a7b-7c00-8d9e-0123456789ab&radius_m=40000";
        // The site is dropped but the position and radius still go out, so a dive at an unsaved
        // site can find operators nearby.
        QTest::newRow("nearby a draft site")
            << "nearbyDraft"
            << "GET /operators/directory/nearby?lat=1.5&lon=2.5&radius_m=40000";
        QTest::newRow("nearby a site of another id form")
            << "nearbyShortId"
            << "GET /operators/directory/nearby?lat=1.5&lon=2.5&radius_m=40000";
        // The expected body is built with the school's own toJson, so this row checks the method,
        // the path and that the whole school is sent, not the names of its fields.
        QTest::newRow("school changed")
            << "patchSchool"
            << "PATCH /operators/o1 " + QString::fromUtf8(json::dump(school().toJson()));
        QTest::newRow("school deleted") << "deleteSchool"
                                        << "DELETE /operators/o1";
        QTest::newRow("species") << "taxa"
                                 << "GET /taxa?q=ab&limit=12";
        QTest::newRow("species, one letter") << "taxaOneLetter"
                                             << "<none>";
        QTest::newRow("species card") << "taxon"
                                      << "GET /taxa/tx1";
        QTest::newRow("collection") << "collection"
                                    << "GET /taxa/collection";
        QTest::newRow("collection, empty buddy id") << "collectionEmptyBuddy"
                                                    << "GET /taxa/collection";
        QTest::newRow("collection compared") << "collectionCompared"
                                             << "GET /taxa/collection?compare_user_id=u2";
        QTest::newRow("timeline source")
            << "feed"
            << "POST /me/timeline/suggestions {\"url\":\"https://dive.example/rss\",\"name\":\"Dive "
               "news\",\"country_code\":\"NL\"}";
        QTest::newRow("timeline source by address only")
            << "feedBare"
            << "POST /me/timeline/suggestions {\"url\":\"https://dive.example/rss\"}";
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, sent);
        ApiFixture f;
        // One refusal for all routes: the request is recorded whatever the client makes of the
        // answer, so no row needs a fitting body.
        answerAll(f.fake, FakeReply::json(418, "{}"));
        runOperator(*f.api, op);
        QCOMPARE(lastSent(f.fake), sent);
    }

    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new operator 201")
            << "createOperator" << 201 << QByteArray(R"({"id":"o1","name":"B"})") << "ok";
        // The body is the same as in the row above, yet creating counts as done with 201 alone of
        // these two. Adopting, further down, does accept 200.
        QTest::newRow("new operator 200")
            << "createOperator" << 200 << QByteArray(R"({"id":"o1","name":"B"})") << t("errAddFailed");
        // The status is right but the required name is absent, which is reported as a decoding
        // failure and not with the message for a refused write.
        QTest::newRow("new operator without a name")
            << "createOperator" << 201 << QByteArray(R"({"id":"o1"})") << "decoding";
        QTest::newRow("adopt 200") << "adopt" << 200 << QByteArray(R"({"operator":{"id":"o1"}})") << "ok";
        QTest::newRow("adopt 409") << "adopt" << 409 << QByteArray("{}") << t("errSchoolAdopt");
        // The call still succeeds, because a directory read turns a refusal into an empty result.
        QTest::newRow("directory 500") << "search" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("school changed 200") << "patchSchool" << 200 << QByteArray(R"({"id":"o1"})") << "ok";
        // Changing a school needs the changed school in the answer, so an empty 204 is a failure.
        // Deleting is the reverse: 204 is right and 200 is not.
        QTest::newRow("school changed 204") << "patchSchool" << 204 << QByteArray() << t("errSchoolEdit");
        QTest::newRow("school deleted 204") << "deleteSchool" << 204 << QByteArray() << "ok";
        // The 409 has its own message, so the diver learns that dives still refer to the school.
        // Other refusals get the general one.
        QTest::newRow("school with dives")
            << "deleteSchool" << 409 << QByteArray("{}") << t("errSchoolHasDives");
        QTest::newRow("school deleted 200")
            << "deleteSchool" << 200 << QByteArray("{}") << t("errSchoolDelete");
        QTest::newRow("species refused") << "taxa" << 500 << QByteArray("{}") << "ok";
        // A card that cannot be loaded gives a result without a species, not an error.
        QTest::newRow("species card refused") << "taxon" << 404 << QByteArray("{}") << "ok";
        QTest::newRow("collection 200") << "collection" << 200 << QByteArray("{}") << "ok";
        // Unlike the species search, the collection reports its failure, so it cannot be mistaken
        // for an empty one.
        QTest::newRow("collection 500") << "collection" << 500 << QByteArray("{}") << t("errCollectionLoad");
        QTest::newRow("timeline source 201") << "feed" << 201 << QByteArray(R"({"id":"f1"})") << "ok";
        // The expected text is the application's own; the detail sent by the service is not shown.
        QTest::newRow("timeline source 400")
            << "feed" << 400 << QByteArray(R"({"detail":"private address"})") << t("errSuggestUrl");
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiFixture f;
        answerAll(f.fake, FakeReply::json(status, body));
        // Success is "ok"; anything else is the message or the kind of failure as text.
        QCOMPARE(runOperator(*f.api, op), expected);
    }

    void aQuicklyCreatedOperatorComesFromTheOperators() {
        ApiFixture f;
        // The reply names a city although the call passed none, so the missing subtitle below
        // shows that the city is not taken over from the reply.
        f.fake.route("POST", "/operators",
                     FakeReply::json(201, R"({"id":"o9","name":"Blue Divers","city":"Dahab"})"));
        const NamedEntity created = await(f.api->createOperator(tok, "Blue Divers", "", "", ""));
        QCOMPARE(created.id, QStringLiteral("o9"));
        // The source is set by the client: the reply has no such field.
        QCOMPARE(created.source, QStringLiteral("operators"));
        QVERIFY(!created.subtitle);
    }

    void directoryReadsNeverFail_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status"); // 0: the service cannot be reached
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("hits");
        QTest::addColumn<bool>("disabled");
        // Both reads go through the same six cases, because they are expected to treat failures
        // alike.
        for (const char *op : {"search", "nearby"}) {
            const QByteArray name(op);
            QTest::newRow(name + " 200") << op << 200 << directory << 1 << false;
            // A 404 means that the directory is switched off, which the caller can tell apart from
            // a search that found nothing. The other failures leave the flag unset.
            QTest::newRow(name + " 404: switched off") << op << 404 << QByteArray("{}") << 0 << true;
            QTest::newRow(name + " 500") << op << 500 << directory << 0 << false;
            // Here the JSON is valid but "items" is a number, while the next row is no JSON at
            // all. Neither may throw.
            QTest::newRow(name + " malformed") << op << 200 << QByteArray(R"({"items":5})") << 0 << false;
            QTest::newRow(name + " not JSON") << op << 200 << QByteArray("<html>") << 0 << false;
            QTest::newRow(name + " out of reach") << op << 0 << QByteArray() << 0 << false;
        }
    }
    void directoryReadsNeverFail() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, hits);
        QFETCH(bool, disabled);
        ApiFixture f;
        // Status 0 is this table's own marker, not an HTTP status, so it must not be passed on as
        // a reply.
        if (status == 0)
            f.fake.setReachable(false);
        else
            answerAll(f.fake, FakeReply::json(status, body));
        const DirectoryListResult result = op == "search"
                                               ? await(f.api->directorySearch(tok, "blue"))
                                               : await(f.api->directoryNearby(tok, 1.0, 2.0, 40000));
        QCOMPARE(result.items.size(), hits);
        QCOMPARE(result.disabled, disabled);
        // The empty results are not checked for an attribution, since their rows do not say what
        // it should be.
        if (hits) QCOMPARE(result.attribution, QStringLiteral("OSM"));
    }

    void aDirectorySearchOfOneLetterIsEmptyAndNotDisabled() {
        ApiFixture f;
        // No route is set, as the call should answer by itself. Too short a query must not look
        // like a directory that is switched off.
        const DirectoryListResult result = await(f.api->directorySearch(tok, " b "));
        QVERIFY(result.items.isEmpty());
        QVERIFY(!result.disabled);
        QVERIFY(f.fake.requests().isEmpty());
    }

    void speciesAreRead() {
        ApiFixture f;
        // The second item is plain text, not an object. It is skipped and the first one is still
        // read.
        f.fake.route(
            "GET", "/taxa",
            FakeReply::json(200, R"({"items":[{"id":"tx1","scientific_name":"Chromis chromis"},"x"]})"));
        const QList<TaxonHit> hits = await(f.api->searchTaxa(tok, "chromis"));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].scientificName, QStringLiteral("Chromis chromis"));

        f.fake.route("GET", "/taxa/tx1",
                     FakeReply::json(200, R"({"id":"tx1","scientific_name":"Chromis chromis"})"));
        const std::optional<TaxonHit> taxon = await(f.api->getTaxon(tok, "tx1"));
        // Checked before the next line dereferences it, since a card that cannot be read comes
        // back empty.
        QVERIFY(taxon);
        QCOMPARE(taxon->id, QStringLiteral("tx1"));
        // An empty id gives no species and no exception.
        QVERIFY(!await(f.api->getTaxon(tok, "")));
    }
};

PELARVINDE_TEST(OperatorEndpointsTest)
#include "tst_operatorendpoints.moc"
