#include "api/json/jsonfull.h"
#include "fakeplatform.h"
#include "filemodes.h"
#include "offline/fileofflinestore.h"
#include "storefixtures.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testing;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList damagedCopies(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("state.json.damaged-*")}, QDir::Files);
}

struct Folder {
    QTemporaryDir root;
    QString dir = root.filePath(QStringLiteral("acct"));
    QString state = dir + QStringLiteral("/state.json");

    std::shared_ptr<FileOfflineStore> open() const {
        auto store = std::make_shared<FileOfflineStore>(dir, root.path());
        await(store->load());
        return store;
    }
};

const char *const twoOps =
    R"({"dives":[{"id":"d1","started_at":"2024-05-01T08:30:00.000Z"}],"sites":[],"buddies":[],
"outbox":[{"id":"o1","kind":"createDive","dive_id":"d1","payload":{"id":"d1"}},
{"id":"o2","kind":"patchDive","dive_id":"d1","payload":{}}]})";

} // namespace

class FileOfflineStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartAndTheFileLayout() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        QCOMPARE(store->pendingCount(), 0);
        QVERIFY(!QFileInfo::exists(f.dir));

        await(store->upsertDive(diveRow(QStringLiteral("d1"), true)));
        await(store->replaceSites({jsonOf(R"({"id":"s1","name":"Reef"})")}));
        const auto op = await(store->enqueue(QStringLiteral("d1"), OutboxKind::createDive,
                                             jsonOf(R"({"id":"d1"})"), std::nullopt));
        const QByteArray text = readAll(f.state);
        const Json state = Json::parse(text.toStdString());
        // Exactly the library's own two-space form, so any JSON tool reads and rewrites it alike.
        QCOMPARE(QString::fromStdString(state.dump(2)), QString::fromUtf8(text));
        QStringList members;
        for (const auto &[key, value] : state.items())
            members << QString::fromStdString(key);
        QCOMPARE(members, (QStringList{"dives", "sites", "buddies", "outbox"}));
        const Json &stored = state["outbox"][0];
        members.clear();
        for (const auto &[key, value] : stored.items())
            members << QString::fromStdString(key);
        QCOMPARE(members, (QStringList{"id", "kind", "dive_id", "payload", "file_name", "status", "error",
                                       "created_at"}));
        QCOMPARE(QString::fromStdString(stored["id"].get<std::string>()), op->id);
        QCOMPARE(QString::fromStdString(stored["kind"].get<std::string>()), QStringLiteral("createDive"));
        QVERIFY(stored["file_name"].is_null());
        QVERIFY(stored["error"].is_null());
        QCOMPARE(QString::fromStdString(stored["created_at"].get<std::string>()),
                 QStringLiteral("2026-01-01T00:00:00.000Z"));
        QVERIFY(state["dives"][0]["pending"].get<bool>());
        QVERIFY(!QFileInfo::exists(f.state + QStringLiteral(".tmp")));
    }

    void reloadsWhatItWrote() {
        FakePlatform platform;
        Folder f;
        QString failedId;
        QString mediaId;
        DiveListItem row = diveRow(QStringLiteral("d1"), true, 60);
        row.number = 12;
        row.maxDepthM = 18.5;
        row.buddyIds = {QStringLiteral("b1")};
        row.notes = QStringLiteral("Zoë saw a turtle");
        {
            auto store = f.open();
            await(store->upsertDive(row));
            await(store->replaceBuddies({jsonOf(R"({"id":"b1","name":"Bo"})")}));
            const auto failed = await(store->enqueue(QStringLiteral("d1"), OutboxKind::createDive,
                                                     jsonOf(R"({"id":"d1"})"), std::nullopt));
            await(store->markFailed(failed->id, QStringLiteral("Refused")));
            failedId = failed->id;
            mediaId = await(store->enqueue(QStringLiteral("d1"), OutboxKind::uploadMedia,
                                           jsonOf(R"({"filename":"a.jpg"})"), QByteArray("\x00\xff jpeg", 7)))
                          ->id;
        }
        auto again = f.open();
        QVERIFY(!again->loadedDamaged());
        QCOMPARE(again->dives(), QList<DiveListItem>{row});
        QCOMPARE(again->buddies().size(), 1);
        const QList<OutboxOpRef> ops = again->outbox();
        QCOMPARE(targetsOf(ops), (QStringList{"createDive:d1!", "uploadMedia:d1"}));
        QCOMPARE(ops[0]->id, failedId);
        QCOMPARE(*ops[0]->error, QStringLiteral("Refused"));
        QCOMPARE(ops[1]->id, mediaId);
        QVERIFY(QFileInfo::exists(f.dir + QStringLiteral("/blobs/") + *ops[1]->fileName));
        QCOMPARE(*await(again->readBytes(ops[1])), QByteArray("\x00\xff jpeg", 7));
    }

    void loadingRules() {
        FakePlatform platform;
        Folder f;
        writeAll(f.state, R"({"dives":[{"id":"d1","started_at":"2024-05-01T08:30:00Z","number":1},
            {"id":"d2","started_at":"2024-05-02T08:30:00Z"},{"id":"d1","started_at":"2024-05-03T08:30:00Z","number":3}],
            "outbox":[{"id":"o1","kind":"teleportDive","dive_id":"d1","payload":{"x":1},"created_at":"2024-01-01T00:00:00Z"},
            {"id":"o2","kind":"patchDive","dive_id":"d1","status":"done"},
            {"id":"o3","kind":"createBuddy","dive_id":"b1","status":"failed","error":"No","created_at":"not a time"}]})");
        auto store = f.open();
        QVERIFY(!store->loadedDamaged());
        const QList<DiveListItem> dives = store->dives();
        QCOMPARE(idsOf(dives), (QStringList{"d1", "d2"}));
        QCOMPARE(*dives[0].number, 3);
        const QList<OutboxOpRef> ops = store->outbox();
        // A kind of a newer version waits as a failure; it is never sent as anything else.
        QCOMPARE(ops[0]->kind, OutboxKind::unknown);
        QVERIFY(ops[0]->isFailed());
        QCOMPARE(*ops[0]->error, QStringLiteral("unknown operation"));
        QCOMPARE(ops[0]->createdAt, *Instant::parseIso(QStringLiteral("2024-01-01T00:00:00Z")));
        QCOMPARE(ops[1]->status, OutboxStatus::pending);
        QCOMPARE(ops[1]->createdAt.msecs(), platform.clock.nowMs());
        QCOMPARE(ops[2]->createdAt.msecs(), platform.clock.nowMs());
        QCOMPARE(*ops[2]->error, QStringLiteral("No"));

        await(store->markPending(QStringLiteral("o2")));
        const Json written = Json::parse(readAll(f.state).toStdString());
        QCOMPARE(QString::fromStdString(written["outbox"][0]["kind"].get<std::string>()),
                 QStringLiteral("teleportDive"));
        QCOMPARE(QString::fromStdString(written["outbox"][0]["status"].get<std::string>()),
                 QStringLiteral("failed"));
    }

    void damagedStateLoadsWhatIsReadableAndKeepsACopy_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("dives");
        QTest::addColumn<QStringList>("ops");
        QTest::newRow("not JSON") << QByteArray("{\"dives\": [{\"id\": \"d1\"") << QStringList{}
                                  << QStringList{};
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringList{} << QStringList{};
        QTest::newRow("an operation without a target")
            << QByteArray(R"({"dives":[{"id":"d1","started_at":"2024-05-01T08:30:00Z"}],
                "outbox":[{"id":"o1","kind":"createDive","payload":{}},{"id":"o2","kind":"patchDive","dive_id":"d1"}]})")
            << QStringList{"d1"} << QStringList{"patchDive:d1"};
        QTest::newRow("a row without a start, a payload that is no object")
            << QByteArray(R"({"dives":[{"id":"d0"},{"id":"d1","started_at":"2024-05-01T08:30:00Z"}],
                "outbox":[{"id":"o1","kind":"createDive","dive_id":"d1","payload":[1]},
                {"id":"o2","kind":"uploadMedia","dive_id":"d1","file_name":"f"}]})")
            << QStringList{"d1"} << QStringList{"uploadMedia:d1"};
        QTest::newRow("a member of the wrong type")
            << QByteArray(R"({"dives":{"id":"d1"},"outbox":[{"id":"o2","kind":"patchDive","dive_id":"d1"}]})")
            << QStringList{} << QStringList{"patchDive:d1"};
    }
    void damagedStateLoadsWhatIsReadableAndKeepsACopy() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, dives);
        QFETCH(QStringList, ops);
        FakePlatform platform;
        Folder f;
        writeAll(f.state, text);
        auto store = f.open();
        QVERIFY(store->loadedDamaged());
        QCOMPARE(idsOf(store->dives()), dives);
        QCOMPARE(targetsOf(store->outbox()), ops);
        const QStringList copies = damagedCopies(f.dir);
        QCOMPARE(copies, QStringList{"state.json.damaged-20260101T000000.000Z"});
        // The next write replaces the state; the copy of the damaged one stays.
        await(store->upsertDive(diveRow(QStringLiteral("new"))));
        QCOMPARE(readAll(f.dir + QLatin1Char('/') + copies.first()), text);
        QVERIFY(!f.open()->loadedDamaged());
    }

    void anUnfinishedFirstWriteIsNoDamage() {
        FakePlatform platform;
        Folder f;
        writeAll(f.dir + QStringLiteral("/state.json.tmp"), QByteArray(twoOps).left(60));
        auto store = f.open();
        QCOMPARE(store->pendingCount(), 0);
        QVERIFY(!store->loadedDamaged());
        QVERIFY(damagedCopies(f.dir).isEmpty());

        Folder g;
        writeAll(g.dir + QStringLiteral("/state.json.tmp"), twoOps);
        QCOMPARE(targetsOf(g.open()->outbox()), (QStringList{"createDive:d1", "patchDive:d1"}));
    }

    void removalsAndAnsweredRowsGoToTheJournalAndReplay() {
        FakePlatform platform;
        Folder f;
        writeAll(f.state, twoOps);
        {
            auto store = f.open();
            await(store->upsertDive(diveRow(QStringLiteral("x"))));
            const QByteArray whole = readAll(f.state);
            auto answered = diveRow(QStringLiteral("d1"));
            answered.number = 7;
            await(store->upsertDive(answered));
            await(store->markDone(QStringLiteral("o1")));
            // The state itself is not rewritten for these.
            QCOMPARE(readAll(f.state), whole);
        }
        auto again = f.open();
        QCOMPARE(targetsOf(again->outbox()), QStringList{"patchDive:d1"});
        QCOMPARE(*again->dives().first().number, 7);

        // The next whole write folds the journal in and removes it.
        await(again->markFailed(QStringLiteral("o2"), QStringLiteral("No")));
        QVERIFY(!QFileInfo::exists(f.dir + QStringLiteral("/state.json.journal")));
        QCOMPARE(targetsOf(f.open()->outbox()), QStringList{"patchDive:d1!"});
    }

    // An account's outbox is its own: nothing of the store is open to others, whatever
    // the umask, also what an earlier run left open.
    void theStoreIsPrivate() {
        FakePlatform platform;
        Folder f;
        writeAll(f.state, twoOps);
        QVERIFY(QFile::setPermissions(f.dir, QFile::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(f.state, QFile::Permissions(0x6644)));
        const UmaskScope open(0);
        {
            auto store = f.open();
            await(store->enqueue(QStringLiteral("d1"), OutboxKind::uploadMedia,
                                 jsonOf(R"({"filename":"a.jpg"})"), QByteArray("jpeg")));
            await(store->markDone(QStringLiteral("o1"))); // journaled
        }
        const QString journal = f.dir + QStringLiteral("/state.json.journal");
        QVERIFY(QFileInfo::exists(journal));
        const QStringList blobs = QDir(f.dir + QStringLiteral("/blobs")).entryList(QDir::Files);
        QCOMPARE(blobs.size(), 1);
        QCOMPARE(modeOf(f.dir), QStringLiteral("700"));
        QCOMPARE(modeOf(f.dir + QStringLiteral("/blobs")), QStringLiteral("700"));
        for (const QString &file : {f.state, journal, f.dir + QStringLiteral("/blobs/") + blobs.first()})
            QCOMPARE(modeOf(file), QStringLiteral("600"));
    }

    void aJournalCutShortOrOfAnotherStateIsNotReplayed() {
        FakePlatform platform;
        Folder f;
        writeAll(f.state, twoOps);
        const QString journal = f.dir + QStringLiteral("/state.json.journal");
        {
            auto store = f.open();
            await(store->upsertDive(diveRow(QStringLiteral("x"))));
            await(store->markDone(QStringLiteral("o1")));
        }
        QFile cut(journal);
        QVERIFY(cut.open(QIODevice::Append));
        cut.write("{\"done\":\"o2");
        cut.close();
        QCOMPARE(targetsOf(f.open()->outbox()), QStringList{"patchDive:d1"});

        // A journal left behind by a crash after a newer whole state belongs to an older one.
        const QByteArray stale = readAll(journal).split('\n').first() + "\n{\"done\":\"o2\"}\n";
        auto store = f.open();
        await(store->markFailed(QStringLiteral("o2"), std::nullopt));
        writeAll(journal, stale);
        QCOMPARE(targetsOf(f.open()->outbox()), QStringList{"patchDive:d1!"});
    }

    void changesInOneTurnShareAWriteThatIsMadeBeforeTheProgramQuits() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        auto first = store->upsertDive(diveRow(QStringLiteral("a")));
        auto second = store->upsertDive(diveRow(QStringLiteral("b")));
        QVERIFY(!QFileInfo::exists(f.state));
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(idsOf(std::make_shared<FileOfflineStore>(f.dir, f.root.path())->dives()), QStringList{});
        const auto reread = std::make_shared<FileOfflineStore>(f.dir, f.root.path());
        await(reread->load());
        QCOMPARE(idsOf(reread->dives()), (QStringList{"a", "b"}));
        await(std::move(first));
        await(std::move(second));
    }

    void markDoneDeletesTheBlobOnceTheStateNoLongerNamesIt() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        const auto op = await(
            store->enqueue(QStringLiteral("d1"), OutboxKind::uploadMedia, jsonOf("{}"), QByteArray("x")));
        const QString blob = f.dir + QStringLiteral("/blobs/") + *op->fileName;
        QVERIFY(QFileInfo::exists(blob));
        await(store->markDone(op->id));
        QVERIFY(!QFileInfo::exists(blob));
        QCOMPARE(f.open()->pendingCount(), 0);
    }

    void aFailedWriteFailsTheChangeAndTheNextWriteCarriesIt() {
        FakePlatform platform;
        Folder f;
        writeAll(f.dir, "a file where the folder belongs");
        auto store = f.open();
        QVERIFY_THROWS_EXCEPTION(std::exception, await(store->upsertDive(diveRow(QStringLiteral("a")))));
        QCOMPARE(idsOf(store->dives()), QStringList{"a"});
        QFile::remove(f.dir);
        await(store->upsertDive(diveRow(QStringLiteral("b"))));
        QCOMPARE(idsOf(f.open()->dives()), (QStringList{"a", "b"}));
    }

    void clearDeletesOnlyItsOwnFolderUnderTheRoot() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        await(store->upsertDive(diveRow(QStringLiteral("a"))));
        await(store->markDone(QStringLiteral("none"))); // journaled
        await(store->clear());
        QVERIFY(!QFileInfo::exists(f.dir));
        QVERIFY(store->isLoaded());
        QVERIFY(store->dives().isEmpty());
        // A store that stays attached after clearing writes afresh.
        await(store->upsertDive(diveRow(QStringLiteral("b"))));
        QCOMPARE(idsOf(f.open()->dives()), QStringList{"b"});
        await(store->clear());

        // A folder that is not directly under the root stays.
        QTemporaryDir elsewhere;
        const QString inside = elsewhere.filePath(QStringLiteral("keep"));
        auto outside = std::make_shared<FileOfflineStore>(inside, f.root.path());
        await(outside->upsertDive(diveRow(QStringLiteral("a"))));
        await(outside->clear());
        QVERIFY(QFileInfo::exists(inside + QStringLiteral("/state.json")));

        // A link in the root goes, never what it points to.
        const QString link = f.root.filePath(QStringLiteral("linked"));
        QVERIFY(QFile::link(inside, link));
        auto linked = std::make_shared<FileOfflineStore>(link, f.root.path());
        await(linked->clear());
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(inside + QStringLiteral("/state.json")));
    }

    void aStoredBlobNameCannotReachOutsideTheBlobs() {
        FakePlatform platform;
        Folder f;
        writeAll(f.root.filePath(QStringLiteral("secret")), "secret");
        writeAll(
            f.state,
            R"({"outbox":[{"id":"o1","kind":"uploadMedia","dive_id":"d1","file_name":"../../secret"}]})");
        auto store = f.open();
        QVERIFY(!await(store->readBytes(store->outbox().first())));
        await(store->markDone(QStringLiteral("o1")));
        QVERIFY(QFileInfo::exists(f.root.filePath(QStringLiteral("secret"))));
    }
};

PELARVINDE_TEST(FileOfflineStoreTest)
#include "tst_fileofflinestore.moc"
