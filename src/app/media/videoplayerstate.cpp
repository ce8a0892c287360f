/*
 * Turns a video reference into a playback that is ready to show, and keeps the flags the view
 * reads. open() drops the current playback and starts opening(), which chooses between held bytes,
 * a cached file and the network address. openAt() prepares a candidate apart from the player, and
 * takeOpened() makes it current or sets the view that explains its absence. Sink and mute are
 * stored in the player and applied again in takeOpened(), so they may be set before a playback
 * exists.
 */
#include "media/videoplayerstate.h"
#include "platform/detached.h"
#include "platform/signalwait.h"

#include "api/media/mediaurls.h"
#include "api/media/videofilecache.h"
#include "media/previewvideos.h"

// What one try at a playback made: a playback ready to play, or none when it would not play.
struct VideoOpened {
    // Null while `nothing` is false means the try failed, which takeOpened() answers with a second
    // try or the retry button.
    std::unique_ptr<VideoPlayback> playback;
    bool nothing = false;
    bool fromCache = false;
};

namespace {

// Expects trimmed text. Empty text counts as local too, so it is never resolved against the
// service. The clip names match in any letter case, "placeholder:" only in lower case.
bool localReference(const QString &trimmed) {
    const QString lower = trimmed.toLower();
    return trimmed.isEmpty() || lower == QLatin1String("clip.mp4") || lower == QLatin1String("clip.mov") ||
           trimmed.startsWith(QLatin1String("placeholder:"));
}

HttpHeaders httpHeaders(const VideoHeaders &headers) {
    HttpHeaders out;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        out.append({it.key().toUtf8(), it.value().toUtf8()});
    return out;
}

// Compares the buffer's address and length, not its content, so large videos cost nothing to
// compare. Copies that still share their data are the same; equal bytes in two separate buffers
// are not, and cause a new opening.
bool sameBuffer(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b) {
    if (!a || !b) return !a && !b;
    return a->constData() == b->constData() && a->size() == b->size();
}

// Where one try plays from: bytes held here (through a preview file of their own), a
// cached file, the network address, or nothing at all.
struct VideoPlace {
    std::optional<QByteArray> bytes;
    QString name; // the bytes' file name or content type
    QUrl url;
    VideoHeaders headers;
    bool fromCache = false;
    bool nothing = false;
};

// Opens a playback at the place and waits until it is ready or failed. It owns what it
// made until the player takes it, so a try the player dropped releases it.
QCoro::Task<VideoOpened> openAt(VideoPlace place, VideoPlaybackFactory make,
                                std::chrono::milliseconds timeout) {
    VideoOpened out;
    out.nothing = place.nothing;
    out.fromCache = place.fromCache;
    if (place.nothing) co_return out;
    QUrl url = place.url;
    if (place.bytes) {
        // A playback opens an address, so held bytes first need a file. Without one the result
        // stays empty and counts as a failed try.
        const std::optional<QString> file = co_await previewVideoFile(*place.bytes, place.name);
        if (!file) co_return out;
        url = QUrl::fromLocalFile(*file);
    }
    std::unique_ptr<VideoPlayback> candidate = make();
    candidate->open(url, place.headers);
    // A playback that settled within open() skips the wait, as its signal may already have passed.
    if (candidate->status() == VideoPlayback::Status::preparing) {
        VideoPlayback *waiting = candidate.get();
        (void)co_await platform::nextSignal(waiting, &VideoPlayback::settled, timeout);
    }
    // The status is read again instead of the wait's result: after a timeout it is still
    // preparing, so the candidate is released here and the try counts as failed.
    if (candidate->status() == VideoPlayback::Status::prepared && candidate->errorDescription().isEmpty())
        out.playback = std::move(candidate);
    co_return out;
}

} // namespace

VideoCacheAccess runVideoCache() {
    VideoCacheAccess access;
    access.lookup = [](const QString &key) { return videoFileCache().lookup(key); };
    access.prefetch = [](std::optional<QString> contentType, VideoHeaders headers, QString key, QString url) {
        videoFileCache().prefetch(std::move(contentType), httpHeaders(headers), std::move(key),
                                  std::move(url));
    };
    access.evict = [](const QString &key) { videoFileCache().evict(key); };
    return access;
}

VideoPlayerState::VideoPlayerState(VideoSource source, Options options, QObject *parent)
    : ScreenState(parent)
    , m_source(std::move(source))
    , m_options(std::move(options)) {}

VideoPlayerState::~VideoPlayerState() = default;

QString VideoPlayerState::resolved() const {
    const QString trimmed = m_source.url.trimmed();
    if (localReference(trimmed)) return trimmed;
    // A reference that cannot be resolved is kept as trimmed text; network() then decides whether
    // it can be opened.
    return resolveRemoteUrl(trimmed).value_or(trimmed);
}

bool VideoPlayerState::network() const {
    const QString r = resolved();
    return r.startsWith(QLatin1String("http://")) || r.startsWith(QLatin1String("https://"));
}

QObject *VideoPlayerState::videoSink() const {
    return m_sink.data();
}

void VideoPlayerState::setVideoSink(QObject *sink) {
    if (m_sink == sink) return;
    m_sink = sink;
    // Without a playback the sink is only remembered, and takeOpened() hands it to the next one.
    if (m_playback) m_playback->setVideoSink(sink);
    Q_EMIT videoSinkChanged();
}

void VideoPlayerState::setMuted(bool muted) {
    if (m_options.muted == muted) return;
    m_options.muted = muted;
    if (m_playback) m_playback->setVolume(muted ? 0.0 : 1.0);
    Q_EMIT mutedChanged();
}

