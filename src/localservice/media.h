#pragma once

#include "http.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace localservice {

class Service;

// The file of a medium: the original under its id, previews beside it.
QString mediaPath(Service &service, const QString &mediaId, const QString &variant = QString());
// Written under a temporary name and renamed, so a file is whole or absent.
bool writeWhole(const QString &path, const QByteArray &bytes);
void removeMediaFiles(Service &service, const QString &mediaId);

// Stores the bytes as a new medium of the account; gives its id.
QString storeMedia(Service &service, const QString &userId, const QByteArray &bytes,
                   const QString &contentType, const std::optional<QString> &title,
                   const std::optional<QString> &idempotencyKey);
// Reads what the bytes say of themselves (a photo's EXIF, a video's container) into the
// medium's row, once its bytes have arrived another way.
void storeMediaFacts(Service &service, const QString &mediaId, const QByteArray &bytes,
                     const QString &contentType);
// Links a medium to one of the account's dives, sites, buddies or sightings; 404 when the
// entity is not the account's.
void linkMedia(Service &service, const QString &userId, const QString &mediaId, const QString &entityType,
               const QString &entityId, const QString &role, qint64 sortOrder);
void requireOwnEntity(Service &service, const QString &userId, const QString &entityType,
                      const QString &entityId);

// A medium as the client reads it, by id of the account's; 404 otherwise.
Json mediaJson(Service &service, const QString &userId, const QString &mediaId, const Request &request);

} // namespace localservice
