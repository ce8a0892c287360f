/*
 * Decodes photos into upright, optionally size-limited images and encodes images as JPEG or PNG.
 * HEIF pictures and metadata go through the media plugin, and other formats through Qt's reader.
 * decodePhoto joins the steps: decode, turn, then fit to the longer side. The upright variants
 * sniff the format and read the orientation first, then call it. Failures come back as a null
 * image or empty bytes, not as exceptions of this code's own.
 */
#include "media/imagecodec.h"

#include "media/contentsniff.h"
#include "media/mediaplugin.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

void initialiseCodecs() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Camera photos of 50 megapixels and more exceed Qt's default of 128 MiB.
        if (QImageReader::allocationLimit() < 1024) QImageReader::setAllocationLimit(1024);
    });
}

bool isHeif(const QString &contentType) {
    return contentType == QLatin1String("image/heic") || contentType == QLatin1String("image/heif");
}

QImage decodeHeif(const QByteArray &bytes) {
    const MediaPlugin *plugin = mediaPlugin();
    // Without the plugin the result is a null image, which callers treat as a failed decode.
    return plugin ? plugin->decodeHeif(bytes) : QImage();
}

// Besides the image it reports `stored`, the size in the file before any turn or scaling, and
// whether the reader already scaled.
QImage decodeWithQt(const QByteArray &bytes, int orientation, int maxSide, bool &fittedByReader,
                    QSize &stored) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // decodePhoto applies the orientation itself; a transform by the reader as well would turn the
    // picture twice.
    reader.setAutoTransform(false);
    fittedByReader = false;
    stored = reader.size();
    // The JPEG reader scales while it decodes: far quicker, and far less memory, than a
    // full decode of a camera photo followed by a scale.
    if (maxSide > 0 && stored.isValid() && qMax(stored.width(), stored.height()) > maxSide &&
        reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The limit applies to the picture as seen, but the reader scales before the turn. Stored
        // 4000 x 3000 with orientation 6 and a limit of 2000 is seen as 3000 x 4000, fitted to
        // 1500 x 2000, and requested as 2000 x 1500.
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
    const MediaPlugin *plugin = mediaPlugin();
    return plugin ? plugin->readMetadata(bytes) : ImageMetadata{};
}

QByteArray withKeptExif(const QByteArray &encoded, const QByteArray &keptExif) {
    if (keptExif.isEmpty() || encoded.isEmpty()) return encoded;
    const MediaPlugin *plugin = mediaPlugin();
    return plugin ? plugin->withKeptExif(encoded, keptExif) : encoded;
}

QSize fittedSize(QSize size, int maxSide) {
    const int w = size.width();
    const int h = size.height();
    // Pictures within the limit keep their size, so nothing is enlarged.
    if (w <= 0 || h <= 0 || qMax(w, h) <= maxSide) return size;
    if (w < h) return {qMax(1, qRound(double(w) * maxSide / h)), maxSide};
    // For a limit of 1600, 4000 x 3000 becomes 1600 x 1200. The other side stays at least 1: 10000
    // x 2 at 1000 would round to 0.
    return {maxSide, qMax(1, qRound(double(h) * maxSide / w))};
}

bool orientationSwapsSides(int orientation) {
    // Values 5 to 8 include a quarter turn, which exchanges width and height.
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
        // The mirroring follows the turn; in the reverse order, orientations 5 and 7 would change
        // places.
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
        // The HEIF decoder has already turned the picture, so a further turn is ruled out.
        orientation = 1;
    } else {
        image = decodeWithQt(bytes, orientation, maxSide, fittedByReader, stored);
    }
    if (image.isNull()) return out;
    image = applyOrientation(image, orientation);
    if (fittedByReader) {
        out.scaled = true;
        // The size comes from the stored one, as the image in hand is already reduced.
        out.orientedSize = orientationSwapsSides(orientation) ? stored.transposed() : stored;
        const QSize wanted = fittedSize(out.orientedSize, maxSide);
        // Evens out a reader result that misses the wanted size.
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        out.orientedSize = image.size();
        // Pictures the reader did not scale were decoded whole and are fitted here.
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
    return decodeUprightCovering(bytes, 0);
}

QImage decodeUprightCovering(const QByteArray &bytes, int coverSide) {
    const auto sniffed = sniffMedia(bytes);
    const QString type = sniffed ? sniffed->contentType : QString();
    const int orientation = isHeif(type) ? 1 : readImageMetadata(bytes).orientation;
    // The longer side that gives the shorter one `coverSide`, from the stored size alone.
    int maxSide = 0;
    // The shorter and longer sides are the same before and after a turn, so the orientation plays
    // no part. Stored 4000 x 3000 with `coverSide` 300 gives a `maxSide` of 400, and so a 400 x
    // 300 picture. Rounding up keeps the shorter side from falling short.
    if (coverSide > 0 && !isHeif(type)) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        const QSize stored = reader.size();
        const int shorter = qMin(stored.width(), stored.height());
        // Otherwise `maxSide` stays 0 and the picture is decoded at full size; the test also rules
        // out a division by zero.
        if (stored.isValid() && shorter > coverSide)
            maxSide = int(std::ceil(double(coverSide) * qMax(stored.width(), stored.height()) / shorter));
    }
    QImage image = decodePhoto(bytes, type, orientation, maxSide).image;
    // Brings down what is still too large, such as a HEIF picture, for which no limit was worked
    // out above.
    if (coverSide > 0 && !image.isNull() && qMin(image.width(), image.height()) > coverSide)
        image = image.scaled(coverSide, coverSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image;
}

bool hasTransparency(const QImage &image) {
    if (!image.hasAlphaChannel()) return false;
    // One known pixel layout lets each line be read as QRgb values, whatever format the image came
    // in.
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
    // JPEG has no alpha channel, so transparency is dropped before writing.
    const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    // A failed write gives empty bytes, so a partly written file is not handed on.
    if (!writer.write(opaque)) return {};
    return out;
}

QByteArray encodePngBytes(const QImage &image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // encodePng turns this empty result into its exception.
    if (!writer.write(image)) return {};
    return out;
}
