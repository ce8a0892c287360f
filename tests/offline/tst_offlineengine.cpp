/*
 * Runs the offline engine against scripted answers instead of a network. A case queues work,
 * flushes it through a ScriptedSender and then compares the sends, the outbox, the link state and
 * the banner text. A send that ends normally removes its operation; what a send throws decides
 * whether the operation stays pending or is marked failed, and whether the pass goes on. Work is
 * kept in memory until a case attaches a file store, which lives in a folder per account under a
 * root that is emptied before each case.
 */
#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "offline/fileofflinestore.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "offline/storefolders.h"
#include "storefixtures.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <qcoro/qcorotimer.h>

using namespace testing;

namespace {

// A sender that records what it was given and answers by the script.
struct ScriptedSender {
    // One "kind:target" entry per attempt, noted before the delay and the answer, so refused sends
    // are listed too.
    QStringList sent;
    // Called for each operation; throws to refuse it.
    std::function<void(const OutboxOp &)> answer;
    // Above zero the send stays open for that long, which lets a case act in the middle of a
    // flush.
    int delayMs = 0;

    // Takes the reference by value, so the coroutine keeps the operation alive across the delay.
    // Without an answer function every send is accepted.
    QCoro::Task<> send(OutboxOpRef op) {
        // The target is read when the send starts, so an earlier retarget shows up here.
        sent << outboxKindName(op->kind) + QLatin1Char(':') + op->diveId;
        if (delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        if (answer) answer(*op);
    }
    // The function holds a pointer to this script, so the script has to outlive every flush that
    // was given it.
    OutboxEngine::Sender sender() {
        return [this](OutboxOpRef op) { return send(std::move(op)); };
    }
};

// Several cases depend on these values: the banner shows number 4 as "#4", a refusal is tied to
// site s1, and depth 21.5 must survive an edit.
DiveDraft draftFor(const QString &id, const QStringList &buddies = {}) {
    DiveDraft d;
    d.id = id;
    d.startedAt = Instant::fromMsecs(1'700'000'000'000);
    d.durationS = 3000;
    d.siteId = QStringLiteral("s1");
    d.maxDepthM = 21.5;
    d.notes = QStringLiteral("Reef");
    d.number = 4;
    d.buddyIds = buddies;
    d.divemasterId = QStringLiteral("dm");
    return d;
}

const AppLocalizations &english() {
    return AppLocalizations::load(QStringLiteral("en"));
}

// Returns when the whole pass has ended. Cases that need a pass still running call the engine's
// flush themselves and keep the task.
void flush(OfflineEngine &engine, ScriptedSender &script) {
    await(engine.flush(script.sender()));
}

// The first operation of that kind in queue order, or an empty string if there is none.
QString opIdOf(const OfflineEngine &engine, OutboxKind kind) {
    for (const auto &op : engine.store().outbox())
        if (op->kind == kind) return op->id;
    return {};
}

} // namespace

class OfflineEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The home of a test outlives its runs; every case starts without stores.
    void init() { QDir(offlineRoot()).removeRecursively(); }

    void aRefusedCreateFailsAndTheNextOneIsStillSent() {
        FakePlatform platform;
        OfflineEngine engine;
        await(engine.queueCreate(draftFor(QStringLiteral("A"))));
        await(engine.queueCreate(draftFor(QStringLiteral("B"))));
        ScriptedSender script;
        // A 422 is a refusal of this one dive, so the pass goes on to B.
        script.answer = [](const OutboxOp &op) {
            if (op.diveId == QLatin1String("A")) throw ApiException(QStringLiteral(" Dive refused "), 422);
        };
        flush(engine, script);
        QCOMPARE(script.sent, (QStringList{"createDive:A", "createDive:B"}));
        // The exclamation mark stands for failed. B was accepted and has left the queue.
        QCOMPARE(targetsOf(engine.store().outbox()), QStringList{"createDive:A!"});
        QCOMPARE(engine.link(), OfflineLink::failed);
        // The banner says which dive was refused, and why.
        const QString banner = engine.bannerText(english());
        // The dive's number leads the detail. Comparing the start works because the detail comes
        // last in the English text.
        QVERIFY2(banner.startsWith(english().offlineSendFailedDetail(QStringLiteral("#4 · "))), qPrintable(banner));
        QVERIFY2(banner.endsWith(QStringLiteral(": Dive refused")), qPrintable(banner));
        // The operation keeps the message as it came, blanks included; the trimming seen in the
        // banner is done for display.
        QCOMPARE(*engine.failedOps().first()->error, QStringLiteral(" Dive refused "));
    }

