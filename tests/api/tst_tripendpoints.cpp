/*
 * Runs the calls for trips, categories, viewers, journal links and moments of HttpPelarvindeApi
 * against a fake service. As in the site tests, a table row names a call by a short string,
 * runTrip makes that call with fixed arguments, and the test compares either the last request or
 * the outcome text. The argument builders above runTrip are chosen so that the expected bodies
 * reveal which fields are sent, cleared or left out. Further tests read typed results and check
 * which values come from the call itself and not from the answer.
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

// A readable moment, shared by the rows for adding and changing. Since the body is the same in the
// refused 200 row, that refusal can only be due to the status.
const QByteArray moment =
    R"({"id":"m1","kind":"surface","title":"Lunch","occurred_at":"2024-05-01T12:00:00Z"})";
// Sent with 403 to signal full storage. New trips and moments turn it into the quota text; a new
// category does not.
const QByteArray quota = R"({"detail":"storage_quota_exceeded"})";

// Dereferences the parse result unchecked, so the text must be a valid ISO date or time. Despite
// the name it keeps the time of day, which surface() relies on.
Instant day(const char *iso) {
    return *Instant::parseIso(QString::fromLatin1(iso));
}

// Locked and calcStats are set to the opposite of what a fresh group sends, so the change requests
// prove that the values come from this group. No end date is ever set, which is why a changed trip
// is expected to send null for it.
CatalogGroup group(const char *kind, bool withDates) {
    CatalogGroup g;
    g.id = QStringLiteral("g1");
    g.name = QStringLiteral("Egypt");
    g.kind = QString::fromLatin1(kind);
    g.locked = true;
    g.calcStats = false;
    if (withDates) g.startedOn = day("2024-03-05");
    return g;
}

// The time has an offset on purpose: 14:00 at +02:00 must go out as 12:00 in UTC. Only the
// latitude is filled in, so the rows can show what happens to the missing longitude.
SurfaceMomentFields surface() {
    SurfaceMomentFields m;
    m.title = QStringLiteral("Lunch");
    m.body = QStringLiteral("Fish");
    m.occurredAt = day("2024-05-01T14:00:00+02:00");
    m.latitude = 27.5;
    return m;
}

// Makes the one call that op names and returns its outcome as text. The group built first matters
// only to the create operations. An unmatched op gives "unknown operation", which outcomes()
// reports as a mismatch, while requests() only notices that the expected request is missing.
QString runTrip(HttpPelarvindeApi &api, const QString &op) {
    NewCatalogGroup fresh;
    fresh.name = QStringLiteral("Egypt");
    // For the category operations the kind keeps its default, and the request rows show that this
    // leads to /categories.
    if (op == "createTrip" || op == "createTripDated") fresh.kind = QStringLiteral("trip");
    // The category gets dates as well, to prove that they are not sent. The end date in the year
    // 0987 checks that a year below 1000 keeps its leading zero.
    if (op == "createTripDated" || op == "createCategoryDated") {
        fresh.startedOn = day("2024-03-05");
        fresh.endedOn = day("0987-11-30");
    }
    // Matches by prefix and so covers the dated and undated forms of both. A new op that starts
    // with either prefix would end up here, whatever branch is added for it further down.
    if (op.startsWith("createTrip") || op.startsWith("createCategory"))
        return outcome(api.createCatalogGroup(tok, fresh));
    if (op == "patchTrip") return outcome(api.patchCatalogGroup(tok, group("trip", true)));
    if (op == "patchCategory") return outcome(api.patchCatalogGroup(tok, group("category", true)));
    // The last argument asks for the dives to be deleted too. False leaves the address bare, true
    // adds cascade=1.
    if (op == "deleteTrip") return outcome(api.deleteCatalogGroup(tok, group("trip", false), false));
    if (op == "deleteCategoryCascade")
        return outcome(api.deleteCatalogGroup(tok, group("category", false), true));
    if (op == "convert") return outcome(api.convertCategoryToTrip(tok, "c1", true));
    // The quick forms send a name and nothing else, whereas createCatalogGroup also sends all the
    // flags.
    if (op == "quickTrip") return outcome(api.createTrip(tok, "Egypt"));
    if (op == "quickCategory") return outcome(api.createCategory(tok, "Wrecks"));
    if (op == "assign") return outcome(api.assignDivesToTrip(tok, "t1", {"d1", "d2"}));
    if (op == "detach") return outcome(api.detachDivesFromTrip(tok, "t1", {"d1"}));
    if (op == "shared") return outcome(api.listSharedTrips(tok));
    if (op == "viewers") return outcome(api.listTripViewers(tok, "t1"));
    if (op == "addViewer") return outcome(api.addTripViewer(tok, "t1", "u2"));
    if (op == "removeViewer") return outcome(api.removeTripViewer(tok, "t1", "u2"));
    if (op == "link") return outcome(api.getTripJournalLink(tok, "t1"));
    if (op == "mint") return outcome(api.mintTripJournalLink(tok, "t1"));
    if (op == "revoke") return outcome(api.revokeTripJournalLink(tok, "t1"));
    if (op == "markShared") return outcome(api.markTripJournalShared(tok, "t1"));
    if (op == "moments") return outcome(api.listTripMoments(tok, "t1"));
    if (op == "createMoment") return outcome(api.createSurfaceMoment(tok, "t1", surface()));
    if (op == "patchMoment") return outcome(api.patchSurfaceMoment(tok, "t1", "m1", surface()));
    // The extra true clears the place: both coordinates go out as null, even though surface()
    // carries a latitude of 27.5.
    if (op == "patchMomentCleared") return outcome(api.patchSurfaceMoment(tok, "t1", "m1", surface(), true));
    if (op == "deleteMoment") return outcome(api.deleteSurfaceMoment(tok, "t1", "m1"));
    if (op == "social") return outcome(api.getTripMomentSocial(tok, "t1", "dive", "m1"));
    if (op == "comment") return outcome(api.createTripMomentComment(tok, "t1", "surface", "m1", "Nice"));
    if (op == "uncomment") return outcome(api.deleteTripMomentComment(tok, "t1", "surface", "m1", "c9"));
    if (op == "react")
        return outcome(api.putTripMomentReaction(tok, "t1", "surface", "m1", QStringLiteral("heart")));
    // Taking a reaction back is the same PUT with a null kind, not a DELETE.
    if (op == "unreact") return outcome(api.putTripMomentReaction(tok, "t1", "surface", "m1", std::nullopt));
    return QStringLiteral("unknown operation");
}

} // namespace

// Follows the same pattern as the site tests: requests() pins what is sent, outcomes() what the
// caller gets for each status, and the rest looks into the values.
class TripEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The column sent holds method, path and, where there is one, the body. It is matched as text,
    // so the order of the keys counts.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        // The flags of a new group nobody has touched. Kept without the outer braces so that a row
        // can append dates before closing the object.
        const QString flags =
            R"("name":"Egypt","locked":false,"printable":true,"displayed":true,"calc_stats":true)";
        // The same fields with the values that group() sets; only locked and calc_stats differ
        // from a new group.
        const QString kept =
            R"("name":"Egypt","locked":true,"printable":true,"displayed":true,"calc_stats":false)";
        QTest::newRow("new trip without dates") << "createTrip"
                                                << "POST /trips {" + flags + "}";
        QTest::newRow("new trip with dates")
            << "createTripDated"
            << "POST /trips {" + flags + R"(,"started_on":"2024-03-05","ended_on":"0987-11-30"})";
        // The dates set in runTrip must vanish here, since only trips have them.
        QTest::newRow("new category never sends dates") << "createCategoryDated"
                                                        << "POST /categories {" + flags + "}";
        // A change sends both dates, and a missing end becomes null so that the service clears it.
        // A new trip leaves missing dates out instead.
        QTest::newRow("trip change clears a missing end")
            << "patchTrip"
            << "PATCH /trips/g1 {" + kept + R"(,"started_on":"2024-03-05","ended_on":null})";
        // The group passed in has a start date, which must not reach the request for a category.
        QTest::newRow("category change") << "patchCategory"
                                         << "PATCH /categories/g1 {" + kept + "}";
        QTest::newRow("trip deleted") << "deleteTrip"
                                      << "DELETE /trips/g1";
        QTest::newRow("category deleted with its dives") << "deleteCategoryCascade"
                                                         << "DELETE /categories/g1?cascade=1";
        QTest::newRow("category to trip") << "convert"
                                          << R"(POST /categories/c1/convert-to-trip {"clear_category":true})";
        QTest::newRow("quick trip") << "quickTrip"
                                    << R"(POST /trips {"name":"Egypt"})";
        QTest::newRow("quick category") << "quickCategory"
                                        << R"(POST /categories {"name":"Wrecks"})";
        QTest::newRow("dives assigned") << "assign"
                                        << R"(POST /trips/t1/dives {"dive_ids":["d1","d2"]})";
        QTest::newRow("dives detached") << "detach"
                                        << R"(POST /trips/t1/dives/detach {"dive_ids":["d1"]})";
        QTest::newRow("shared trips") << "shared"
                                      << "GET /trips/shared";
        QTest::newRow("viewers") << "viewers"
                                 << "GET /trips/t1/viewers";
        QTest::newRow("viewer added") << "addViewer"
                                      << R"(POST /trips/t1/viewers {"user_id":"u2"})";
        QTest::newRow("viewer removed") << "removeViewer"
                                        << "DELETE /trips/t1/viewers/u2";
        QTest::newRow("journal link") << "link"
                                      << "GET /trips/t1/journal-link";
        // A POST without any body, not even an empty object, so it must not carry a Content-Type
        // either.
        QTest::newRow("journal link minted, no body") << "mint"
                                                      << "POST /trips/t1/journal-link";
        QTest::newRow("journal link revoked") << "revoke"
                                              << "DELETE /trips/t1/journal-link";
        QTest::newRow("journal link passed on") << "markShared"
                                                << "POST /trips/t1/journal-link/shared";
        QTest::newRow("journal") << "moments"
                                 << "GET /trips/t1/moments";
        // The time is written in UTC with milliseconds, and the longitude that was never set is
        // left out.
        QTest::newRow("moment added, time in UTC")
            << "createMoment"
            << R"(POST /trips/t1/moments {"title":"Lunch","body":"Fish","occurred_at":"2024-05-01T12:00:00.000Z","latitude":27.5})";
        // A change does not null the missing longitude of its own accord; only the clearing form
        // in the next row does.
        QTest::newRow("moment changed, missing coordinate left out")
            << "patchMoment"
            << R"(PATCH /trips/t1/moments/m1 {"title":"Lunch","body":"Fish","occurred_at":"2024-05-01T12:00:00.000Z","latitude":27.5})";
        QTest::newRow("moment place cleared")
            << "patchMomentCleared"
            << R"(PATCH /trips/t1/moments/m1 {"title":"Lunch","body":"Fish","occurred_at":"2024-05-01T12:00:00.000Z","latitude":null,"longitude":null})";
        QTest::newRow("moment deleted") << "deleteMoment"
                                        << "DELETE /trips/t1/moments/m1";
        QTest::newRow("reactions and comments") << "social"
                                                << "GET /trips/t1/moments/dive/m1/social";
        // The kind of moment is part of the path, here surface and in the social row dive, since a
        // moment is addressed by kind and id together.
        QTest::newRow("comment") << "comment"
                                 << R"(POST /trips/t1/moments/surface/m1/comments {"body":"Nice"})";
        QTest::newRow("comment deleted") << "uncomment"
                                         << "DELETE /trips/t1/moments/surface/m1/comments/c9";
        QTest::newRow("reaction") << "react"
                                  << R"(PUT /trips/t1/moments/surface/m1/reactions {"kind":"heart"})";
        QTest::newRow("reaction removed") << "unreact"
                                          << R"(PUT /trips/t1/moments/surface/m1/reactions {"kind":null})";
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, sent);
        ApiFixture f;
        // Only the request matters here, so a single refusal serves all rows and the outcome is
        // dropped.
        answerAll(f.fake, FakeReply::json(418, "{}"));
        runTrip(*f.api, op);
        QCOMPARE(lastSent(f.fake), sent);
        const FakeRequest &last = f.fake.requests().last();
        // Works both ways: a body requires the header, and no body forbids it.
        QCOMPARE(last.hasHeader("Content-Type"), !last.body.isEmpty());
    }

    // The column expected is "ok" or the error text, with a bar and the status behind it where the
    // error carries one. Saving and deleting groups gives the text alone; converting, assigning,
    // sharing and moments add the status.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Readable as a trip and as a category, so the rows that refuse it do so because of the
        // status.
        const QByteArray g = R"({"id":"g1","name":"Egypt"})";
        QTest::newRow("new trip 201") << "createTrip" << 201 << g << "ok";
        // Creating insists on 201; a 200 is an error despite the readable body.
        QTest::newRow("new trip 200") << "createTrip" << 200 << g << t("errTripSave");
        QTest::newRow("new trip, storage full") << "createTrip" << 403 << quota << t("errQuota");
        // The same full-storage answer, but a category has no wording for it and falls back to its
        // general text.
        QTest::newRow("new category, storage full") << "createCategory" << 403 << quota << t("errCatAdd");
        // The mirror of creating: a change does not accept 201.
        QTest::newRow("trip change 201") << "patchTrip" << 201 << g << t("errTripSave");
        QTest::newRow("category change 500") << "patchCategory" << 500 << g << t("errCatEdit");
        QTest::newRow("trip with dives") << "deleteTrip" << 409 << QByteArray("{}") << t("errTripHasDives");
        // Even with cascade requested, a 409 is worded as a category that still has dives.
        QTest::newRow("category with dives")
            << "deleteCategoryCascade" << 409 << QByteArray("{}") << t("errCatHasDives");
        // Deleting a group does not take 200 for an answer, unlike deleting a moment further down.
        QTest::newRow("trip delete 200") << "deleteTrip" << 200 << QByteArray("{}") << t("errTripDelete");
        QTest::newRow("category delete 500")
            << "deleteCategoryCascade" << 500 << QByteArray("{}") << t("errCatDelete");
        QTest::newRow("convert 200") << "convert" << 200
                                     << QByteArray(R"({"trip":{"id":"t9"},"converted":4})") << "ok";
        // A failed conversion borrows the text for editing a category, as there the change starts
        // from the category.
        QTest::newRow("convert 404") << "convert" << 404 << QByteArray("{}") << t("errCatEdit") + "|404";
        QTest::newRow("quick trip, storage full") << "quickTrip" << 403 << quota << t("errQuota");
        QTest::newRow("quick trip 500") << "quickTrip" << 500 << QByteArray("{}") << t("errTripSave");
        // The quick category has its own text, not the one createCatalogGroup uses for categories.
        QTest::newRow("quick category 200") << "quickCategory" << 200 << g << t("errAddFailed");
        // A missing count is no error; writesReadTheirAnswers shows that it is read as 0.
        QTest::newRow("assigned without a count") << "assign" << 200 << QByteArray("{}") << "ok";
        QTest::newRow("assign 404") << "assign" << 404 << QByteArray("{}") << t("errTripAssign") + "|404";
        QTest::newRow("detach 500") << "detach" << 500 << QByteArray("{}") << t("errTripAssign") + "|500";
        // The lists of shared trips and of viewers turn a refusal into an empty list, so the
        // caller sees no error.
        QTest::newRow("shared refused") << "shared" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("viewers refused") << "viewers" << 404 << QByteArray("{}") << "ok";
        QTest::newRow("viewer 201") << "addViewer" << 201 << QByteArray(R"({"user_id":"u2"})") << "ok";
        // For viewers a 404 is read as sharing not being available, whether one is added or
        // removed. Other refusals when adding get the buddy text.
        QTest::newRow("viewer, no sharing")
            << "addViewer" << 404 << QByteArray("{}") << t("errTripShareUnavailable") + "|404";
        QTest::newRow("viewer refused")
            << "addViewer" << 403 << QByteArray("{}") << t("errTripShareBuddy") + "|403";
        QTest::newRow("viewer 500") << "addViewer" << 500 << QByteArray("{}")
                                    << t("errTripShareBuddy") + "|500";
        QTest::newRow("viewer removed 204") << "removeViewer" << 204 << QByteArray() << "ok";
        QTest::newRow("viewer removal, no sharing")
            << "removeViewer" << 404 << QByteArray("{}") << t("errTripShareUnavailable") + "|404";
        QTest::newRow("link 500") << "link" << 500 << QByteArray("{}") << t("errTripShareMint") + "|500";
        // The 403 on the link has the buddy text too, while a 500 on the same call gives the text
        // for minting.
        QTest::newRow("link, buddy refused")
            << "link" << 403 << QByteArray("{}") << t("errTripShareBuddy") + "|403";
        QTest::newRow("mint 201") << "mint" << 201 << QByteArray(R"({"active":true})") << "ok";
        QTest::newRow("mint 502") << "mint" << 502 << QByteArray("{}") << t("errTripShareMint") + "|502";
        // Revoking accepts a 200 with a body.
        QTest::newRow("revoke 200") << "revoke" << 200 << QByteArray("{}") << "ok";
        QTest::newRow("revoke 500") << "revoke" << 500 << QByteArray("{}")
                                    << t("errTripShareRevoke") + "|500";
        // The call that records the link as passed on swallows every refusal tested here, so it
        // cannot disturb the sharing itself.
        QTest::newRow("passing on never fails") << "markShared" << 500 << QByteArray("{}") << "ok";
        QTest::newRow("journal 500") << "moments" << 500 << QByteArray("{}")
                                     << t("errTripMomentLoad") + "|500";
        QTest::newRow("moment added 201") << "createMoment" << 201 << moment << "ok";
        // Same quota text as for a new trip, but here the status follows it.
        QTest::newRow("moment, storage full") << "createMoment" << 403 << quota << t("errQuota") + "|403";
        // Without the quota detail, a 403 gets the ordinary text for saving, so the status alone
        // does not decide.
        QTest::newRow("moment 403") << "createMoment" << 403 << QByteArray("{}")
                                    << t("errTripMomentSave") + "|403";
        QTest::newRow("moment 200 is refused")
            << "createMoment" << 200 << moment << t("errTripMomentSave") + "|200";
        QTest::newRow("moment changed 200") << "patchMoment" << 200 << moment << "ok";
        QTest::newRow("moment change 404")
            << "patchMoment" << 404 << QByteArray("{}") << t("errTripMomentSave") + "|404";
        // A deleted moment may be confirmed with 200, whereas a deleted comment needs its 204, as
        // the row below shows.
        QTest::newRow("moment deleted 200") << "deleteMoment" << 200 << QByteArray("{}") << "ok";
        QTest::newRow("moment delete 500")
            << "deleteMoment" << 500 << QByteArray("{}") << t("errTripMomentSave") + "|500";
        QTest::newRow("social 500") << "social" << 500 << QByteArray("{}")
                                    << t("errTripMomentSocial") + "|500";
        // A new comment needs 201, like a new moment.
        QTest::newRow("comment 200 is refused")
            << "comment" << 200 << QByteArray(R"({"id":"c1"})") << t("errTripMomentSocial") + "|200";
        QTest::newRow("comment deleted 204") << "uncomment" << 204 << QByteArray() << "ok";
        QTest::newRow("comment delete 200 is refused")
            << "uncomment" << 200 << QByteArray("{}") << t("errTripMomentSocial") + "|200";
        QTest::newRow("reaction 200") << "react" << 200 << QByteArray(R"({"reactions":{"heart":2}})") << "ok";
        QTest::newRow("reaction 409")
            << "react" << 409 << QByteArray("{}") << t("errTripMomentSocial") + "|409";
    }
    // All bodies are served as JSON, including the empty ones, so a 204 row has the JSON type with
    // nothing in it.
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiFixture f;
        answerAll(f.fake, FakeReply::json(status, body));
        QCOMPARE(runTrip(*f.api, op), expected);
    }

    // The kind follows from the list an entry was read from, not from the entry. The category that
    // calls itself a trip comes back as a category, and the text entry "x" is skipped.
    void listsCarryTheirKind() {
        ApiFixture f;
        f.fake.route("GET", "/categories",
                     FakeReply::json(200, R"({"items":[{"id":"c1","name":"Wrecks","kind":"trip"},"x"]})"));
        f.fake.route(
            "GET", "/trips",
            FakeReply::json(200, R"({"items":[{"id":"t1","name":"Egypt","started_on":"2024-03-05"}]})"));
        // One call makes two requests, categories first and trips second, and joins the results in
        // that order. The first and last recorded requests pin this.
        const QList<CatalogGroup> groups = await(f.api->listCatalogGroups(tok));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].kind, QStringLiteral("category"));
        QCOMPARE(groups[1].kind, QStringLiteral("trip"));
        QCOMPARE(lastSent(f.fake), QStringLiteral("GET /trips?q"));
        QCOMPARE(f.fake.requests().first().path, QStringLiteral("/categories"));

        // When the trips fail, the categories are still returned, so half a result counts as
        // success.
        f.fake.route("GET", "/trips", FakeReply::json(500, "{}"));
        const QList<CatalogGroup> onlyCategories = await(f.api->listCatalogGroups(tok));
        QCOMPARE(onlyCategories.size(), 1);
        QCOMPARE(onlyCategories[0].id, QStringLiteral("c1"));

        // Everything in this list is shared by definition, so the false in the answer is
        // overruled, and the kind is trip although none was sent.
        f.fake.route("GET", "/trips/shared",
                     FakeReply::json(200, R"({"items":[{"id":"t7","name":"Bo","shared":false}]})"));
        const QList<CatalogGroup> shared = await(f.api->listSharedTrips(tok));
        QCOMPARE(shared.size(), 1);
        QVERIFY(shared[0].shared);
        QCOMPARE(shared[0].kind, QStringLiteral("trip"));
    }

    // The answers for new groups name neither source nor kind. Both have to be filled in by the
    // call that was used: "trips" or "categories" for the quick forms, and the kind that was asked
    // for in the full one.
    void writesReadTheirAnswers() {
        ApiFixture f;
        f.fake.route("POST", "/trips", FakeReply::json(201, R"({"id":"t1","name":"Egypt"})"));
        QCOMPARE(await(f.api->createTrip(tok, "Egypt")).source, QStringLiteral("trips"));
        NewCatalogGroup fresh;
        fresh.kind = QStringLiteral("trip");
        fresh.name = QStringLiteral("Egypt");
        QCOMPARE(await(f.api->createCatalogGroup(tok, fresh)).kind, QStringLiteral("trip"));
        f.fake.route("POST", "/categories", FakeReply::json(201, R"({"id":"c1","name":"Wrecks"})"));
        QCOMPARE(await(f.api->createCategory(tok, "Wrecks")).source, QStringLiteral("categories"));

        // The count is the service's own figure and is not compared with the ids sent: one dive
        // goes out and 3 comes back. Without the figure the result is 0.
        f.fake.route("POST", "/trips/t1/dives", FakeReply::json(200, R"({"updated":3})"));
        QCOMPARE(await(f.api->assignDivesToTrip(tok, "t1", {"d1"})), qint64(3));
        f.fake.route("POST", "/trips/t1/dives", FakeReply::json(200, "{}"));
        QCOMPARE(await(f.api->assignDivesToTrip(tok, "t1", {"d1"})), qint64(0));

        f.fake.route(
            "GET", "/trips/t1/viewers",
            FakeReply::json(
                200, R"({"items":[{"user_id":"u2","chat_link_id":"l1"},{"user_id":"u3","name":"Cy"}]})"));
        const QList<TripViewer> viewers = await(f.api->listTripViewers(tok, "t1"));
        QCOMPARE(viewers.size(), 2);
        // A viewer without a name gets an empty one, and the list still loads. QString treats null
        // and empty as equal here, so this does not tell the two apart.
        QCOMPARE(viewers[0].name, QString());
        QCOMPARE(viewers[0].chatLinkId, std::optional<QString>("l1"));

        // The new trip is nested under its own key beside the count, unlike a copied site, whose
        // fields share one level with it.
        f.fake.route("POST", "/categories/c1/convert-to-trip",
                     FakeReply::json(200, R"({"trip":{"id":"t9","name":"Wrecks"},"converted":4})"));
        const CategoryConvertResult converted = await(f.api->convertCategoryToTrip(tok, "c1", false));
        QCOMPARE(converted.trip.id, QStringLiteral("t9"));
        QCOMPARE(converted.converted, qint64(4));
    }

    // The day sent for a trip date must be the one on the calendar where it was written, not the
    // day it falls on in UTC.
    void theDayOfADateIsItsOwnCalendarDay_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("day");
        QTest::newRow("plain") << "2024-03-05"
                               << "2024-03-05";
        // Going through UTC would break this west of Greenwich: at five hours behind, 23:30 on 31
        // December is already 04:30 on 1 January.
        QTest::newRow("late evening local time stays that day") << "2024-12-31T23:30:00"
                                                                << "2024-12-31";
        // The year has to keep four digits, or 0987 would shrink to 987.
        QTest::newRow("small year padded") << "0987-01-02"
                                           << "0987-01-02";
    }
    // The fetched variable day hides the helper function of the same name, so that function cannot
    // be called by its plain name in here.
    void theDayOfADateIsItsOwnCalendarDay() {
        QFETCH(QString, iso);
        QFETCH(QString, day);
        QCOMPARE(jsonDay(*Instant::parseIso(iso)), day);
    }
};

// As with the site tests, the moc code for a class defined in a .cpp file must be included after
// it.
PELARVINDE_TEST(TripEndpointsTest)
#include "tst_tripendpoints.moc"
