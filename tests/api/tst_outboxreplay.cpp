/*
 * Runs the offline outbox against a scripted HTTP fake. A case queues writes, lays down the
 * answers for the routes those writes will hit, calls flushOffline, and then compares the requests
 * that went out with what the outbox still holds. Sending needs a signed-in fixture, and the
 * answers have to be in place before the pass starts. A write ends in one of three ways: it leaves
 * the queue, it is kept as failed with an error text, or it stays pending for a later pass; link()
 * sums this up as online, failed or waiting. Other cases stop at the queue and check how an import
 * is stored, or send an import directly.
 */
#include "api/connectivityfailure.h"
#include "api/failurerules.h"
#include "api/json/jsonfull.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "offline/fileofflinestore.h"
#include "offline/storefolders.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <QDir>

using namespace testing;

namespace {

using l10n::t;

// Gives the text expected when the service's answer names a reason. That may be a code inside
// detail, such as bad_depth with 422, or detail itself as plain text, such as "Slow down" with
// 429.
QString replayReason(const QString &why, int status) {
    return t("outboxRejectedReason",
             {{QStringLiteral("reason"), why}, {QStringLiteral("status"), QString::number(status)}});
}

// The caller picks the dive's id, so routes, stored rows and outboxTargets can all refer to it by
// name. Waiting for the result here means the write is in the queue before the next line of the
// case runs.
void queueCreate(ApiFixture &f, const QString &id) {
    const DiveDraft draft = diveDraft(id);
    (void)await(f.outbox.queueCreate(draft));
}

// Each dive's n equals its position in the list, so a dump that has been cut down shows which dive
// was kept: index 2 must leave {"n":2}.
const QByteArray dumpOfThree =
    R"({"format":"pelarvinde.libdc/1","model":"X","dives":[{"n":0},{"n":1},{"n":2}]})";

} // namespace

