#include "media/videoplayback.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSize>
#include <QVideoSink>

QtVideoPlayback::QtVideoPlayback(QObject *parent)
    : VideoPlayback(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
            status == QMediaPlayer::BufferingMedia)
            settle(Status::prepared);
        else if (status == QMediaPlayer::InvalidMedia)
            settle(Status::failed, m_player->errorString().isEmpty() ? QStringLiteral("invalid media")
                                                                     : m_player->errorString());
        Q_EMIT stateChanged();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        settle(Status::failed, text.isEmpty() ? QStringLiteral("playback error") : text);
        Q_EMIT stateChanged();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoPlayback::stateChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &VideoPlayback::stateChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPlayback::stateChanged);
    connect(m_player, &QMediaPlayer::metaDataChanged, this, &VideoPlayback::stateChanged);
}

QtVideoPlayback::~QtVideoPlayback() {
    m_player->stop();
    if (m_stream) m_stream->abort();
}

void QtVideoPlayback::settle(Status status, QString error) {
    // An error after the preparation still counts: the view shows it as a failure.
    if (m_status == status) return;
    if (m_status == Status::failed) return;
    m_status = status;
    m_error = std::move(error);
    Q_EMIT settled(status == Status::prepared);
}

void QtVideoPlayback::open(QUrl source, VideoHeaders headers) {
    m_status = Status::preparing;
    m_error.clear();
    if (source.isLocalFile() || headers.isEmpty()) {
        m_player->setSource(source);
        return;
    }
    if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(source);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    m_stream = m_network->get(request);
    m_stream->setParent(this);
    m_player->setSourceDevice(m_stream, source);
}

bool QtVideoPlayback::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

bool QtVideoPlayback::isBuffering() const {
    return m_player->mediaStatus() == QMediaPlayer::BufferingMedia ||
           m_player->mediaStatus() == QMediaPlayer::StalledMedia;
}

qint64 QtVideoPlayback::durationMs() const {
    return m_player->duration();
}

qint64 QtVideoPlayback::positionMs() const {
    return m_player->position();
}

double QtVideoPlayback::aspectRatio() const {
    const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    return size.isValid() && size.height() > 0 ? double(size.width()) / size.height() : 0.0;
}

void QtVideoPlayback::play() {
    m_player->play();
}

void QtVideoPlayback::pause() {
    m_player->pause();
}

void QtVideoPlayback::seek(qint64 positionMs) {
    m_player->setPosition(positionMs);
}

void QtVideoPlayback::setVolume(double volume) {
    m_audio->setVolume(float(volume));
}

double QtVideoPlayback::volume() const {
    return m_audio->volume();
}

void QtVideoPlayback::setLooping(bool looping) {
    m_player->setLoops(looping ? QMediaPlayer::Infinite : 1);
}

void QtVideoPlayback::setVideoSink(QVideoSink *sink) {
    m_player->setVideoSink(sink);
}
