/*
 * Runs the site calls of HttpPelarvindeApi against a fake service and pins the request that goes
 * out, the result or error text for a given answer, and the values read back. The table tests name
 * a call by a short string, which runSite turns into one API call with fixed arguments, so a row
 * and its branch there must agree on the spelling. The other API tests route answers by method and
 * path and await typed results, among them the stored copy of the own list. The interface language
 * is shared by all tests and goes back to English after each one.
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

// Written out instead of looked up through t, so the row that uses it pins the English wording
// itself. The German test checks a refused suggestion through the key errSiteSuggest.
const QString noBodyYet = QStringLiteral("The site could not be suggested.");

// Makes the one call that op names and returns its outcome as text. An unmatched op falls through
// to "unknown operation", which outcomes() reports as a mismatch; requests() drops the return
// value, so there a misspelt op only shows as a request that never went out.
QString runSite(HttpPelarvindeApi &api, const QString &op) {
    if (op == "listMine") return outcome(api.listMySites(tok));
    if (op == "create") {
        // The values are positional, so they depend on the field order of NewSite: name, country,
        // region, water type, altitude class, latitude, longitude.
        NewSite s{"Reef", "NL", "Zeeland", "salt", "sea", 51.5, 3.75};
        return outcome(api.createSite(tok, s));
    }
    if (op == "createBlanks") {
        // Mixes fields set to an empty string with fields never set (country, longitude). Both
        // kinds must be missing from the body, which leaves only name and latitude.
        NewSite s;
        s.name = "Reef";
        s.region = "";
        s.waterType = "";
        s.altitudeClass = "";
        s.latitude = 51.0;
        return outcome(api.createSite(tok, s));
    }
    if (op == "patchBlanks") {
        // Unlike on create, an empty string in a patch is a value: it is sent and clears the
        // field. Fields that are not set, such as latitude here, stay out of the body.
        SiteChanges c;
        c.region = "";
        c.waterType = "";
        c.longitude = 4.25;
        return outcome(api.patchSite(tok, "s1", c));
    }
    if (op == "patchNothing") return outcome(api.patchSite(tok, "s1", SiteChanges{}));
    if (op == "delete") return outcome(api.deleteSite(tok, "s1"));
    // A slash and a space in the id would change the path if sent raw. They must arrive escaped as
    // a%2Fb%20c, so that the id remains a single path segment.
    if (op == "deleteSlashed") return outcome(api.deleteSite(tok, "a/b c"));
    // With an empty id the call has to fail before anything is sent, as the path would otherwise
    // name no site.
    if (op == "deleteNoId") return outcome(api.deleteSite(tok, ""));
    // The last argument travels as move_my_dives; writesReadTheSiteBack covers false.
    if (op == "copy") return outcome(api.copySite(tok, "s1", true));
    if (op == "link") return outcome(api.linkSiteToCatalog(tok, "s1", "c9"));
    if (op == "correct") {
        // Positional again, but here region comes before country, the reverse of NewSite. The
        // spaces around the note must be gone in the request, which carries "moved".
        SiteCorrection c{"N", "R", "NL", 1.5, 2.5, "  moved  "};
        return outcome(api.suggestSiteChange(tok, "s1", c));
    }
    if (op == "correctHalf") {
        // A latitude without a longitude is no position, and a note of spaces is no note. Both are
        // dropped, so the body ends up as an empty object.
        SiteCorrection c;
        c.latitude = 1.5;
        c.note = "   ";
        return outcome(api.suggestSiteChange(tok, "s1", c));
    }
    if (op == "suggest") return outcome(api.suggestSiteForCatalog(tok, "s1"));
    if (op == "linked") return outcome(api.listSiteLinkedDives(tok, "s1"));
    if (op == "preview") return outcome(api.getSiteDeletePreview(tok, "s1"));
    if (op == "board") return outcome(api.getSiteBoard(tok, "s1"));
    if (op == "season") return outcome(api.getSiteSeason(tok, "s1"));
    return QStringLiteral("unknown operation");
}

// Builds one list entry by joining text without escaping, so id and name must not contain quotes
// or backslashes. Starting from a QByteArray is what makes the plus signs join text, since two
// char pointers cannot be added.
QByteArray siteRow(const char *id, const char *name) {
    return QByteArray(R"({"id":")") + id + R"(","name":")" + name +
           R"(","country_code":"NL","dive_count":2})";
}

// Ids in the order in which the engine hands out its stored rows. A row without an id yields an
// empty string instead of being skipped, so it still shows up in a comparison.
QStringList storedSiteIds(const OfflineEngine &engine) {
    QStringList ids;
    for (const auto &row : engine.cachedSiteRows())
        ids << QString::fromStdString(row.get().value("id", ""));
    return ids;
}

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once per row. The column
// names given there must match the QFETCH names and types in the test.
class SiteEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also after a failed check.
    // Without it the German binding of one test would leak into the tests that follow.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        QTest::newRow("own list") << "listMine"
                                  << "GET /sites/mine";
        QTest::newRow("create, all given")
            << "create"
            << R"(POST /sites {"name":"Reef","country_code":"NL","region":"Zeeland","water_type":"salt","altitude_class":"sea","latitude":51.5,"longitude":3.75})";
        QTest::newRow("create leaves blanks out") << "createBlanks"
                                                  << R"(POST /sites {"name":"Reef","latitude":51.0})";
        QTest::newRow("patch sends blanks to clear")
            << "patchBlanks"
            << R"(PATCH /sites/s1 {"region":"","water_type":"","longitude":4.25})";
        // A patch without changes is still sent, with an empty object as its body.
        QTest::newRow("patch of nothing") << "patchNothing"
                                          << "PATCH /sites/s1 {}";
        QTest::newRow("delete") << "delete"
                                << "DELETE /sites/s1";
        QTest::newRow("id is one segment") << "deleteSlashed"
                                           << "DELETE /sites/a%2Fb%20c";
        QTest::newRow("empty id sends nothing") << "deleteNoId"
                                                << "<none>";
        QTest::newRow("copy") << "copy"
                              << R"(POST /sites/s1/copy {"move_my_dives":true})";
        QTest::newRow("link") << "link"
                              << R"(POST /sites/s1/link-catalog {"catalog_site_id":"c9"})";
        QTest::newRow("correction")
            << "correct"
            << R"(POST /sites/s1/corrections {"name":"N","region":"R","country_code":"NL","latitude":1.5,"longitude":2.5,"note":"moved"})";
        QTest::newRow("correction, half a position and a blank note") << "correctHalf"
                                                                      << "POST /sites/s1/corrections {}";
        QTest::newRow("catalogue suggestion") << "suggest"
                                              << "POST /sites/s1/catalog-suggest {}";
        QTest::newRow("linked dives") << "linked"
                                      << "GET /sites/s1/dives";
        // The preview reads the same address as the list of linked dives and only makes something
        // else of the answer.
        QTest::newRow("delete preview") << "preview"
                                        << "GET /sites/s1/dives";
        QTest::newRow("board") << "board"
                               << "GET /sites/s1/board";
        QTest::newRow("season") << "season"
                                << "GET /sites/s1/season";
    }
    // Checks only what goes out, so the result of runSite is ignored and each row can share one
    // answer.
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, sent);
        ApiFixture f;
        answerAll(f.fake, FakeReply::json(418, "{}"));
        runSite(*f.api, op);
        QCOMPARE(lastSent(f.fake), sent);
        // None of the paths contains a brace, so a brace in the expected text means there is a
        // JSON body. An empty object counts as one and needs the Content-Type too; a request
        // without a body must not carry that header.
        if (sent.contains('{')) {
            QCOMPARE(f.fake.requests().last().header("Content-Type"), QByteArray("application/json"));
        } else if (sent != "<none>") {
            QVERIFY(!f.fake.requests().last().hasHeader("Content-Type"));
        }
        // The guard is needed because last() must not be called on an empty list, and the row with
        // the empty id leaves no request behind.
        if (sent != "<none>")
            QCOMPARE(f.fake.requests().last().header("Authorization"), QByteArray("Bearer tok"));
    }

    // The column expected is "ok" for a result, "decoding" for an answer that cannot be read, or
    // else the error text. A bar and a number follow where the error also carries the HTTP status,
    // so a row without them pins that it does not.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The smallest answer these rows accept as a site; the row that leaves out the name ends
        // in "decoding".
        const QByteArray site = R"({"id":"n1","name":"Reef"})";
        QTest::newRow("create 201") << "create" << 201 << site << "ok";
        // Creating takes 201 as success; a 200 is refused even though its body holds a perfectly
        // readable site.
        QTest::newRow("create 200 is refused") << "create" << 200 << site << t("errSiteAdd");
        QTest::newRow("create 201 without a name")
            << "create" << 201 << QByteArray(R"({"id":"n1"})") << "decoding";
        QTest::newRow("patch 200") << "patchBlanks" << 200 << site << "ok";
        // A patch has to return the changed site, so a 204 without content is an error here
        // although it is a success status.
        QTest::newRow("patch 204") << "patchBlanks" << 204 << QByteArray() << t("errSiteEdit");
        QTest::newRow("delete 204") << "delete" << 204 << QByteArray() << "ok";
        // The reverse of patch: delete expects 204 and refuses 200.
        QTest::newRow("delete 200 is refused")
            << "delete" << 200 << QByteArray("{}") << t("errSiteDelete") + "|200";
        // The detail of the answer replaces the general text once its outer spaces are cut off: "
        // Dives remain here  " with 409 becomes "Dives remain here|409".
        QTest::newRow("delete 409 gives the reason trimmed")
            << "delete" << 409 << QByteArray(R"({"detail":"  Dives remain here  "})")
            << "Dives remain here|409";
        QTest::newRow("delete 500 not JSON")
            << "delete" << 500 << QByteArray("Internal Server Error") << t("errSiteDelete") + "|500";
        // A detail of nothing but spaces counts as missing, so the general text is used.
        QTest::newRow("delete with a blank reason")
            << "delete" << 400 << QByteArray(R"({"detail":"  "})") << t("errSiteDelete") + "|400";
        // The 204 prepared here is never fetched, because the empty id stops the call first. That
        // is also why the error has no status behind it.
        QTest::newRow("delete without an id") << "deleteNoId" << 204 << QByteArray() << t("errSiteDelete");
        QTest::newRow("copy 200") << "copy" << 200 << site << "ok";
        QTest::newRow("copy 404") << "copy" << 404 << QByteArray("{}") << t("errSiteCopy") + "|404";
        QTest::newRow("copy 403 reason")
            << "copy" << 403 << QByteArray(R"({"detail":"Not yours"})") << "Not yours|403";
        QTest::newRow("link 200") << "link" << 200 << site << "ok";
        // Linking picks its text by status: 400 and 404 each have their own, and 500 gets the
        // general one. The detail "x" in the 500 row must not show through.
        QTest::newRow("link 400") << "link" << 400 << QByteArray("{}") << t("errPickCatalogSite");
        QTest::newRow("link 404") << "link" << 404 << QByteArray("{}") << t("errOwnSitesOnly");
        QTest::newRow("link 500") << "link" << 500 << QByteArray(R"({"detail":"x"})") << t("errCatalogLink");
        // An empty body is fine for a correction, so the 201 alone decides.
        QTest::newRow("correction 201") << "correct" << 201 << QByteArray() << "ok";
        QTest::newRow("correction 200 is refused")
            << "correct" << 200 << QByteArray("{}") << t("errSiteSuggestChange") + "|200";
        QTest::newRow("correction 422 reason")
            << "correct" << 422 << QByteArray(R"({"detail":"Too far away"})") << "Too far away|422";
        QTest::newRow("suggestion 201")
            << "suggest" << 201 << QByteArray(R"({"id":"g1","status":"pending"})") << "ok";
        QTest::newRow("suggestion 409 without a body")
            << "suggest" << 409 << QByteArray() << noBodyYet + "|409";
        QTest::newRow("suggestion 400 reason")
            << "suggest" << 400 << QByteArray(R"({"detail":" Already proposed "})") << "Already proposed|400";
        // Refusals of the linked dives, the preview, the board and the season are not errors: the
        // caller gets an empty result. Only an answer that arrives with 200 and cannot be read
        // fails, as the next two rows show.
        QTest::newRow("linked dives refused") << "linked" << 403 << QByteArray("{}") << "ok";
        // One dive without a start spoils the whole list, whereas an entry that is not an object
        // is merely skipped, as linkedDivesCarryOnlyIdStartAndNumber shows.
        QTest::newRow("linked dives without a start")
            << "linked" << 200 << QByteArray(R"({"items":[{"id":"d1"}]})") << "decoding";
        QTest::newRow("linked dives not an object") << "linked" << 200 << QByteArray("[]") << "decoding";
        QTest::newRow("preview refused") << "preview" << 500 << QByteArray() << "ok";
        QTest::newRow("board refused") << "board" << 500 << QByteArray() << "ok";
        QTest::newRow("season refused") << "season" << 404 << QByteArray() << "ok";
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiFixture f;
        // Only bodies that look like JSON are served as JSON. Plain text and empty bodies go out
        // as text, so the error handling also meets answers it cannot parse.
        answerAll(f.fake, body.startsWith('{') || body.startsWith('[') ? FakeReply::json(status, body)
                                                                       : FakeReply::text(status, body));
        QCOMPARE(runSite(*f.api, op), expected);
    }

    // Expected texts come from translate with an explicit "de", so they do not rest on the binding
    // under test. The two calls also differ in form: a refused create gives the text alone, a
    // refused suggestion adds the status.
    void refusalsAreWordedInTheInterfaceLanguage() {
        UiCopy::bind(QStringLiteral("de"));
        ApiFixture f;
        f.fake.route("POST", "/sites", FakeReply::json(500, "{}"));
        QCOMPARE(runSite(*f.api, "create"), UiCopy::translate("de", "errSiteAdd"));
        f.fake.route("POST", "/sites/s1/catalog-suggest", FakeReply::empty(500));
        QCOMPARE(runSite(*f.api, "suggest"), UiCopy::translate("de", "errSiteSuggest") + "|500");
    }

    void writesReadTheSiteBack() {
        ApiFixture f;
        // The answer claims the source "catalog", yet a site the user has just created must come
        // back as "own".
        f.fake.route("POST", "/sites",
                     FakeReply::json(201, R"({"id":"n1","name":"Reef","latitude":51.5,"source":"catalog"})"));
        NewSite draft{"Reef", {}, {}, {}, {}, 51.5, {}};
        const NamedEntity created = await(f.api->createSite(tok, draft));
        QCOMPARE(created.id, QStringLiteral("n1"));
        QCOMPARE(created.source, QStringLiteral("own"));
        QCOMPARE(created.latitude, std::optional<double>(51.5));
        QVERIFY(!created.longitude);

        // A latitude of 5 without a longitude comes back as no latitude, while the create above
        // kept its lone 51.5. Do not carry the expectation of one over to the other.
        f.fake.route("PATCH", "/sites/n1",
                     FakeReply::json(200, R"({"id":"n1","name":"Reef 2","latitude":5})"));
        const NamedEntity changed = await(f.api->patchSite(tok, "n1", SiteChanges{}));
        QCOMPARE(changed.name, QStringLiteral("Reef 2"));
        QCOMPARE(changed.source, QStringLiteral("own"));
        QVERIFY(!changed.latitude);

        // For a linked site the source is "catalog" only if the answer names none. Routing the
        // same path again replaces the answer, and the second one shows that a given source,
        // "shared", is kept.
        f.fake.route("POST", "/sites/n1/link-catalog", FakeReply::json(200, R"({"id":"c9","name":"Wreck"})"));
        QCOMPARE(await(f.api->linkSiteToCatalog(tok, "n1", "c9")).source, QStringLiteral("catalog"));
        f.fake.route("POST", "/sites/n1/link-catalog",
                     FakeReply::json(200, R"({"id":"c9","name":"Wreck","source":"shared"})"));
        QCOMPARE(await(f.api->linkSiteToCatalog(tok, "n1", "c9")).source, QStringLiteral("shared"));

        // The number of moved dives sits beside the fields of the site in one flat object, so the
        // site and the count are both read from the same level.
        f.fake.route(
            "POST", "/sites/n1/copy",
            FakeReply::json(200, R"({"id":"k1","name":"Copy","country_code":"NL","moved_dives":3})"));
        const SiteCopyResult copy = await(f.api->copySite(tok, "n1", false));
        QCOMPARE(copy.site.source, QStringLiteral("own"));
        QCOMPARE(copy.site.countryCode, std::optional<QString>("NL"));
        QCOMPARE(copy.movedDives, qint64(3));
        // False has to be sent explicitly, not left out.
        QCOMPARE(lastSent(f.fake), R"(POST /sites/n1/copy {"move_my_dives":false})");

        f.fake.route("POST", "/sites/n1/catalog-suggest",
                     FakeReply::json(201, R"({"id":"g1","status":"pending","catalog_site_id":"c2"})"));
        const SiteCatalogSuggestion suggestion = await(f.api->suggestSiteForCatalog(tok, "n1"));
        QCOMPARE(suggestion.status, std::optional<QString>("pending"));
        QCOMPARE(suggestion.catalogSiteId, std::optional<QString>("c2"));
    }

    // The entry "junk" is no object and is dropped both from the result and from the stored rows;
    // the other two keep their order.
    void theOwnListIsKeptForOfflineUse() {
        ApiFixture f;
        f.fake.route("GET", "/sites/mine",
                     FakeReply::json(200, "{\"items\":[" + siteRow("s1", "Reef") + ",\"junk\"," +
                                              siteRow("s2", "Wreck") + "]}"));
        const QList<UserSite> listed = await(f.api->listMySites(tok));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[1].name, QStringLiteral("Wreck"));
        QCOMPARE(storedSiteIds(f.outbox), (QStringList{"s1", "s2"}));
        // The stored row must hold enough to rebuild the same UserSite, since the offline answer
        // depends on it.
        QCOMPARE(UserSite::fromJson(f.outbox.cachedSiteRows()[0].get()), listed[0]);

        // With the service out of reach the call gives the stored list instead of an error, and
        // the link state changes to waiting.
        f.fake.setReachable(false);
        const QList<UserSite> offline = await(f.api->listMySites(tok));
        QCOMPARE(offline, listed);
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    }

    // The column answered is what the second call returns, kept is what is stored afterwards, and
    // waiting tells whether the link state ends as waiting. The store starts out with s1 in each
    // row.
    void theOwnListFallsBackOnlyWhenTheServiceIsOutOfReach_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("answered");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("waiting");
        const QStringList stored{"s1"};
        // A 404 or 403 means the service did answer, so the list comes back empty and the link is
        // not waiting. The stored copy survives for later.
        QTest::newRow("404") << 404 << QByteArray("{}") << QStringList() << stored << false;
        QTest::newRow("403") << 403 << QByteArray("{}") << QStringList() << stored << false;
        // 503 and 429 are treated like an unreachable service: the stored s1 is returned and the
        // link waits.
        QTest::newRow("503") << 503 << QByteArray("{}") << stored << stored << true;
        QTest::newRow("429") << 429 << QByteArray("{}") << stored << stored << true;
        // An unreadable 200 must not overwrite the stored copy.
        QTest::newRow("malformed") << 200 << QByteArray("[1]") << QStringList() << stored << false;
        // An object without items is a valid answer meaning no sites, so this is the one row where
        // the stored copy is emptied.
        QTest::newRow("no items empties the copy")
            << 200 << QByteArray("{}") << QStringList() << QStringList() << false;
    }
    void theOwnListFallsBackOnlyWhenTheServiceIsOutOfReach() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, answered);
        QFETCH(QStringList, kept);
        QFETCH(bool, waiting);
        ApiFixture f;
        f.fake.route("GET", "/sites/mine",
                     FakeReply::json(200, "{\"items\":[" + siteRow("s1", "Reef") + "]}"));
        // The first call fills the store. Marking the engine online then gives a known start, so a
        // waiting state at the end can only come from the second call.
        await(f.api->listMySites(tok));
        f.outbox.markOnline();

        f.fake.route("GET", "/sites/mine", FakeReply::json(status, body));
        QStringList ids;
        for (const auto &site : await(f.api->listMySites(tok)))
            ids << site.id;
        QCOMPARE(ids, answered);
        QCOMPARE(storedSiteIds(f.outbox), kept);
        QCOMPARE(f.outbox.link() == OfflineLink::waiting, waiting);
    }

    // The answer also holds a site name and a depth, which must not reach the list items. The text
    // entry "plain" is skipped, and the second dive shows that a number may be missing.
    void linkedDivesCarryOnlyIdStartAndNumber() {
        ApiFixture f;
        f.fake.route(
            "GET", "/sites/s1/dives",
            FakeReply::json(
                200,
                R"({"items":[{"id":"d1","started_at":"2024-05-01T08:30:00Z","number":4,"site_name":"Reef","max_depth_m":20},"plain",{"id":"d2","started_at":"2024-06-01T08:00:00Z"}],"other_users_dive_count":7,"other_users_count":2})"));
        const QList<DiveListItem> dives = await(f.api->listSiteLinkedDives(tok, "s1"));
        QCOMPARE(dives.size(), 2);
        QCOMPARE(dives[0].id, QStringLiteral("d1"));
        QCOMPARE(dives[0].number, std::optional<qint64>(4));
        QCOMPARE(dives[0].startedAt, *Instant::parseIso(QStringView(u"2024-05-01T08:30:00Z")));
        QVERIFY(!dives[0].siteName);
        QVERIFY(!dives[0].maxDepthM);
        QVERIFY(!dives[1].number);

        // Same route and same answer as above, but the preview also reads the count of 7 that the
        // plain list has no place for.
        const SiteDeletePreview preview = await(f.api->getSiteDeletePreview(tok, "s1"));
        QCOMPARE(preview.dives.size(), 2);
        QCOMPARE(preview.otherUsersDiveCount, qint64(7));

        f.fake.route("GET", "/sites/s1/dives", FakeReply::json(500, "{}"));
        QVERIFY(await(f.api->getSiteDeletePreview(tok, "s1")).isEmpty());
    }

    void boardAndSeasonAreReadOrEmpty() {
        ApiFixture f;
        f.fake.route("GET", "/sites/s1/board",
                     FakeReply::json(200, R"({"own_log_count":3,"suppressed":true})"));
        const SiteBoard board = await(f.api->getSiteBoard(tok, "s1"));
        QCOMPARE(board.ownLogCount, qint64(3));
        QVERIFY(board.suppressed);
        // The refusal carries a body that would read well. An empty board proves that the status
        // is looked at before the body.
        f.fake.route("GET", "/sites/s1/board", FakeReply::json(403, R"({"own_log_count":3})"));
        QVERIFY(await(f.api->getSiteBoard(tok, "s1")).isEmpty());

        // The box stays the text it was sent as; it is not split into numbers.
        f.fake.route("GET", "/sites/s1/season", FakeReply::json(200, R"({"sparse":true,"bbox":"1,2,3,4"})"));
        const SiteSeason season = await(f.api->getSiteSeason(tok, "s1"));
        QVERIFY(season.sparse);
        QCOMPARE(season.bbox, std::optional<QString>("1,2,3,4"));
        f.fake.route("GET", "/sites/s1/season", FakeReply::json(500, R"({"sparse":true})"));
        const SiteSeason empty = await(f.api->getSiteSeason(tok, "s1"));
        QVERIFY(empty.isEmpty());
        QVERIFY(!empty.sparse);
    }

    // A name of spaces counts as no name and leads to the anonymous wording. An empty object,
    // without even a kind, is worded as a copy from a buddy, with a general word in place of the
    // name.
    void theOriginOfACopiedSite_data() {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QString>("label");
        QTest::newRow("catalogue with a name") << QByteArray(R"({"kind":"catalog","name":"Blue Hole"})")
                                               << t("siteCopyOfCatalog", {{"site", "Blue Hole"}});
        QTest::newRow("catalogue without a name")
            << QByteArray(R"({"kind":"catalog","name":"  "})") << t("siteCopyOfCatalogAnon");
        QTest::newRow("buddy") << QByteArray(R"({"kind":"buddy","owner_name":"Ana"})")
                               << t("siteCopyOfBuddy", {{"name", "Ana"}});
        QTest::newRow("buddy without a name")
            << QByteArray(R"({})") << t("siteCopyOfBuddy", {{"name", t("aBuddy")}});
    }
    void theOriginOfACopiedSite() {
        QFETCH(QByteArray, origin);
        QFETCH(QString, label);
        QCOMPARE(siteCopiedFromLabel(SiteCopiedFrom::fromJson(json::parse(origin))), label);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the generated moc code has to be included
// below, after the class is complete.
PELARVINDE_TEST(SiteEndpointsTest)
#include "tst_siteendpoints.moc"