    // A refused new dive waits for nothing but the diver: the change made to it in the
    // editor goes into the dive itself, which is sent again as changed, once, and the
    // banner's refusal goes with it; on disk as in memory.
    void aRefusedNewDiveThatIsChangedIsSentAgainAsChanged_data() {
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("in memory") << false;
        QTest::newRow("on disk") << true;
    }
    void aRefusedNewDiveThatIsChangedIsSentAgainAsChanged() {
        QFETCH(bool, onDisk);
        FakePlatform platform;
        // Held by pointer so that the case can drop the engine and start a second one on the same
        // files.
        auto engine = std::make_unique<OfflineEngine>();
        if (onDisk) await(engine->attachFileStore(QStringLiteral("amend")));
        await(engine->queueCreate(draftFor(QStringLiteral("A"))));
        QList<Json> payloads;
        ScriptedSender script;
        script.answer = [&payloads](const OutboxOp &op) {
            // A copy of what was sent at that moment, since the operation's own payload is changed
            // later.
            payloads << op.payload.get();
            // The rule stays the same for both passes: the dive is refused while its site is s1,
            // so the second send can pass only because the payload changed.
            if (op.payload->value("site_id", std::string()) == "s1")
                throw ApiException(QStringLiteral("Refused by the server (422): site_id"), 422);
        };
        flush(*engine, script);
        QCOMPARE(engine->link(), OfflineLink::failed);
        // The site is replaced and the null takes the notes out of the dive.
        await(engine->queuePatch(QStringLiteral("A"), jsonOf(R"({"site_id":"s2","notes":null})")));
        // Still one operation, a create and not a create plus a patch, and no longer failed.
        QCOMPARE(targetsOf(engine->store().outbox()), QStringList{"createDive:A"});
        QCOMPARE(engine->link(), OfflineLink::online);
        QCOMPARE(engine->bannerText(english()), english().offlinePendingSync(1));
        if (onDisk) {
            // What was changed is what a later run finds.
            engine = std::make_unique<OfflineEngine>();
            // The first engine is gone by now, so this one gets the queue from disk.
            await(engine->attachFileStore(QStringLiteral("amend")));
        }
        flush(*engine, script);
        // The script outlives both engines, so this counts the sends of the whole case: one
        // refused, one accepted.
        QCOMPARE(script.sent, (QStringList{"createDive:A", "createDive:A"}));
        QCOMPARE(QString::fromStdString(payloads.last().value("site_id", std::string())), QStringLiteral("s2"));
        // The key is missing altogether and is not sent as null.
        QVERIFY(!payloads.last().contains("notes"));
        // A field the patch did not name keeps the value from the draft.
        QCOMPARE(payloads.last().value("max_depth_m", 0.0), 21.5);
        QVERIFY(engine->store().outbox().isEmpty());
        QCOMPARE(engine->bannerText(english()), QString());
    }

