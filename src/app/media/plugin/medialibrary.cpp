// libAppMedia.so: the photo codecs and the video player behind media/mediaplugin.h.
#include "media/mediaplugin.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoSink>
#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <memory>
#include <mutex>

namespace {

// Both Exiv2 functions below call this before they touch the library. call_once makes concurrent
// callers wait until the first has finished, so no thread parses with the setup half done.
void initialiseExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit is not safe to start from two threads at once.
        Exiv2::XmpParser::initialize();
        // ISO base media files such as HEIC are refused until this is switched on; readMetadata
        // would then return its defaults for them.
        Exiv2::enableBMFF(true);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// An allowlist: the whole GPS group and eight time keys pass, and a tag not named here is dropped.
// Orientation is left out on purpose of the copy, since readMetadata reports it in a field of its
// own.
bool keptKey(const Exiv2::Exifdatum &datum) {
    static const char *const timeKeys[] = {
        "Exif.Photo.DateTimeOriginal",    "Exif.Photo.DateTimeDigitized",   "Exif.Image.DateTime",
        "Exif.Photo.SubSecTimeOriginal",  "Exif.Photo.SubSecTimeDigitized", "Exif.Photo.OffsetTimeOriginal",
        "Exif.Photo.OffsetTimeDigitized", "Exif.Photo.OffsetTime",
    };
    if (datum.groupName() == "GPSInfo") return true;
    const std::string key = datum.key();
    for (const char *k : timeKeys)
        if (key == k) return true;
    return false;
}

// Fills the result step by step and swallows exceptions, so fields set before a throw survive: if
// encoding the kept tags fails, the orientation already read is still returned with an empty
// keptExif.
ImageMetadata readMetadata(const QByteArray &bytes) {
    initialiseExiv2();
    ImageMetadata out;
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                               long(bytes.size()));
        if (!image.get()) return out;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end() && orientation->count() > 0) {
            const long value = orientation->toLong();
            // EXIF defines the values 1 to 8. Anything else, such as 0 or 9, leaves the field at
            // its default.
            if (value >= 1 && value <= 8) out.orientation = int(value);
        }
        Exiv2::ExifData kept;
        for (const auto &datum : exif)
            if (keptKey(datum)) kept.add(datum);
        // An empty keptExif tells withKeptExif to hand its input back unchanged.
        if (!kept.empty()) {
            Exiv2::Blob blob;
            // The blob opens with a TIFF header that names its byte order, so the decode in
            // withKeptExif needs no hint about it.
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, kept);
            out.keptExif = QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
        }
    } catch (...) {
        // No readable metadata: the photo is shown as stored and carries nothing over.
    }
    return out;
}

// Gives back either the picture with the kept tags or the very bytes it was given: on any failure
// the tags are lost but the photo is not.
QByteArray withKeptExif(const QByteArray &encoded, const QByteArray &keptExif) {
    if (keptExif.isEmpty() || encoded.isEmpty()) return encoded;
    initialiseExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(keptExif.constData()),
                                  uint32_t(keptExif.size()));
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(encoded.constData()),
                                               long(encoded.size()));
        if (!image.get()) return encoded;
        // Replaces the image's Exif data as a whole; tags the encoder wrote there do not survive
        // beside the kept ones.
        image->setExifData(exif);
        // This writes to the image's own in-memory stream and not to `encoded`, which is why the
        // result is read back from io() below.
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        // Reading starts at the current position, so without the rewind the start of the file
        // could be missing.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        if (written.size_ <= 0) return encoded;
        return QByteArray(reinterpret_cast<const char *>(written.pData_), qsizetype(written.size_));
    } catch (...) {
        return encoded;
    }
}

// One deleter for the three libheif types; the pointer type picks the overload. unique_ptr never
// calls it for null.
struct HeifDeleter {
    void operator()(heif_context *c) const { heif_context_free(c); }
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
    void operator()(heif_image *i) const { heif_image_release(i); }
};

