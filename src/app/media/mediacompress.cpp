/*
 * Decides for each input whether it is kept as it is, re-encoded or refused, trusting what
 * sniffMedia reads in the bytes over the declared type. compressMediaItem gives the verdict on one
 * input and hands pictures to compressImageBytes; add then sorts that verdict into the lists of
 * the result. The serial and the off-thread batch share these two steps, and the result is filled
 * by the awaiting coroutine, not by the workers.
 */
#include "media/mediacompress.h"

#include "media/contentsniff.h"
#include "media/imageadjust.h"
#include "media/imagecodec.h"
#include "media/mediaworkers.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

CompressedMedia unchanged(const QByteArray &bytes, const QString &contentType, const QString &filename) {
    return {bytes, filename, contentType};
}

// Requires a dot past the first character: "a.b.heic" becomes "a.b", while ".heic" stays whole
// instead of turning into an empty name.
QString cutAtLastDot(const QString &trimmed) {
    const auto dot = trimmed.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? trimmed.left(dot) : trimmed;
}

void add(MediaCompressResult &result, const MediaItemOutcome &outcome) {
    switch (outcome.verdict) {
    case MediaItemOutcome::Verdict::kept:
        result.items << outcome.media;
        if (outcome.largeVideo) result.largeVideos << outcome.media.filename;
        break;
    case MediaItemOutcome::Verdict::tooLarge:
        result.tooLarge << outcome.media.filename;
        break;
    case MediaItemOutcome::Verdict::tooLargeVideo:
        result.tooLargeVideos << outcome.media.filename;
        break;
    case MediaItemOutcome::Verdict::unsupported:
        result.unsupported << outcome.media.filename;
        break;
    }
}

// The bytes are left empty, so a refused file's data is not carried along; add needs just the
// name.
MediaItemOutcome refused(MediaItemOutcome::Verdict verdict, const MediaInput &item) {
    return {verdict, false, {{}, item.filename, item.contentType}};
}

} // namespace

QString fileExtension(const QString &name) {
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1) return {};
    return name.mid(dot + 1).toLower();
}

bool looksLikeVideoName(const QString &name) {
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                    QStringLiteral("webm")};
    return videos.contains(fileExtension(name));
}

bool looksLikeImageName(const QString &name) {
    static const QStringList images{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"),
                                    QStringLiteral("gif"),  QStringLiteral("bmp")};
    return images.contains(fileExtension(name));
}

QString jpegFilename(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("photo.jpg");
    return cutAtLastDot(trimmed) + QStringLiteral(".jpg");
}

// The passed contentType matters for empty input alone; otherwise the sniffed type takes its
// place, and bytes not recognised as an image give nullopt.
std::optional<CompressedMedia> compressImageBytes(const QByteArray &bytes, const QString &contentType,
                                                  const QString &filename) {
    if (bytes.isEmpty()) return unchanged(bytes, contentType, filename);
    const auto sniffed = sniffMedia(bytes);
    if (!sniffed || sniffed->kind != SniffedMedia::Kind::image) return std::nullopt;
    const QString type = sniffed->contentType;
    const ImageMetadata metadata = readImageMetadata(bytes);
    const DecodedPhoto photo = decodePhoto(bytes, type, metadata.orientation, media::longestPhotoSide);
    if (photo.image.isNull()) return std::nullopt;
    // A picture that needed no scaling and has at most 409,600 bytes goes out untouched, which
    // spares it a second lossy encoding.
    if (!photo.scaled && bytes.size() <= media::reencodeFromBytes) return unchanged(bytes, type, filename);
    // JPEG has no alpha: a transparent picture would come out on black.
    if (hasTransparency(photo.image)) {
        if (!photo.scaled) return unchanged(bytes, type, filename);
        // Encoding from pixels drops the metadata, so the Exif part read earlier is put back.
        const QByteArray png = withKeptExif(encodePngBytes(photo.image), metadata.keptExif);
        if (png.isEmpty()) return std::nullopt;
        return CompressedMedia{png, pngFilename(filename), QStringLiteral("image/png")};
    }
    const QByteArray jpeg = withKeptExif(encodeJpeg(photo.image, media::jpegQuality), metadata.keptExif);
    // A scaled picture takes the JPEG even when that is larger. Without scaling it has to save
    // space: for a 500,000-byte input a JPEG of 450,000 bytes is taken and one of 520,000 is
    // dropped for the original.
    if (!jpeg.isEmpty() && (photo.scaled || jpeg.size() < bytes.size()))
        return CompressedMedia{jpeg, jpegFilename(filename), QStringLiteral("image/jpeg")};
    return unchanged(bytes, type, filename);
}

MediaItemOutcome compressMediaItem(const MediaInput &item) {
    using Verdict = MediaItemOutcome::Verdict;
    const QString declared = item.contentType.toLower();
    const bool namedVideo = declared.startsWith(QLatin1String("video/")) || looksLikeVideoName(item.filename);
    const bool namedImage = declared.startsWith(QLatin1String("image/")) || looksLikeImageName(item.filename);
    const auto sniffed = sniffMedia(item.bytes);
    const qint64 size = item.bytes.size();

    if (item.bytes.isEmpty()) {
        // Nothing to look at; the declared kind alone decides.
        return {Verdict::kept, false, unchanged(item.bytes, item.contentType, item.filename)};
    }
    if (!sniffed) {
        // Comes before the size check, so a 30 MB file named .jpg with unknown bytes is reported
        // as unsupported, not as too large. Files not presented as media pass by size alone.
        if (namedVideo || namedImage) return refused(Verdict::unsupported, item);
        if (size > media::fileLimitBytes) return refused(Verdict::tooLarge, item);
        return {Verdict::kept, false, unchanged(item.bytes, item.contentType, item.filename)};
    }
    if (sniffed->kind == SniffedMedia::Kind::video) {
        // The limits are exclusive: a video of exactly 100,000,000 bytes is kept, and flagged as
        // large because it exceeds 12,582,912.
        if (size > media::videoLimitBytes) return refused(Verdict::tooLargeVideo, item);
        return {Verdict::kept, size > media::largeVideoBytes,
                unchanged(item.bytes, sniffed->contentType, item.filename)};
    }
    const auto photo = compressImageBytes(item.bytes, sniffed->contentType, item.filename);
    if (!photo) return refused(Verdict::unsupported, item);
    // The limit applies to the result, so a 30 MB photo that shrinks to 2 MB is accepted.
    if (photo->bytes.size() > media::fileLimitBytes) return refused(Verdict::tooLarge, item);
    return {Verdict::kept, false, *photo};
}

MediaCompressResult compressMediaItems(const QList<MediaInput> &items) {
    MediaCompressResult result;
    for (const MediaInput &item : items)
        add(result, compressMediaItem(item));
    return result;
}

// The list is taken by value because the coroutine suspends and must own it; each queued run gets
// its own copy of an item, whose bytes are implicitly shared.
QCoro::Task<MediaCompressResult> compressMediaItemsOffThread(QList<MediaInput> items) {
    // All queued at once, a few running at a time; the verdicts are taken in input order.
    QList<QFuture<MediaItemOutcome>> running;
    running.reserve(items.size());
    for (const MediaInput &item : std::as_const(items))
        running << QtConcurrent::run(&mediaWorkers(), &compressMediaItem, item);
    MediaCompressResult result;
    for (auto &future : running)
        add(result, co_await future);
    co_return result;
}
