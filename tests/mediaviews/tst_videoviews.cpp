/*
 * Tests the video player view by driving a VideoPlayerState through keys, clicks and accessible
 * actions and reading back what is on screen. Most tests swap in a scripted playback through the
 * state's options, so success, failure and cache contents are plain lists the test edits; the last
 * plays a real clip. Control runs from the view to the state to the playback, whose signals bring
 * the result back. The rig is declared before the player, and the player before the harness,
 * because each is used by the next until destruction.
 */
#include "l10n/uicopy.h"
#include "media/mediaview.h"
#include "media/videoplayerstate.h"
#include "mediafixtures.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QAccessible>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace testing;

namespace {

// Gives an empty string for a missing item or one without an accessible interface, so a comparison
// with the expected name fails instead of crashing.
QString spokenName(QQuickItem *item) {
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

// A playback whose preparation the test scripts: it succeeds unless its source is listed
// as failing, answering on the next turn of the event loop.
class ViewScriptedPlayback final : public VideoPlayback {
public:
    // Both lists belong to the rig and are held by pointer. The test can thus change which sources
    // fail between two openings, but the rig must live as long as the playback.
    ViewScriptedPlayback(QStringList *opened, const QStringList *failing)
        : m_opened(opened)
        , m_failing(failing) {}
    // The source is recorded at once and its outcome is fixed here, not when the timer fires, so
    // editing the failing list afterwards affects the next opening only. With this object as the
    // timer's context, the callback is dropped if the playback is destroyed first.
    void open(QUrl source, VideoHeaders) override {
        *m_opened << source.toString();
        const bool fails = m_failing->contains(source.toString());
        QTimer::singleShot(0, this, [this, fails] {
            // Status and error text are set before the signals go out, so a slot that reads them
            // in response sees the final result.
            m_status = fails ? Status::failed : Status::prepared;
            if (fails) m_error = QStringLiteral("cannot decode");
            Q_EMIT settled(!fails);
            Q_EMIT stateChanged();
        });
    }
    Status status() const override { return m_status; }
    QString errorDescription() const override { return m_error; }
    bool isPlaying() const override { return m_playing; }
    bool isBuffering() const override { return false; }
    qint64 durationMs() const override { return m_duration; }
    qint64 positionMs() const override { return m_position; }
    double aspectRatio() const override { return 0; }
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    // Takes effect immediately and without clamping. Nothing else moves the position, so playing
    // does not advance it and a test can compare it exactly.
    void seek(qint64 positionMs) override {
        m_position = positionMs;
        Q_EMIT stateChanged();
    }
    void setVolume(double) override {}
    double volume() const override { return 1; }
    void setLooping(bool) override {}
    void setVideoSink(QObject *) override {}
    // 75 minutes and 3 seconds, or 4,503,000 ms. It is over an hour on purpose of the display
    // check, which expects "75:03" with the minutes not carried into hours. The position of 5,000
    // ms shows as "0:05".
    qint64 m_duration = 75 * 60'000 + 3'000;
    qint64 m_position = 5'000;

private:
    // The flag flips synchronously, which is why tests can check isPlaying() right after a key
    // press without waiting.
    void setPlaying(bool playing) {
        m_playing = playing;
        Q_EMIT stateChanged();
    }
    QStringList *m_opened;
    const QStringList *m_failing;
    Status m_status = Status::preparing;
    QString m_error;
    bool m_playing = false;
};

// Holds what the tests script and what they inspect. The options it hands out capture its address,
// so a rig must stay in place and outlive the player built from them.
struct ScriptedRig {
    QStringList opened;
    QStringList failing;
    QHash<QString, QString> files;
    QStringList evicted;

    VideoPlayerState::Options options() {
        VideoPlayerState::Options o;
        o.makePlayback = [this] { return std::make_unique<ViewScriptedPlayback>(&opened, &failing); };
        VideoCacheAccess access;
        // The cache is just this map from key to path; no file exists on disk. A missing key
        // yields nullopt, which is a cache miss and different from an empty path.
        access.lookup = [this](const QString &key) -> std::optional<QString> {
            if (!files.contains(key)) return std::nullopt;
            return files.value(key);
        };
        // Removing the entry as well as recording it makes the next lookup of that key miss, so a
        // bad file is not offered twice.
        access.evict = [this](const QString &key) {
            evicted << key;
            files.remove(key);
        };
        // Prefetching does nothing here, so an evicted entry does not come back by itself.
        access.prefetch = [](std::optional<QString>, VideoHeaders, QString, QString) {};
        o.cache = access;
        return o;
    }
};

// The alias on the root lets loadData set the inner player's state from C++. The object name
// "video" is how tests find the item to give it keyboard focus.
const QByteArray playerView =
    "import QtQuick\nimport Pelarvinde\n"
    "Item { property alias player: video.player\n"
    " AppVideoPlayer { id: video; objectName: 'video'; anchors.fill: parent; focus: true } }";

} // namespace

class VideoViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so the setup is in place before the real clip
    // needs GStreamer.
    void initTestCase() { shareGStreamerRegistry(); }