// Goes from context to primary image handle to decoded pixels, and returns a null QImage when a
// step fails. The owners are released in reverse order: image, handle, context.
QImage decodeHeif(const QByteArray &bytes) {
    std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    if (!context) return {};
    // The context keeps pointing into `bytes`, so the array must stay alive and unmodified until
    // the context is freed.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    // This picks both the libheif layout and the QImage format below. The two must agree: 4 bytes
    // per pixel with alpha, 3 without.
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, HeifDeleter> image(rawImage);
    int stride = 0;
    // The stride is the real row length in bytes and may include padding: a row 101 pixels wide
    // holds 303 bytes of RGB but can occupy more. Assuming width times 3 would skew the picture.
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) return {};
    // This QImage only borrows the plane, which is freed when `image` goes out of scope; copy()
    // gives the caller pixels of its own.
    return QImage(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
        .copy();
}

// Turns QMediaPlayer signals into the three callbacks of VideoEngine. Each callback may be unset
// and is tested before the call.
class QtVideoEngine final : public VideoEngine {
public:
    QtVideoEngine()
        : m_audio(std::make_unique<QAudioOutput>())
        , m_player(std::make_unique<QMediaPlayer>()) {
        QMediaPlayer *player = m_player.get();
        player->setAudioOutput(m_audio.get());
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [this](QMediaPlayer::MediaStatus s) {
            // One opening can pass through several of these states, so onPrepared may be called
            // repeatedly; the receiver has to tolerate that, as QtVideoPlayback::settle does.
            if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia ||
                s == QMediaPlayer::BufferingMedia) {
                if (onPrepared) onPrepared();
            } else if (s == QMediaPlayer::InvalidMedia) {
                const QString why = m_player->errorString();
                if (onFailed) onFailed(why.isEmpty() ? QStringLiteral("invalid media") : why);
            }
            changed();
        });
        // A broken source can report both here and as InvalidMedia, so onFailed may also arrive
        // twice.
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [this](QMediaPlayer::Error, const QString &text) {
            if (onFailed) onFailed(text.isEmpty() ? QStringLiteral("playback error") : text);
            changed();
        });
        const auto change = [this] { changed(); };
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, player, change);
        QObject::connect(player, &QMediaPlayer::durationChanged, player, change);
        QObject::connect(player, &QMediaPlayer::positionChanged, player, change);
        QObject::connect(player, &QMediaPlayer::metaDataChanged, player, change);
    }
    ~QtVideoEngine() override {
        // Disconnecting comes first: stop() emits state changes, which would otherwise call back
        // into an owner that is being destroyed.
        m_player->disconnect();
        m_player->stop();
    }

    void setSource(const QUrl &source) override { m_player->setSource(source); }
    void setSourceDevice(QIODevice *device, const QUrl &source) override { m_player->setSourceDevice(device, source); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    void seek(qint64 positionMs) override { m_player->setPosition(positionMs); }
    bool isPlaying() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    bool isBuffering() const override {
        return m_player->mediaStatus() == QMediaPlayer::BufferingMedia ||
               m_player->mediaStatus() == QMediaPlayer::StalledMedia;
    }
    qint64 durationMs() const override { return m_player->duration(); }
    qint64 positionMs() const override { return m_player->position(); }
    // Without a resolution in the metadata this is an invalid QSize, which
    // QtVideoPlayback::aspectRatio turns into 0.
    QSize resolution() const override { return m_player->metaData().value(QMediaMetaData::Resolution).toSize(); }
    void setVolume(double volume) override { m_audio->setVolume(float(volume)); }
    double volume() const override { return m_audio->volume(); }
    void setLooping(bool looping) override { m_player->setLoops(looping ? QMediaPlayer::Infinite : 1); }
    // Null, or an object that is not a QVideoSink, becomes null here and detaches the video
    // output.
    void setVideoSink(QObject *sink) override { m_player->setVideoSink(qobject_cast<QVideoSink *>(sink)); }

private:
    void changed() {
        if (onChanged) onChanged();
    }

    // The player goes first: it holds the output.
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
};

// The caller owns the returned engine.
VideoEngine *createVideoEngine() {
    return new QtVideoEngine;
}

// The entries are positional, so their order must follow the members of MediaPlugin.
const MediaPlugin plugin{readMetadata, withKeptExif, decodeHeif, createVideoEngine};

} // namespace

// C linkage keeps the symbol name unmangled for a lookup by name, and the visibility attribute
// exports it even when the library is built with hidden symbols. The table is static: the caller
// must not free it.
extern "C" __attribute__((visibility("default"))) const MediaPlugin *pelarvinde_media_plugin() {
    return &plugin;
}
