#include "media/videoplayerstate.h"
#include "platform/detached.h"

#include "api/media/mediaurls.h"
#include "api/media/videofilecache.h"
#include "media/previewvideos.h"

#include <QDebug>
#include <qcoro/qcorosignal.h>

namespace {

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

bool sameBuffer(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b) {
    if (!a || !b) return !a && !b;
    return a->constData() == b->constData() && a->size() == b->size();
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
    if (m_playback) m_playback->setVideoSink(sink);
    Q_EMIT videoSinkChanged();
}

void VideoPlayerState::setMuted(bool muted) {
    if (m_options.muted == muted) return;
    m_options.muted = muted;
    if (m_playback) m_playback->setVolume(muted ? 0.0 : 1.0);
    Q_EMIT mutedChanged();
}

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
    if (d > 0 && m_playback->positionMs() >= d) m_playback->seek(0);
    m_playback->play();
}

void VideoPlayerState::setView(bool ready, bool failed, bool noSource) {
    if (m_ready == ready && m_failed == failed && m_noSource == noSource) return;
    m_ready = ready;
    m_failed = failed;
    m_noSource = noSource;
    Q_EMIT viewChanged();
}

std::unique_ptr<VideoPlayback> VideoPlayerState::makePlayback() const {
    return m_options.makePlayback ? m_options.makePlayback() : std::make_unique<QtVideoPlayback>();
}

VideoCacheAccess VideoPlayerState::cache() const {
    return m_options.cache ? *m_options.cache : runVideoCache();
}

void VideoPlayerState::open() {
    // An opening still under way is overtaken.
    Ticket ticket = beginLoad();
    const bool hadPlayback = m_playback != nullptr;
    m_playback.reset();
    m_ready = m_failed = m_noSource = false;
    if (hadPlayback) Q_EMIT viewChanged();
    Q_EMIT viewChanged();
    runDetached(opening(std::move(ticket)), "opening a video");
}

QCoro::Task<> VideoPlayerState::opening(Ticket ticket) {
    const QString key = m_source.mediaId.value_or(QString()).trimmed();
    const bool hasBytes = m_source.bytes && !m_source.bytes->isEmpty();
    if (!hasBytes && !network()) {
        setView(false, false, true);
        co_return;
    }
    try {
        for (;;) {
            std::unique_ptr<VideoPlayback> candidate;
            bool fromCache = false;
            if (hasBytes) {
                const auto file = co_await previewVideoFile(*m_source.bytes, resolved());
                if (!ticket) co_return;
                if (file) {
                    candidate = makePlayback();
                    candidate->open(QUrl::fromLocalFile(*file), {});
                }
            } else {
                if (!key.isEmpty() && !m_skipCache) {
                    if (const auto file = cache().lookup(key)) {
                        candidate = makePlayback();
                        candidate->open(QUrl::fromLocalFile(*file), {});
                        fromCache = true;
                    }
                }
                if (!candidate && network()) {
                    candidate = makePlayback();
                    candidate->open(QUrl(resolved()), m_source.headers.value_or(VideoHeaders{}));
                }
            }
            if (!candidate && !hasBytes) {
                setView(false, false, true);
                co_return;
            }
            bool prepared = false;
            if (candidate) {
                if (candidate->status() == VideoPlayback::Status::preparing) {
                    VideoPlayback *waiting = candidate.get();
                    (void)co_await qCoro(waiting, &VideoPlayback::settled, m_options.prepareTimeout);
                    if (!ticket) co_return;
                }
                prepared = candidate->status() == VideoPlayback::Status::prepared &&
                           candidate->errorDescription().isEmpty();
            }
            if (!prepared) {
                candidate.reset();
                if (fromCache) {
                    // The file on disk is bad: drop it and go to the network.
                    cache().evict(key);
                    m_skipCache = true;
                    continue;
                }
                setView(false, true, false);
                co_return;
            }
            candidate->setLooping(false);
            candidate->setVolume(m_options.muted ? 0.0 : 1.0);
            if (m_sink) candidate->setVideoSink(m_sink.data());
            m_playback = std::move(candidate);
            if (!fromCache && !hasBytes && !key.isEmpty() && network())
                cache().prefetch(m_source.contentType, m_source.headers.value_or(VideoHeaders{}), key,
                                 resolved());
            if (m_options.autoPlay) m_playback->play();
            m_ready = true;
            Q_EMIT viewChanged();
            co_return;
        }
    } catch (const std::exception &e) {
        qWarning() << "video opening failed:" << e.what();
        if (ticket) setView(false, true, false);
    }
}

QString formatVideoClock(qint64 milliseconds) {
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