    void aBadCachedFileGivesWayToTheNetworkThenTheRetryButton() {
        ScriptedRig rig;
        const QString remote = QStringLiteral("https://cdn.example.org/clips/m7.mp4");
        rig.files.insert(QStringLiteral("m7"), QStringLiteral("/cache/m7.mp4"));
        rig.failing << QStringLiteral("file:///cache/m7.mp4");
        VideoPlayerState player(VideoSource{remote, QStringLiteral("m7"), QStringLiteral("video/mp4")},
                                rig.options());
        QmlHarness harness(QSize(640, 400));
        QVERIFY2(harness.loadData(playerView, {{QStringLiteral("player"), QVariant::fromValue(&player)}}),
                 qPrintable(harness.error()));
        // The cached file fails, is evicted, and the address plays.
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-controls")));
        QCOMPARE(rig.evicted, QStringList{QStringLiteral("m7")});
        QCOMPARE(rig.opened, QStringList({QStringLiteral("file:///cache/m7.mp4"), remote}));
        QCOMPARE(harness.text(QStringLiteral("app-video-duration")), QStringLiteral("75:03"));
        QCOMPARE(harness.text(QStringLiteral("app-video-position")), QStringLiteral("0:05"));
        QVERIFY(!harness.isShown(QStringLiteral("app-video-retry")));

        // The next opening fails on the network too: the retry button, and retry plays.
        rig.failing << remote;
        // The earlier eviction emptied the cache, so this opening has no local file to try, and
        // the remote address now fails too. With no source left, the error and the retry button
        // replace the loading state.
        player.open();
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-retry")));
        QVERIFY(harness.isShown(QStringLiteral("app-video-error")));
        QVERIFY(!harness.isShown(QStringLiteral("app-video-loading")));
        // The list must be cleared before the click, because the playback consults it at the
        // moment it is opened.
        rig.failing.clear();
        QVERIFY(harness.click(QStringLiteral("app-video-retry")));
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-controls")));
    }

