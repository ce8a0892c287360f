#pragma once

#include "api/json/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A photo or video attached to a dive or another entity. The scan statuses compared
// against are "pending", "clean" and "rejected".
struct DiveMediaItem {
    QString id;
    QString contentType = QStringLiteral("application/octet-stream");
    QString scanStatus = QStringLiteral("pending");
    std::optional<QString> url;
    std::optional<QString> originalUrl;
    std::optional<QByteArray> previewBytes; // fetched for display; never read from JSON
    std::optional<qint64> byteSize;

    static DiveMediaItem fromJson(const Json &json);

    // Each given value replaces its field; the id, type, scan status and size never change.
    struct Changes {
        std::optional<QByteArray> previewBytes;
        std::optional<QString> originalUrl;
        std::optional<QString> url;
    };
    DiveMediaItem copyWith(const Changes &changes) const;
    bool isImage() const { return contentType.startsWith(QLatin1String("image/")); }

    bool operator==(const DiveMediaItem &) const = default;
};

// A number of media items and their bytes: those only one dive uses, or those freed by
// deleting a dive with its media.
struct DiveMediaUsage {
    qint64 count = 0;
    qint64 bytes = 0;

    // The answer about the media only this dive uses ("count", "bytes").
    static DiveMediaUsage fromExclusiveJson(const Json &json);
    // The answer to deleting a dive with its media ("deleted_media", "freed_bytes").
    static DiveMediaUsage fromDeletionJson(const Json &json);

    bool operator==(const DiveMediaUsage &) const = default;
};