// Query and fragment are left out, so an address that comes back with only a new query,
// "a.mp4?x=1" and then "a.mp4?x=2" on the same host, does not restart the video. Text without a
// scheme is compared whole, query included.
QString VideoPlayerState::sourceKey(const QString &address) {
    const QString trimmed = address.trimmed();
    QUrl url(trimmed);
    if (!url.isValid() || url.scheme().isEmpty()) return trimmed;
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

bool VideoPlayerState::sameHeaders(const std::optional<VideoHeaders> &a,
                                   const std::optional<VideoHeaders> &b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool VideoPlayerState::sameSource(const VideoSource &other) const {
    return sourceKey(m_source.url) == sourceKey(other.url) && sameBuffer(m_source.bytes, other.bytes) &&
           sameHeaders(m_source.headers, other.headers);
}

void VideoPlayerState::setSource(VideoSource source, bool muted) {
    // Must be compared before the move below replaces m_source. The new source is stored even when
    // it counts as the same, so a later open() uses its latest query.
    const bool same = sameSource(source);
    m_source = std::move(source);
    if (same) {
        setMuted(muted);
        return;
    }
    m_options.muted = muted;
    open();
}

void VideoPlayerState::toggle() {
    if (!m_playback) return;
    if (m_playback->isPlaying()) {
        m_playback->pause();
        return;
    }
    const qint64 d = m_playback->durationMs();
    // A duration of 0 means no known end, so no rewind then. With 9000 ms and the position at
    // 9000, it seeks to 0 before playing.
    if (d > 0 && m_playback->positionMs() >= d) m_playback->seek(0);
    m_playback->play();
}

void VideoPlayerState::setView(bool ready, bool failed, bool noSource) {
    // Stays silent when nothing changes, so bindings are not evaluated again. All three flags
    // false is the loading state.
    if (m_ready == ready && m_failed == failed && m_noSource == noSource) return;
    m_ready = ready;
    m_failed = failed;
    m_noSource = noSource;
    Q_EMIT viewChanged();
}

VideoCacheAccess VideoPlayerState::cache() const {
    return m_options.cache ? *m_options.cache : runVideoCache();
}

QString VideoPlayerState::cacheKey() const {
    // An empty key means the video has no media id; the cache is then neither read nor filled.
    return m_source.mediaId.value_or(QString()).trimmed();
}

void VideoPlayerState::open() {
    const bool hadPlayback = m_playback != nullptr;
    m_playback.reset();
    m_ready = m_failed = m_noSource = false;
    if (hadPlayback) Q_EMIT viewChanged();
    Q_EMIT viewChanged();
    runDetached(opening(), "opening a video");
}

// Held bytes win over any address, and a cached file wins over the network. A reference that is
// neither held nor on the network is passed on as `nothing`, so that it too ends in takeOpened().
QCoro::Task<> VideoPlayerState::opening() {
    VideoPlace place;
    const QString key = cacheKey();
    if (m_source.bytes && !m_source.bytes->isEmpty()) {
        place.bytes = m_source.bytes;
        place.name = resolved();
    } else if (!network()) {
        place.nothing = true;
    } else {
        std::optional<QString> cached;
        if (!key.isEmpty() && !m_skipCache) cached = cache().lookup(key);
        if (cached) {
            place.url = QUrl::fromLocalFile(*cached);
            // Lets takeOpened() tell a bad cached file, which deserves a second try, from a failed
            // network address. The headers stay empty because a local file needs none.
            place.fromCache = true;
        } else {
            place.url = QUrl(resolved());
            place.headers = m_source.headers.value_or(VideoHeaders{});
        }
    }
    VideoPlaybackFactory make = m_options.makePlayback;
    if (!make) make = [] { return std::unique_ptr<VideoPlayback>(std::make_unique<QtVideoPlayback>()); };
    // A newer opening overtakes this one.
    QCoro::Task<VideoOpened> trying = openAt(std::move(place), std::move(make), m_options.prepareTimeout);
    std::function<void(VideoOpened)> take = [this](VideoOpened opened) { takeOpened(std::move(opened)); };
    RunStyle retry{false, nullptr, [this](const QString &) { setView(false, true, false); }};
    (void)co_await load(std::move(trying), std::move(take), std::move(retry));
}

void VideoPlayerState::takeOpened(VideoOpened opened) {
    if (opened.nothing) {
        setView(false, false, true);
        return;
    }
    const QString key = cacheKey();
    if (!opened.playback) {
        if (opened.fromCache) {
            // The file on disk is bad: drop it and go to the network.
            cache().evict(key);
            // Makes the second opening pass over the cache. Its result then has `fromCache` false,
            // so another failure ends at the retry button instead of looping. No flag is set
            // meanwhile, so the view keeps loading.
            m_skipCache = true;
            runDetached(opening(), "opening a video from the network");
            return;
        }
        setView(false, true, false);
        return;
    }
    std::unique_ptr<VideoPlayback> playback = std::move(opened.playback);
    playback->setLooping(false);
    playback->setVolume(m_options.muted ? 0.0 : 1.0);
    if (m_sink) playback->setVideoSink(m_sink.data());
    m_playback = std::move(playback);
    const bool held = m_source.bytes && !m_source.bytes->isEmpty();
    // Only a video that just played from the network is fetched into the cache: a cached one is
    // there already, and held bytes need no download.
    if (!opened.fromCache && !held && !key.isEmpty() && network())
        cache().prefetch(m_source.contentType, m_source.headers.value_or(VideoHeaders{}), key, resolved());
    if (m_options.autoPlay) m_playback->play();
    m_ready = true;
    // The signal also announces the `playback` property, so m_playback and m_ready must both be
    // set before it.
    Q_EMIT viewChanged();
}

QString formatVideoClock(qint64 milliseconds) {
    // Negative times show as 0:00 and part seconds are cut off: 65900 ms gives 65 s, shown as
    // "1:05".
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
