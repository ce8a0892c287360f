#pragma once

// The photo codecs (libheif, Exiv2) and video playback (Qt Multimedia) live in a library of
// their own, libAppMedia.so beside the application library, loaded the first time a photo or
// video needs them: most sessions and most test programs never start their thirty-odd
// libraries. This header is all the two share; it names no function or class of the
// application library, only plain types.

#include "media/imagecodec.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;
class QObject;

// One Qt Multimedia player with its audio output. `onPrepared` comes when the media is
// loaded or buffering, `onFailed` on invalid media or an error, `onChanged` on any change of
// state, duration, position or metadata.
class VideoEngine {
public:
    virtual ~VideoEngine() = default;
    std::function<void()> onPrepared;
    std::function<void(QString)> onFailed;
    std::function<void()> onChanged;

    virtual void setSource(const QUrl &source) = 0;
    virtual void setSourceDevice(QIODevice *device, const QUrl &source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isBuffering() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual QSize resolution() const = 0; // invalid while unknown
    virtual void setVolume(double volume) = 0;
    virtual double volume() const = 0;
    virtual void setLooping(bool looping) = 0;
    virtual void setVideoSink(QObject *sink) = 0; // a QVideoSink, or null
};

struct MediaPlugin {
    ImageMetadata (*readMetadata)(const QByteArray &bytes);
    QByteArray (*withKeptExif)(const QByteArray &encoded, const QByteArray &keptExif);
    QImage (*decodeHeif)(const QByteArray &bytes);
    VideoEngine *(*createVideoEngine)();
};

#define PELARVINDE_MEDIA_PLUGIN_ENTRY "pelarvinde_media_plugin"
extern "C" {
using PelarvindeMediaPluginEntry = const MediaPlugin *(*)();
}

// The library's functions, loaded on the first call; null when the library is missing or
// broken (then photos carry no metadata, HEIF files do not decode and videos do not play).
const MediaPlugin *mediaPlugin();