    void writesStillOnDiskWhenTheSessionsEngineGoesTouchNothingOfIt() {
        FakePlatform platform;
        auto engine = std::make_unique<OfflineEngine>();
        await(engine->attachFileStore(QStringLiteral("gone")));
        await(engine->queueCreate(draftFor(QStringLiteral("G"))));
        ScriptedSender script;
        // Keeps the send open while the engine is destroyed below.
        script.delayMs = 50;
        // The three tasks start running when they are called and are not awaited yet, so each can
        // be under way when the engine goes.
        auto sending = engine->flush(script.sender());
        auto sites = engine->rememberSites({jsonOf(R"({"id":"s1","name":"Reef"})")});
        auto dives = engine->queuePatch(QStringLiteral("G"), jsonOf(R"({"notes":"y"})"));
        // The script must stay alive here, because the open send still runs inside it.
        engine.reset();
        // Each ends without the engine (a sanitized run reports any touch of it).
        await(std::move(sending));
        await(std::move(sites));
        await(std::move(dives));
        QCOMPARE(script.sent, QStringList{"createDive:G"});
    }

    // Operations on a dive depend on its create: while that has failed, the later ones for the
    // same dive are held back.
    void aFailedCreateHoldsBackItsDiveUntilItIsDiscarded() {
        FakePlatform platform;
        OfflineEngine engine;
        await(engine.queueCreate(draftFor(QStringLiteral("D"))));
        await(engine.queuePatch(QStringLiteral("D"), jsonOf(R"({"notes":"x"})")));
        await(engine.queueMedia("jpeg", QStringLiteral("image/jpeg"), QStringLiteral("D"),
                                QStringLiteral("a.jpg")));
        await(engine.queueCreate(draftFor(QStringLiteral("E"))));
        ScriptedSender script;
        script.answer = [](const OutboxOp &op) {
            if (op.kind == OutboxKind::createDive && op.diveId == QLatin1String("D"))
                throw ApiException(QStringLiteral("No"), 422);
        };
        flush(engine, script);
        // The patch and the photo of D were not tried, while E does not depend on D and went out
        // in the same pass.
        QCOMPARE(script.sent, (QStringList{"createDive:D", "createDive:E"}));
        script.sent.clear();
        // A failed operation is not tried again by a flush; it takes a retry or a change to the
        // dive.
        flush(engine, script);
        QVERIFY(script.sent.isEmpty());
        // The failed create counts as well: create, patch and photo make 3.
        QCOMPARE(engine.pendingCount(), 3);

        // Discarding the create takes the patch and the photo with it, as there is no dive left
        // for them.
        await(engine.discardFailed(opIdOf(engine, OutboxKind::createDive)));
        QCOMPARE(engine.pendingCount(), 0);
        // The row of D is removed too. E keeps its star: its accepted send emptied the queue but
        // did not touch the row.
        QCOMPARE(idsOf(engine.storedDives()), QStringList{"E*"});
        QCOMPARE(engine.link(), OfflineLink::online);
    }

    void aBuddyThatMeetsNoNetworkHoldsBackTheDivesNamingIt() {
        FakePlatform platform;
        OfflineEngine engine;
        // The returned id is a local one, which the draft below uses to name the buddy.
        const QString buddy = await(engine.queueCreateBuddy(jsonOf(R"({"name":"Bo"})")));
        await(engine.queueCreate(draftFor(QStringLiteral("D"), {buddy})));
        ScriptedSender script;
        script.answer = [](const OutboxOp &op) {
            // No answer from the server is not a refusal, so the operation stays pending.
            if (op.kind == OutboxKind::createBuddy) throw TransportError(TransportError::Kind::Refused, 1);
        };
        flush(engine, script);
        // The dive was not tried, as it names a buddy the server does not have yet.
        QCOMPARE(script.sent, QStringList{"createBuddy:" + buddy});
        QCOMPARE(targetsOf(engine.store().outbox()), (QStringList{"createBuddy:" + buddy, "createDive:D"}));
        QCOMPARE(engine.link(), OfflineLink::waiting);
        // The buddy and the dive both count.
        QCOMPARE(engine.bannerText(english()), english().offlineDisconnectedPending(2));
    }

