/*
 * Checks a store that keeps dives, sites, buddies and an outbox of unsent changes in one folder: a
 * whole state in state.json, later changes in a journal beside it, and upload bytes in files under
 * blobs. The first write after loading is a whole state and later ones append to the journal, so
 * many tests make one change first just to get past that write. Awaiting a change means its write
 * has been made or has failed. Tests then look at the files, or open a second store on the same
 * folder, as a restart would, and compare what it loads.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/jsonparse.h"
#include "fakeplatform.h"
#include "filemodes.h"
#include "offline/fileofflinestore.h"
#include "offline/offlinestatefile.h"
#include "storefixtures.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testing;

namespace {

// A file that cannot be opened gives the same empty bytes as an empty file.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY returns from this helper and marks the test as failed, but the calling test
// runs on.
void writeAll(const QString &path, const QByteArray &bytes) {
    // Makes the parent folder only. Given a path inside the store's folder this creates that
    // folder; given the folder's own path it leaves a plain file in its place.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Bare file names, without the folder, so the caller joins them to dir before reading.
QStringList damagedCopies(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("state.json.damaged-*")}, QDir::Files);
}

// One test's place on disk, removed with the object. The members build on each other, so their
// order must stay root, dir, state.
struct Folder {
    QTemporaryDir root;
    // This only composes the path. The folder is not created, so a test can see whether the store
    // makes it.
    QString dir = root.filePath(QStringLiteral("acct"));
    QString state = dir + QStringLiteral("/state.json");

    // Each call builds a new store that knows nothing but what is on disk. Earlier stores on the
    // same folder may still be alive, and they do not see what the new one writes.
    std::shared_ptr<FileOfflineStore> open() const {
        auto store = std::make_shared<FileOfflineStore>(dir, root.path());
        await(store->load());
        return store;
    }
};

// Everything a store holds, in the state file's own forms, to compare two stores by.
QStringList contentOf(const OfflineStore &store) {
    // Rows are listed in the store's own order, so two stores that differ only in order compare as
    // different.
    QStringList out;
    for (const auto &row : store.dives())
        out << QStringLiteral("dive ") + QString::fromStdString(row.toJson().dump());
    for (const auto &row : store.sites())
        out << QStringLiteral("site ") + QString::fromStdString(row->dump());
    for (const auto &row : store.buddies())
        out << QStringLiteral("buddy ") + QString::fromStdString(row->dump());
    for (const auto &op : store.outbox())
        out << QStringLiteral("op ") + QString::fromStdString(stateOpJson(*op).dump());
    return out;
}

// A missing file counts as 0 bytes, which suits a journal that has just been folded in. The file
// info is built anew for each call, so no earlier size is reused.
qint64 sizeOf(const QString &path) {
    return QFileInfo(path).size();
}

// Both operations aim at d1 and leave out status, file name and creation time; they load as
// pending. Tests name them by their ids o1 and o2.
const char *const twoOps =
    R"({"dives":[{"id":"d1","started_at":"2024-05-01T08:30:00.000Z"}],"sites":[],"buddies":[],
"outbox":[{"id":"o1","kind":"createDive","dive_id":"d1","payload":{"id":"d1"}},
{"id":"o2","kind":"patchDive","dive_id":"d1","payload":{}}]})";

} // namespace

// The slots are independent of each other: each makes its own platform and temporary folder.
class FileOfflineStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartAndTheFileLayout() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        QCOMPARE(store->pendingCount(), 0);
        // Loading where nothing was ever stored must leave the disk untouched.
        QVERIFY(!QFileInfo::exists(f.dir));

        await(store->upsertDive(diveRow(QStringLiteral("d1"), true)));
        await(store->replaceSites({jsonOf(R"({"id":"s1","name":"Reef"})")}));
        const auto op = await(store->enqueue(QStringLiteral("d1"), OutboxKind::createDive,
                                             jsonOf(R"({"id":"d1"})"), std::nullopt));
        // The first write after a start rewrites the whole state, the journal folded in.
        await(f.open()->markDone(QStringLiteral("none")));
        QVERIFY(!QFileInfo::exists(f.dir + QStringLiteral("/state.json.journal")));
        const QByteArray text = readAll(f.state);
        const Json state = Json::parse(text.toStdString());
        // Exactly the library's own two-space form, so any JSON tool reads and rewrites it alike.
        QCOMPARE(QString::fromStdString(state.dump(2)), QString::fromUtf8(text));
        // The members are listed in the order they stand in the file, which is part of the layout:
        // sorted names would put buddies first.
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
        // Absent values are written as null rather than left out, so an operation always has the
        // same eight members.
        QVERIFY(stored["file_name"].is_null());
        QVERIFY(stored["error"].is_null());
        // The fake clock's starting time, written in UTC with milliseconds.
        QCOMPARE(QString::fromStdString(stored["created_at"].get<std::string>()),
                 QStringLiteral("2026-01-01T00:00:00.000Z"));
        QVERIFY(state["dives"][0]["pending"].get<bool>());
        // The whole state is written through a temporary file, and none may stay behind after a
        // finished write.
        QVERIFY(!QFileInfo::exists(f.state + QStringLiteral(".tmp")));
    }

    void reloadsWhatItWrote() {
        FakePlatform platform;
        Folder f;
        QString failedId;
        QString mediaId;
        // The second argument makes the row pending, which has to survive the reload as well.
        DiveListItem row = diveRow(QStringLiteral("d1"), true, 60);
        row.number = 12;
        row.maxDepthM = 18.5;
        row.buddyIds = {QStringLiteral("b1")};
        // A letter outside ASCII shows that the text comes back unchanged from its encoding in the
        // file.
        row.notes = QStringLiteral("Zoë saw a turtle");
        {
            auto store = f.open();
            await(store->upsertDive(row));
            await(store->replaceBuddies({jsonOf(R"({"id":"b1","name":"Bo"})")}));
            const auto failed = await(store->enqueue(QStringLiteral("d1"), OutboxKind::createDive,
                                                     jsonOf(R"({"id":"d1"})"), std::nullopt));
            await(store->markFailed(failed->id, QStringLiteral("Refused")));
            failedId = failed->id;
            // The length is given because the first byte is zero: without the 7 the array would
            // end there and be empty. The bytes check that the blob is kept as raw data, not as
            // text.
            mediaId = await(store->enqueue(QStringLiteral("d1"), OutboxKind::uploadMedia,
                                           jsonOf(R"({"filename":"a.jpg"})"), QByteArray("\x00\xff jpeg", 7)))
                          ->id;
        }
        auto again = f.open();
        QVERIFY(!again->loadedDamaged());
        QCOMPARE(again->dives(), QList<DiveListItem>{row});
        QCOMPARE(again->buddies().size(), 1);
        const QList<OutboxOpRef> ops = again->outbox();
        // The mark "!" stands for a failed operation, so the first kept its failure and the second
        // is pending.
        QCOMPARE(targetsOf(ops), (QStringList{"createDive:d1!", "uploadMedia:d1"}));
        QCOMPARE(ops[0]->id, failedId);
        QCOMPARE(*ops[0]->error, QStringLiteral("Refused"));
        QCOMPARE(ops[1]->id, mediaId);
        // The bytes lie in a file of their own, and the operation holds just that file's name.
        QVERIFY(QFileInfo::exists(f.dir + QStringLiteral("/blobs/") + *ops[1]->fileName));
        QCOMPARE(*await(again->readBytes(ops[1])), QByteArray("\x00\xff jpeg", 7));
    }

    void loadingRules() {
        FakePlatform platform;
        Folder f;
        // Rows the store did not write itself: a repeated dive id, an operation kind and a status
        // it does not know, and creation times that are absent or unreadable. None of this counts
        // as damage.
        writeAll(f.state, R"({"dives":[{"id":"d1","started_at":"2024-05-01T08:30:00Z","number":1},
            {"id":"d2","started_at":"2024-05-02T08:30:00Z"},{"id":"d1","started_at":"2024-05-03T08:30:00Z","number":3}],
            "outbox":[{"id":"o1","kind":"teleportDive","dive_id":"d1","payload":{"x":1},"created_at":"2024-01-01T00:00:00Z"},
            {"id":"o2","kind":"patchDive","dive_id":"d1","status":"done"},
            {"id":"o3","kind":"createBuddy","dive_id":"b1","status":"failed","error":"No","created_at":"not a time"}]})");
        auto store = f.open();
        QVERIFY(!store->loadedDamaged());
        const QList<DiveListItem> dives = store->dives();
        // For a repeated id the last row wins but keeps the first one's place: d1 stays ahead of
        // d2 and carries number 3, not 1.
        QCOMPARE(idsOf(dives), (QStringList{"d1", "d2"}));
        QCOMPARE(*dives[0].number, 3);
        const QList<OutboxOpRef> ops = store->outbox();
        // A kind of a newer version waits as a failure; it is never sent as anything else.
        QCOMPARE(ops[0]->kind, OutboxKind::unknown);
        QVERIFY(ops[0]->isFailed());
        QCOMPARE(*ops[0]->error, QStringLiteral("unknown operation"));
        QCOMPARE(ops[0]->createdAt, *Instant::parseIso(QStringLiteral("2024-01-01T00:00:00Z")));
        // The text "done" is no status the store knows, so the operation is taken as still to be
        // sent.
        QCOMPARE(ops[1]->status, OutboxStatus::pending);
        // Without a creation time the operation gets the time of loading; the next check shows the
        // same for a text that is no time.
        QCOMPARE(ops[1]->createdAt.msecs(), platform.clock.nowMs());
        QCOMPARE(ops[2]->createdAt.msecs(), platform.clock.nowMs());
        QCOMPARE(*ops[2]->error, QStringLiteral("No"));

        // The operation is pending already, so its content does not change, but as the first write
        // after loading this rewrites the whole state.
        await(store->markPending(QStringLiteral("o2")));
        const Json written = Json::parse(readAll(f.state).toStdString());
        // The original text of the kind is written back although it loaded as unknown, so a
        // version that knows it can still read it.
        QCOMPARE(QString::fromStdString(written["outbox"][0]["kind"].get<std::string>()),
                 QStringLiteral("teleportDive"));
        QCOMPARE(QString::fromStdString(written["outbox"][0]["status"].get<std::string>()),
                 QStringLiteral("failed"));
    }

    // Each row is a state with some defect, followed by the dives and operations that must survive
    // it. Damage in one row or member costs only that part, unless the text cannot be read at all.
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
        // Here d0 is dropped for its missing start and o1 for its payload. The upload stays
        // although it has no payload and no file "f" exists: a missing blob is not damage to the
        // state.
        QTest::newRow("a row without a start, a payload that is no object")
            << QByteArray(R"({"dives":[{"id":"d0"},{"id":"d1","started_at":"2024-05-01T08:30:00Z"}],
                "outbox":[{"id":"o1","kind":"createDive","dive_id":"d1","payload":[1]},
                {"id":"o2","kind":"uploadMedia","dive_id":"d1","file_name":"f"}]})")
            << QStringList{"d1"} << QStringList{"uploadMedia:d1"};
        // The dives are skipped because they are no list, while the outbox beside them is read as
        // usual.
        QTest::newRow("a member of the wrong type")
            << QByteArray(R"({"dives":{"id":"d1"},"outbox":[{"id":"o2","kind":"patchDive","dive_id":"d1"}]})")
            << QStringList{} << QStringList{"patchDive:d1"};
        // Read whole, a value this deep would overflow the stack on its first copy.
        QTest::newRow("nested 90,000 deep")
            << QByteArray(R"({"outbox":[{"id":"o1","kind":"patchDive","dive_id":"d1","payload":{"x":)") +
                   QByteArray(90000, '[') + QByteArray(90000, ']') + "}}]}"
            << QStringList{} << QStringList{};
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
        // The name carries the fake clock's time without dashes and colons:
        // 2026-01-01T00:00:00.000Z becomes 20260101T000000.000Z.
        QCOMPARE(copies, QStringList{"state.json.damaged-20260101T000000.000Z"});
        // The next write replaces the state; the copy of the damaged one stays.
        await(store->upsertDive(diveRow(QStringLiteral("new"))));
        // The copy holds the damaged text byte for byte, so what could not be read is not lost.
        QCOMPARE(readAll(f.dir + QLatin1Char('/') + copies.first()), text);
        // Damage is reported once: the rewritten state loads as a sound one, even though the copy
        // still lies beside it.
        QVERIFY(!f.open()->loadedDamaged());
    }

    // A body as deep as an answer may be is stored a few levels further down, in the
    // state and in the journal, and still reads back.
    void aBodyNestedAsDeepAsAnAnswerMayBeIsKept() {
        FakePlatform platform;
        Folder f;
        // The object is one level and the arrays add kJsonMaxDepth - 1, so the body is exactly
        // kJsonMaxDepth deep. In the state it sits three levels further down, inside the state
        // object, the outbox list and the operation.
        const QByteArray answer =
            "{\"x\":" + QByteArray(kJsonMaxDepth - 1, '[') + QByteArray(kJsonMaxDepth - 1, ']') + "}";
        JsonBox body(json::parse(answer));
        {
            auto store = f.open();
            await(store->enqueue(QStringLiteral("d1"), OutboxKind::patchDive, body, std::nullopt)); // whole
            await(store->enqueue(QStringLiteral("d2"), OutboxKind::patchDive, body, std::nullopt)); // journal
        }
        auto again = f.open();
        QVERIFY(!again->loadedDamaged());
        QCOMPARE(targetsOf(again->outbox()), (QStringList{"patchDive:d1", "patchDive:d2"}));
        // The second operation is the one that came back through the journal.
        QVERIFY(again->outbox()[1]->payload == body);
    }

    void anUnfinishedFirstWriteIsNoDamage() {
        FakePlatform platform;
        Folder f;
        // Sixty bytes end in the middle of the text, and there is no state.json. Such a remainder
        // means the very first write never finished, so the store starts empty and keeps no copy.
        writeAll(f.dir + QStringLiteral("/state.json.tmp"), QByteArray(twoOps).left(60));
        auto store = f.open();
        QCOMPARE(store->pendingCount(), 0);
        QVERIFY(!store->loadedDamaged());
        QVERIFY(damagedCopies(f.dir).isEmpty());

        Folder g;
        // The same situation with a complete temporary file: only the step that puts it in place
        // is outstanding, so its content is taken as the state.
        writeAll(g.dir + QStringLiteral("/state.json.tmp"), twoOps);
        QCOMPARE(targetsOf(g.open()->outbox()), (QStringList{"createDive:d1", "patchDive:d1"}));
    }

    void removalsAndAnsweredRowsGoToTheJournalAndReplay() {
        FakePlatform platform;
        Folder f;
        writeAll(f.state, twoOps);
        {
            auto store = f.open();
            // Gets the whole write after loading out of the way, so that the next two changes go
            // to the journal.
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
        // The removal of o1 was in the journal alone, so its absence here shows that the journal
        // was replayed.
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
        // Qt's permission flags have one hex digit each for owner, user, group and others. This is
        // rwxr-xr-x, and the state below gets rw-r--r--, both wider than the store allows.
        QVERIFY(QFile::setPermissions(f.dir, QFile::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(f.state, QFile::Permissions(0x6644)));
        // With a umask of 0 the system takes no permission away, so the private modes checked
        // below must come from the store itself. The scope lasts to the end of the test.
        const UmaskScope open(0);
        {
            auto store = f.open();
            // As the first change after loading this writes the blob and the whole state; the next
            // one then creates the journal.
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
        // The three kinds of file the store writes: the state, the journal and a blob.
        for (const QString &file : {f.state, journal, f.dir + QStringLiteral("/blobs/") + blobs.first()})
            QCOMPARE(modeOf(file), QStringLiteral("600"));
    }

    // Every kind of change goes to the journal, leaving the state file as it was, and a
    // restarted store replays each to the same content.
    void everyChangeIsJournaledAndReplays() {
        FakePlatform platform;
        Folder f;
        writeAll(f.state, twoOps);
        auto store = f.open();
        await(store->upsertDive(diveRow(QStringLiteral("x")))); // the whole write after loading
        // Kept to show at the end that none of the changes in between rewrote the state file.
        const QByteArray whole = readAll(f.state);

        DiveListItem named = diveRow(QStringLiteral("d2"), true, 30);
        named.buddyIds = {QStringLiteral("b1"), QStringLiteral("b2")};
        await(store->upsertDive(named));
        // The three buddies meet different fates below: b1 is renamed to b7, b2 is removed, and b3
        // is dropped as not known. That leaves ["b7"].
        const auto create = await(
            store->enqueue(QStringLiteral("d2"), OutboxKind::createDive,
                           jsonOf(R"({"id":"d2","buddy_ids":["b1","b2","b3"],"n":3.0})"), std::nullopt));
        const auto media = await(store->enqueue(QStringLiteral("d2"), OutboxKind::uploadMedia,
                                                jsonOf(R"({"filename":"a.jpg"})"), QByteArray("jpeg")));
        await(store->markFailed(create->id, QStringLiteral("Refused")));
        // A failure without a message is still a failure, so o2 ends with the mark "!".
        await(store->markFailed(QStringLiteral("o2"), std::nullopt));
        // Undoes the failure recorded two steps earlier. Replay must apply both in this order, or
        // the operation would come back as failed.
        await(store->markPending(create->id));
        // Moves the operations aimed at d1 to d9, so o2 is expected as patchDive:d9.
        await(store->retargetDiveId(QStringLiteral("d1"), QStringLiteral("d9")));
        await(store->replaceBuddyId(QStringLiteral("b1"), QStringLiteral("b7")));
        await(store->replaceBuddyId(QStringLiteral("b2"), std::nullopt));
        QVERIFY(await(store->keepKnownBuddies(create->id, {QStringLiteral("b7")})));
        await(store->replaceSites({jsonOf(R"({"id":"s1","z":1,"a":2})")}));
        await(store->replaceBuddies({jsonOf(R"({"id":"b7"})"), jsonOf(R"({"id":"b8"})")}));
        // Neither d1 nor d2 is in the new list. The first goes, while d2 is kept because it is
        // pending.
        await(store->replaceDives({diveRow(QStringLiteral("d5")), diveRow(QStringLiteral("x"))}));
        await(store->removeDive(QStringLiteral("x")));
        await(store->markDone(QStringLiteral("o1")));
        QCOMPARE(readAll(f.state), whole);

        auto again = f.open();
        QVERIFY(!again->loadedDamaged());
        // Compares full content with the store that made the changes, so a field lost in the
        // journal shows up even where the checks below do not look.
        QCOMPARE(contentOf(*again), contentOf(*store));
        // The mark "*" stands for a pending dive.
        QCOMPARE(idsOf(again->dives()), (QStringList{"d5", "d2*"}));
        QCOMPARE(targetsOf(again->outbox()),
                 (QStringList{"patchDive:d9!", "createDive:d2", "uploadMedia:d2"}));
        // Besides the buddies this checks that 3.0 did not turn into 3 on its way through the
        // journal.
        QCOMPARE(json::dump(again->outbox()[1]->payload.get()),
                 QByteArray(R"({"id":"d2","buddy_ids":["b7"],"n":3.0})"));
        QCOMPARE(*await(again->readBytes(again->outbox()[2])), QByteArray("jpeg"));
        QCOMPARE(again->outbox()[2]->id, media->id);
    }

    // The journal is folded into a whole state once it has grown as large as the state
    // (or a floor for small states), so it stays bounded however long the run.
    void theJournalStaysBounded() {
        FakePlatform platform;
        Folder f;
        const QString journal = f.dir + QStringLiteral("/state.json.journal");
        auto store = f.open();
        Json payload = Json::object();
        // Makes each journal line a little over 2,000 bytes, so 400 operations come to about 800
        // KB.
        payload["notes"] = std::string(2000, 'n');
        qint64 stateWrites = 0;
        QDateTime lastState;
        for (int i = 0; i < 400; ++i) {
            await(store->enqueue(QStringLiteral("d%1").arg(i), OutboxKind::createDive, JsonBox(payload),
                                 std::nullopt));
            // The bound is the larger of 256 KiB and the present state. The extra 4096 bytes leave
            // room for the line that takes the journal past it.
            QVERIFY2(sizeOf(journal) <= std::max<qint64>(256 * 1024, sizeOf(f.state)) + 4096,
                     qPrintable(QStringLiteral("after %1: %2 bytes").arg(i).arg(sizeOf(journal))));
            // A whole write is noticed by the state file's new modification time. Two writes
            // within one tick of that time would count as one, so this is a rough count, checked
            // against a range.
            if (const QDateTime m = QFileInfo(f.state).lastModified(); m != lastState) {
                lastState = m;
                ++stateWrites;
            }
        }
        // About 800 KB of lines: folded a few times, not at every change.
        QVERIFY2(stateWrites >= 2 && stateWrites <= 12, qPrintable(QString::number(stateWrites)));
        // Folding must lose nothing: whether an operation ended in the state or in the last
        // journal, it is there after a restart.
        QCOMPARE(f.open()->pendingCount(), 400);
    }

    // A state file in the store's own layout is written back byte for byte: key order,
    // 3 against 3.0, texts, nulls and nesting all as they came.
    void aStateInItsOwnLayoutIsWrittenBackByteForByte() {
        FakePlatform platform;
        Folder f;
        // The escapes go in afterwards: moc misreads them inside a raw literal.
        const QByteArray golden = QByteArray(R"({
  "dives": [],
  "sites": [
    {
      "id": "s1",
      "name": "Zeelandbrug — pijler 12",
      "z": 3,
      "a": 3.0,
      "depth": {
        "max": 18.5,
        "min": -0.0
      },
      "tags": [
        "reef",
        null,
        true
      ]
    }
  ],
  "buddies": [
    {
      "id": 42,
      "name": "Zoë @Z@ de Vries"
    }
  ],
  "outbox": [
    {
      "id": "o1",
      "kind": "createDive",
      "dive_id": "d1",
      "payload": {
        "id": "d1",
        "max_depth_m": 18.0,
        "duration_s": 2400,
        "buddy_ids": [
          "b1"
        ],
        "extras": {}
      },
      "file_name": null,
      "status": "failed",
      "error": "Refused: @C@",
      "created_at": "2024-05-01T08:30:00.000Z"
    }
  ]
})")
                                      .replace("@Z@", "\\\"Z\\\"")
                                      .replace("@C@", "\\u001f");
        // By now @Z@ has become a name in escaped quotes and @C@ an escaped control character, so
        // the text also covers both kinds of escape.
        writeAll(f.state, golden);
        auto store = f.open();
        QVERIFY(!store->loadedDamaged());
        // No operation has this id, so the content stays as loaded, but the first write after
        // loading still puts out the whole state. That makes it a pure round trip.
        await(store->markDone(QStringLiteral("none")));
        QCOMPARE(readAll(f.state), golden);
    }

    void aJournalCutShortOrOfAnotherStateIsNotReplayed() {
        FakePlatform platform;
        Folder f;
        writeAll(f.state, twoOps);
        const QString journal = f.dir + QStringLiteral("/state.json.journal");
        {
            auto store = f.open();
            // A whole write, after which the removal of o1 becomes a journal line.
            await(store->upsertDive(diveRow(QStringLiteral("x"))));
            await(store->markDone(QStringLiteral("o1")));
        }
        QFile cut(journal);
        QVERIFY(cut.open(QIODevice::Append));
        // A line that breaks off, as when the program ends while appending.
        cut.write("{\"done\":\"o2");
        cut.close();
        // The complete line before the cut is applied, so o1 is gone. The cut one is ignored, so
        // o2 stays.
        QCOMPARE(targetsOf(f.open()->outbox()), QStringList{"patchDive:d1"});

        // A journal left behind by a crash after a newer whole state belongs to an older one.
        const QByteArray stale = readAll(journal).split('\n').first() + "\n{\"done\":\"o2\"}\n";
        auto store = f.open();
        // A whole write again: it makes a newer state and removes the journal, which the next line
        // then puts back in its older form.
        await(store->markFailed(QStringLiteral("o2"), std::nullopt));
        writeAll(journal, stale);
        // The first line of a journal names the state it belongs to. It does not match here, so
        // the removal of o2 that follows it is not applied.
        QCOMPARE(targetsOf(f.open()->outbox()), QStringList{"patchDive:d1!"});

        // A line nested too deep to read counts as a damaged line: neither it nor any line
        // after it is applied.
        auto current = f.open();
        await(current->markPending(QStringLiteral("o2")));              // whole
        await(current->markFailed(QStringLiteral("o2"), std::nullopt)); // journal: names this state
        // Only the line that names the state is kept, so the journal is accepted as belonging to
        // it while the failure just recorded is left out.
        const QByteArray base = readAll(journal).split('\n').first();
        writeAll(journal, base + "\n{\"dive\":" + QByteArray(90000, '[') + QByteArray(90000, ']') +
                              "}\n{\"done\":\"o2\"}\n");
        const auto reread = f.open();
        // A damaged journal line ends the replay but does not mark the state as damaged.
        QVERIFY(!reread->loadedDamaged());
        // The operation is still there, so the removal after the unreadable line was not applied.
        // It has no "!" because the state itself holds it as pending.
        QCOMPARE(targetsOf(reread->outbox()), QStringList{"patchDive:d1"});
    }

    void changesInOneTurnShareAWriteThatIsMadeBeforeTheProgramQuits() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        // The two tasks are not awaited, so control does not return to the event loop and both
        // changes wait in memory for one write.
        auto first = store->upsertDive(diveRow(QStringLiteral("a")));
        auto second = store->upsertDive(diveRow(QStringLiteral("b")));
        QVERIFY(!QFileInfo::exists(f.state));
        // The signal is raised by name because it is private to its class and cannot be emitted
        // from outside. With a direct connection the store's handler has run before this returns,
        // without the event loop.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        // A store shows nothing before load(), even when its files exist, so the check that
        // follows needs the explicit load.
        QCOMPARE(idsOf(std::make_shared<FileOfflineStore>(f.dir, f.root.path())->dives()), QStringList{});
        const auto reread = std::make_shared<FileOfflineStore>(f.dir, f.root.path());
        await(reread->load());
        QCOMPARE(idsOf(reread->dives()), (QStringList{"a", "b"}));
        // The waiting callers must still get their answer after the write made at quitting.
        await(std::move(first));
        await(std::move(second));
    }

    void markDoneDeletesTheBlobOnceTheStateNoLongerNamesIt() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        const auto op = await(
            store->enqueue(QStringLiteral("d1"), OutboxKind::uploadMedia, jsonOf("{}"), QByteArray("x")));
        // The path is taken while the operation is still in the outbox, as after markDone the name
        // is no longer stored.
        const QString blob = f.dir + QStringLiteral("/blobs/") + *op->fileName;
        QVERIFY(QFileInfo::exists(blob));
        await(store->markDone(op->id));
        // The bytes are gone by the time markDone has finished.
        QVERIFY(!QFileInfo::exists(blob));
        QCOMPARE(f.open()->pendingCount(), 0);
    }

    void aFailedWriteFailsTheChangeAndTheNextWriteCarriesIt() {
        FakePlatform platform;
        Folder f;
        // A plain file at the folder's path keeps the store from creating its folder, so the write
        // fails.
        writeAll(f.dir, "a file where the folder belongs");
        auto store = f.open();
        QVERIFY_THROWS_EXCEPTION(std::exception, await(store->upsertDive(diveRow(QStringLiteral("a")))));
        // The failure concerns the disk alone: the change stays in memory, and that is how the
        // next write can carry it.
        QCOMPARE(idsOf(store->dives()), QStringList{"a"});
        QFile::remove(f.dir);
        await(store->upsertDive(diveRow(QStringLiteral("b"))));
        // Only the dive "b" was written by a change that succeeded, yet "a" is on disk too.
        QCOMPARE(idsOf(f.open()->dives()), (QStringList{"a", "b"}));
    }

    void clearDeletesOnlyItsOwnFolderUnderTheRoot() {
        FakePlatform platform;
        Folder f;
        auto store = f.open();
        await(store->upsertDive(diveRow(QStringLiteral("a"))));
        // With this the folder holds both a state and a journal, so clearing has to remove the
        // two.
        await(store->markDone(QStringLiteral("none"))); // journaled
        await(store->clear());
        QVERIFY(!QFileInfo::exists(f.dir));
        // The store counts as loaded and empty after clearing, so it can be used on without
        // another load().
        QVERIFY(store->isLoaded());
        QVERIFY(store->dives().isEmpty());
        // A store that stays attached after clearing writes afresh.
        await(store->upsertDive(diveRow(QStringLiteral("b"))));
        QCOMPARE(idsOf(f.open()->dives()), QStringList{"b"});
        await(store->clear());

        // A folder that is not directly under the root stays.
        QTemporaryDir elsewhere;
        const QString inside = elsewhere.filePath(QStringLiteral("keep"));
        // The root is f.root while the folder lies in another temporary folder, so it is not a
        // direct child of the root and clear() must leave its files.
        auto outside = std::make_shared<FileOfflineStore>(inside, f.root.path());
        await(outside->upsertDive(diveRow(QStringLiteral("a"))));
        await(outside->clear());
        QVERIFY(QFileInfo::exists(inside + QStringLiteral("/state.json")));

        // A link in the root goes, never what it points to.
        const QString link = f.root.filePath(QStringLiteral("linked"));
        // By its path the link is a direct child of the root, but what it points to is not.
        // Deleting through it would empty a folder that is none of this store's.
        QVERIFY(QFile::link(inside, link));
        auto linked = std::make_shared<FileOfflineStore>(link, f.root.path());
        await(linked->clear());
        // Asks about the link itself, since an existence check would follow it to its target.
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(inside + QStringLiteral("/state.json")));
    }

    void aStoredBlobNameCannotReachOutsideTheBlobs() {
        FakePlatform platform;
        Folder f;
        // From acct/blobs the stored name "../../secret" leads up two folders to the root, exactly
        // to this file.
        writeAll(f.root.filePath(QStringLiteral("secret")), "secret");
        writeAll(
            f.state,
            R"({"outbox":[{"id":"o1","kind":"uploadMedia","dive_id":"d1","file_name":"../../secret"}]})");
        auto store = f.open();
        // The operation still loads, but reading its bytes gives nothing instead of the content of
        // the file outside.
        QVERIFY(!await(store->readBytes(store->outbox().first())));
        // Finishing an upload deletes its blob, so the same name must not lead the deletion out of
        // the folder either.
        await(store->markDone(QStringLiteral("o1")));
        QVERIFY(QFileInfo::exists(f.root.filePath(QStringLiteral("secret"))));
    }
};

PELARVINDE_TEST(FileOfflineStoreTest)
#include "tst_fileofflinestore.moc"
