/*
 * Checks the caches that hold avatars and preview videos, and the tile that shows a running
 * upload. The avatar cache and the preview folder are reached through global functions, so what
 * one test puts there can still be there in the next. The uploads do nothing but wait for their
 * Gate to be opened, which lets a test look at the tile while an upload is surely under way.
 */
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "media/avatarcache.h"
#include "media/mediacaches.h"
#include "media/previewvideos.h"
#include "media/uploadtilestate.h"
#include "mediafixtures.h"
#include "offline/mediauploadboard.h"
#include "testregistry.h"

#include <QFileInfo>
#include <qcoro/qcorosignal.h>

using namespace testing;

namespace {

class Gate : public QObject {
    Q_OBJECT
public:
    // The signal is not remembered: opening a gate before its upload waits on it has no effect.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

QCoro::Task<> heldUpload(Gate *gate) {
    co_await qCoro(gate, &Gate::opened);
}

// Runs the uploads one after the other. The parameters are pointers copied into the coroutine
// frame, so nothing depends on the lambda that started it; the board and the gates must outlive
// the task.
QCoro::Task<> twoUploads(MediaUploadBoard *board, Gate *first, Gate *second) {
    co_await board->trackUpload([first] { return heldUpload(first); }, QStringLiteral("a.jpg"));
    co_await board->trackUpload([second] { return heldUpload(second); }, QStringLiteral("b.jpg"));
}

} // namespace

class MediaCachesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theAvatarCacheDropsTheLeastRecentlyUsed() {
        AvatarMemoryCache cache(100);
        cache.put(QStringLiteral("a"), QByteArray(40, 'a'));
        cache.put(QStringLiteral("b"), QByteArray(40, 'b'));
        // Reading counts as use. Without this call a would be the oldest entry, and the 120 bytes
        // reached with c would push it out instead of b.
        QVERIFY(cache.get(QStringLiteral("a"))); // a is now the most recent
        cache.put(QStringLiteral("c"), QByteArray(40, 'c'));
        QVERIFY(cache.contains(QStringLiteral("a")));
        QVERIFY(!cache.contains(QStringLiteral("b")));
        QVERIFY(cache.contains(QStringLiteral("c")));
        QCOMPARE(cache.heldBytes(), 80);
        cache.put(QStringLiteral("a"), QByteArray(10, 'a')); // replaced, not counted twice
        QCOMPARE(cache.heldBytes(), 50);
        cache.put(QStringLiteral("huge"), QByteArray(101, 'h'));
        QVERIFY(!cache.contains(QStringLiteral("huge")));
        QCOMPARE(avatarCache().maxBytes(), 32 * 1024 * 1024);
    }

    void avatarsAskThumbThenCardOnce() {
        ApiFixture f;
        signIn(f);
        avatarCache().clear();
        // The thumb variant answers 200 with an empty body, which has to count as no picture and
        // lead on to the card variant.
        f.fake.route("GET", "/media/av1/content", [](const FakeRequest &r) {
            return r.query.queryItemValue(QStringLiteral("variant")) == QLatin1String("card")
                       ? FakeReply::text(200, "card picture", "image/jpeg")
                       : FakeReply::text(200, "", "image/jpeg");
        });
        QCOMPARE(await(loadAvatarBytes(*f.api, QStringLiteral("tok"), QStringLiteral("av1"))).value(),
                 QByteArray("card picture"));
        const int asked = f.fake.count("GET", "/media/av1/content");
        QVERIFY(asked >= 2);
        QCOMPARE(await(loadAvatarBytes(*f.api, QStringLiteral("tok"), QStringLiteral("av1"))).value(),
                 QByteArray("card picture"));
        // An unchanged count means the second load came from the cache.
        QCOMPARE(f.fake.count("GET", "/media/av1/content"), asked);
        QCOMPARE(await(loadAvatarViewerBytes(*f.api, QString(), QString(), "shown")).value(),
                 QByteArray("shown"));
        QCOMPARE(avatarInitial(QStringLiteral("   ")), QStringLiteral("D"));
        QCOMPARE(avatarInitial(QStringLiteral(" ana")), QStringLiteral("A"));
    }

    void signOutEmptiesEveryMediaCache() {
        FakePlatform platform;
        avatarCache().put(QStringLiteral("a"), "x");
        // Puts a file on disk, so that clearing has both a memory cache and a folder to empty.
        QVERIFY(await(previewVideoFile(movieLike(100), QStringLiteral("clip.mp4"))));
        await(clearLocalMediaCaches());
        QVERIFY(!avatarCache().contains(QStringLiteral("a")));
        QCOMPARE(avatarCache().heldBytes(), 0);
        QVERIFY(!QFileInfo::exists(previewVideoFolder()));
    }

    void theUploadTileFollowsTheBoard() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        MediaUploadBoard board(MediaUploadTimings{60'000, 10, 10});
        UploadTileState tile(&board);
        QVERIFY(!tile.visible());
        Gate one;
        auto single = board.trackUpload([&one] { return heldUpload(&one); }, QStringLiteral("a.jpg"));
        QTRY_VERIFY(tile.visible());
        QVERIFY(!tile.hasPercent());
        QCOMPARE(tile.label(), UiCopy::t(QStringLiteral("mediaUploading")));
        QVERIFY(tile.fileLine().isEmpty()); // no batch of several files
        board.reportPercent(42);
        QCOMPARE(tile.label(), UiCopy::t(QStringLiteral("mediaUploading")) + QStringLiteral(" 42%"));
        QCOMPARE(tile.progress(), 0.42);
        QVERIFY(!tile.slow());
        one.open();
        await(std::move(single));
        QTRY_VERIFY(!tile.visible());

        Gate first;
        Gate second;
        auto batch =
            board.runBatch(2, [&board, &first, &second] { return twoUploads(&board, &first, &second); });
        QTRY_VERIFY(tile.visible());
        QCOMPARE(tile.fileLine(), QStringLiteral("File 1 of 2 · a.jpg"));
        first.open();
        // The second file line has to show before the second gate opens; otherwise the signal
        // could come before that upload listens, and the batch would not end.
        QTRY_COMPARE(tile.fileLine(), QStringLiteral("File 2 of 2 · b.jpg"));
        second.open();
        await(std::move(batch));
        QTRY_VERIFY(!tile.visible());
    }
};

PELARVINDE_TEST(MediaCachesTest)
#include "tst_mediacaches.moc"