    void tooManyRequestsStopsThePassWithEverythingKept() {
        FakePlatform platform;
        OfflineEngine engine;
        for (const char *id : {"A", "B", "C"})
            await(engine.queueCreate(draftFor(QString::fromLatin1(id))));
        ScriptedSender script;
        // A 429 concerns the sender as a whole and not this dive, so trying B and C would not
        // help.
        script.answer = [](const OutboxOp &) { throw ApiException(QStringLiteral("Slow down"), 429); };
        flush(engine, script);
        QCOMPARE(script.sent, QStringList{"createDive:A"});
        // None has an exclamation mark: A is still pending and goes out again with a later flush.
        QCOMPARE(targetsOf(engine.store().outbox()),
                 (QStringList{"createDive:A", "createDive:B", "createDive:C"}));
        // The link can be failed while no operation is; the two are kept apart.
        QCOMPARE(engine.link(), OfflineLink::failed);
        QCOMPARE(*engine.lastError(), QStringLiteral("Slow down"));
        // The early end of the pass must still release the engine, or no later flush would run.
        QVERIFY(!engine.busy());
    }

    // A 5xx answer leaves the operation pending, but a run of serverErrorLimit such answers marks
    // it failed.
    void serverErrorsWaitButNotForEver() {
        FakePlatform platform;
        OfflineEngine engine;
        await(engine.queueCreate(draftFor(QStringLiteral("A"))));
        ScriptedSender script;
        script.answer = [](const OutboxOp &) { throw ApiException(QStringLiteral("Service down"), 503); };
        // Runs one time fewer than the limit; the flush after the loop is the one that reaches it.
        for (int i = 1; i < OfflineEngine::serverErrorLimit; ++i) {
            flush(engine, script);
            QCOMPARE(engine.link(), OfflineLink::waiting);
            QVERIFY(!engine.hasFailed());
        }
        flush(engine, script);
        QCOMPARE(engine.link(), OfflineLink::failed);
        QCOMPARE(*engine.failedOps().first()->error, QStringLiteral("Service down"));

        // A retry starts the count again, and an answer of another kind breaks a streak.
        await(engine.retryFailed(engine.failedOps().first()->id));
        QCOMPARE(engine.link(), OfflineLink::online);
        // Again one short of the limit, which shows that the retry cleared the count; otherwise
        // the first of these would have failed it.
        for (int i = 1; i < OfflineEngine::serverErrorLimit; ++i)
            flush(engine, script);
        // A timeout is no server error, so the streak ends here.
        script.answer = [](const OutboxOp &) { throw TransportError(TransportError::Kind::TimedOut, 5); };
        flush(engine, script);
        script.answer = [](const OutboxOp &) { throw ApiException(QStringLiteral("Service down"), 503); };
        // Counts as the first of a new streak. Had the timeout not broken the old one, this answer
        // would have reached the limit.
        flush(engine, script);
        QVERIFY(!engine.hasFailed());
    }

    void anAcceptedPatchDropsTheOlderRefusedOnes() {
        FakePlatform platform;
        OfflineEngine engine;
        await(engine.queuePatch(QStringLiteral("D"), jsonOf(R"({"notes":"old"})")));
        await(engine.queuePatch(QStringLiteral("D"), jsonOf(R"({"notes":"new"})")));
        ScriptedSender script;
        script.answer = [](const OutboxOp &op) {
            // Both patches have the same kind and dive, so the script tells them apart by their
            // notes.
            if (op.payload->at("notes") == "old") throw ApiException(QStringLiteral("No"), 422);
        };
        flush(engine, script);
        QCOMPARE(script.sent.size(), 2);
        // The old patch failed first and the new one was accepted after it. The acceptance removes
        // both, so no refusal is left to show.
        QCOMPARE(engine.pendingCount(), 0);
        QCOMPARE(engine.link(), OfflineLink::online);
    }

