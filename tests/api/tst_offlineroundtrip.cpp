/*
 * Follows offline writes through a restart to their delivery: they are queued in a file store,
 * read back by a second fixture on the same account folder, and replayed once the fake service can
 * be reached. The folder on disk is the one thing the two fixtures share, so the first must be
 * gone before the second opens it. The buddy is created before the dive that names it, and the
 * dive before its photo; the replay keeps this order, because the dive needs the buddy's service
 * id. A third store then reads the folder to confirm what was saved.
 */
#include "api/json/jsonfull.h"
#include "apifixture.h"
#include "offline/fileofflinestore.h"
#include "offline/revisioncounters.h"
#include "offline/storefolders.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>

using namespace testing;

class OfflineRoundTripTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function. Files left by an earlier run would otherwise
    // show up as queued writes and spoil the counts.
    void init() { QDir(offlineRoot()).removeRecursively(); }

    // Offline: a buddy, a dive naming it and a photo of it. After a restart the same
    // writes are there, and once the service is back one replay sends them in order,
    // the dive with the service's id of the buddy.
    void writesMadeOfflineReachTheServiceAfterARestart() {
        const QString folder = *offlineAccountFolder(QStringLiteral("u1"));
        QString diveId;
        QString localBuddy;
        {
            // Lives in its own block, so its end stands in for the application closing.
            ApiFixture f;
            signIn(f);
            // Attached before the first write, so that what is queued lands in the account's
            // folder and outlives this fixture.
            await(f.outbox.attachFileStore(QStringLiteral("u1")));
            f.fake.setReachable(false);
            BuddyFields bo;
            bo.name = QStringLiteral("Bo");
            localBuddy = await(f.api->createBuddy(QStringLiteral("tok"), bo)).id;
            DiveDraft draft = diveDraft(QString());
            // The dive refers to the buddy by the id given on the device, since the service has
            // not seen the buddy yet. The replay has to swap it.
            draft.buddyIds = {localBuddy};
            const DiveListItem dive = await(f.api->createDive(QStringLiteral("tok"), draft));
            diveId = dive.id;
            QVERIFY(dive.pending);
            await(f.api->uploadDiveMedia(QStringLiteral("tok"), "JPEG", QStringLiteral("image/jpeg"), diveId,
                                         QStringLiteral("reef.jpg")));
            QCOMPARE(f.outbox.link(), OfflineLink::waiting);
        }
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/state.json")));
        // The photo's bytes are kept as a file of their own beside the state file.
        QCOMPARE(QDir(folder + QStringLiteral("/blobs")).entryList(QDir::Files).size(), 1);

        ApiFixture f;
        // Attached before signing in, so the checks below see what was read from disk before
        // anything is sent.
        await(f.outbox.attachFileStore(QStringLiteral("u1")));
        QCOMPARE(outboxTargets(f.outbox),
                 (QStringList{"createBuddy:" + localBuddy, "createDive:" + diveId, "uploadMedia:" + diveId}));
        // The photo was queued last, and its bytes must be readable through the entry that came
        // back from disk.
        QCOMPARE(*await(f.outbox.readBytes(f.outbox.store().outbox().last())), QByteArray("JPEG"));
        QCOMPARE(f.outbox.cachedDives().size(), 1);
        QVERIFY(f.api->isLocalBuddy(localBuddy));

        signIn(f);
        // Still offline after the restart: the first replay meets no network.
        f.fake.setReachable(false);
        await(f.api->flushOffline());
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
        // A failed replay drops nothing: buddy, dive and photo all stay queued.
        QCOMPARE(f.outbox.pendingCount(), 3);
        f.fake.setReachable(true);
        // Starts with the current link, and the handler adds a value when it differs from the last
        // one, so the list shows the path from waiting to online without repeats.
        QList<OfflineLink> links{f.outbox.link()};
        connect(&f.outbox, &OfflineEngine::changed, this, [&] {
            if (links.isEmpty() || links.last() != f.outbox.link()) links << f.outbox.link();
        });
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"svc-b","name":"Bo"})"));
        f.fake.route("POST", "/dives", [](const FakeRequest &r) { return createdDive(r); });
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        f.fake.route("POST", "/media/m1/attach", FakeReply::json(200, "{}"));
        // Read just before the replay, because the check is on the difference: the whole replay
        // raises it by one, not once per write.
        const qint64 revision = diveListRevision().value();
        await(f.api->flushOffline());

        // Three queued writes become four requests, as the photo is first uploaded and then
        // attached to its dive.
        QCOMPARE(trail(f.fake), (QStringList{"POST /buddies", "POST /dives", "POST /media/upload",
                                             "POST /media/m1/attach"}));
        QCOMPARE(QString::fromUtf8(f.fake.requests()[0].body), QStringLiteral(R"({"name":"Bo"})"));
        const Json dive = bodyOf(f.fake.requests()[1]);
        // The id made on the device has been replaced by the one from the service's answer to POST
        // /buddies.
        QCOMPARE(QString::fromStdString(dive["buddy_ids"].dump()), QStringLiteral(R"(["svc-b"])"));
        QCOMPARE(QString::fromStdString(bodyOf(f.fake.requests()[3])["entity_id"].get<std::string>()),
                 diveId);
        QCOMPARE(diveListRevision().value(), revision + 1);
        QCOMPARE(f.outbox.pendingCount(), 0);
        QVERIFY(!f.api->isLocalBuddy(localBuddy));
        // The stored dive is rewritten too, not just the body that was sent.
        QCOMPARE(f.outbox.storedDives().first().buddyIds, QStringList{"svc-b"});
        QVERIFY(!f.outbox.storedDives().first().pending);
        QVERIFY(!links.isEmpty());
        QCOMPARE(links.first(), OfflineLink::waiting);
        QCOMPARE(links.last(), OfflineLink::online);
        QVERIFY(!links.contains(OfflineLink::failed));
        // Once the photo is delivered its file is removed, so sent uploads do not pile up on disk.
        QVERIFY(QDir(folder + QStringLiteral("/blobs")).entryList(QDir::Files).isEmpty());

        // What the disk holds says the same after yet another start.
        const auto again = std::make_shared<FileOfflineStore>(folder);
        await(again->load());
        QCOMPARE(again->pendingCount(), 0);
        QCOMPARE(again->dives().first().buddyIds, QStringList{"svc-b"});
    }
};

PELARVINDE_TEST(OfflineRoundTripTest)
#include "tst_offlineroundtrip.moc"
