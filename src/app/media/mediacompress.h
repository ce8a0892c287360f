#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// One file on its way to an upload, as picked.
struct MediaInput {
    QByteArray bytes;
    QString contentType;
    QString filename;
};

// One kept item, ready to upload.
struct CompressedMedia {
    QByteArray bytes;
    QString filename;
    QString contentType;
    bool operator==(const CompressedMedia &) const = default;
};

// Every input ends up in exactly one of `items`, `tooLarge`, `tooLargeVideos` and
// `unsupported`; a name in `largeVideos` is also in `items`.
struct MediaCompressResult {
    QList<CompressedMedia> items; // in input order
    QStringList largeVideos;      // kept videos above `largeVideoBytes`
    QStringList tooLarge;         // refused photos and other files
    QStringList tooLargeVideos;   // refused videos
    QStringList unsupported;      // photos and videos whose bytes are no format we can read
    bool operator==(const MediaCompressResult &) const = default;
};

namespace media {
constexpr qint64 videoLimitBytes = 100'000'000;
constexpr qint64 largeVideoBytes = 12'582'912;
constexpr qint64 fileLimitBytes = 20'971'520;
constexpr int longestPhotoSide = 2048;
constexpr qint64 reencodeFromBytes = 409'600;
constexpr int jpegQuality = 80;
} // namespace media

// The verdict on one input; the same whichever thread computes it.
struct MediaItemOutcome {
    enum class Verdict { kept, tooLarge, tooLargeVideo, unsupported };
    Verdict verdict = Verdict::kept;
    bool largeVideo = false;
    CompressedMedia media; // what is kept; for a refusal, the input's name
};
MediaItemOutcome compressMediaItem(const MediaInput &item);

// The rule, on the calling thread, one item after the other.
MediaCompressResult compressMediaItems(const QList<MediaInput> &items);
// The same result, with the decoding, scaling and encoding on worker threads; the caller's
// event loop keeps running.
[[nodiscard]] QCoro::Task<MediaCompressResult> compressMediaItemsOffThread(QList<MediaInput> items);

// A photo fitted to 2048 px and re-encoded as JPEG (as PNG when it has transparency),
// or the input unchanged; none when the bytes are no picture that can be decoded.
// `contentType` is taken from the bytes when they tell it.
std::optional<CompressedMedia> compressImageBytes(const QByteArray &bytes, const QString &contentType,
                                                  const QString &filename);

QString jpegFilename(const QString &name);
QString fileExtension(const QString &name); // lower case; empty without a dot or after a final dot
bool looksLikeVideoName(const QString &name);
bool looksLikeImageName(const QString &name);