    void aFlushDuringAFlushReturnsAtOnce() {
        FakePlatform platform;
        OfflineEngine engine;
        await(engine.queueCreate(draftFor(QStringLiteral("A"))));
        ScriptedSender script;
        script.delayMs = 50;
        // The task runs up to the delay of the first send before it hands control back, so the
        // engine is busy at once.
        auto running = engine.flush(script.sender());
        QVERIFY(engine.busy());
        ScriptedSender second;
        // Ends without giving its sender anything and does not wait for the running pass.
        await(engine.flush(second.sender()));
        QVERIFY(second.sent.isEmpty());
        // The second call must not clear the flag that belongs to the first.
        QVERIFY(engine.busy());
        await(std::move(running));
        QCOMPARE(script.sent, QStringList{"createDive:A"});
        QVERIFY(!engine.busy());
    }

    void onlySentMediaBumpTheDiveListRevision() {
        FakePlatform platform;
        OfflineEngine engine;
        ScriptedSender script;
        // The counter is shared beyond this engine, so the case compares with the value it starts
        // from.
        const qint64 start = diveListRevision().value();
        await(engine.queueCreate(draftFor(QStringLiteral("A"))));
        flush(engine, script);
        // An accepted dive does not move the revision.
        QCOMPARE(diveListRevision().value(), start);
        await(engine.queueMedia("a", QStringLiteral("image/jpeg"), QStringLiteral("A"),
                                QStringLiteral("a.jpg")));
        await(engine.queueMedia("b", QStringLiteral("image/jpeg"), QStringLiteral("A"),
                                QStringLiteral("b.jpg")));
        flush(engine, script);
        // Two photos sent in one pass raise it once, not twice.
        QCOMPARE(diveListRevision().value(), start + 1);
    }

    // An accepted send can give its target a new id. Operations later in the same pass have to go
    // out with that id, not with the one they were queued with.
    void sendsSeeTheRetargetsAndBuddyIdsOfEarlierOnes() {
        FakePlatform platform;
        OfflineEngine engine;
        const QString buddy = await(engine.queueCreateBuddy(jsonOf(R"({"name":"Bo"})")));
        await(engine.queueCreate(draftFor(QStringLiteral("local"), {buddy})));
        await(engine.queuePatch(QStringLiteral("local"), jsonOf(R"({"buddy_ids":[]})")));
        ScriptedSender script;
        QStringList buddiesSent;
        // Plays the part of a real sender, which reports the server's ids to the engine while the
        // flush is running. The tasks it gets back are dropped, so the new ids have to be in place
        // before the next send.
        script.answer = [&](const OutboxOp &op) {
            if (op.kind == OutboxKind::createBuddy)
                (void)engine.replaceBuddy(op.diveId, QStringLiteral("svc-b"));
            if (op.kind == OutboxKind::createDive) {
                // Taken at the time of the send, to prove that the buddy's new id had already
                // reached the payload.
                buddiesSent << QString::fromStdString(op.payload->at("buddy_ids").dump());
                (void)engine.retargetDive(op.diveId, QStringLiteral("svc-d"));
            }
        };
        flush(engine, script);
        // The create is noted before its own retarget and so shows "local"; the patch after it
        // shows the new id.
        QCOMPARE(script.sent, (QStringList{"createBuddy:" + buddy, "createDive:local", "patchDive:svc-d"}));
        QCOMPARE(buddiesSent, QStringList{R"(["svc-b"])"});
    }

