#pragma once

#include "http.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace localservice {

class Service;

// The file of a medium: the original under its id, previews beside it.
QString mediaPath(Service &service, const QString &mediaId, const QString &variant = QString());
// Written under a temporary name and renamed, so a file is whole or absent.
bool writeWhole(const QString &path, const QByteArray &bytes);
void removeMediaFiles(Service &service, const QString &mediaId);

// What a file's bytes say of themselves (a photo's size and EXIF, a video's container), as
// the medium's columns hold them, null where they say nothing.
struct MediaFacts {
    QVariant width{QMetaType(QMetaType::LongLong)};
    QVariant height{QMetaType(QMetaType::LongLong)};
    QVariant takenAt{QMetaType(QMetaType::LongLong)};
    QVariant latitude{QMetaType(QMetaType::Double)};
    QVariant longitude{QMetaType(QMetaType::Double)};
    QVariant exif{QMetaType(QMetaType::QString)};
    // A picture: whether its bytes decode.
    bool decodes = false;
};
// Reads them; a picture is decoded here, so this runs once, before any write.
MediaFacts readMediaFacts(const QByteArray &bytes, const QString &contentType);

// Stores the bytes as a new medium of the account with the facts read of them; gives its id.
QString storeMedia(Service &service, const QString &userId, const QByteArray &bytes,
                   const QString &contentType, const std::optional<QString> &title,
                   const std::optional<QString> &idempotencyKey, const MediaFacts &facts);
QString storeMedia(Service &service, const QString &userId, const QByteArray &bytes,
                   const QString &contentType, const std::optional<QString> &title,
                   const std::optional<QString> &idempotencyKey);
// Puts the facts into the medium's row, once its bytes have arrived another way.
void storeMediaFacts(Service &service, const QString &mediaId, const MediaFacts &facts);
// Links a medium to one of the account's dives, sites, buddies or sightings; 404 when the
// entity is not the account's.
void linkMedia(Service &service, const QString &userId, const QString &mediaId, const QString &entityType,
               const QString &entityId, const QString &role, qint64 sortOrder);
void requireOwnEntity(Service &service, const QString &userId, const QString &entityType,
                      const QString &entityId);

// The address of a photo's thumbnail that a picture view loads without the account's token:
// signed with the service's own key, for that medium alone.
QString signedPhotoUrl(Service &service, const Request &request, const QString &mediaId);
QByteArray photoSignature(Service &service, const QString &mediaId);
// A column of a query over `sites s`: the media id of the site's first stored photo, or NULL.
extern const QString siteFirstPhotoColumn;
bool signatureMatches(const QByteArray &wanted, const QByteArray &given);

// A medium as the client reads it, by id of the account's; 404 otherwise.
Json mediaJson(Service &service, const QString &userId, const QString &mediaId, const Request &request);

} // namespace localservice
