/*
 * Exercises VideoFileCache with a fake HTTP service and a temporary folder: which address and
 * headers a download uses, which answers end up as files, and how the folder is limited and
 * emptied. Downloads are asynchronous, so a typical test sets the cache's public limits or hooks,
 * calls prefetch, lets settle run the event loop until the download is over, and then compares the
 * recorded requests with what lookup and the folder show. Settings must be in place before the
 * first prefetch or lookup, as these already act on them.
 */
#include "api/media/videofilecache.h"
#include "fakeservice.h"
#include "filemodes.h"
#include "testregistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

// Without a valid time the file keeps the one the system gives it. A failing QVERIFY leaves only
// this helper, so the test is marked as failed but its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    if (modified.isValid()) QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The modification time matters as much as the size, because pruning takes the oldest files first.
void writeVideoFile(const QString &path, qint64 size, const QDateTime &modified) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size)); // sparse: the size counts, the disk stays free
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// Holds the folder and small helpers that the tests share. The caches are created inside the
// tests, so each can set its own limits, and two caches can be opened on the same folder.
class VideoFileCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Only a path: nothing is created here, so a test that writes files itself must first make the
    // folder or have the cache do so.
    QString folder() const { return dir->filePath(QStringLiteral("media_video")); }
    // The account key is set at once because file names depend on it. A second cache made this way
    // finds the files of the first, which is how a later program run is imitated.
    std::unique_ptr<VideoFileCache> makeCache() {
        auto cache = std::make_unique<VideoFileCache>(folder());
        cache->setAccountKey(QStringLiteral("u1"));
        return cache;
    }
    QString url(FakeService &fake, const QString &path) const { return fake.baseUrl().toString() + path; }
    // Spins the event loop until the id is no longer downloading, for ten seconds at most. It
    // returns at once if no download is under way, so it says nothing about success; the callers
    // check that themselves.
    static void settle(VideoFileCache &cache, const QString &mediaId) {
        QTRY_VERIFY_WITH_TIMEOUT(!cache.downloading(mediaId), 10'000);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no row sees files left
    // by another.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        // A refused answer used to be aborted after it had failed and its unopened file flushed.
        QTest::failOnWarning(QRegularExpression("must only be called once|No file engine"));
    }

    void extensions_data() {
        QTest::addColumn<QString>("mimeType"); // empty: none
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        // The type alone decides here, since the address has no extension, and its mixed case must
        // not matter.
        QTest::newRow("quicktime") << "video/QuickTime"
                                   << "https://x.org/v"
                                   << "mov";
        QTest::newRow("mov path") << ""
                                  << "https://x.org/V.MOV"
                                  << "mov";
        // The query contains ".mov2", so a search through the whole address could wrongly pick
        // mov. Only the path may count.
        QTest::newRow("webm path before a query") << ""
                                                  << "https://x.org/v.webm?sig=1.mov2"
                                                  << "webm";
        QTest::newRow("webm type") << "video/webm"
                                   << "https://x.org/v"
                                   << "webm";
        QTest::newRow("m4v is written as mp4") << ""
                                               << "https://x.org/v.m4v"
                                               << "mp4";
        // Only the last suffix counts: .mov in the middle of v.mov.bak must not make it a mov.
        QTest::newRow("anything else") << "video/mp4"
                                       << "https://x.org/v.mov.bak"
                                       << "mp4";
    }
    void extensions() {
        QFETCH(QString, mimeType);
        QFETCH(QString, url);
        QFETCH(QString, extension);
        // The right-hand side is spelled out as an optional so that both branches of the
        // conditional have a common type.
        const std::optional<QString> type =
            mimeType.isEmpty() ? std::nullopt : std::optional<QString>(mimeType);
        QCOMPARE(VideoFileCache::extensionFor(type, url), extension);
    }

    void theTokenStaysWithTheService_data() {
        QTest::addColumn<bool>("serviceHost"); // the video lies on the service's own origin
        QTest::addColumn<bool>("redirect");
        QTest::addColumn<QByteArray>("authorization"); // as the video's host receives it
        QTest::addColumn<bool>("kept");
        QTest::newRow("service, token sent") << true << false << QByteArray("Bearer tok") << true;
        QTest::newRow("other host, no token") << false << false << QByteArray() << true;
        // Even the service's own redirect must not be followed: the request carries the token, but
        // nothing is stored.
        QTest::newRow("service redirects: not followed") << true << true << QByteArray("Bearer tok") << false;
        QTest::newRow("other host redirects: not followed") << false << true << QByteArray() << false;
    }
    void theTokenStaysWithTheService() {
        QFETCH(bool, serviceHost);
        QFETCH(bool, redirect);
        QFETCH(QByteArray, authorization);
        QFETCH(bool, kept);
        FakeService fake;
        fake.start();
        // The redirect target is a working video. If the cache did follow, the file would be kept
        // and the count for this path would be 1, so the test could not pass by accident.
        const QString elsewhere = url(fake, QStringLiteral("/cdn/m1.mp4"));
        fake.route("GET", "/cdn/m1.mp4", FakeReply::text(200, "VIDEO", "video/mp4"));
        if (redirect)
            fake.route("GET", "/v/m1.mp4", FakeReply::empty(302).withHeader("Location", elsewhere.toUtf8()));
        else
            fake.route("GET", "/v/m1.mp4", FakeReply::text(200, "VIDEO", "video/mp4"));
        auto cache = makeCache();
        // There is only one fake server. It becomes the "other host" by telling the cache that the
        // service lives at a different origin, not by changing the address of the video.
        cache->serviceOrigin = serviceHost ? fake.baseUrl() : QUrl(QStringLiteral("https://service.example"));
        // The caller passes the token in every row; dropping it for a foreign host is the cache's
        // task. Accept must get through in both cases, so only the token is filtered.
        cache->prefetch(std::nullopt, {{"Authorization", "Bearer tok"}, {"Accept", "video/*"}},
                        QStringLiteral("m1"), url(fake, QStringLiteral("/v/m1.mp4")));
        settle(*cache, QStringLiteral("m1"));
        QCOMPARE(fake.count("GET", "/v/m1.mp4"), 1);
        // A header that was not sent compares equal to the empty array in the rows for the other
        // host.
        QCOMPARE(fake.requests().first().header("Authorization"), authorization);
        QCOMPARE(fake.requests().first().header("Accept"), QByteArray("video/*"));
        QCOMPARE(fake.count("GET", "/cdn/m1.mp4"), 0);
        QCOMPARE(cache->lookup(QStringLiteral("m1")).has_value(), kept);
    }

    void aPlayedVideoIsServedLocallyNextTime() {
        const UmaskScope open(0); // what is kept is private all the same
        FakeService fake;
        fake.start();
        fake.route("GET", "/v/m1.webm", FakeReply::text(200, "VIDEO", "video/webm"));
        auto cache = makeCache();
        cache->serviceOrigin = fake.baseUrl();
        QVERIFY(!cache->lookup(QStringLiteral("m1")));
        cache->prefetch(std::nullopt, {{"Authorization", "Bearer tok"}}, QStringLiteral("m1"),
                        url(fake, QStringLiteral("/v/m1.webm?x=1")));
        // Issued before the event loop has run again, so the first download cannot have finished.
        // It must join that one instead of starting another, and its missing headers must not
        // replace the token.
        cache->prefetch(std::nullopt, {}, QStringLiteral("m1"), url(fake, QStringLiteral("/v/m1.webm")));
        settle(*cache, QStringLiteral("m1"));
        QCOMPARE(fake.count("GET", "/v/m1.webm"), 1); // the second asked while the first ran
        QCOMPARE(fake.requests().first().header("Authorization"), QByteArray("Bearer tok"));
        const auto file = cache->lookup(QStringLiteral("m1"));
        QVERIFY(file);
        // No type was given, so webm comes from the path, and the query ?x=1 must not end up in
        // the name.
        QCOMPARE(QFileInfo(*file).fileName(),
                 cache->baseName(QStringLiteral("m1")) + QStringLiteral(".webm"));
        QFile read(*file);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("VIDEO"));
        QCOMPARE(modeOf(folder()), QStringLiteral("700"));
        QCOMPARE(modeOf(*file), QStringLiteral("600"));

        // Cached already: no second download, and another run finds it.
        cache->prefetch(std::nullopt, {}, QStringLiteral("m1"), url(fake, QStringLiteral("/v/m1.webm")));
        settle(*cache, QStringLiteral("m1"));
        QCOMPARE(fake.count("GET", "/v/m1.webm"), 1);
        // A fresh object with no memory of the download still finds the same file, so the lookup
        // has to work from the folder alone.
        QCOMPARE(makeCache()->lookup(QStringLiteral("m1")), file);

        // Another account, another file name.
        cache->setAccountKey(QStringLiteral("u2"));
        // The id is unchanged, but under u2 it leads to another file name, so one account does not
        // get the video of another.
        QVERIFY(!cache->lookup(QStringLiteral("m1")));
        cache->setAccountKey(QStringLiteral("u1"));
        // The key has to be back at u1 first, as evict goes by the current account too.
        cache->evict(QStringLiteral("m1"));
        QVERIFY(!cache->lookup(QStringLiteral("m1")));
    }

    void answersThatAreNotKept_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("length"); // announced; empty: the body's
        QTest::newRow("404") << 404 << QByteArray("nope") << QByteArray();
        QTest::newRow("empty body") << 200 << QByteArray() << QByteArray();
        // Eleven bytes against the limit of ten set below, so the answer is one byte over and
        // announces it.
        QTest::newRow("announced above the limit") << 200 << QByteArray(11, 'v') << QByteArray("11");
    }
    void answersThatAreNotKept() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, length);
        FakeService fake;
        fake.start();
        FakeReply reply = FakeReply::text(status, body, "video/mp4");
        if (!length.isEmpty()) reply.withHeader("Content-Length", length);
        fake.route("GET", "/v", reply);
        auto cache = makeCache();
        // Applies to all rows, but only the last exceeds it: "nope" has four bytes and is refused
        // for its status, the empty body for having nothing to play.
        cache->maxFileBytes = 10;
        cache->prefetch(QStringLiteral("video/mp4"), {}, QStringLiteral("m1"),
                        url(fake, QStringLiteral("/v")));
        settle(*cache, QStringLiteral("m1"));
        // Shows that the request did go out, so the missing file is due to the answer and not to a
        // download that never started.
        QCOMPARE(fake.count("GET", "/v"), 1);
        QVERIFY(!cache->lookup(QStringLiteral("m1")));
        QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty()); // no partial file either
    }

    void onlyWebAddressesAndRealIdsAreFetched() {
        auto cache = makeCache();
        cache->prefetch(std::nullopt, {}, QStringLiteral("m1"), QStringLiteral("file:///etc/passwd"));
        cache->prefetch(std::nullopt, {}, QStringLiteral("m1"), QStringLiteral("ftp://x.org/v.mp4"));
        cache->prefetch(std::nullopt, {}, QString(), QStringLiteral("https://x.org/v.mp4"));
        // Read directly after the calls, without running the event loop: bad schemes and empty ids
        // must be turned away inside prefetch itself.
        QVERIFY(!cache->downloading(QStringLiteral("m1")));
        QVERIFY(!cache->downloading(QString()));
    }

    void aRefusedPermissionDownloadsNothing() {
        FakeService fake;
        fake.start();
        fake.route("GET", "/v", FakeReply::text(200, "VIDEO", "video/mp4"));
        auto cache = makeCache();
        // The permission is a coroutine, so the refusal may come after prefetch has returned. The
        // id must still stop counting as downloading, or settle would time out.
        cache->allowDownload = []() -> QCoro::Task<bool> { co_return false; };
        cache->prefetch(std::nullopt, {}, QStringLiteral("m1"), url(fake, QStringLiteral("/v")));
        settle(*cache, QStringLiteral("m1"));
        QCOMPARE(fake.count("GET", "/v"), 0);
    }

    void twoDownloadsAtATime() {
        FakeService fake;
        fake.start();
        FakeReply held = FakeReply::text(200, "VIDEO", "video/mp4");
        // The route gets a copy of the reply, but the gate is shared through the pointer, so
        // opening it here releases the answers the server is holding.
        held.gate = std::make_shared<ReplyGate>();
        fake.route("GET", "/v/{id}", held);
        auto cache = makeCache();
        for (const char *id : {"a", "b", "c"})
            cache->prefetch(std::nullopt, {}, QString::fromLatin1(id),
                            url(fake, QStringLiteral("/v/") + QString::fromLatin1(id)));
        // Slots are taken as soon as prefetch is called: two are active right after the loop,
        // before any request has arrived.
        QCOMPARE(cache->activeDownloads(), 2);
        QTRY_COMPARE(fake.requests().size(), 2);
        // With both answers held back no slot can free, however long this waits.
        QTest::qWait(60);
        QCOMPARE(fake.requests().size(), 2); // the third waits for a slot
        held.gate->open();
        for (const char *id : {"a", "b", "c"})
            settle(*cache, QString::fromLatin1(id));
        // The third download must start by itself once a slot is free; nobody asks for it again.
        QCOMPARE(fake.requests().size(), 3);
        for (const char *id : {"a", "b", "c"})
            QVERIFY2(cache->lookup(QString::fromLatin1(id)), id);
        QCOMPARE(cache->activeDownloads(), 0);
    }

    void openingSweepsPartialsAndPrunes() {
        QVERIFY(QDir().mkpath(folder()));
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        // The cache is created before the files are written, so the sweep cannot come from the
        // constructor. The first lookup below triggers it, and maxBytes must be set by then.
        auto cache = makeCache();
        cache->maxBytes = 1000;
        // If these 5000 bytes counted towards the limit of 1000, pruning would remove far more
        // than f0 and f1.
        writeFile(folder() + "/left.mp4.part", QByteArray(5000, 'p'), start);
        for (int i = 0; i < 6; ++i)
            writeVideoFile(folder() + QStringLiteral("/f%1.mp4").arg(i), 200, start.addSecs(i)); // 1200 bytes
        // Uses the real name for the id "e", so lookup does find a file and must reject it for its
        // size. As the newest file it is also the last that pruning would choose.
        const QString empty = folder() + '/' + cache->baseName(QStringLiteral("e")) + ".mp4";
        writeFile(empty, QByteArray(), start.addSecs(100));
        QVERIFY(!cache->lookup(QStringLiteral("e"))); // a zero-length file is no video
        // Down to 800 bytes at most, oldest first; the partial neither counted nor kept.
        QCOMPARE(QDir(folder()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QFileInfo(empty).fileName(), "f2.mp4", "f3.mp4", "f4.mp4", "f5.mp4"}));
    }

    void clearStartsAfresh() {
        auto cache = makeCache();
        // Called for its effect as well: it creates the folder, without which writeFile could not
        // open its file.
        QVERIFY(cache->folder());
        writeFile(folder() + '/' + cache->baseName(QStringLiteral("m1")) + ".mp4", "V");
        QVERIFY(cache->lookup(QStringLiteral("m1")));
        cache->clear();
        // Has to be checked before the next lookup, which creates the folder again, as the last
        // line confirms.
        QVERIFY(!QDir(folder()).exists());
        QVERIFY(!cache->lookup(QStringLiteral("m1")));
        QVERIFY(QDir(folder()).exists());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included below it,
// where the class is already defined.
PELARVINDE_TEST(VideoFileCacheTest)
#include "tst_videofilecache.moc"