// Each case builds its own ApiFixture. A slot ending in _data fills the table for the slot of the
// same name, which Qt Test then runs once per row, with init before every run.
class OutboxReplayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The home of a test outlives its runs; every case starts without stores.
    void init() { QDir(offlineRoot()).removeRecursively(); }

    // However many flushes are asked for while a pass runs, they are merged into a single further
    // pass. The buddy post works as the pass counter: four calls to flushOffline must give two
    // posts, not four.
    void requestsDuringAPassGiveExactlyOneMorePass() {
        ApiFixture f;
        signIn(f);
        // A buddy the service keeps refusing with 503 is sent once in every pass.
        await(f.outbox.queueCreateBuddy(jsonOfText(R"({"name":"Bo"})")));
        // The buddy is queued before the dive, so the pass meets the 503 first and must carry on
        // to the dive in spite of it.
        queueCreate(f, QStringLiteral("A"));
        f.fake.route("POST", "/buddies", FakeReply::json(503, "{}"));
        // The gate keeps back the answer to POST /dives until open() is called, which holds the
        // first pass in the middle while the other flushes are asked for.
        auto gate = std::make_shared<ReplyGate>();
        FakeReply held = FakeReply::json(201, R"({"id":"A","started_at":"2024-05-01T08:30:00Z"})");
        held.gate = gate;
        f.fake.route("POST", "/dives", held);

        auto first = f.api->flushOffline();
        // The second request is the held dive. Once it has arrived the pass cannot finish by
        // itself, so the check of flushing() does not depend on timing.
        QVERIFY(f.fake.waitForRequests(2));
        QVERIFY(f.api->flushing());
        auto second = f.api->flushOffline();
        auto third = f.api->flushOffline();
        auto fourth = f.api->flushOffline();
        // Opened only after all the extra flushes have been asked for. Waiting for the first one
        // before this line would hang on an answer that is still being held.
        gate->open();
        await(std::move(first));
        await(std::move(second));
        await(std::move(third));
        await(std::move(fourth));
        QCOMPARE(f.fake.count("POST", "/buddies"), 2);
        // The dive was accepted in the first pass and has left the queue, so the second pass has
        // only the buddy to send. That refused buddy is also why link() ends as waiting.
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        QVERIFY(!f.api->flushing());
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    }

    // Nobody signs in here, so the pass must end without a request and leave the create in the
    // queue, not marked or dropped.
    void withoutATokenNothingIsSent() {
        ApiFixture f;
        queueCreate(f, QStringLiteral("A"));
        await(f.api->flushOffline());
        QVERIFY(f.fake.requests().isEmpty());
        QCOMPARE(f.outbox.pendingCount(), 1);
    }

    // The same status can mean different things for different kinds of write: 201 completes a
    // create but fails a patch or an import, and 404 finishes a patch but fails a new buddy. The
    // 408, 500 and 503 rows keep the write for a later pass.
    void answersByKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // "done", "failed" or "waiting"
        const auto row = [](const char *name, OutboxKind kind, int status, const char *outcome) {
            QTest::newRow(name) << int(kind) << status << QString::fromLatin1(outcome);
        };
        row("create 200", OutboxKind::createDive, 200, "done");
        row("create 201", OutboxKind::createDive, 201, "done");
        row("create 422", OutboxKind::createDive, 422, "failed");
        row("create 408", OutboxKind::createDive, 408, "waiting");
        row("create 503", OutboxKind::createDive, 503, "waiting");
        row("patch 200", OutboxKind::patchDive, 200, "done");
        row("patch 201", OutboxKind::patchDive, 201, "failed");
        // Here "done" only means that the write has left the queue. With 404 or 409 the service
        // did not take the patch, yet it is neither kept nor shown as failed.
        row("patch 404", OutboxKind::patchDive, 404, "done");
        row("patch 409", OutboxKind::patchDive, 409, "done");
        // The answer used for this row carries no detail code. A 400 with unknown_buddy_ids takes
        // another path, which unknownBuddiesAreStrippedOnlyAgainstTheServicesList covers.
        row("patch 400 without a buddy code", OutboxKind::patchDive, 400, "failed");
        row("import 200", OutboxKind::attachImport, 200, "done");
        row("import 201", OutboxKind::attachImport, 201, "failed");
        row("import 404", OutboxKind::attachImport, 404, "done");
        row("import 409", OutboxKind::attachImport, 409, "done");
        row("import 500", OutboxKind::attachImport, 500, "waiting");
        row("buddy 200", OutboxKind::createBuddy, 200, "done");
        row("buddy 201", OutboxKind::createBuddy, 201, "done");
        row("buddy 404", OutboxKind::createBuddy, 404, "failed");
        row("buddy 409", OutboxKind::createBuddy, 409, "failed");
    }
    // Each row queues one write of its kind and routes only that kind's endpoint. A new kind in
    // the table needs its own branch in the switch.
    void answersByKind() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        ApiFixture f;
        signIn(f);
        const QByteArray answer = R"({"id":"D","started_at":"2024-05-01T08:30:00Z"})";
        switch (OutboxKind(kind)) {
        case OutboxKind::createDive:
            queueCreate(f, QStringLiteral("D"));
            f.fake.route("POST", "/dives", FakeReply::json(status, answer));
            break;
        case OutboxKind::patchDive:
            await(f.outbox.queuePatch(QStringLiteral("D"), jsonOfText(R"({"notes":"x"})")));
            f.fake.route("PATCH", "/dives/D", FakeReply::json(status, answer));
            break;
        case OutboxKind::attachImport:
            await(f.outbox.queueImport("{}", QStringLiteral("D"), 0, QStringLiteral("libdivecomputer")));
            f.fake.route("POST", "/dives/D/attach-import", FakeReply::json(status, "{}"));
            break;
        case OutboxKind::createBuddy:
            (void)await(f.outbox.queueCreateBuddy(jsonOfText(R"({"name":"Bo"})")));
            f.fake.route("POST", "/buddies", FakeReply::json(status, R"({"id":"svc-b"})"));
            break;
        default:
            // QFAIL returns from the slot, so a kind without a branch stops here instead of
            // flushing an empty queue.
            QFAIL("no such row");
        }
        await(f.api->flushOffline());
        // One request shows that the pass neither repeats the write nor asks anything else. A
        // create answered with 409 would not fit this table, because it is followed by a preview
        // lookup.
        QCOMPARE(f.fake.requests().size(), 1);
        if (outcome == QLatin1String("done")) {
            QCOMPARE(f.outbox.pendingCount(), 0);
        } else if (outcome == QLatin1String("failed")) {
            QVERIFY(f.outbox.hasFailed());
            QCOMPARE(f.outbox.link(), OfflineLink::failed);
        } else {
            // A write that waits is still pending but not marked as failed, so the next pass sends
            // it again without the user doing anything.
            QCOMPARE(f.outbox.pendingCount(), 1);
            QVERIFY(!f.outbox.hasFailed());
            QCOMPARE(f.outbox.link(), OfflineLink::waiting);
        }
    }

    // The stored row and the answer share the id D, so the answer must overwrite the local row
    // instead of adding a second one. The number 41 is in the answer alone, which proves where the
    // row came from.
    void theAnsweredRowReplacesTheLocalOne() {
        ApiFixture f;
        signIn(f);
        queueCreate(f, QStringLiteral("D"));
        f.fake.route("POST", "/dives",
                     FakeReply::json(201, R"({"id":"D","started_at":"2024-05-01T08:30:00Z","number":41})"));
        await(f.api->flushOffline());
        const QList<DiveListItem> rows = f.outbox.storedDives();
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows.first().pending);
        QCOMPARE(*rows.first().number, 41);
        const Json sent = bodyOf(f.fake.requests().first());
        QCOMPARE(QString::fromStdString(sent["id"].get<std::string>()), QStringLiteral("D"));
        QCOMPARE(f.fake.requests().first().header("authorization"), QByteArray("Bearer tok"));
    }

    // Follows a refused create through both ways out. D fails, is left alone by the next pass, is
    // retried and accepted; E fails and is discarded.
    void aRefusedCreateCanBeRetriedOrDiscarded() {
        ApiFixture f;
        signIn(f);
        queueCreate(f, QStringLiteral("D"));
        // The answers are used in order: the first POST gets 422 and the one after the retry gets
        // 201. A pass that wrongly resent the failed create would use up the 201 too early.
        f.fake.routeSequence("POST", "/dives",
                             {FakeReply::json(422, R"({"detail":{"code":"bad_depth"}})"),
                              FakeReply::json(201, R"({"id":"D","started_at":"2024-05-01T08:30:00Z"})")});
        await(f.api->flushOffline());
        QCOMPARE(*f.outbox.failedOps().first()->error, replayReason(QStringLiteral("bad_depth"), 422));
        QCOMPARE(f.outbox.link(), OfflineLink::failed);
        await(f.api->flushOffline());
        // The count is still one after a second pass, because a failed write is skipped until
        // retryFailed puts it back.
        QCOMPARE(f.fake.count("POST", "/dives"), 1);

        await(f.outbox.retryFailed(f.outbox.failedOps().first()->id));
        // The retry clears the failed state at once, before anything is sent, so link() already
        // reads online here.
        QCOMPARE(f.outbox.link(), OfflineLink::online);
        await(f.api->flushOffline());
        QCOMPARE(f.outbox.pendingCount(), 0);

        queueCreate(f, QStringLiteral("E"));
        f.fake.route("POST", "/dives", FakeReply::json(422, "{}"));
        await(f.api->flushOffline());
        // An empty answer names no reason, so the error falls back to the general text for saving
        // a dive with the status appended.
        QCOMPARE(*f.outbox.failedOps().first()->error, t("errDiveSave") + QStringLiteral(" (HTTP 422)"));
        await(f.outbox.discardFailed(f.outbox.failedOps().first()->id));
        QCOMPARE(f.outbox.pendingCount(), 0);
        // Discarding the create also removes E's local row. D stays, as it was accepted earlier.
        QCOMPARE(idsOfRows(f.outbox.storedDives()), QStringList{"D"});
        QCOMPARE(f.outbox.link(), OfflineLink::online);
    }

    // A 429 ends the whole pass: B is not tried after A is turned away. Both writes stay in the
    // queue unmarked, while link() and lastError() still report the refusal.
    void tooManyRequestsKeepsEverythingAndSetsTheFailedText() {
        ApiFixture f;
        signIn(f);
        queueCreate(f, QStringLiteral("A"));
        queueCreate(f, QStringLiteral("B"));
        f.fake.route("POST", "/dives", FakeReply::json(429, R"({"detail":"Slow down"})"));
        await(f.api->flushOffline());
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        // Neither entry ends in "!", the mark outboxTargets gives a failed write, as in
        // "createDive:local!" further down.
        QCOMPARE(outboxTargets(f.outbox), (QStringList{"createDive:A", "createDive:B"}));
        QCOMPARE(f.outbox.link(), OfflineLink::failed);
        QCOMPARE(*f.outbox.lastError(), replayReason(QStringLiteral("Slow down"), 429));
    }

    // A create answered with 409 makes the pass ask the preview for the dive it overlaps. The
    // create is then dropped, and the photo queued for the local dive is uploaded and attached to
    // svc1 instead, all in the same pass.
    void anOverlapMovesTheQueuedPhotoToTheServicesDive() {
        ApiFixture f;
        signIn(f);
        queueCreate(f, QStringLiteral("local"));
        await(f.outbox.queueMedia("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("local"),
                                  QStringLiteral("a.jpg")));
        f.fake.route("POST", "/dives", FakeReply::json(409, "{}"));
        f.fake.route("GET", "/dives/preview", FakeReply::json(200, R"({"overlap_dive_id":"svc1"})"));
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        f.fake.route("POST", "/media/m1/attach", FakeReply::json(200, "{}"));
        await(f.api->flushOffline());
        // QCOMPARE leaves the slot when it fails, so the requests read by position below, 1 for
        // the preview and 3 for the attach, are known to exist.
        QCOMPARE(trail(f.fake), (QStringList{"POST /dives", "GET /dives/preview", "POST /media/upload",
                                             "POST /media/m1/attach"}));
        const FakeRequest &preview = f.fake.requests()[1];
        // Decoded in full, so the check holds whether or not the colons in the time were
        // percent-encoded in the URL.
        QCOMPARE(preview.query.queryItemValue(QStringLiteral("started_at"), QUrl::FullyDecoded),
                 QStringLiteral("2024-05-01T08:30:00.000Z"));
        QCOMPARE(preview.query.queryItemValue(QStringLiteral("duration_s")), QStringLiteral("2700"));
        QCOMPARE(QString::fromStdString(bodyOf(f.fake.requests()[3])["entity_id"].get<std::string>()),
                 QStringLiteral("svc1"));
        QCOMPARE(f.outbox.pendingCount(), 0);
    }

    // The preview names the queued dive's own id, so there is no other dive to move the photo to.
    // The create is marked as failed, and the photo stays queued and unsent behind it.
    void anOverlapThatCannotBeFoundIsARefusal() {
        ApiFixture f;
        signIn(f);
        queueCreate(f, QStringLiteral("local"));
        await(f.outbox.queueMedia("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("local"),
                                  QStringLiteral("a.jpg")));
        f.fake.route("POST", "/dives", FakeReply::json(409, "{}"));
        f.fake.route("GET", "/dives/preview", FakeReply::json(200, R"({"overlap_dive_id":"local"})"));
        await(f.api->flushOffline());
        QCOMPARE(trail(f.fake), (QStringList{"POST /dives", "GET /dives/preview"}));
        QCOMPARE(outboxTargets(f.outbox), (QStringList{"createDive:local!", "uploadMedia:local"}));
        QCOMPARE(*f.outbox.lastError(), t("diveOverlapTitle") + QStringLiteral(" (HTTP 409)"));
    }

    // The status is the answer to attaching the photo to the missing dive, and preview is what the
    // overlap lookup returns. Without an overlap, 404 gives the text for a dive that is gone,
    // while 400 gives the general text for a photo that could not be linked.
    void aPhotoWhoseDiveIsGone_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("404, sent to the overlapping dive")
            << 404 << QByteArray(R"({"overlap_dive_id":"svc2"})") << "svc2";
        QTest::newRow("404, no overlap: failed, the dive is gone") << 404 << QByteArray("{}") << "dive gone";
        QTest::newRow("400, no overlap: kept as refused") << 400 << QByteArray("{}") << "failed";
    }
    void aPhotoWhoseDiveIsGone() {
        QFETCH(int, status);
        QFETCH(QByteArray, preview);
        QFETCH(QString, outcome);
        ApiFixture f;
        signIn(f);
        // The dive goes straight into the store with no create queued, so the photo is the only
        // write the pass has to send.
        await(f.outbox.upsertDive(
            f.outbox.localFromDraft(diveDraft(QStringLiteral("gone")), QStringLiteral("gone"))));
        await(f.outbox.queueMedia("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("gone"),
                                  QStringLiteral("a.jpg")));
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        // The answer depends on the dive named in the body: "gone" gets the row's status and any
        // other dive gets 200. This lets a second attach succeed within the same pass.
        f.fake.route("POST", "/media/m1/attach", [status](const FakeRequest &r) {
            return FakeReply::json(bodyOf(r)["entity_id"] == "gone" ? status : 200, "{}");
        });
        f.fake.route("GET", "/dives/preview", FakeReply::json(200, preview));
        await(f.api->flushOffline());
        if (outcome == QLatin1String("failed")) {
            QCOMPARE(*f.outbox.failedOps().first()->error, t("errPhotoLink"));
            return;
        }
        if (outcome == QLatin1String("dive gone")) {
            // Kept with its reason until the user lets it go.
            QCOMPARE(f.outbox.failedOps().size(), 1);
            QCOMPARE(*f.outbox.failedOps().first()->error, t("errPhotoDiveGone"));
            QCOMPARE(*f.outbox.lastError(), t("errPhotoDiveGone"));
            await(f.outbox.discardFailed(f.outbox.failedOps().first()->id));
            QVERIFY(f.outbox.failedOps().isEmpty());
            QCOMPARE(f.outbox.pendingCount(), 0);
            QVERIFY(outboxTargets(f.outbox).filter(QStringLiteral("uploadMedia")).isEmpty());
            return;
        }
        QCOMPARE(f.outbox.pendingCount(), 0);
        QCOMPARE(f.fake.count("GET", "/dives/preview"), 1);
        // With svc2 the photo is attached twice: once to the missing dive, which gives 404, and
        // once to svc2 after the lookup.
        QCOMPARE(f.fake.count("POST", "/media/m1/attach"), outcome == QLatin1String("svc2") ? 2 : 1);
    }

    // A patch refused with unknown_buddy_ids is resent only if the buddy list can be read and
    // shows that an id is missing from it. Otherwise it fails after one send.
    void unknownBuddiesAreStrippedOnlyAgainstTheServicesList_data() {
        QTest::addColumn<QByteArray>("buddies"); // the answer to GET /buddies
        QTest::addColumn<int>("buddyStatus");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("sentAgain");
        // The list holds b1 alone. So "gone" is removed along with Gus, the name at the same
        // position, and the divemaster dm becomes null because that id is missing too.
        QTest::newRow("one is gone") << QByteArray(R"({"items":[{"id":"b1"}]})") << 200 << 2
                                     << R"({"buddy_ids":["b1"],"buddy_names":["Ann"],"divemaster_id":null})";
        // Every id in the patch is on the list, so there is nothing to strip and a second send
        // would carry the same body.
        QTest::newRow("all known: refused at once")
            << QByteArray(R"({"items":[{"id":"b1"},{"id":"gone"},{"id":"dm"}]})") << 200 << 1 << "";
        QTest::newRow("the list cannot be had") << QByteArray("{}") << 503 << 1 << "";
    }
    void unknownBuddiesAreStrippedOnlyAgainstTheServicesList() {
        QFETCH(QByteArray, buddies);
        QFETCH(int, buddyStatus);
        QFETCH(int, posts);
        QFETCH(QString, sentAgain);
        ApiFixture f;
        signIn(f);
        await(f.outbox.queuePatch(
            QStringLiteral("D"),
            jsonOfText(R"({"buddy_ids":["b1","gone"],"buddy_names":["Ann","Gus"],"divemaster_id":"dm"})")));
        f.fake.routeSequence("PATCH", "/dives/D",
                             {FakeReply::json(400, R"({"detail":{"code":"unknown_buddy_ids"}})"),
                              FakeReply::json(200, R"({"id":"D","started_at":"2024-05-01T08:30:00Z"})")});
        f.fake.route("GET", "/buddies", FakeReply::json(buddyStatus, buddies));
        await(f.api->flushOffline());
        QCOMPARE(f.fake.count("PATCH", "/dives/D"), posts);
        if (sentAgain.isEmpty()) {
            QCOMPARE(*f.outbox.failedOps().first()->error, t("outboxBuddyGone"));
        } else {
            // Compares the body as text, so the order of the keys and the explicit null count as
            // well as the values.
            QCOMPARE(QString::fromUtf8(f.fake.requests("PATCH", "/dives/D").last().body), sentAgain);
            QCOMPARE(f.outbox.pendingCount(), 0);
        }
    }

    // An import is cut only if its kind is libdivecomputer, the dump can be read and the index
    // lies within its dives. In the other rows both the bytes and the index must be queued
    // unchanged.
    void importsTravelCutToTheirDive_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("queued");
        QTest::addColumn<int>("queuedIndex");
        // Once the third dive is the only one left, its position is 0, so the index has to change
        // together with the dump.
        QTest::newRow("third of three")
            << dumpOfThree << "libdivecomputer" << 2
            << QByteArray(R"({"format":"pelarvinde.libdc/1","model":"X","dives":[{"n":2}]})") << 0;
        QTest::newRow("not a dump") << QByteArray("<html>") << "libdivecomputer" << 1 << QByteArray("<html>")
                                    << 1;
        // Three dives have the positions 0 to 2, so 3 is the first index outside the list.
        QTest::newRow("index outside") << dumpOfThree << "libdivecomputer" << 3 << dumpOfThree << 3;
        QTest::newRow("another kind is not cut") << dumpOfThree << "uddf" << 2 << dumpOfThree << 2;
    }
    void importsTravelCutToTheirDive() {
        QFETCH(QByteArray, dump);
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(QByteArray, queued);
        QFETCH(int, queuedIndex);
        ApiFixture f;
        // No route is given and nobody is signed in, so the import goes to the queue, where it can
        // be inspected before any pass has run.
        await(f.api->attachDiveImport(QString(), QStringLiteral("D"), dump, index, kind));
        const OutboxOpRef op = f.outbox.store().outbox().first();
        // The dump is read back through readBytes, while the index and kind are in the payload of
        // the same write.
        QCOMPARE(*await(f.outbox.readBytes(op)), queued);
        QCOMPARE(op->payload->at("index").get<int>(), queuedIndex);
        QCOMPARE(QString::fromStdString(op->payload->at("kind").get<std::string>()), kind);
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    }

    // With WriteRoute::direct the import is sent at once and the failure goes to the caller. Even
    // a 500, which counts as a connectivity failure, must not put it in the queue.
    void aDirectImportSendsTheDumpAsText() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/dives/D/attach-import", FakeReply::json(500, "{}"));
        const auto failure =
            apiFailure(f.api->attachDiveImport(QString(), QStringLiteral("D"), dumpOfThree, 1,
                                               QStringLiteral("libdivecomputer"), WriteRoute::direct));
        QVERIFY(failure);
        QCOMPARE(failure->message, t("errComputerProfile"));
        QCOMPARE(*failure->statusCode, 500);
        QVERIFY(isConnectivityFailure(*failure));
        const Json sent = bodyOf(f.fake.requests().first());
        // The dump travels as a JSON string inside the body, not as a nested object. It is cut as
        // a queued one would be: index 1 leaves {"n":1} and is sent as 0.
        QCOMPARE(QString::fromStdString(sent["dump"].get<std::string>()),
                 QStringLiteral(R"({"format":"pelarvinde.libdc/1","model":"X","dives":[{"n":1}]})"));
        QCOMPARE(sent["index"].get<int>(), 0);
        QCOMPARE(QString::fromStdString(sent["kind"].get<std::string>()), QStringLiteral("libdivecomputer"));
        QVERIFY(f.outbox.store().outbox().isEmpty());
    }

    // If the stored bytes have vanished, the pass has nothing to send. Each write fails with the
    // text for its own kind and no request is made.
    void aMissingBlobIsARefusal() {
        ApiFixture f;
        signIn(f);
        // The file store is attached before anything is queued, so that the bytes end up in the
        // blobs folder that is deleted further down.
        await(f.outbox.attachFileStore(QStringLiteral("blobless")));
        await(f.outbox.queueMedia("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("D"),
                                  QStringLiteral("a.jpg")));
        await(f.outbox.queueImport("{}", QStringLiteral("D"), 0, QStringLiteral("uddf")));
        auto *store = dynamic_cast<FileOfflineStore *>(&f.outbox.store());
        QDir(store->directory() + QStringLiteral("/blobs")).removeRecursively();
        await(f.api->flushOffline());
        QVERIFY(f.fake.requests().isEmpty());
        const QList<OutboxOpRef> failed = f.outbox.failedOps();
        QCOMPARE(failed.size(), 2);
        // The failed writes come back in the order they were queued, the photo first and the
        // import second.
        QCOMPARE(*failed[0]->error, t("errPhotoMissing"));
        QCOMPARE(*failed[1]->error, t("errComputerFileMissing"));
        await(f.outbox.clearAccount());
    }

    // Signing out while A is on its way stops the pass before B. A's late answer still takes A off
    // the queue, and B stays queued without being marked as failed.
    void aSignOutDuringAPassStopsSendingThatAccountsWrites() {
        ApiFixture f;
        signIn(f);
        queueCreate(f, QStringLiteral("A"));
        queueCreate(f, QStringLiteral("B"));
        auto gate = std::make_shared<ReplyGate>();
        FakeReply held = FakeReply::json(201, R"({"id":"A","started_at":"2024-05-01T08:30:00Z"})");
        held.gate = gate;
        f.fake.route("POST", "/dives", held);
        auto pass = f.api->flushOffline();
        // Waits until A's request has gone out, so that the sign-out falls inside the pass and not
        // before it.
        QVERIFY(f.fake.waitForRequests(1));
        settle(f.api->logout(QStringLiteral("tok")));
        gate->open();
        await(std::move(pass));
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        QCOMPARE(outboxTargets(f.outbox), QStringList{"createDive:B"});
    }
};

// The class uses Q_OBJECT and is declared in a source file, so its moc output has to be included
// below, after the class.
PELARVINDE_TEST(OutboxReplayTest)
#include "tst_outboxreplay.moc"
