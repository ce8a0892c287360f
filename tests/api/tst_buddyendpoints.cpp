/*
 * Checks the buddy, buddy-link and buddy-merge calls of HttpPelarvindeApi against scripted
 * replies, from the request that goes out to the value or failure that comes back. A table maps a
 * case name to a coroutine that makes one call and flattens its result to a string; the
 * table-driven slots look an entry up by name, run it against one reply and compare the recorded
 * request, the string or the failure. The other slots build an ApiFixture themselves when they
 * need several routes, the outbox or the returned objects. There signIn comes before the first
 * call, and a route is set before the call that should meet it.
 */
#include "accesstoken.h"
#include "api/json/jsonfull.h"
#include "api/milestoneunlocks.h"
#include "endpointcases.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <QElapsedTimer>

using namespace testing;

namespace {

using l10n::t;

// The keys are looked up by text: requests_data uses them as row tags, refusals_data as its op
// column. Renaming an entry means renaming it in those places too. The static table is built on
// first use and shared by the slots that run it.
const EndpointRuns &buddyRuns() {
    static const EndpointRuns table{
        {"patchBuddy",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             BuddyFields b;
             // The blanks around the name and email and the null phone are there to be seen in the
             // request: the matching row expects both texts trimmed and the phone sent as null.
             b.name = QStringLiteral(" Bo ");
             b.phone = QString();
             b.email = QStringLiteral(" bo@x.nl ");
             b.birthday = QDate(2001, 2, 3);
             // The space in the id proves that ids are escaped in the path, where it must appear
             // as b%201.
             const BuddyFiche fiche = co_await api.patchBuddy(tok, QStringLiteral("b 1"), b);
             co_return fiche.id + QLatin1Char(':') + fiche.name;
         }},
        {"deleteBuddy",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_await api.deleteBuddy(tok, QStringLiteral("b1"));
             co_return QString();
         }},
        {"inviteBuddy",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_await api.inviteBuddy(tok, QStringLiteral("a@b.c"), QStringLiteral("b1"));
             co_return QString();
         }},
        {"inviteBuddy without buddy",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // A null buddy id has to drop buddy_id from the body altogether, not send it as null
             // or as an empty text.
             co_await api.inviteBuddy(tok, QStringLiteral("a@b.c"), QString());
             co_return QString();
         }},
        {"listBuddyLinks accepted",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             QStringList ids;
             for (const auto &link : co_await api.listBuddyLinks(tok, QStringLiteral("accepted")))
                 ids << link.id;
             co_return joined(ids);
         }},
        {"listBuddyLinks empty status",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // An explicit null status still puts a bare status key in the query, while the entry
             // below, which omits the argument, expects no query at all. Returning the size lets
             // the row tell "no links" ("0") from an empty string.
             co_return QString::number((co_await api.listBuddyLinks(tok, QString())).size());
         }},
        {"listBuddyLinks",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return QString::number((co_await api.listBuddyLinks(tok)).size());
         }},
        {"acceptBuddyLink",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // Spelling a missing id as "none" keeps it apart from an id that is present but
             // empty.
             co_return (co_await api.acceptBuddyLink(tok, QStringLiteral("l1")))
                 .value_or(QStringLiteral("none"));
         }},
        {"rejectBuddyLink",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_await api.rejectBuddyLink(tok, QStringLiteral("l1"));
             co_return QString();
         }},
        {"deleteBuddyLink",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_await api.deleteBuddyLink(tok, QStringLiteral("l1"));
             co_return QString();
         }},
        {"listBuddyMergeCandidates",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             QStringList pairs;
             // Source and target are joined with ">" so that a row would notice the two sides
             // being swapped.
             for (const auto &c : co_await api.listBuddyMergeCandidates(tok, QStringLiteral("b1")))
                 pairs << c.source.id + QStringLiteral(">") + c.target.id;
             co_return joined(pairs);
         }},
        {"listBuddyMergeCandidates without buddy",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return QString::number((co_await api.listBuddyMergeCandidates(tok, QString())).size());
         }},
        {"mergeBuddy",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // The arguments run name, source, target. The target becomes part of the path and the
             // source goes in the body, so swapping s1 and t1 would merge the other way round.
             const BuddyFiche kept = co_await api.mergeBuddy(tok, QStringLiteral("  Ann "),
                                                             QStringLiteral("s1"), QStringLiteral("t1"));
             co_return kept.id;
         }},
        {"mergeBuddy blank name",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // A name of blanks is empty once trimmed, and then the name key is left out of the
             // body, as the row for this entry shows.
             const BuddyFiche kept = co_await api.mergeBuddy(tok, QStringLiteral("   "), QStringLiteral("s1"),
                                                             QStringLiteral("t1"));
             co_return kept.id;
         }},
        {"dismissBuddyMerge",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // The other buddy comes first and the buddy itself second: b1 ends up in the path and
             // o1 in the body as other_id.
             co_await api.dismissBuddyMerge(tok, QStringLiteral("o1"), QStringLiteral("b1"));
             co_return QString();
         }},
    };
    return table;
}

} // namespace

class BuddyEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row for each entry of buddyRuns, tagged with that entry's key. The sent column holds
    // method, path with query, and body in one line, so the order of keys in the JSON is compared
    // as well.
    void requests_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("result");
        // A patch names all thirteen fields and writes the unset ones as null. createBuddy
        // differs: it leaves unset fields out, as tst_buddywrites shows.
        QTest::newRow("patchBuddy")
            << 200 << QByteArray("{\"id\":\"b 1\",\"name\":\"Bo\"}")
            << "PATCH /buddies/b%201 {\"name\":\"Bo\",\"email\":\"bo@x.nl\",\"phone\":null,"
               "\"phone_work\":null,\"certification\":null,\"cert_number\":null,"
               "\"professional_agency\":null,\"address\":null,\"city\":null,"
               "\"country\":null,\"website\":null,\"birthday\":\"2001-02-03\","
               "\"sex\":null}"
            << "b 1:Bo";
        QTest::newRow("deleteBuddy") << 204 << QByteArray() << "DELETE /buddies/b1"
                                     << "";
        QTest::newRow("inviteBuddy") << 201 << QByteArray()
                                     << "POST /buddy-links {\"email\":\"a@b.c\",\"buddy_id\":\"b1\"}"
                                     << "";
        QTest::newRow("inviteBuddy without buddy")
            << 201 << QByteArray() << "POST /buddy-links {\"email\":\"a@b.c\"}"
            << "";
        // The 3 between the two links is not an object and is skipped without failing the list,
        // which leaves l1,l2.
        QTest::newRow("listBuddyLinks accepted")
            << 200 << QByteArray("[{\"id\":\"l1\"},3,{\"id\":\"l2\"}]") << "GET /buddy-links?status=accepted"
            << "l1,l2";
        QTest::newRow("listBuddyLinks empty status") << 200 << QByteArray("{}") << "GET /buddy-links?status"
                                                     << "0";
        QTest::newRow("listBuddyLinks") << 200 << QByteArray("[]") << "GET /buddy-links"
                                        << "0";
        // A numeric buddy_id is accepted and turned into text, so 42 comes back as "42". The
        // request carries an empty object as its body although there is nothing to say.
        QTest::newRow("acceptBuddyLink")
            << 200 << QByteArray("{\"buddy_id\":42}") << "POST /buddy-links/l1/accept {}"
            << "42";
        QTest::newRow("rejectBuddyLink") << 204 << QByteArray() << "POST /buddy-links/l1/reject {}"
                                         << "";
        QTest::newRow("deleteBuddyLink") << 204 << QByteArray() << "DELETE /buddy-links/l1"
                                         << "";
        // The null after the first pair is skipped in the same way as the stray number in the link
        // list.
        QTest::newRow("listBuddyMergeCandidates")
            << 200 << QByteArray("[{\"source\":{\"id\":\"s1\"},\"target\":{\"id\":\"t1\"}},null]")
            << "GET /buddies/merge-candidates?buddy_id=b1"
            << "s1>t1";
        QTest::newRow("listBuddyMergeCandidates without buddy")
            << 200 << QByteArray("[]") << "GET /buddies/merge-candidates"
            << "0";
        QTest::newRow("mergeBuddy") << 200 << QByteArray("{\"id\":\"t1\"}")
                                    << "POST /buddies/t1/merge {\"source_id\":\"s1\",\"name\":\"Ann\"}"
                                    << "t1";
        QTest::newRow("mergeBuddy blank name")
            << 200 << QByteArray("{\"id\":\"t1\"}") << "POST /buddies/t1/merge {\"source_id\":\"s1\"}"
            << "t1";
        QTest::newRow("dismissBuddyMerge")
            << 204 << QByteArray() << "POST /buddies/b1/merge-dismiss {\"other_id\":\"o1\"}"
            << "";
    }
    void requests() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, sent);
        QFETCH(QString, result);
        // The tag of the running row is the lookup key, which is why this table has no op column.
        const EndpointOutcome out = runEndpoint(buddyRuns(), QString::fromLatin1(QTest::currentDataTag()),
                                                FakeReply::json(status, answer));
        // QVERIFY2 may evaluate its message even when the check passes, so the failure is only
        // dereferenced if there is one.
        QVERIFY2(!out.failure, qPrintable(out.failure ? out.failure->message : QString()));
        // This has to stay ahead of first(): QCOMPARE leaves the slot when the count differs, so
        // an empty list is not read below.
        QCOMPARE(out.requests.size(), 1);
        const FakeRequest &r = out.requests.first();
        QCOMPARE(sentLine(r), sent);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        // The content type must be present exactly when a body was sent, so the GET and DELETE
        // rows check its absence and the others its presence.
        QCOMPARE(r.hasHeader("Content-Type"), !r.body.isEmpty());
        QCOMPARE(out.result, result);
    }

    // Each row pairs a refused answer with the text the user gets and the status the failure
    // carries. Whether the status is carried depends on the call and the code: delete passes 409
    // on, while invite turns 422, 429 and 500 into a text alone.
    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("carried"); // -1: no status
        const QByteArray none;
        const QByteArray quota("{\"detail\":\"storage_quota_exceeded\"}");
        QTest::newRow("patch 400") << "patchBuddy" << 400 << none << t("errBuddyEdit") << -1;
        // A success code is not enough by itself. Patch with 204, delete with 200 and unlink with
        // 200 are all failures, because each call expects its own particular code.
        QTest::newRow("patch 204") << "patchBuddy" << 204 << none << t("errBuddyEdit") << -1;
        QTest::newRow("delete 409") << "deleteBuddy" << 409 << none << t("buddyDeleteHasSignatures") << 409;
        QTest::newRow("delete 200") << "deleteBuddy" << 200 << none << t("errBuddyDelete") << -1;
        // The quota detail wins over the general text for 403; the next row, with another detail,
        // falls back to asking for a confirmed email.
        QTest::newRow("invite 403 quota") << "inviteBuddy" << 403 << quota << t("errQuota") << 403;
        QTest::newRow("invite 403") << "inviteBuddy" << 403 << QByteArray("{\"detail\":\"x\"}")
                                    << t("errConfirmEmailInviteDiver") << 403;
        // This detail is recognised and replaced by the app's own text. "Already linked." further
        // down is not, and reaches the user word for word.
        QTest::newRow("invite 409 unverified")
            << "inviteBuddy" << 409 << QByteArray("{\"detail\":\"Email verification required\"}")
            << t("errConfirmEmailFirst") << 409;
        // "Not found" is not passed on as a reason: invite shows its general text instead, and
        // merge does the same below. Both still carry the 404.
        QTest::newRow("invite 404 not found")
            << "inviteBuddy" << 404 << QByteArray("{\"detail\":\"Not found\"}") << t("errInviteSend") << 404;
        QTest::newRow("invite 409 reason")
            << "inviteBuddy" << 409 << QByteArray("{\"detail\":\"Already linked.\"}") << "Already linked."
            << 409;
        QTest::newRow("invite 422") << "inviteBuddy" << 422 << none << t("errInviteEmail") << -1;
        QTest::newRow("invite 429") << "inviteBuddy" << 429 << none << t("errInviteQuota") << -1;
        QTest::newRow("invite 500") << "inviteBuddy" << 500 << none << t("errInviteSend") << -1;
        QTest::newRow("accept 403 quota") << "acceptBuddyLink" << 403 << quota << t("errQuota") << 403;
        QTest::newRow("accept 403") << "acceptBuddyLink" << 403 << QByteArray("{\"detail\":\"Nope.\"}")
                                    << t("errConfirmEmailFirst") << 403;
        QTest::newRow("accept 404") << "acceptBuddyLink" << 404 << none << t("errInviteGone") << 404;
        QTest::newRow("accept 409 reason")
            << "acceptBuddyLink" << 409 << QByteArray("{\"detail\":\"Too late.\"}") << "Too late." << 409;
        QTest::newRow("accept 500") << "acceptBuddyLink" << 500 << none << t("errInviteAccept") << 500;
        // Unlike invite and accept at 409, reject does not quote the detail: a 403 gives the
        // confirm-email text whatever the answer says, and carries no status.
        QTest::newRow("reject 403") << "rejectBuddyLink" << 403 << QByteArray("{\"detail\":\"Whatever.\"}")
                                    << t("errConfirmEmailFirst") << -1;
        QTest::newRow("reject 500") << "rejectBuddyLink" << 500 << none
                                    << "Invite could not be declined." << -1;
        QTest::newRow("unlink 200") << "deleteBuddyLink" << 200 << none << t("errBuddyUnlink") << -1;
        QTest::newRow("merge 404 not found")
            << "mergeBuddy" << 404 << QByteArray("{\"detail\":\"Not found\"}") << t("errBuddyMerge") << 404;
        QTest::newRow("merge 400 reason")
            << "mergeBuddy" << 400 << QByteArray("{\"detail\":\"These buddies are both linked.\"}")
            << "These buddies are both linked." << 400;
        QTest::newRow("dismiss 500") << "dismissBuddyMerge" << 500 << none << t("errBuddyMerge") << 500;
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(int, carried);
        const EndpointOutcome out = runEndpoint(buddyRuns(), op, FakeReply::json(status, answer));
        // Guards the dereferences that follow, since QVERIFY leaves the slot when no failure came
        // back.
        QVERIFY(out.failure);
        QCOMPARE(out.failure->message, message);
        QCOMPARE(out.failure->statusCode.value_or(-1), carried);
        // The code stays unset in all these rows, even when the answer's detail is the quota one.
        QVERIFY(!out.failure->code);
    }

    // A refused list is no failure to the caller but an empty list. The two entries used here join
    // ids, so no items gives an empty string; the entries that return a size would give "0".
    void refusedListsAreEmpty() {
        for (const char *op : {"listBuddyLinks accepted", "listBuddyMergeCandidates"}) {
            const EndpointOutcome out =
                runEndpoint(buddyRuns(), QString::fromLatin1(op), FakeReply::json(500, "[]"));
            QVERIFY2(!out.failure, op);
            QCOMPARE(out.result, QString());
        }
    }

    // An empty id is caught before anything is sent, and the failure has the same text as a
    // general refusal by the service. No route is set, and the request list at the end must still
    // be empty.
    void noRequestForAnEmptyId() {
        ApiFixture f;
        signIn(f);
        const BuddyFields fields;
        QCOMPARE(apiFailure(f.api->patchBuddy(tok, QString(), fields))->message, t("errBuddyEdit"));
        QCOMPARE(apiFailure(f.api->deleteBuddy(tok, QString()))->message, t("errBuddyDelete"));
        QCOMPARE(apiFailure(f.api->acceptBuddyLink(tok, QString()))->message, t("errInviteAccept"));
        QCOMPARE(apiFailure(f.api->deleteBuddyLink(tok, QString()))->message, t("errBuddyUnlink"));
        // Here the empty id is the source, with a valid target; the dismiss call below leaves the
        // buddy empty and fills the other one.
        QCOMPARE(apiFailure(f.api->mergeBuddy(tok, std::nullopt, QString(), QStringLiteral("t1")))->message,
                 t("errBuddyMerge"));
        QCOMPARE(apiFailure(f.api->dismissBuddyMerge(tok, QStringLiteral("o1"), QString()))->message,
                 t("errBuddyMerge"));
        QVERIFY(f.fake.requests().isEmpty());
    }

    // Dives still waiting in the outbox refer to buddies by id, so a buddy that is deleted or
    // merged away has to be taken out of their stored payloads too. The steps build on each other:
    // the queued list goes from gone, dup, kept to dup, kept and then to kept.
    void deletingOrMergingABuddyRewritesTheWaitingDives() {
        ApiFixture f;
        signIn(f);
        DiveDraft draft = diveDraft(QStringLiteral("D"));
        draft.buddyIds = {QStringLiteral("gone"), QStringLiteral("dup"), QStringLiteral("kept")};
        // The 503 is what puts the dive in the outbox; without it there would be no payload to
        // rewrite.
        f.fake.route("POST", "/dives", FakeReply::json(503, "{}"));
        (void)await(f.api->createDive(tok, draft));
        // Reads the payload from the store again at each call, so it shows the state after the
        // latest step. It takes the first entry without checking, which relies on the dive having
        // been queued above.
        const auto queuedBuddies = [&] {
            const Json payload = *f.outbox.store().outbox().first()->payload;
            return QString::fromStdString(payload["buddy_ids"].dump());
        };

        // A refused delete must leave the queued dive alone, because the buddy still exists at the
        // service.
        f.fake.route("DELETE", "/buddies/gone", FakeReply::empty(409));
        QVERIFY(apiFailure(f.api->deleteBuddy(tok, QStringLiteral("gone"))));
        QCOMPARE(queuedBuddies(), QStringLiteral("[\"gone\",\"dup\",\"kept\"]"));

        // Setting the same route again replaces the 409. Now the id is removed, and the remaining
        // two keep their order.
        f.fake.route("DELETE", "/buddies/gone", FakeReply::empty(204));
        await(f.api->deleteBuddy(tok, QStringLiteral("gone")));
        QCOMPARE(queuedBuddies(), QStringLiteral("[\"dup\",\"kept\"]"));

        // The dive already names kept, so merging dup into it must leave one kept, not two.
        f.fake.route("POST", "/buddies/kept/merge", FakeReply::json(200, "{\"id\":\"kept\",\"name\":\"K\"}"));
        const BuddyFiche fiche =
            await(f.api->mergeBuddy(tok, std::nullopt, QStringLiteral("dup"), QStringLiteral("kept")));
        QCOMPARE(fiche.name, QStringLiteral("K"));
        QCOMPARE(queuedBuddies(), QStringLiteral("[\"kept\"]"));
    }

    void acceptedLinkAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("buddy");
        QTest::addColumn<QStringList>("unlocks");
        QTest::newRow("204 empty") << 204 << QByteArray() << "none" << QStringList{};
        QTest::newRow("text id") << 200 << QByteArray("{\"buddy_id\":\"b7\"}") << "b7" << QStringList{};
        QTest::newRow("null id") << 200 << QByteArray("{\"buddy_id\":null}") << "none" << QStringList{};
        // Of the three unlocks just the first is offered: the empty code and the 7 are passed
        // over, and the missing buddy_id gives "none".
        QTest::newRow("unlock, no id")
            << 200 << QByteArray("{\"newly_unlocked\":[{\"code\":\"first_link\"},{\"code\":\"\"},7]}")
            << "none" << QStringList{QStringLiteral("first_link")};
        // A code of the wrong type spoils the whole answer, so even the readable b7 is lost. That
        // is harsher than the row above, where an element that is no object is merely skipped.
        QTest::newRow("unreadable unlock")
            << 200 << QByteArray("{\"newly_unlocked\":[{\"code\":5}],\"buddy_id\":\"b7\"}") << "none"
            << QStringList{};
        // The link has been accepted once the service says 200, so an answer that cannot be read
        // means no id and no unlocks, not a failure.
        QTest::newRow("not json") << 200 << QByteArray("ok") << "none" << QStringList{};
        QTest::newRow("array") << 200 << QByteArray("[1]") << "none" << QStringList{};
    }
    void acceptedLinkAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, buddy);
        QFETCH(QStringList, unlocks);
        QStringList offered;
        // Its value does not matter; its address tells the slot who filled it, and the same
        // address is given to empty it.
        int owner = 0;
        CelebrationSlot::fill(&owner, [&](const QList<MilestoneUnlock> &list) {
            for (const auto &u : list)
                offered << u.code;
        });
        const EndpointOutcome out = runEndpoint(buddyRuns(), QStringLiteral("acceptBuddyLink"),
                                                FakeReply::text(status, answer, "application/json"));
        // Emptied before the checks on purpose. A failing check returns at once, and the slot
        // would then keep a callback that refers to locals that are gone.
        CelebrationSlot::empty(&owner);
        QVERIFY(!out.failure);
        QCOMPARE(out.result, buddy);
        QCOMPARE(offered, unlocks);
    }

    // A link without a media id causes no request, and an avatar answered with 404 leaves its link
    // in the list without bytes. The trail shows the requests in order: the list first, then m1,
    // then m2.
    void linkAvatarsAreThumbnailsFetchedOneByOne() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/buddy-links",
                     FakeReply::json(200, "[{\"id\":\"a\",\"peer_avatar_media_id\":\"m1\"},{\"id\":\"b\"},"
                                          "{\"id\":\"c\",\"peer_avatar_media_id\":\"m2\"}]"));
        f.fake.route("GET", "/media/m1/content", FakeReply::text(200, "JPEG1", "image/jpeg"));
        f.fake.route("GET", "/media/m2/content", FakeReply::json(404, "{}"));
        const QList<BuddyLinkItem> links = await(f.api->listBuddyLinks(tok));
        QCOMPARE(links.size(), 3);
        // Comparing through value_or turns a missing avatar into a plain mismatch instead of
        // reading an empty optional.
        QCOMPARE(links[0].avatarBytes.value_or(QByteArray()), QByteArray("JPEG1"));
        QVERIFY(!links[1].avatarBytes);
        QVERIFY(!links[2].avatarBytes);
        QCOMPARE(trail(f.fake),
                 (QStringList{"GET /buddy-links", "GET /media/m1/content", "GET /media/m2/content"}));
        QCOMPARE(f.fake.requests()[1].query.queryItemValue(QStringLiteral("variant")),
                 QStringLiteral("thumb"));
    }

    void aSlowMergeAvatarIsLeftOut() {
        HttpPelarvindeApi::Options options;
        // Keeps the test short: the list waits at most about this long for avatars before it is
        // handed over without the late ones.
        options.avatarWaits.mergeCandidatesMs = 200;
        ApiFixture f(QStringLiteral("macos"), options);
        signIn(f);
        f.fake.route(
            "GET", "/buddies/merge-candidates",
            FakeReply::json(200, "[{\"source\":{\"id\":\"s1\"},\"target\":{\"id\":\"t1\",\"avatar_media_id\":"
                                 "\"slow\"}},{\"source\":{\"id\":\"s2\"},\"target\":{\"id\":\"t2\","
                                 "\"avatar_media_id\":\"fast\"}}]"));
        // Held back until the list has been given.
        FakeReply late = FakeReply::text(200, "SLOW", "image/jpeg");
        // The gate is shared by pointer, so opening it through this variable also releases the
        // reply given to the route. Until then the slow avatar cannot arrive, however fast the
        // machine is.
        late.gate = std::make_shared<ReplyGate>();
        f.fake.route("GET", "/media/slow/content", late);
        f.fake.route("GET", "/media/fast/content", FakeReply::text(200, "FAST", "image/jpeg"));
        const QList<BuddyMergeCandidate> list = await(f.api->listBuddyMergeCandidates(tok));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].source.id, QStringLiteral("s1"));
        QVERIFY(!list[0].target.avatarBytes);
        // The second pair still gets its picture, so one avatar that hangs does not cost the
        // others theirs.
        QCOMPARE(list[1].target.avatarBytes.value_or(QByteArray()), QByteArray("FAST"));
        // The late answer still lands in the client, not in the list it gave.
        late.gate->open();
        // The released reply arrives through the event loop, so the check is repeated until the
        // cache has it. The variant is part of the cache key.
        QTRY_VERIFY(f.api->mediaBytesCache().inMemory(QStringLiteral("slow"), QStringLiteral("thumb")));
        QVERIFY(!list[0].target.avatarBytes);
    }
};

// The moc file is included below because the Q_OBJECT class is declared in a .cpp file, so its
// meta-object code has to be compiled in this same unit.
PELARVINDE_TEST(BuddyEndpointsTest)
#include "tst_buddyendpoints.moc"
