#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A photo or video of the user's media library. Screens also build one for an item
// they know only by id: the id, a content type, "pending" and an empty exif map.
struct LogbookMedia {
    QString id;
    QString contentType = QStringLiteral("application/octet-stream");
    std::optional<QString> title;
    QString scanStatus = QStringLiteral("pending");
    std::optional<qint64> byteSize;
    std::optional<qint64> widthPx;
    std::optional<qint64> heightPx;
    std::optional<Instant> exifTakenAt;
    std::optional<double> gpsLatitude;
    std::optional<double> gpsLongitude;
    JsonBox exif = JsonBox::emptyObject(); // the file's metadata fields, always an object
    std::optional<Instant> createdAt;
    std::optional<QString> url;
    std::optional<QByteArray> bytes; // the content when the application already holds it

    static LogbookMedia fromJson(const Json &json);
    // A given value replaces its field; none keeps it, so a copy never drops a title or bytes.
    LogbookMedia copyWith(const std::optional<QByteArray> &bytes, const std::optional<QString> &title) const;
    // The trimmed title, else "Video" or "Foto", the same words in every language.
    QString displayTitle() const;
    bool isVideo() const { return contentType.startsWith(QLatin1String("video/")); }
};

// One page of the media library.
struct LogbookMediaList {
    QList<LogbookMedia> items;

    static LogbookMediaList fromJson(const Json &json);
};
