/*
 * Checks the in-memory offline store alone, with no engine or sender around it. A case queues
 * operations and dive rows through tasks awaited one after another, then compares what the store
 * reports. An operation comes back as a shared reference, so a change the store makes later is
 * read from the reference the test already holds. In the expected lists a star after a dive id
 * marks a row that is still local, and "patchDive:s1" stands for an operation and its target.
 */
#include "api/json/jsonfull.h"
#include "fakeplatform.h"
#include "offline/memoryofflinestore.h"
#include "storefixtures.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QRegularExpression>

using namespace testing;

// Has no data members, so the cases share nothing through the object. The platform is declared
// before the store in each case and therefore outlives it.
class MemoryOfflineStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An operation queued with bytes gets a file name made of its target and a generated id.
    void enqueueNamesBlobsAfterTheirTarget() {
        FakePlatform platform;
        MemoryOfflineStore store;
        const QByteArray bytes("jpeg");
        const OutboxOpRef op =
            await(store.enqueue(QStringLiteral("abc"), OutboxKind::uploadMedia, jsonOf("{}"), bytes));
        // The pattern is anchored at the start and not at the end: "abc-", then the first groups
        // of a UUID whose third group begins with version digit 7. The rest of the name is left
        // open.
        static const QRegularExpression name(QStringLiteral("^abc-[0-9a-f]{8}-[0-9a-f]{4}-7"));
        QVERIFY(name.match(*op->fileName).hasMatch());
        QCOMPARE(*await(store.readBytes(op)), bytes);
        QCOMPARE(op->status, OutboxStatus::pending);
        // The store stamps the operation from the platform clock, which is the fake one here, so
        // the times can be compared exactly.
        QCOMPARE(op->createdAt.msecs(), platform.clock.nowMs());
        // A target that could leave the blob folder still names one file there.
        const OutboxOpRef odd =
            await(store.enqueue(QStringLiteral("../x"), OutboxKind::uploadMedia, jsonOf("{}"), bytes));
        // The slash is percent-encoded and the dots stay: "../x" becomes "..%2Fx-", which has no
        // separator left.
        QVERIFY(odd->fileName->startsWith(QStringLiteral("..%2Fx-")));
        // Without bytes the file name is absent, not an empty string.
        QVERIFY(!(await(store.enqueue(QStringLiteral("d"), OutboxKind::patchDive, jsonOf("{}"), std::nullopt))
                      ->fileName));
    }

    void countsAndQuestions() {
        FakePlatform platform;
        MemoryOfflineStore store;
        const auto a =
            await(store.enqueue(QStringLiteral("d1"), OutboxKind::createDive, jsonOf("{}"), std::nullopt));
        await(store.enqueue(QStringLiteral("d1"), OutboxKind::patchDive, jsonOf("{}"), std::nullopt));
        // Operations are counted, not dives: a create and a patch for d1 give 2.
        QCOMPARE(store.pendingCount(), 2);
        QVERIFY(store.isPending(QStringLiteral("d1")));
        await(store.markFailed(a->id, QStringLiteral("no")));
        QCOMPARE(store.failedCount(), 1);
        // Read through the reference from enqueue, which sees the change made by markFailed.
        QCOMPARE(*a->error, QStringLiteral("no"));
        // Going back to pending also clears the error text.
        await(store.markPending(a->id));
        QCOMPARE(store.failedCount(), 0);
        QVERIFY(!a->error);
        // Moves both queued operations to the new id, so nothing waits under d1 any more.
        await(store.retargetDiveId(QStringLiteral("d1"), QStringLiteral("s1")));
        QVERIFY(!store.isPending(QStringLiteral("d1")));
        QVERIFY(store.isPending(QStringLiteral("s1")));
        // An id that is not in the queue is ignored: no exception, and the count stays 2.
        await(store.markDone(QStringLiteral("no such id")));
        QCOMPARE(store.pendingCount(), 2);
        await(store.markDone(a->id));
        // The test's own reference keeps the operation alive after the store has let go of it, so
        // its address can still be asked about.
        QVERIFY(!store.holds(a.get()));
        QCOMPARE(targetsOf(store.outbox()), QStringList{"patchDive:s1"});
    }

    // A new list replaces the stored rows, but a local row survives if its create or patch is
    // pending, or if its create was refused.
    void replaceDivesKeepsOnlyLocalRowsThatStillWait() {
        FakePlatform platform;
        MemoryOfflineStore store;
        // Four rows are marked as local; "plain" is not and has no operation either.
        for (const char *id : {"new", "patched", "refused", "refusedNew", "plain"})
            await(store.upsertDive(diveRow(QString::fromLatin1(id), QByteArray(id) != "plain")));
        await(store.enqueue(QStringLiteral("new"), OutboxKind::createDive, jsonOf("{}"), std::nullopt));
        await(store.enqueue(QStringLiteral("patched"), OutboxKind::patchDive, jsonOf("{}"), std::nullopt));
        const auto refused = await(
            store.enqueue(QStringLiteral("refused"), OutboxKind::patchDive, jsonOf("{}"), std::nullopt));
        const auto refusedNew = await(
            store.enqueue(QStringLiteral("refusedNew"), OutboxKind::createDive, jsonOf("{}"), std::nullopt));
        await(store.markFailed(refused->id, std::nullopt));
        await(store.markFailed(refusedNew->id, std::nullopt));

        // With an empty list just the survivors remain. "refused" goes because its only operation
        // is a failed patch; "refusedNew" stays because a dive that was never created cannot come
        // back in a server list.
        await(store.replaceDives({}));
        QCOMPARE(idsOf(store.dives()), (QStringList{"new*", "patched*", "refusedNew*"}));

        // The incoming rows come first, in their order, and the surviving local ones follow. An
        // incoming row wins over a local one with the same id, so "patched" loses its star, and s1
        // is stored as not pending although it was passed in as pending.
        await(store.replaceDives({diveRow(QStringLiteral("s1"), true), diveRow(QStringLiteral("patched"))}));
        QCOMPARE(idsOf(store.dives()), (QStringList{"s1", "patched", "new*", "refusedNew*"}));
    }

    void upsertKeepsThePlaceOfAKnownRow() {
        FakePlatform platform;
        MemoryOfflineStore store;
        await(store.upsertDive(diveRow(QStringLiteral("a"))));
        await(store.upsertDive(diveRow(QStringLiteral("b"))));
        // The known row is overwritten where it stands: a stays before b and gains the star.
        await(store.upsertDive(diveRow(QStringLiteral("a"), true)));
        QCOMPARE(idsOf(store.dives()), (QStringList{"a*", "b"}));
        await(store.removeDive(QStringLiteral("a")));
        QCOMPARE(idsOf(store.dives()), QStringList{"b"});
    }

    void replaceBuddyIdRewritesQueuedDivesAndRows() {
        FakePlatform platform;
        MemoryOfflineStore store;
        const auto create =
            await(store.enqueue(QStringLiteral("d1"), OutboxKind::createDive,
                                jsonOf(R"({"buddy_ids":["local"],"divemaster_id":"local"})"), std::nullopt));
        // The buddy's own create carries the same id, to show that the rewrite leaves this kind of
        // operation alone.
        const auto buddy = await(store.enqueue(QStringLiteral("local"), OutboxKind::createBuddy,
                                               jsonOf(R"({"name":"Bo","id":"local"})"), std::nullopt));
        DiveListItem row = diveRow(QStringLiteral("d1"), true);
        row.buddyIds = {QStringLiteral("local")};
        row.buddyNames = {QStringLiteral("Bo")};
        await(store.upsertDive(row));

        await(store.replaceBuddyId(QStringLiteral("local"), QStringLiteral("svc")));
        // Both places that can name a buddy are rewritten. Comparing dumped text relies on keys
        // keeping the order in which they were parsed.
        QCOMPARE(QString::fromStdString(create->payload->dump()),
                 QStringLiteral(R"({"buddy_ids":["svc"],"divemaster_id":"svc"})"));
        QCOMPARE(QString::fromStdString(buddy->payload->dump()),
                 QStringLiteral(R"({"name":"Bo","id":"local"})"));
        QCOMPARE(store.dives().first().buddyIds, QStringList{"svc"});
        // Rewriting the ids does not turn a local row into a stored one.
        QVERIFY(store.dives().first().pending);

        // Without a new id the buddy is taken out: its list entry disappears and the divemaster
        // becomes null.
        await(store.replaceBuddyId(QStringLiteral("svc"), std::nullopt));
        QCOMPARE(QString::fromStdString(create->payload->dump()),
                 QStringLiteral(R"({"buddy_ids":[],"divemaster_id":null})"));
        // The name goes together with the id it belonged to.
        QCOMPARE(store.dives().first().buddyNames, QStringList{});
    }

    void keepKnownBuddiesChangesOnlyThatDiveWrite() {
        FakePlatform platform;
        MemoryOfflineStore store;
        const auto dive = await(store.enqueue(QStringLiteral("d1"), OutboxKind::patchDive,
                                              jsonOf(R"({"buddy_ids":["a","gone"]})"), std::nullopt));
        const auto other = await(store.enqueue(QStringLiteral("d2"), OutboxKind::createDive,
                                               jsonOf(R"({"buddy_ids":["gone"]})"), std::nullopt));
        // Takes the id of the operation, not of the dive, and tells whether the payload changed.
        QVERIFY(await(store.keepKnownBuddies(dive->id, {QStringLiteral("a")})));
        QCOMPARE(QString::fromStdString(dive->payload->dump()), QStringLiteral(R"({"buddy_ids":["a"]})"));
        QCOMPARE(QString::fromStdString(other->payload->dump()), QStringLiteral(R"({"buddy_ids":["gone"]})"));
        // The payload now names known buddies only, so the same call changes nothing and answers
        // false.
        QVERIFY(!await(store.keepKnownBuddies(dive->id, {QStringLiteral("a")})));
    }

    void rowsAreCopiedInAndOut() {
        FakePlatform platform;
        MemoryOfflineStore store;
        JsonBox site = jsonOf(R"({"id":"s1","name":"Reef"})");
        await(store.replaceSites({site}));
        // Changes the caller's own box after it was stored.
        site.get()["name"] = "changed";
        QList<JsonBox> out = store.sites();
        // Changes a box that the store handed out. The fresh read below must show neither edit.
        out.first().get()["name"] = "changed too";
        QCOMPARE(QString::fromStdString(store.sites().first()->at("name").get<std::string>()),
                 QStringLiteral("Reef"));
    }

    void clearEmptiesEverything() {
        FakePlatform platform;
        MemoryOfflineStore store;
        const auto op =
            await(store.enqueue(QStringLiteral("d"), OutboxKind::uploadMedia, jsonOf("{}"), QByteArray("x")));
        await(store.upsertDive(diveRow(QStringLiteral("d"))));
        await(store.replaceBuddies({jsonOf(R"({"id":"b"})")}));
        await(store.clear());
        QCOMPARE(store.pendingCount(), 0);
        QVERIFY(store.dives().isEmpty());
        QVERIFY(store.buddies().isEmpty());
        // The held reference still names the blob, but the bytes went with the rest.
        QVERIFY(!await(store.readBytes(op)));
    }
};

PELARVINDE_TEST(MemoryOfflineStoreTest)
#include "tst_memoryofflinestore.moc"