    void discardingAFailedBuddyFreesItsDives() {
        FakePlatform platform;
        OfflineEngine engine;
        const QString buddy = await(engine.queueCreateBuddy(jsonOf(R"({"name":"Bo"})")));
        await(engine.queueCreate(draftFor(QStringLiteral("D"), {buddy, QStringLiteral("b2")})));
        ScriptedSender script;
        script.answer = [](const OutboxOp &op) {
            if (op.kind == OutboxKind::createBuddy) throw ApiException(QStringLiteral("No"), 400);
        };
        flush(engine, script);
        // The dive waits for the buddy, although the dive itself was never refused.
        QCOMPARE(script.sent, QStringList{"createBuddy:" + buddy});
        // A buddy counts as local while its create is in the queue, failed or not.
        QVERIFY(engine.isLocalBuddy(buddy));
        // Unlike a discarded dive create, this does not take the dependent operation along: the
        // dive stays and just loses the buddy.
        await(engine.discardFailed(opIdOf(engine, OutboxKind::createBuddy)));
        QVERIFY(!engine.isLocalBuddy(buddy));
        QCOMPARE(QString::fromStdString(engine.store().outbox().first()->payload->at("buddy_ids").dump()),
                 QStringLiteral(R"(["b2"])"));
        // The listed row is changed together with the payload; b2 stays in both.
        QCOMPARE(engine.storedDives().first().buddyIds, QStringList{"b2"});
        script.sent.clear();
        flush(engine, script);
        QCOMPARE(script.sent, QStringList{"createDive:D"});
    }

    void bannerTexts() {
        FakePlatform platform;
        OfflineEngine engine;
        // Online with nothing queued there is no banner text.
        QCOMPARE(engine.bannerText(english()), QString());
        engine.markWaiting();
        QCOMPARE(engine.bannerText(english()), english().offlineDisconnected());
        // Two patches to one dive stay two operations, which gives the 2 in the texts below.
        await(engine.queuePatch(QStringLiteral("D"), jsonOf("{}")));
        await(engine.queuePatch(QStringLiteral("D"), jsonOf("{}")));
        QCOMPARE(engine.bannerText(english()), english().offlineDisconnectedPending(2));
        engine.markOnline();
        QCOMPARE(engine.bannerText(english()), english().offlinePendingSync(2));
        // A message of blanks counts as no detail. The failure text also takes the place of the
        // pending count, though two patches still wait.
        engine.markFailed(QStringLiteral("  "));
        QCOMPARE(engine.bannerText(english()), english().offlineSendFailed());
        // Trimmed before it is kept, as the last check shows, unlike the error of an operation.
        engine.markFailed(QStringLiteral(" Full "));
        QCOMPARE(engine.bannerText(english()), english().offlineSendFailedDetail(QStringLiteral("Full")));
        // An empty message keeps the one before.
        engine.markFailed(QString());
        QCOMPARE(*engine.lastError(), QStringLiteral("Full"));
    }

    void queueCreateKeepsTheDraftsIdAndListsThePendingRow() {
        FakePlatform platform;
        OfflineEngine engine;
        // Attached before the first write, so that it catches the one signal queueCreate gives.
        QSignalSpy changed(&engine, &OfflineEngine::changed);
        const DiveListItem row =
            await(engine.queueCreate(draftFor(QStringLiteral("d1"), {QStringLiteral("b1")})));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row.id, QStringLiteral("d1"));
        QVERIFY(row.pending);
        QVERIFY(row.printable);
        QCOMPARE(*row.number, 4);
        QCOMPARE(*row.maxDepthM, 21.5);
        QCOMPARE(row.buddyIds, QStringList{"b1"});
        // The draft does name a divemaster, but the listed row carries none.
        QVERIFY(!row.divemasterId);
        QCOMPARE(row.createdAt->msecs(), platform.clock.nowMs());
        // The row returned to the caller is the same as the one in the list.
        QCOMPARE(engine.cachedDives(), QList<DiveListItem>{row});
        QVERIFY(engine.isLocalDive(QStringLiteral("d1")));
        const Json payload = engine.store().outbox().first()->payload.get();
        // The id travels in the payload too, so the server is sent the id that the row has.
        QCOMPARE(QString::fromStdString(payload.at("id").get<std::string>()), QStringLiteral("d1"));

