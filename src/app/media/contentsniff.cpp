/*
 * Recognises a media file by fixed signatures in its first bytes and gives its kind and content
 * type. Formats with a plain signature are tested first; what remains goes to the reader of ISO
 * "ftyp" boxes, which decides by the brands listed there.
 */
#include "media/contentsniff.h"

#include <QSet>
#include <cstring>

namespace {

bool startsWith(const QByteArray &bytes, const char *magic, qsizetype length, qsizetype at = 0) {
    // The size is compared first, so short or empty input gives false and memcmp stays within the
    // bytes.
    return bytes.size() >= at + length && std::memcmp(bytes.constData() + at, magic, size_t(length)) == 0;
}

SniffedMedia image(const char *type) {
    return {SniffedMedia::Kind::image, QString::fromLatin1(type)};
}
SniffedMedia video(const char *type) {
    return {SniffedMedia::Kind::video, QString::fromLatin1(type)};
}

// The caller makes sure that four bytes exist at `at`. Reading them as uchar keeps values from
// 0x80 up from turning negative before the shift.
quint32 bigEndian32(const QByteArray &bytes, qsizetype at) {
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// ISO base media files (HEIF pictures, MP4 and QuickTime movies) name their family in
// the brands of a leading "ftyp" box.
std::optional<SniffedMedia> isoMedia(const QByteArray &bytes) {
    if (!startsWith(bytes, "ftyp", 4, 4)) return std::nullopt;
    // The stated box size is capped at the bytes at hand, so a file's first part is enough.
    const qsizetype boxSize = qMin<qsizetype>(bigEndian32(bytes, 0), bytes.size());
    if (boxSize < 16) return std::nullopt;
    // The main brand sits at 8, a version number at 12, and further brands from 16 on. A box of 24
    // bytes gives the brands at 8, 16 and 20.
    QSet<QByteArray> brands{bytes.mid(8, 4)};
    for (qsizetype at = 16; at + 4 <= boxSize; at += 4)
        brands.insert(bytes.mid(at, 4));
    static const QSet<QByteArray> heic{"heic", "heix", "hevc", "hevx", "heim", "heis"};
    static const QSet<QByteArray> heif{"mif1", "msf1"};
    static const QSet<QByteArray> movie{"isom", "iso2", "iso3", "iso4", "iso5", "iso6", "mp41",
                                        "mp42", "avc1", "M4V ", "M4VH", "M4VP", "dash", "MSNV"};
    // The order decides for files with several brands: "mif1" with "heic" is HEIC, and "qt  " with
    // "isom" is QuickTime.
    if (brands.intersects(heic)) return image("image/heic");
    if (brands.contains("qt  ")) return video("video/quicktime");
    if (brands.intersects(movie)) return video("video/mp4");
    // A bare image container without a coding we know (AVIF and its like) is no HEIC.
    if (brands.intersects(heif) && !brands.contains("avif") && !brands.contains("avis"))
        return image("image/heif");
    return std::nullopt;
}

} // namespace

std::optional<SniffedMedia> sniffMedia(const QByteArray &bytes) {
    if (startsWith(bytes, "\xFF\xD8\xFF", 3)) return image("image/jpeg");
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return image("image/png");
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6)) return image("image/gif");
    if (startsWith(bytes, "BM", 2) && bytes.size() >= 26) return image("image/bmp");
    // These signatures contain a NUL, which is why lengths are passed rather than measured.
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4)) return image("image/tiff");
    // RIFF is a container for other formats too; the form name after the four size bytes tells
    // them apart.
    if (startsWith(bytes, "RIFF", 4) && startsWith(bytes, "WEBP", 4, 8)) return image("image/webp");
    // Matroska files in general are no WebM; their header names the kind.
    if (startsWith(bytes, "\x1A\x45\xDF\xA3", 4) && bytes.left(64).contains("webm"))
        return video("video/webm");
    return isoMedia(bytes);
}
