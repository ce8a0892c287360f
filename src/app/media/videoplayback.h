#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class VideoEngine;

using VideoHeaders = QMap<QString, QString>;

// One playback of one video: it prepares asynchronously after `open`, then plays on the
// sink it is given. `settled` comes once per opening: true when prepared, false on an error.
class VideoPlayback : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY stateChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY stateChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY stateChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY stateChanged)
    // The position (never past the end) and the length as the control bar shows them.
    Q_PROPERTY(QString positionText READ positionText NOTIFY stateChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY stateChanged)
public:
    enum class Status { preparing, prepared, failed };
    using QObject::QObject;

    virtual void open(QUrl source, VideoHeaders headers) = 0;
    virtual Status status() const = 0;
    virtual QString errorDescription() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isBuffering() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual double aspectRatio() const = 0; // 0 while unknown
    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void pause() = 0;
    Q_INVOKABLE virtual void seek(qint64 positionMs) = 0;
    virtual void setVolume(double volume) = 0;
    virtual double volume() const = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void setVideoSink(QObject *sink) = 0; // a QVideoSink, or null
    QString positionText() const;
    QString durationText() const;

Q_SIGNALS:
    void settled(bool prepared);
    void stateChanged();
};

using VideoPlaybackFactory = std::function<std::unique_ptr<VideoPlayback>()>;

// Qt Multimedia (its GStreamer backend here), from the media library. Request headers are
// sent by streaming the address through the client's own request; such a stream cannot seek
// until the file has reached the video cache. Without the media library every opening fails.
class QtVideoPlayback final : public VideoPlayback {
    Q_OBJECT
public:
    explicit QtVideoPlayback(QObject *parent = nullptr);
    ~QtVideoPlayback() override;

    void open(QUrl source, VideoHeaders headers) override;
    Status status() const override { return m_status; }
    QString errorDescription() const override { return m_error; }
    bool isPlaying() const override;
    bool isBuffering() const override;
    qint64 durationMs() const override;
    qint64 positionMs() const override;
    double aspectRatio() const override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;
    void setVolume(double volume) override;
    double volume() const override;
    void setLooping(bool looping) override;
    void setVideoSink(QObject *sink) override;

private:
    void settle(Status status, QString error = {});

    std::unique_ptr<VideoEngine> m_engine; // null without the media library
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_stream;
    Status m_status = Status::preparing;
    QString m_error;
};
