/*
 * Tests the state behind a video view: which source it opens, how it falls back from a cached file
 * to the network, and what it does with bytes in memory, a changed source or a failure. Most
 * player tests run on a rig with a scripted playback and a cache kept in memory, whose logs show
 * what was opened, evicted and prefetched, and in what order. One test uses the real Qt playback
 * with a generated MP4 instead. An opening settles later through the event loop, so the tests wait
 * before they check the outcome. Source keys, clock texts and the preview files on disk are tested
 * directly.
 */
#include "fakeplatform.h"
#include "media/previewvideos.h"
#include "media/videoplayerstate.h"
#include "mediafixtures.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTimer>
#include <QVideoSink>

using namespace testing;

namespace {

// A playback whose preparation the test scripts: it succeeds unless its source is listed
// as failing, answering on the next turn of the event loop.
class ScriptedPlayback final : public VideoPlayback {
public:
    // Both lists belong to the rig and must outlive the playback. Playbacks of one rig share them,
    // so a fallback shows up as a second entry in the same log.
    explicit ScriptedPlayback(QStringList *opened, const QStringList *failing)
        : m_opened(opened)
        , m_failing(failing) {}
    void open(QUrl source, VideoHeaders headers) override {
        *m_opened << source.toString() + (headers.isEmpty() ? QString() : QStringLiteral(" +headers"));
        // Decided at the moment of opening: adding an address to the failing list later does not
        // change an opening already under way.
        const bool fails = m_failing->contains(source.toString());
        // With this as the context object, Qt drops the timer when the playback is destroyed, so a
        // discarded playback never answers. Status and error are set before the signal, so a
        // listener can read them in its handler.
        QTimer::singleShot(0, this, [this, fails] {
            m_status = fails ? Status::failed : Status::prepared;
            if (fails) m_error = QStringLiteral("cannot decode");
            Q_EMIT settled(!fails);
        });
    }
    Status status() const override { return m_status; }
    QString errorDescription() const override { return m_error; }
    bool isPlaying() const override { return m_playing; }
    bool isBuffering() const override { return false; }
    qint64 durationMs() const override { return 5000; }
    qint64 positionMs() const override { return m_position; }
    double aspectRatio() const override { return 0; }
    void play() override { m_playing = true; }
    void pause() override { m_playing = false; }
    void seek(qint64 positionMs) override { m_position = positionMs; }
    void setVolume(double volume) override { m_volume = volume; }
    double volume() const override { return m_volume; }
    void setLooping(bool) override {}
    void setVideoSink(QObject *) override {}
    qint64 m_position = 0;

private:
    QStringList *m_opened;
    const QStringList *m_failing;
    Status m_status = Status::preparing;
    QString m_error;
    bool m_playing = false;
    // Starts outside the range 0 to 1, so reading 0.0 or 1.0 later proves that the player set the
    // volume.
    double m_volume = -1;
};

// The files map a cache key to a local path and answer the lookups; the two lists only record
// calls.
struct CacheLog {
    QHash<QString, QString> files;
    QStringList evicted;
    QStringList prefetched;
};

// The callbacks capture this, so a rig must stay where it is and outlive its player. The tests
// declare the rig first, which destroys it last.
struct PlayerRig {
    QStringList opened;
    QStringList failing;
    CacheLog cache;

    VideoPlayerState::Options options() {
        VideoPlayerState::Options o;
        o.makePlayback = [this] { return std::make_unique<ScriptedPlayback>(&opened, &failing); };
        VideoCacheAccess access;
        access.lookup = [this](const QString &key) -> std::optional<QString> {
            if (!cache.files.contains(key)) return std::nullopt;
            return cache.files.value(key);
        };
        // Removes the entry as well as logging it, so a later lookup of the same key misses.
        access.evict = [this](const QString &key) {
            cache.evicted << key;
            cache.files.remove(key);
        };
        // Records the request without adding a file: a prefetched key still misses on lookup
        // unless the test inserts it.
        access.prefetch = [this](std::optional<QString>, VideoHeaders, QString key, QString url) {
            cache.prefetched << key + QLatin1Char(' ') + url;
        };
        o.cache = access;
        return o;
    }
};

const QString remote = QStringLiteral("https://cdn.example.org/clips/m7.mp4");

} // namespace

class VideoPlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { shareGStreamerRegistry(); }

    void aBadCachedFileGivesWayToTheNetworkThenToRetry() {
        PlayerRig rig;
        rig.cache.files.insert(QStringLiteral("m7"), QStringLiteral("/cache/m7.mp4"));
        rig.failing << QStringLiteral("file:///cache/m7.mp4");
        // The key has blanks around it while the cache entry has none, so the lookup succeeds only
        // if the player trims the key.
        VideoSource source{remote, QStringLiteral(" m7 "), QStringLiteral("video/mp4"), std::nullopt,
                           VideoHeaders{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}};
        VideoPlayerState player(source, rig.options());
        player.open();
        // True at once, since the scripted answer cannot come before the event loop runs.
        QVERIFY(player.loading());
        QTRY_VERIFY(player.ready());
        // The cached file is tried first and without headers; after its failure the network
        // address is opened, this time with the authorization header.
        QCOMPARE(rig.opened,
                 QStringList({QStringLiteral("file:///cache/m7.mp4"), remote + QStringLiteral(" +headers")}));
        QCOMPARE(rig.cache.evicted, QStringList({QStringLiteral("m7")}));
        // Played from the network, so it is fetched into the cache for next time.
        QCOMPARE(rig.cache.prefetched, QStringList({QStringLiteral("m7 ") + remote}));
        QCOMPARE(player.playback()->volume(), 1.0);

        // The network fails as well: the retry button, and the cache is not asked again.
        rig.failing << remote;
        // The eviction removed this entry. With it back, a lookup would succeed, so opening only
        // the network address shows that the retry passes the cache by.
        rig.cache.files.insert(QStringLiteral("m7"), QStringLiteral("/cache/m7.mp4"));
        rig.opened.clear();
        player.open();
        QTRY_VERIFY(player.failed());
        QCOMPARE(rig.opened, QStringList({remote + QStringLiteral(" +headers")}));
        QVERIFY(!player.ready());
        // A failed player keeps no playback, so callers must expect null here.
        QVERIFY(player.playback() == nullptr);
    }

    void nothingToPlayShowsThePoster() {
        PlayerRig rig;
        // A bare file name with no scheme and no bytes cannot be opened: the player reports this
        // directly, without making a playback.
        VideoPlayerState clip(VideoSource{QStringLiteral("clip.mp4")}, rig.options());
        clip.open();
        QVERIFY(clip.noSource());
        QVERIFY(!clip.loading());
        QVERIFY(rig.opened.isEmpty());
    }

    void bytesPlayFromAPreviewFileAndMutingOnlySetsTheVolume() {
        FakePlatform platform;
        PlayerRig rig;
        const QByteArray clip = movieLike(4096, true);
        VideoPlayerState::Options options = rig.options();
        options.muted = true;
        options.autoPlay = true;
        VideoPlayerState player(VideoSource{QStringLiteral("clip.mov"), std::nullopt, {}, clip, {}}, options);
        player.open();
        QTRY_VERIFY(player.ready());
        // The expected name is built from the SHA-256 of the bytes, and the extension comes from
        // the source's name, clip.mov.
        const QString file =
            previewVideoFolder() + QStringLiteral("/pv-vid-") +
            QString::fromLatin1(QCryptographicHash::hash(clip, QCryptographicHash::Sha256).toHex()) +
            QStringLiteral(".mov");
        QCOMPARE(rig.opened, QStringList({QUrl::fromLocalFile(file).toString()}));
        QVERIFY(player.playback()->isPlaying());
        // Muting is volume 0 on the playback; there is no separate mute switch.
        QCOMPARE(player.playback()->volume(), 0.0);

        VideoPlayback *playing = player.playback();
        // The clip shares its buffer with the first source, so it counts as the same one. The
        // running playback is kept, and false for muted only lifts its volume from 0 to 1.
        player.setSource(VideoSource{QStringLiteral("clip.mov"), std::nullopt, {}, clip, {}}, false);
        QCOMPARE(player.playback(), playing);
        QCOMPARE(playing->volume(), 1.0);
        // The same content in another buffer is another source.
        QByteArray copy(clip.constData(), clip.size());
        player.setSource(VideoSource{QStringLiteral("clip.mov"), std::nullopt, {}, copy, {}}, false);
        QTRY_VERIFY(player.ready());
        QVERIFY(player.playback() != playing);
        QCOMPARE(rig.opened.size(), 2);
        QCOMPARE(rig.opened[1], rig.opened[0]); // one file for one content
    }

    void anOpeningOvertakenByANewerOneIsDropped() {
        PlayerRig rig;
        VideoPlayerState player(VideoSource{remote}, rig.options());
        player.open();
        // Comes before the event loop has run, so the first opening is still unanswered when the
        // second starts.
        player.setSource(VideoSource{QStringLiteral("https://cdn.example.org/other.mp4")}, false);
        QTRY_VERIFY(player.ready());
        // Leaves time for a late answer from the first opening, which must not disturb the ready
        // state of the second.
        QTest::qWait(20);
        QCOMPARE(rig.opened.size(), 2);
        QVERIFY(player.ready());
    }

    void sourcesAndHeaders() {
        // Blanks, query and fragment are cut off, so an address signed anew still gives the same
        // key.
        QCOMPARE(VideoPlayerState::sourceKey(QStringLiteral(" https://a.b/v.mp4?sig=1#t ")),
                 QStringLiteral("https://a.b/v.mp4"));
        QCOMPARE(VideoPlayerState::sourceKey(QStringLiteral("clip.mp4")), QStringLiteral("clip.mp4"));
        const VideoHeaders a{{QStringLiteral("A"), QStringLiteral("1")}};
        QVERIFY(VideoPlayerState::sameHeaders(std::nullopt, std::nullopt));
        QVERIFY(!VideoPlayerState::sameHeaders(a, std::nullopt));
        QVERIFY(VideoPlayerState::sameHeaders(a, VideoHeaders{{QStringLiteral("A"), QStringLiteral("1")}}));
        QVERIFY(!VideoPlayerState::sameHeaders(a, VideoHeaders{{QStringLiteral("A"), QStringLiteral("2")}}));
        PlayerRig rig;
        VideoPlayerState player(VideoSource{QStringLiteral("https://a.b/v.mp4?sig=1")}, rig.options());
        // Only the signature differs, so this is the same video; the next check changes the path
        // and gets another.
        QVERIFY(player.sameSource(VideoSource{QStringLiteral("https://a.b/v.mp4?sig=2")}));
        QVERIFY(!player.sameSource(VideoSource{QStringLiteral("https://a.b/w.mp4")}));
    }

    void clockTexts() {
        // 4503 seconds are 75 minutes and 3 seconds; minutes run past 59 instead of turning into
        // hours.
        QCOMPARE(formatVideoClock((75 * 60 + 3) * 1000), QStringLiteral("75:03"));
        QCOMPARE(formatVideoClock(5000), QStringLiteral("0:05"));
        // A negative position is shown as zero.
        QCOMPARE(formatVideoClock(-4), QStringLiteral("0:00"));
    }

    void previewFilesAreNamedByTheirContent() {
        const QByteArray one = movieLike(2048);
        const QByteArray two = movieLike(4096);
        const auto first = await(previewVideoFile(one, QStringLiteral("clip.mp4")));
        // The constructor copies the bytes into a new buffer, and the name "x" has no extension.
        // The path is still the first one, so equal content finds the same file.
        const auto again =
            await(previewVideoFile(QByteArray(one.constData(), one.size()), QStringLiteral("x")));
        const auto other = await(previewVideoFile(two, QStringLiteral("video/quicktime")));
        QVERIFY(first && again && other);
        QCOMPARE(*again, *first);
        QVERIFY(*other != *first);
        // Here the extension comes from a MIME type instead of a file name.
        QVERIFY(other->endsWith(QStringLiteral(".mov")));
        QFile file(*first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), one);
        const QByteArray none;
        // Empty bytes give no file at all.
        QVERIFY(!await(previewVideoFile(none, QStringLiteral("clip.mp4"))));

        // Old files are swept; the folder goes with the media caches.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-43'300),
                                 QFileDevice::FileModificationTime));
        file.close();
        ::detail::sweepPreviewVideos(43'200);
        // Its time was set 43,300 seconds back, 100 past the limit of 43,200. The other file was
        // written just now and stays.
        QVERIFY(!QFile::exists(*first));
        QVERIFY(QFile::exists(*other));
        // Clearing does not look at age: the fresh file goes along with the folder.
        await(clearPreviewVideoFiles());
        QVERIFY(!QFileInfo::exists(previewVideoFolder()));
    }

    void aRealMp4ReachesPlaying() {
        QTemporaryDir dir;
        const QString mp4 = makeMp4File(dir.filePath(QStringLiteral("two-seconds.mp4")), 2);
        QVERIFY2(!mp4.isEmpty(), "GStreamer could not make the test clip");
        QFile file(mp4);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Handed over as bytes, so the clip takes the way through a preview file up to the real
        // decoder.
        const QByteArray bytes = file.readAll();

        QVideoSink sink;
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&frames] { ++frames; });
        VideoPlayerState::Options options;
        options.autoPlay = true;
        options.muted = true;
        VideoPlayerState player(
            VideoSource{QStringLiteral("clip.mp4"), std::nullopt, QStringLiteral("video/mp4"), bytes, {}},
            options);
        player.setVideoSink(&sink);
        player.open();
        // Waits for either outcome, so a clip that cannot be decoded ends the wait at once instead
        // of using up the 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(player.ready() || player.failed(), 30'000);
        QVERIFY(player.ready());
        // No playback factory was given in the options, so this also checks that the default one
        // makes the Qt playback.
        auto *qt = qobject_cast<QtVideoPlayback *>(player.playback());
        QVERIFY(qt);
        QTRY_VERIFY_WITH_TIMEOUT(qt->isPlaying(), 10'000);
        // The playing state alone does not prove a picture; a frame must have reached the sink.
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 10'000);
        // The container's duration need not be exactly two seconds, so 200 ms either way are
        // allowed.
        QVERIFY(std::abs(qt->durationMs() - 2000) < 200);
        QVERIFY(std::abs(qt->aspectRatio() - 4.0 / 3.0) < 0.01);
    }
};

PELARVINDE_TEST(VideoPlayerTest)
#include "tst_videoplayer.moc"