    // A video that cannot load (a tip's, the welcome deck's) leaves its still in view and
    // says plainly that it cannot be played, beside the retry; the viewer hands the still on.
    void aVideoThatCannotLoadShowsItsStillAndSaysSo() {
        // This source has no cache key, so the first failure is final and nothing is evicted. The
        // still is a data address, which lets it show without any network.
        ScriptedRig rig;
        const QString remote = QStringLiteral("https://cdn.example.org/tips/first-dive.mp4");
        rig.failing << remote;
        VideoSource source{remote};
        source.posterUrl = testing::pngDataUrl(64, 36);
        VideoPlayerState player(source, rig.options());
        QmlHarness harness(QSize(640, 400));
        QVERIFY2(harness.loadData(playerView, {{QStringLiteral("player"), QVariant::fromValue(&player)}}),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-retry")));
        QVERIFY(harness.isShown(QStringLiteral("app-video-poster")));
        QVERIFY(harness.isShown(QStringLiteral("app-video-error-text")));
        QCOMPARE(harness.text(QStringLiteral("app-video-error-text")), UiCopy::t(QStringLiteral("videoCannotPlay")));
        QVERIFY_ACCESSIBLE_NAMES(harness.root());

        // The second half needs no view: it checks that the viewer copies the item's still into
        // the player it makes for that page.
        MediaViewItem deck;
        deck.url = remote;
        deck.isVideo = true;
        deck.posterUrl = source.posterUrl;
        MediaViewerState viewer({deck}, 0);
        QVERIFY(viewer.videoPlayer(0));
        QCOMPARE(viewer.videoPlayer(0)->posterUrl(), source.posterUrl);
    }

    void theControlsPlayPauseAndHideWhilePlaying() {
        ScriptedRig rig;
        VideoPlayerState player(VideoSource{QStringLiteral("https://cdn.example.org/a.mp4")}, rig.options());
        QmlHarness harness(QSize(640, 400));
        QVERIFY(harness.loadData(playerView, {{QStringLiteral("player"), QVariant::fromValue(&player)}}));
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-controls")));
        QQuickItem *video = harness.find(QStringLiteral("video"));
        QVERIFY2(harness.inaccessibleItems().isEmpty(), qPrintable(harness.inaccessibleItems().join(QStringLiteral("; "))));
        // Key presses go to the item with active focus, so the player needs it before Space can
        // reach it.
        video->forceActiveFocus();
        // Space plays; the controls fade 3 s after the last interaction.
        harness.press(Qt::Key_Space);
        QVERIFY(player.playback()->isPlaying());
        // The limit of 5 s leaves room for the 3 s delay and the fade itself.
        QVERIFY(
            harness.waitFor([&] { return !harness.isShown(QStringLiteral("app-video-controls")); }, 5000));
        // A click while hidden only shows them again.
        harness.clickAt(QPointF(320, 150));
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-controls")));
        QVERIFY(player.playback()->isPlaying());
        harness.press(Qt::Key_Space);
        QVERIFY(!player.playback()->isPlaying());
        // Paused, they stay.
        QTest::qWait(3300);
        QVERIFY(harness.isShown(QStringLiteral("app-video-controls")));
        // Each control is announced by what it does; the play button by what it does now.
        const auto spoken = [&](const char *key) { return spokenName(harness.find(QString::fromLatin1(key))); };
        QCOMPARE(spoken("app-video-play-pause"), UiCopy::t("videoPlay"));
        QCOMPARE(spoken("app-video-seek"), UiCopy::t("videoSeek"));
        QCOMPARE(spoken("app-video-fullscreen"), UiCopy::t("videoFullscreen"));
        harness.press(Qt::Key_Space);
        QCOMPARE(spoken("app-video-play-pause"), UiCopy::t("videoPause"));
        // Pauses again so that the controls cannot hide while the test goes into full screen and
        // back.
        harness.press(Qt::Key_Space);
        QVERIFY(harness.click(QStringLiteral("app-video-fullscreen")));
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-fullscreen-close")));
        QCOMPARE(spoken("app-video-fullscreen-close"), UiCopy::t("close"));
        QVERIFY(harness.click(QStringLiteral("app-video-fullscreen-close")));
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("app-video-fullscreen-close")); }));
        // From the end, play starts from the beginning.
        auto *scripted = static_cast<ViewScriptedPlayback *>(player.playback());
        // Puts the position at 4,503,000 ms, equal to the duration. Play must then seek to 0
        // before starting, and since the scripted clock stands still, the position reads exactly 0
        // afterwards.
        scripted->seek(scripted->m_duration);
        QVERIFY(harness.click(QStringLiteral("app-video-play-pause")));
        QCOMPARE(scripted->m_position, 0);
        QVERIFY(scripted->isPlaying());
    }

    // The picture itself plays and pauses by Enter and by a screen reader's press.
    void thePictureAnswersEnterAndItsAccessibleAction() {
        ScriptedRig rig;
        VideoPlayerState player(VideoSource{QStringLiteral("https://cdn.example.org/b.mp4")}, rig.options());
        QmlHarness harness(QSize(640, 400));
        QVERIFY(harness.loadData(playerView, {{QStringLiteral("player"), QVariant::fromValue(&player)}}));
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-controls")));
        harness.find(QStringLiteral("video"))->forceActiveFocus();
        // Qt reports the main Return key and the keypad's Enter as different keys. Using one to
        // play and the other to pause shows that both are handled.
        harness.press(Qt::Key_Return);
        QVERIFY(player.playback()->isPlaying());
        harness.press(Qt::Key_Enter);
        QVERIFY(!player.playback()->isPlaying());

        // The accessible name and press action sit on the parent of the named picture item, so the
        // test steps up one level before asking for the interface.
        QQuickItem *picture = harness.find(QStringLiteral("app-video-picture"))->parentItem();
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(picture);
        QVERIFY(face && face->actionInterface());
        QCOMPARE(face->text(QAccessible::Name), UiCopy::t("video"));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(player.playback()->isPlaying());
        QCOMPARE(spokenName(harness.find(QStringLiteral("app-video-play-pause"))), UiCopy::t("videoPause"));
    }

    // A bare file name with no cache key and no bytes gives the player nothing it can open. That
    // is neither loading nor an error: the playback is never asked to open anything, and no retry
    // is offered.
    void nothingToPlayShowsThePosterWithAPlayBadge() {
        ScriptedRig rig;
        VideoPlayerState player(VideoSource{QStringLiteral("clip.mp4")}, rig.options());
        QmlHarness harness(QSize(640, 400));
        QVERIFY(harness.loadData(playerView, {{QStringLiteral("player"), QVariant::fromValue(&player)}}));
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer-play")));
        QVERIFY(!harness.isShown(QStringLiteral("app-video-loading")));
        QVERIFY(!harness.isShown(QStringLiteral("app-video-retry")));
        QVERIFY(rig.opened.isEmpty());
    }

    void aRealClipReachesPlayingInTheView() {
        // The player outlives the view, as a viewer page's state does: the view's going must
        // leave the playback sound (it once corrupted the heap, and the crash report hung).
        QTemporaryDir dir;
        // An empty path means that the clip could not be made, which is reported as such before
        // the player is involved.
        const QString mp4 = makeMp4File(dir.filePath(QStringLiteral("two-seconds.mp4")), 2);
        QVERIFY2(!mp4.isEmpty(), "GStreamer could not make the test clip");
        QFile file(mp4);
        QVERIFY(file.open(QIODevice::ReadOnly));
        VideoPlayerState::Options options;
        options.muted = true;
        // The address is the same bare name that is unplayable on its own, so here the clip comes
        // from the bytes read from the file. No factory is set in the options, so the state makes
        // its own playback.
        VideoPlayerState player(
            VideoSource{
                QStringLiteral("clip.mp4"), std::nullopt, QStringLiteral("video/mp4"), file.readAll(), {}},
            options);
        QmlHarness harness(QSize(640, 400));
        QVERIFY(harness.loadData(playerView, {{QStringLiteral("player"), QVariant::fromValue(&player)}}));
        // Waiting for either outcome ends the wait as soon as the clip fails, and the next check
        // then tells failure from success.
        QVERIFY(harness.waitFor([&] { return player.ready() || player.failed(); }, 10'000));
        QVERIFY(player.ready());
        QVERIFY(harness.waitForShown(QStringLiteral("app-video-controls")));
        QCOMPARE(harness.text(QStringLiteral("app-video-duration")), QStringLiteral("0:02"));
        QVERIFY(harness.click(QStringLiteral("app-video-play-pause")));
        // The type is the state's own choice here, so the cast is checked: a different playback
        // gives null and fails the test.
        auto *qt = qobject_cast<QtVideoPlayback *>(player.playback());
        QVERIFY(qt);
        QVERIFY(harness.waitFor([&] { return qt->isPlaying(); },
                                5'000));
        // A position past 0 shows that the clip is really advancing, which the playing flag alone
        // does not prove.
        QVERIFY(harness.waitFor([&] { return qt->positionMs() > 0; }, 5'000));
    }
};

PELARVINDE_TEST(VideoViewsTest)
#include "tst_videoviews.moc"
