/*
 * Runs the media bytes cache against scripted fetches instead of a network, and checks what it
 * keeps in memory, what it writes to disk and when it fetches again. A test lists steps in a
 * script, wraps the script as a fetch with fetchOf and hands that to the cache's get, which then
 * leads to play for each try. The script is shared between the test and the running tries, so its
 * counters show afterwards how often and how concurrently the cache fetched. Disk checks work on a
 * temporary folder that is new for each test, and hung tries must be let go through the script's
 * gate before a test ends.
 */
#include "api/media/mediabytescache.h"
#include "api/media/mediafetchretryable.h"
#include "fakeservice.h"
#include "filemodes.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using testing::await;
using testing::ReplyGate;

namespace {

using Bytes = std::optional<QByteArray>;
constexpr qint64 MiB = 1024 * 1024;

// One try of a scripted fetch.
struct Step {
    // The kinds end differently: give returns the bytes, serverError throws MediaFetchRetryable,
    // fail throws a plain runtime_error, and hang waits for the gate and then returns the bytes
    // like give.
    enum Kind { give, serverError, fail, hang } kind = give;
    Bytes bytes;
    int delayMs = 0;
};

// What a fetch does on each call (the last step repeats), and what was asked of it.
struct Script {
    // Must hold at least one step, because play takes constLast() on each call, even when an
    // earlier step is chosen.
    QList<Step> steps;
    int calls = 0;
    // Tries begun and not yet finished. Tests wait for this to fall to 0 to know that no try is
    // still suspended.
    int active = 0;
    int maxActive = 0;
    // A hung try waits here until the test lets it go, so none outlives the test.
    std::shared_ptr<ReplyGate> hung = std::make_shared<ReplyGate>();
};

// Takes the shared pointer by value so the coroutine frame keeps the script alive, even when the
// cache has given up on the try or is gone.
QCoro::Task<Bytes> play(std::shared_ptr<Script> script) {
    // The index is the call count before it is raised. With two steps, calls 0 and 1 take steps 0
    // and 1, and call 2 is out of range and gets the last one again.
    const Step step = script->steps.value(script->calls, script->steps.constLast());
    ++script->calls;
    ++script->active;
    script->maxActive = std::max(script->maxActive, script->active);
    // A try that starts after the gate was opened must not wait: the signal has already been sent
    // and would not wake it.
    if (step.kind == Step::hang && !script->hung->isOpen()) {
        // The awaiter gets a raw pointer, so this copy holds the gate for as long as the try is
        // suspended on it.
        const auto hung = script->hung;
        co_await qCoro(hung.get(), &ReplyGate::opened);
    }
    if (step.delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(step.delayMs));
    // Counted down ahead of the throws, so that failing tries leave the count too.
    --script->active;
    if (step.kind == Step::serverError) throw MediaFetchRetryable(503);
    if (step.kind == Step::fail) throw std::runtime_error("network down");
    co_return step.bytes;
}

std::shared_ptr<Script> script(QList<Step> steps) {
    auto s = std::make_shared<Script>();
    s->steps = std::move(steps);
    return s;
}

// The lambda is not a coroutine itself: it passes its pointer on to play, whose frame has its own
// copy. A running try therefore survives the destruction of the fetch object.
MediaBytesSource::Fetch fetchOf(const std::shared_ptr<Script> &s) {
    return [s] { return play(s); };
}

Step gives(QByteArray bytes, int delayMs = 0) {
    return Step{Step::give, std::move(bytes), delayMs};
}

QString fileOf(const QString &folder, const QString &key) {
    return folder + '/' + MediaDiskCache::fileName(key);
}

void writeCacheFile(const QString &path, qint64 size, const QDateTime &modified) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size)); // sparse: the size counts, the disk stays free
    // Set last, since changing the size would move the modification time to now and spoil the age
    // order that pruning goes by.
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// Each test drives a real cache on a real folder. QCoro tasks start running as soon as get is
// called, so limiter counts and shared loads can be checked before anything is awaited.
class MediaBytesCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Only names the folder and does not create it, which leaves a test free to prepare files
    // there or to block the path.
    QString folder() const { return dir->filePath(QStringLiteral("media_bytes")); }
    // Shortens the retry pause to 30 ms to keep failing cases quick, and sets the account "u1",
    // which is why disk keys in the tests read "u1/m1/card".
    std::unique_ptr<MediaBytesCache> makeCache() {
        auto cache = std::make_unique<MediaBytesCache>(folder());
        cache->retryDelay = std::chrono::milliseconds(30);
        cache->setAccountKey(QStringLiteral("u1"));
        return cache;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Replacing the pointer
    // deletes the previous directory, so no cached file carries over.
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    void aHitComesFromMemoryThenFromDiskInANewRun() {
        auto s = script({gives("jpeg")});
        {
            // The inner block ends this cache's life, so the one made after it starts with empty
            // memory and can find the bytes only on disk. The call count staying at 1 proves that
            // it did.
            auto cache = makeCache();
            QCOMPARE(*await(cache->get("m1", "card", fetchOf(s))), QByteArray("jpeg"));
            QCOMPARE(*await(cache->get("m1", "card", fetchOf(s))), QByteArray("jpeg"));
            // A hit hands out a copy: the next one still finds the bytes.
            QCOMPARE(*await(cache->get("m1", "card", fetchOf(s))), QByteArray("jpeg"));
            QCOMPARE(s->calls, 1);
            QVERIFY(cache->inMemory("m1", "card"));
            QCOMPARE(cache->memoryBytes(), 4);
        }
        auto next = makeCache();
        QVERIFY(QFile::exists(fileOf(folder(), "u1/m1/card")));
        QCOMPARE(*await(next->get("m1", "card", fetchOf(s))), QByteArray("jpeg"));
        QCOMPARE(s->calls, 1);
        // Nothing but the cached file, no temporary left behind.
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{MediaDiskCache::fileName("u1/m1/card")});
    }

    void missesThatFetchAgain_data() {
        QTest::addColumn<QString>("mediaId");
        QTest::addColumn<QString>("variant");
        QTest::newRow("original is never kept") << "m1"
                                                << "original";
        QTest::newRow("unknown variant") << "m1"
                                         << "poster";
        QTest::newRow("empty id") << ""
                                  << "card";
    }
    // Each row is served, but by a new fetch both times, and leaves no trace in memory or on disk.
    // The listing is also empty if the folder was never made.
    void missesThatFetchAgain() {
        QFETCH(QString, mediaId);
        QFETCH(QString, variant);
        auto cache = makeCache();
        auto s = script({gives("raw")});
        QCOMPARE(*await(cache->get(mediaId, variant, fetchOf(s))), QByteArray("raw"));
        QCOMPARE(*await(cache->get(mediaId, variant, fetchOf(s))), QByteArray("raw"));
        QCOMPARE(s->calls, 2);
        QCOMPARE(cache->memoryBytes(), 0);
        QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    }

    // Empty bytes and no value stay distinct results for the caller: the first read gives a set
    // optional holding an empty array, the second an unset one. Two calls in total also show that
    // neither outcome is retried.
    void nothingOrEmptyIsNotKept() {
        auto cache = makeCache();
        auto s = script({gives(QByteArray()), Step{Step::give, std::nullopt}});
        QCOMPARE(*await(cache->get("m1", "thumb", fetchOf(s))), QByteArray());
        QVERIFY(!await(cache->get("m1", "thumb", fetchOf(s))));
        QCOMPARE(s->calls, 2);
        QVERIFY(!cache->inMemory("m1", "thumb"));
        QVERIFY(!QFile::exists(fileOf(folder(), "u1/m1/thumb")));
    }

    void largestBufferHeldInMemory_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("held");
        // The limit is inclusive: 12 MiB is 12,582,912 bytes and is held, 12,582,913 is not.
        QTest::newRow("12 MiB") << qint64(12 * MiB) << true;
        QTest::newRow("one byte more") << qint64(12 * MiB + 1) << false;
    }
    void largestBufferHeldInMemory() {
        QFETCH(qint64, size);
        QFETCH(bool, held);
        auto cache = makeCache();
        auto s = script({gives(QByteArray(size, 'x'))});
        QCOMPARE(await(cache->get("m1", "hero", fetchOf(s)))->size(), size);
        QCOMPARE(cache->inMemory("m1", "hero"), held);
        QCOMPARE(cache->memoryBytes(), held ? size : 0);
        // Holds for both rows: a buffer too big for memory is still written to disk in full.
        QCOMPARE(QFileInfo(fileOf(folder(), "u1/m1/hero")).size(), size);
    }

    // Four buffers of 12 MiB fill the budget of 48 MiB. One more byte goes over it, and because
    // "a" was read again, "b" is now the oldest and goes: 48 MiB + 1 - 12 MiB leaves 36 MiB + 1.
    void memoryBudgetEvictsTheLeastRecentlyUsed() {
        auto cache = makeCache();
        auto s = script({gives(QByteArray(12 * MiB, 'x'))});
        for (const char *id : {"a", "b", "c", "d"})
            (void)await(cache->get(id, "card", fetchOf(s)));
        QCOMPARE(cache->memoryBytes(), 48 * MiB);         // exactly the budget: nothing goes
        (void)await(cache->get("a", "card", fetchOf(s))); // "a" becomes the most recent
        // Still four, so the second read of "a" was a hit and not a new load that would have made
        // it recent anyway.
        QCOMPARE(s->calls, 4);
        auto one = script({gives("1")});
        (void)await(cache->get("e", "card", fetchOf(one)));
        QVERIFY(!cache->inMemory("b", "card"));
        for (const char *id : {"a", "c", "d", "e"})
            QVERIFY2(cache->inMemory(id, "card"), id);
        QCOMPARE(cache->memoryBytes(), 36 * MiB + 1);
    }

    void concurrentReadsShareOneLoad() {
        auto cache = makeCache();
        // The 50 ms delay keeps the first load under way while the second read arrives; with an
        // immediate answer the second could be a plain memory hit.
        auto s = script({gives("shared", 50)});
        auto first = cache->get("m1", "card", fetchOf(s));
        auto second = cache->get("m1", "card", fetchOf(s));
        QCOMPARE(*await(std::move(first)), QByteArray("shared"));
        QCOMPARE(*await(std::move(second)), QByteArray("shared"));
        QCOMPARE(s->calls, 1);

        // A failure reaches every caller of the load, and the next read starts afresh.
        auto failing = script({Step{Step::fail, std::nullopt, 20}});
        auto a = cache->get("m2", "card", fetchOf(failing));
        auto b = cache->get("m2", "card", fetchOf(failing));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(a)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(b)));
        QCOMPARE(failing->calls, 2); // one try and its retry
        auto recovered = script({gives("ok")});
        QCOMPARE(*await(cache->get("m2", "card", fetchOf(recovered))), QByteArray("ok"));
    }

    // The last try decides the outcome: a server error there gives nothing, while a failure or
    // time-out is raised. An empty result column stands for no value, and no row goes beyond two
    // tries.
    void retries_data() {
        QTest::addColumn<QList<int>>("kinds"); // Step::Kind per try
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<int>("calls");
        QTest::newRow("server error twice gives nothing")
            << QList<int>{Step::serverError, Step::serverError} << QByteArray() << false << 2;
        QTest::newRow("time-out, then bytes")
            << QList<int>{Step::hang, Step::give} << QByteArray("late") << false << 2;
        QTest::newRow("failure, then bytes")
            << QList<int>{Step::fail, Step::give} << QByteArray("late") << false << 2;
        QTest::newRow("failure twice is raised")
            << QList<int>{Step::fail, Step::fail} << QByteArray() << true << 2;
        QTest::newRow("time-out twice is raised")
            << QList<int>{Step::hang, Step::hang} << QByteArray() << true << 2;
        QTest::newRow("server error, then failure is raised")
            << QList<int>{Step::serverError, Step::fail} << QByteArray() << true << 2;
    }
    void retries() {
        QFETCH(QList<int>, kinds);
        QFETCH(QByteArray, result);
        QFETCH(bool, throws);
        QFETCH(int, calls);
        auto cache = makeCache();
        // Makes a hang step run into the time-out after 50 ms, as its gate stays closed until the
        // result has been checked.
        cache->networkTimeout = std::chrono::milliseconds(50);
        QList<Step> steps;
        for (int kind : kinds)
            steps << Step{Step::Kind(kind), QByteArray("late")};
        auto s = script(steps);
        QElapsedTimer clock;
        // Started before get, because the first try begins inside that call and the measured time
        // has to include the whole pause.
        clock.start();
        auto task = cache->get("m1", "card", fetchOf(s));
        if (throws) {
            QVERIFY_THROWS_EXCEPTION(std::exception, await(std::move(task)));
        } else {
            const Bytes got = await(std::move(task));
            QCOMPARE(got.value_or(QByteArray()), result);
            // Tells an unset result from empty bytes, which value_or in the line above would make
            // look the same.
            QCOMPARE(got.has_value(), !result.isEmpty());
        }
        QCOMPARE(s->calls, calls);
        QVERIFY(clock.elapsed() >= 25); // the pause before the second try (timers may fire a little early)
        // The tries given up on end once let go.
        s->hung->open();
        QTRY_COMPARE(s->active, 0);
    }

    void atMostSixFetchesAtOnceInArrivalOrder() {
        auto cache = makeCache();
        auto s = script({gives("x", 40)});
        std::vector<QCoro::Task<Bytes>> tasks;
        // Nine different ids, so that no two reads share a load. Six start at once and three wait,
        // which is visible before the event loop has run.
        for (int i = 0; i < 9; ++i)
            tasks.push_back(cache->get(QStringLiteral("m%1").arg(i), "thumb", fetchOf(s)));
        QCOMPARE(cache->limiter().active(), 6);
        QCOMPARE(cache->limiter().waiting(), 3);
        for (auto &task : tasks)
            QCOMPARE(*await(std::move(task)), QByteArray("x"));
        // Measured inside the fetches themselves, so it confirms the limit independently of the
        // limiter's own count.
        QCOMPARE(s->maxActive, 6);
        QCOMPARE(s->calls, 9);
        QCOMPARE(cache->limiter().active(), 0);
    }

    // The window's client goes while photos are still loading: the tries that time out, wait
    // to retry or wait for a slot afterwards must not touch the cache or its limiter.
    void fetchesThatOutliveTheCacheTouchNothingOfIt() {
        auto cache = makeCache();
        cache->networkTimeout = std::chrono::milliseconds(30);
        cache->retryDelay = std::chrono::milliseconds(30);
        // The single step repeats, so first tries and retries hang alike and none finishes while
        // the gate is closed.
        auto s = script({Step{Step::hang}});
        std::vector<QCoro::Task<Bytes>> tasks;
        for (int i = 0; i < 9; ++i)
            tasks.push_back(cache->get(QStringLiteral("m%1").arg(i), "thumb", fetchOf(s)));
        QCOMPARE(cache->limiter().waiting(), 3);
        // Destroyed while six fetches hang and three reads wait for a slot; the tasks stay alive
        // in the vector. The wait after it covers time-out, pause and second time-out, 30 + 30 +
        // 30 ms, with room to spare.
        cache.reset();
        QTest::qWait(200); // timeouts and retry pauses fire with the cache gone
        s->hung->open();
        // With the cache gone, reads end with no value. They do not raise the time-out, as two
        // hung tries do while the cache lives.
        for (auto &task : tasks)
            QVERIFY(!await(std::move(task)).has_value());
        QTRY_COMPARE(s->active, 0);
    }

    void accountsKeepTheirOwnEntries() {
        auto cache = makeCache();
        (void)await(cache->get("m1", "card", fetchOf(script({gives("mine")}))));
        (void)await(cache->get("m1", "thumb", fetchOf(script({gives("mine")}))));
        cache->setAccountKey(QStringLiteral("u2"));
        cache->setAccountKey(QString()); // an empty key changes nothing
        QCOMPARE(cache->accountKey(), QStringLiteral("u2"));
        auto other = script({gives("theirs")});
        // Same id and variant as the entry stored for "u1", yet it is fetched: the account is part
        // of the key in memory as well as on disk.
        QCOMPARE(*await(cache->get("m1", "card", fetchOf(other))), QByteArray("theirs"));
        QCOMPARE(other->calls, 1);
        QVERIFY(MediaDiskCache::fileName("u1/m1/card") != MediaDiskCache::fileName("u2/m1/card"));

        // Evicts for the current account only, here "u2". Both files of "u1" stay, and its thumb
        // is still in memory after switching back.
        cache->evict("m1");
        QVERIFY(!cache->inMemory("m1", "card"));
        QVERIFY(!QFile::exists(fileOf(folder(), "u2/m1/card")));
        QVERIFY(QFile::exists(fileOf(folder(), "u1/m1/card")));
        QVERIFY(QFile::exists(fileOf(folder(), "u1/m1/thumb")));
        cache->setAccountKey(QStringLiteral("u1"));
        QVERIFY(cache->inMemory("m1", "thumb"));
    }

    void theDiskCopiesArePrivate() {
        // A umask of 0 removes no permission bits, so modes 700 and 600 must come from the cache
        // itself. It has to be in place before the cache creates anything.
        const testing::UmaskScope open(0);
        auto cache = makeCache();
        (void)await(cache->get("m1", "card", fetchOf(script({gives("mine")}))));
        QCOMPARE(testing::modeOf(folder()), QStringLiteral("700"));
        QCOMPARE(testing::modeOf(fileOf(folder(), "u1/m1/card")), QStringLiteral("600"));
    }

    void damagedOrEmptyFilesAreMisses() {
        QVERIFY(QDir().mkpath(folder()));
        // A file of zero bytes under the exact name the cache looks for; it must count as a miss
        // and not as an empty hit.
        QFile empty(fileOf(folder(), "u1/m1/card"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // A write cut short leaves only its temporary file, which is never served.
        QFile partial(fileOf(folder(), "u1/m2/card") + ".tmp");
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write("half");
        partial.close();
        auto cache = makeCache();
        auto s = script({gives("fresh")});
        QCOMPARE(*await(cache->get("m1", "card", fetchOf(s))), QByteArray("fresh"));
        QCOMPARE(*await(cache->get("m2", "card", fetchOf(s))), QByteArray("fresh"));
        QCOMPARE(s->calls, 2);
        // Read through a separate disk cache, which knows nothing of the first one's memory, to
        // show that the empty file was replaced.
        QCOMPARE(*MediaDiskCache(folder()).read("u1/m1/card"), QByteArray("fresh"));
    }

    // With a plain file in the way the folder cannot be created, so nothing can be stored on disk.
    // The read still succeeds, and the second is answered from memory.
    void noDiskStillServesFromMemory() {
        QFile blocker(dir->filePath(QStringLiteral("media_bytes")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        auto cache = makeCache();
        auto s = script({gives("mem")});
        QCOMPARE(*await(cache->get("m1", "card", fetchOf(s))), QByteArray("mem"));
        QCOMPARE(*await(cache->get("m1", "card", fetchOf(s))), QByteArray("mem"));
        QCOMPARE(s->calls, 1);
    }

    void clearEmptiesEveryCache() {
        auto one = makeCache();
        auto two = makeCache();
        (void)await(one->get("m1", "card", fetchOf(script({gives("1")}))));
        (void)await(two->get("m2", "card", fetchOf(script({gives("2")}))));
        // A static call that reaches both living caches and removes the folder they share. The
        // read that follows has to fetch, so neither memory nor disk kept the entry.
        MediaBytesCache::clearAll();
        QCOMPARE(one->memoryBytes(), 0);
        QCOMPARE(two->memoryBytes(), 0);
        QVERIFY(!QDir(folder()).exists());
        auto s = script({gives("again")});
        QCOMPARE(*await(one->get("m1", "card", fetchOf(s))), QByteArray("again"));
        QCOMPARE(s->calls, 1);
        QVERIFY(QFile::exists(fileOf(folder(), "u1/m1/card"))); // the folder is made again
    }

    void pruneAtOpening_data() {
        QTest::addColumn<QList<qint64>>("sizesInMiB"); // oldest first
        QTest::addColumn<int>("kept");                 // the newest that stay
        QTest::newRow("exactly 200 MiB stays") << QList<qint64>{50, 50, 50, 50} << 4;
        // Seven files of 30 MiB make 210, over the limit of 200. Dropping the oldest gives 180,
        // still above 160, and the next gives 150, so five stay.
        QTest::newRow("210 MiB goes down to 160") << QList<qint64>{30, 30, 30, 30, 30, 30, 30} << 5;
        // Also 210 MiB. Dropping the 1 leaves 209 and dropping the first 100 leaves 109, so the
        // second 100 and the 9 stay. Size plays no part in the choice.
        QTest::newRow("oldest first, even when small") << QList<qint64>{1, 100, 100, 9} << 2;
    }
    void pruneAtOpening() {
        QFETCH(QList<qint64>, sizesInMiB);
        QFETCH(int, kept);
        QVERIFY(QDir().mkpath(folder()));
        // The files lie a day back and one second apart, so their order is clear even where file
        // times have only whole seconds.
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        QStringList names;
        for (int i = 0; i < sizesInMiB.size(); ++i) {
            names << QStringLiteral("f%1").arg(i);
            writeCacheFile(folder() + '/' + names.last(), sizesInMiB[i] * MiB, start.addSecs(i));
        }
        // The fetch of the read below gives nothing, so no new file joins the listing and only the
        // prepared ones are compared.
        auto cache = makeCache();
        (void)await(cache->get("m1", "card", fetchOf(script({Step{Step::give, std::nullopt}}))));
        QStringList left = QDir(folder()).entryList(QDir::Files, QDir::Name);
        // The names f0, f1 and so on sort in order of age, so the newest files are the tail of the
        // list.
        QCOMPARE(left, names.mid(names.size() - kept));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the .moc file must be included after it
// for its meta-object code to be built.
PELARVINDE_TEST(MediaBytesCacheTest)
#include "tst_mediabytescache.moc"