        DiveDraft anonymous = draftFor(QString());
        // Makes the id absent; draftFor would leave an empty one set.
        anonymous.id.reset();
        const DiveListItem made = await(engine.queueCreate(anonymous));
        // The length of a UUID in text without braces: 32 digits and 4 dashes.
        QCOMPARE(made.id.size(), 36);
        // One generated id serves both the row and the payload; two different ones would leave the
        // row without its operation.
        QCOMPARE(QString::fromStdString(engine.store().outbox().last()->payload->at("id").get<std::string>()),
                 made.id);
    }

    void cachedBuddyRowsListQueuedBuddiesAfterTheStoredOnes() {
        FakePlatform platform;
        OfflineEngine engine;
        // Queued before the stored rows arrive, so the order checked below is a rule and not the
        // order of arrival.
        const QString local = await(engine.queueCreateBuddy(jsonOf(R"({"name":"Bo"})")));
        await(engine.rememberBuddies({jsonOf(R"({"id":"b1","name":"Ann"})")}));
        QStringList ids;
        for (const auto &row : engine.cachedBuddyRows())
            ids << QString::fromStdString(row->at("id").get<std::string>());
        QCOMPARE(ids, (QStringList{"b1", local}));
        // A stored row with the id of the queued buddy, as when the list already holds a buddy
        // whose create still waits.
        Json stored = Json::object();
        stored["id"] = local.toStdString();
        await(engine.rememberBuddies({jsonOf(R"({"id":"b1"})"), JsonBox(stored)}));
        // The shared id is listed once: b1 and the local buddy, not three rows.
        QCOMPARE(engine.cachedBuddyRows().size(), 2);
        // The queued create is still there; the stored row hides it from the combined list and
        // does not remove it.
        QCOMPARE(engine.pendingBuddyRows().size(), 1);
    }

    void accountsAndStores() {
        FakePlatform platform;
        OfflineEngine engine;
        QSignalSpy changed(&engine, &OfflineEngine::changed);
        await(engine.setAccount(QStringLiteral("u1")));
        QCOMPARE(*engine.account(), QStringLiteral("u1"));
        // Naming the account alone leaves the memory store in place and signals nothing.
        QCOMPARE(changed.count(), 0);
        QVERIFY(dynamic_cast<MemoryOfflineStore *>(&engine.store()));

        await(engine.attachFileStore(QStringLiteral("u1")));
        auto *first = dynamic_cast<FileOfflineStore *>(&engine.store());
        QVERIFY(first);
        QCOMPARE(first->directory(), *offlineAccountFolder(QStringLiteral("u1")));
        await(engine.queuePatch(QStringLiteral("D"), jsonOf("{}")));
        // The same account again must keep the store object, or the pointer taken above would
        // dangle.
        await(engine.setAccount(QStringLiteral("u1")));
        QCOMPARE(&engine.store(), first);

        // Another account starts with an empty queue; going back to u1 finds its patch again.
        await(engine.setAccount(QStringLiteral("u2")));
        QCOMPARE(engine.pendingCount(), 0);
        await(engine.setAccount(QStringLiteral("u1")));
        QCOMPARE(engine.pendingCount(), 1);
        // This key does not name a folder of its own under the root, so it is rejected.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(engine.setAccount(QStringLiteral(".."))));
    }

    // Two ways to fail: before there is a folder at all, and while reading what is in it.
    void aStoreThatDoesNotOpenLeavesNoAccount_data() {
        QTest::addColumn<QString>("account");
        QTest::newRow("no folder for the key") << "..";
        QTest::newRow("state file unreadable") << "u5";
    }
    void aStoreThatDoesNotOpenLeavesNoAccount() {
        QFETCH(QString, account);
        FakePlatform platform;
        // A folder where the state file should be: there, but no file to read.
        QDir().mkpath(*offlineAccountFolder(QStringLiteral("u5")) + QStringLiteral("/state.json"));
        OfflineEngine engine;
        // The account that is left behind has one patch waiting, so a switch that fails halfway
        // would show.
        await(engine.attachFileStore(QStringLiteral("u4")));
        await(engine.queuePatch(QStringLiteral("D"), jsonOf("{}")));
        // Attached after the setup, so that it sees just the signals of the failed switch.
        QSignalSpy changed(&engine, &OfflineEngine::changed);

        bool failed = false;
        try {
            await(engine.setAccount(account));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        // The failed switch does not fall back to u4: there is no account and the queue is empty.
        QVERIFY(!engine.account());
        QCOMPARE(engine.pendingCount(), 0);
        // Listeners have to hear of it, as the pending count went from 1 to 0.
        QVERIFY(changed.count() > 0);

        // What is written now does not land in the previous account's store.
        await(engine.queuePatch(QStringLiteral("E"), jsonOf("{}")));
        // A second engine reads what is on disk for u4, apart from what the first holds in memory.
        OfflineEngine reader;
        await(reader.attachFileStore(QStringLiteral("u4")));
        // D alone: E was queued without an account and did not reach this store.
        QCOMPARE(reader.pendingCount(), 1);
        QCOMPARE(reader.store().outbox().first()->diveId, QStringLiteral("D"));

        // A later switch opens the account's store again.
        await(engine.setAccount(QStringLiteral("u4")));
        QCOMPARE(*engine.account(), QStringLiteral("u4"));
        // E is not carried over into the reopened store either.
        QCOMPARE(engine.pendingCount(), 1);
    }

    void signOutKeepsUnsentWorkAndDeletesAnEmptyStore() {
        FakePlatform platform;
        OfflineEngine engine;
        await(engine.attachFileStore(QStringLiteral("u3")));
        await(engine.queuePatch(QStringLiteral("D"), jsonOf("{}")));
        // The patch has not been sent, so the engine lets go of the store but its files stay.
        await(engine.clearAccount());
        QVERIFY(!engine.account());
        QCOMPARE(engine.pendingCount(), 0);
        QVERIFY(
            QFileInfo::exists(*offlineAccountFolder(QStringLiteral("u3")) + QStringLiteral("/state.json")));

        await(engine.setAccount(QStringLiteral("u3")));
        QCOMPARE(engine.pendingCount(), 1);
        ScriptedSender script;
        // The script has no answer function, so the patch is accepted and the queue is empty.
        flush(engine, script);
        // With nothing left to send, the whole account folder is deleted and not just the state
        // file.
        await(engine.clearAccount());
        QVERIFY(!QFileInfo::exists(*offlineAccountFolder(QStringLiteral("u3"))));
        QCOMPARE(engine.link(), OfflineLink::online);
    }

    void anUnknownKindIsNeverSent() {
        FakePlatform platform;
        // The state is written by hand, because the engine offers no way to queue a kind it does
        // not know.
        const QString dir = *offlineAccountFolder(QStringLiteral("u9"));
        QDir().mkpath(dir);
        QFile state(dir + QStringLiteral("/state.json"));
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(
            R"({"dives":[],"sites":[],"buddies":[],"outbox":[{"id":"o1","kind":"teleportDive","dive_id":"d1","payload":{}}]})");
        // Closing writes out the buffered text before the engine reads the file.
        state.close();
        OfflineEngine engine;
        await(engine.attachFileStore(QStringLiteral("u9")));
        // The unknown kind is marked failed on loading, before any flush.
        QVERIFY(engine.hasFailed());
        // Puts it back in the queue, so the flush below has to refuse it again by itself.
        await(engine.retryFailed(QStringLiteral("o1")));
        // Bound before the flush, because the text is stored in the language in use when the
        // operation fails.
        UiCopy::bind(QStringLiteral("nl"));
        ScriptedSender script;
        flush(engine, script);
        QVERIFY(script.sent.isEmpty());
        // The banner shows it: in the user's language, not the failure's own English.
        QCOMPARE(*engine.failedOps().first()->error,
                 UiCopy::translate(QStringLiteral("nl"), QStringLiteral("errorLoginFailed")));
    }
};

PELARVINDE_TEST(OfflineEngineTest)
#include "tst_offlineengine.moc"
