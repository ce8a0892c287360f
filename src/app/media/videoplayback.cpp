/*
 * Drives a video engine from the media plugin and reduces its callbacks to a status and two
 * signals. Opening hands the engine either the address itself or a network reply that carries the
 * request headers; the engine's callbacks then arrive in settle() or as stateChanged. Without a
 * plugin there is no engine, and the getters fall back to neutral values.
 */
#include "media/videoplayback.h"

#include "media/mediaplugin.h"
#include "media/videoplayerstate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSize>
#include <algorithm>

QString VideoPlayback::positionText() const {
    const qint64 length = std::max<qint64>(durationMs(), 0);
    // std::clamp needs an upper bound no lower than 0. With a length of 5000 ms, position 5200
    // shows as 5000; while the length is 0, the position shows as 0.
    return formatVideoClock(std::clamp<qint64>(positionMs(), 0, length));
}

QString VideoPlayback::durationText() const {
    return formatVideoClock(std::max<qint64>(durationMs(), 0));
}

QtVideoPlayback::QtVideoPlayback(QObject *parent)
    : VideoPlayback(parent) {
    const MediaPlugin *plugin = mediaPlugin();
    if (!plugin) return;
    m_engine.reset(plugin->createVideoEngine());
    m_engine->onPrepared = [this] { settle(Status::prepared); };
    m_engine->onFailed = [this](QString why) { settle(Status::failed, std::move(why)); };
    m_engine->onChanged = [this] { Q_EMIT stateChanged(); };
}

QtVideoPlayback::~QtVideoPlayback() {
    // The engine may still read from the stream, so it is stopped before the abort and destroyed
    // here, ahead of the reply, which lives on as a child until the QObject base is destroyed.
    if (m_engine) m_engine->stop();
    if (m_stream) m_stream->abort();
    m_engine.reset();
}

// Repeated reports are dropped, and failed is final until the next open(): prepared may turn into
// failed, but not the reverse.
void QtVideoPlayback::settle(Status status, QString error) {
    // An error after the preparation still counts: the view shows it as a failure.
    if (m_status == status) return;
    if (m_status == Status::failed) return;
    m_status = status;
    m_error = std::move(error);
    Q_EMIT settled(status == Status::prepared);
}

void QtVideoPlayback::open(QUrl source, VideoHeaders headers) {
    // Reset first; otherwise settle() would ignore the outcome of an opening that follows a
    // failure.
    m_status = Status::preparing;
    m_error.clear();
    if (!m_engine) {
        settle(Status::failed, QStringLiteral("video playback unavailable"));
        return;
    }
    if (source.isLocalFile() || headers.isEmpty()) {
        m_engine->setSource(source);
        return;
    }
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(source);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // Redirects are followed only within the same origin, so the caller's headers are not sent on
    // to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    m_stream = m_network->get(request);
    // Moves ownership from the network manager to this object, so the manager's destruction does
    // not delete the reply.
    m_stream->setParent(this);
    m_engine->setSourceDevice(m_stream, source);
}

bool QtVideoPlayback::isPlaying() const {
    return m_engine && m_engine->isPlaying();
}

bool QtVideoPlayback::isBuffering() const {
    return m_engine && m_engine->isBuffering();
}

qint64 QtVideoPlayback::durationMs() const {
    return m_engine ? m_engine->durationMs() : 0;
}

qint64 QtVideoPlayback::positionMs() const {
    return m_engine ? m_engine->positionMs() : 0;
}

double QtVideoPlayback::aspectRatio() const {
    const QSize size = m_engine ? m_engine->resolution() : QSize();
    // 1920 by 1080 gives about 1.78; the height test prevents a division by zero.
    return size.isValid() && size.height() > 0 ? double(size.width()) / size.height() : 0.0;
}

void QtVideoPlayback::play() {
    if (m_engine) m_engine->play();
}

void QtVideoPlayback::pause() {
    if (m_engine) m_engine->pause();
}

void QtVideoPlayback::seek(qint64 positionMs) {
    if (m_engine) m_engine->seek(positionMs);
}

void QtVideoPlayback::setVolume(double volume) {
    if (m_engine) m_engine->setVolume(volume);
}

double QtVideoPlayback::volume() const {
    return m_engine ? m_engine->volume() : 1.0;
}

void QtVideoPlayback::setLooping(bool looping) {
    if (m_engine) m_engine->setLooping(looping);
}

void QtVideoPlayback::setVideoSink(QObject *sink) {
    if (m_engine) m_engine->setVideoSink(sink);
}
