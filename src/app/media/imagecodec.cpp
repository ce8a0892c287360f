#include "media/imagecodec.h"

#include "media/contentsniff.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <memory>
#include <mutex>

namespace {

void initialiseCodecs() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit is not safe to start from two threads at once.
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // Camera photos of 50 megapixels and more exceed Qt's default of 128 MiB.
        if (QImageReader::allocationLimit() < 1024) QImageReader::setAllocationLimit(1024);
    });
}

bool isHeif(const QString &contentType) {
    return contentType == QLatin1String("image/heic") || contentType == QLatin1String("image/heif");
}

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

struct HeifDeleter {
    void operator()(heif_context *c) const { heif_context_free(c); }
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
    void operator()(heif_image *i) const { heif_image_release(i); }
};

QImage decodeHeif(const QByteArray &bytes) {
    std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    if (!context) return {};
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, HeifDeleter> image(rawImage);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) return {};
    return QImage(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
        .copy();
}

QImage decodeWithQt(const QByteArray &bytes, int orientation, int maxSide, bool &fittedByReader,
                    QSize &stored) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    fittedByReader = false;
    stored = reader.size();
    // The JPEG reader scales while it decodes: far quicker, and far less memory, than a
    // full decode of a camera photo followed by a scale.
    if (maxSide > 0 && stored.isValid() && qMax(stored.width(), stored.height()) > maxSide &&
        reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const bool swap = orientationSwapsSides(orientation);
        QSize target = fittedSize(swap ? stored.transposed() : stored, maxSide);
        if (swap) target.transpose();
        reader.setScaledSize(target);
        fittedByReader = true;
    }
    QImage image = reader.read();
    if (image.isNull()) fittedByReader = false;
    return image;
}

} // namespace

ImageMetadata readImageMetadata(const QByteArray &bytes) {
    initialiseCodecs();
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
            if (value >= 1 && value <= 8) out.orientation = int(value);
        }
        Exiv2::ExifData kept;
        for (const auto &datum : exif)
            if (keptKey(datum)) kept.add(datum);
        if (!kept.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, kept);
            out.keptExif = QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
        }
    } catch (...) {
        // No readable metadata: the photo is shown as stored and carries nothing over.
    }
    return out;
}

QByteArray withKeptExif(const QByteArray &encoded, const QByteArray &keptExif) {
    if (keptExif.isEmpty() || encoded.isEmpty()) return encoded;
    initialiseCodecs();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(keptExif.constData()),
                                  uint32_t(keptExif.size()));
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(encoded.constData()),
                                               long(encoded.size()));
        if (!image.get()) return encoded;
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        if (written.size_ <= 0) return encoded;
        return QByteArray(reinterpret_cast<const char *>(written.pData_), qsizetype(written.size_));
    } catch (...) {
        return encoded;
    }
}

QSize fittedSize(QSize size, int maxSide) {
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || qMax(w, h) <= maxSide) return size;
    if (w < h) return {qMax(1, qRound(double(w) * maxSide / h)), maxSide};
    return {maxSide, qMax(1, qRound(double(h) * maxSide / w))};
}

bool orientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QImage applyOrientation(const QImage &image, int orientation) {
    const auto turned = [&image](int degrees) { return image.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return turned(90).mirrored(true, false);
    case 6:
        return turned(90);
    case 7:
        return turned(90).mirrored(false, true);
    case 8:
        return turned(270);
    default:
        return image;
    }
}

DecodedPhoto decodePhoto(const QByteArray &bytes, const QString &contentType, int orientation, int maxSide) {
    initialiseCodecs();
    DecodedPhoto out;
    QImage image;
    bool fittedByReader = false;
    QSize stored;
    if (isHeif(contentType)) {
        image = decodeHeif(bytes);
        orientation = 1;
    } else {
        image = decodeWithQt(bytes, orientation, maxSide, fittedByReader, stored);
    }
    if (image.isNull()) return out;
    image = applyOrientation(image, orientation);
    if (fittedByReader) {
        out.scaled = true;
        out.orientedSize = orientationSwapsSides(orientation) ? stored.transposed() : stored;
        const QSize wanted = fittedSize(out.orientedSize, maxSide);
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        out.orientedSize = image.size();
        if (maxSide > 0 && qMax(image.width(), image.height()) > maxSide) {
            out.scaled = true;
            image = image.scaled(fittedSize(image.size(), maxSide), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        }
    }
    out.image = std::move(image);
    return out;
}

QImage decodeUprightImage(const QByteArray &bytes) {
    const auto sniffed = sniffMedia(bytes);
    const QString type = sniffed ? sniffed->contentType : QString();
    const int orientation = isHeif(type) ? 1 : readImageMetadata(bytes).orientation;
    return decodePhoto(bytes, type, orientation, 0).image;
}

bool hasTransparency(const QImage &image) {
    if (!image.hasAlphaChannel()) return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255) return true;
    }
    return false;
}

QByteArray encodeJpeg(const QImage &image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(opaque)) return {};
    return out;
}

QByteArray encodePngBytes(const QImage &image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return {};
    return out;
}
