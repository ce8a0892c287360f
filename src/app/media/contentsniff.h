#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What the first bytes of a file say it is, whatever its name claims.
struct SniffedMedia {
    enum class Kind { image, video };
    Kind kind;
    QString contentType; // "image/heic", "video/quicktime", …
};

// JPEG, PNG, GIF, BMP, TIFF, WebP, HEIC/HEIF, MP4 (and M4V), QuickTime and WebM; none
// for anything else.
std::optional<SniffedMedia> sniffMedia(const QByteArray &bytes);
