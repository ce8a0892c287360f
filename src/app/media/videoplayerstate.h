#pragma once

#include "media/videoplayback.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>


// What the player plays: a reference (an http(s) address, a path of the service,
// "clip.mp4", "clip.mov" or "placeholder:…"), the bytes when held locally, and the
// headers of a remote address.
struct VideoSource {
    QString url;
    std::optional<QString> mediaId = std::nullopt; // the key of the video file cache
    std::optional<QString> contentType = std::nullopt;
    std::optional<QByteArray> bytes = std::nullopt;
    std::optional<VideoHeaders> headers = std::nullopt;
    QString posterUrl = QString();
};

struct VideoOpened;

// The video file cache as the player uses it.
struct VideoCacheAccess {
    std::function<std::optional<QString>(const QString &key)> lookup;
    std::function<void(std::optional<QString> contentType, VideoHeaders headers, QString key, QString url)>
        prefetch;
    std::function<void(const QString &key)> evict;
};
// The run's video file cache.
VideoCacheAccess runVideoCache();

// The shared video player's state: which playback is current, and whether the view shows
// the picture, the retry button, the poster with a play badge, or the spinner. An opening
// that a newer one overtook, or that ends after the player closed, releases what it made.
// A cached file that fails is evicted and the network address is tried at once; a
// failure after that shows the retry button.
class VideoPlayerState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY viewChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY viewChanged)
    Q_PROPERTY(bool noSource READ noSource NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(VideoPlayback *playback READ playback NOTIFY viewChanged)
    // The view's sink (VideoOutput.videoSink) that the current playback draws on.
    Q_PROPERTY(QObject *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    // The video's still, shown while it prepares and when it cannot play; may be empty.
    Q_PROPERTY(QString posterUrl READ posterUrl CONSTANT)
public:
    struct Options {
        bool autoPlay = false;
        bool muted = false;
        std::chrono::milliseconds prepareTimeout{45'000};
        VideoPlaybackFactory makePlayback;     // unset: Qt Multimedia
        std::optional<VideoCacheAccess> cache; // unset: the run's cache
    };

    VideoPlayerState(VideoSource source, Options options, QObject *parent = nullptr);
    ~VideoPlayerState() override;

    bool ready() const { return m_ready; }
    QString posterUrl() const { return m_source.posterUrl; }
    bool failed() const { return m_failed; }
    bool noSource() const { return m_noSource; }
    bool loading() const { return !m_ready && !m_failed && !m_noSource; }
    VideoPlayback *playback() const { return m_playback.get(); }
    QObject *videoSink() const;
    void setVideoSink(QObject *sink);
    bool muted() const { return m_options.muted; }
    void setMuted(bool muted);

    // The reference as it is opened: trimmed, and made absolute unless it is one of the
    // local forms.
    QString resolved() const;
    bool network() const;

    // The view came on screen, or retry was pressed: opens again.
    Q_INVOKABLE void open();
    // A new source: opens again unless it is the same source, where only `muted` applies.
    void setSource(VideoSource source, bool muted);
    // Play or pause; playing from the end starts from the beginning.
    Q_INVOKABLE void toggle();

    static QString sourceKey(const QString &address);
    static bool sameHeaders(const std::optional<VideoHeaders> &a, const std::optional<VideoHeaders> &b);
    bool sameSource(const VideoSource &other) const;

Q_SIGNALS:
    void viewChanged();
    void videoSinkChanged();
    void mutedChanged();

private:
    [[nodiscard]] QCoro::Task<> opening();
    void takeOpened(VideoOpened opened);
    void setView(bool ready, bool failed, bool noSource);
    VideoCacheAccess cache() const;
    QString cacheKey() const;

    VideoSource m_source;
    Options m_options;
    std::unique_ptr<VideoPlayback> m_playback;
    QPointer<QObject> m_sink;
    bool m_ready = false;
    bool m_failed = false;
    bool m_noSource = false;
    bool m_skipCache = false;
};

// "75:03" for 75 minutes and 3 seconds: hours fold into the minutes.
QString formatVideoClock(qint64 milliseconds);
