/*
 * Keeps an account's media as files in the service's media folder with a row each in the media
 * table, links them to dives and other entities, and describes them to the client as JSON. New
 * bytes pass through readMediaFacts and then storeMedia, which writes the file before the row;
 * linkMedia attaches an id once requireOwnEntity has found the entity under the account. Photo
 * addresses rest on a key kept in service_state: signedPhotoUrl puts an HMAC of the id into the
 * address, and signatureMatches compares two such values.
 */
#include "media.h"

#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "mediaexif.h"
#include "mediavideo.h"
#include "service.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

// An empty variant and "original" both mean the bare id with no extension. Id ab12 with "thumb"
// gives ab12.thumb.jpg.
QString mediaPath(Service &service, const QString &mediaId, const QString &variant) {
    const QString dir = service.mediaDir();
    if (variant.isEmpty() || variant == QLatin1String("original")) return dir + QLatin1Char('/') + mediaId;
    return dir + QLatin1Char('/') + mediaId + QLatin1Char('.') + variant + QStringLiteral(".jpg");
}

bool writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The result needs no check here: QSaveFile remembers a failed write, and commit then returns
    // false and leaves an existing file as it was.
    file.write(bytes);
    return file.commit();
}

// A variant missing from this list would stay on disk after its medium is gone. A file that does
// not exist is passed over.
void removeMediaFiles(Service &service, const QString &mediaId) {
    for (const char *variant : {"original", "thumb", "card", "hero"})
        QFile::remove(mediaPath(service, mediaId, QString::fromLatin1(variant)));
}

// A type that is neither image nor video leaves every column null.
MediaFacts readMediaFacts(const QByteArray &bytes, const QString &contentType) {
    MediaFacts columns;
    if (contentType.startsWith(QLatin1String("image/"))) {
        const QImage image = QImage::fromData(bytes);
        if (!image.isNull()) {
            columns.decodes = true;
            columns.width = image.width();
            columns.height = image.height();
        }
        // EXIF is read even when the picture did not decode, so a medium can have a time or
        // position without a size.
        const StoredMediaFacts facts = readStoredMediaFacts(bytes);
        if (facts.takenAtMs) columns.takenAt = *facts.takenAtMs;
        if (facts.latitude) columns.latitude = *facts.latitude;
        if (facts.longitude) columns.longitude = *facts.longitude;
        if (!facts.exifJson.isEmpty()) columns.exif = facts.exifJson;
    } else if (contentType.startsWith(QLatin1String("video/"))) {
        const StoredVideoFacts facts = readStoredVideoFacts(bytes);
        Json exif = Json::object();
        if (facts.widthPx) columns.width = *facts.widthPx;
        if (facts.heightPx) columns.height = *facts.heightPx;
        // Rounded to whole milliseconds: 12.34567 becomes 12.346.
        if (facts.durationS) exif["duration_s"] = std::round(*facts.durationS * 1000) / 1000;
        if (facts.createdAtMs) {
            columns.takenAt = *facts.createdAtMs;
            exif["taken_at"] = instantJson(*facts.createdAtMs);
        }
        // The source is named only when the container gave a duration, a time or a width;
        // otherwise the exif column stays null.
        if (!exif.empty() || facts.widthPx) {
            exif["source"] = "container";
            columns.exif = QString::fromStdString(exif.dump());
        }
    }
    return columns;
}

// For callers that have not read the facts yet; one that has should pass them to the other
// overload, so a picture is not decoded twice.
QString storeMedia(Service &service, const QString &userId, const QByteArray &bytes,
                   const QString &contentType, const std::optional<QString> &title,
                   const std::optional<QString> &idempotencyKey) {
    return storeMedia(service, userId, bytes, contentType, title, idempotencyKey,
                      readMediaFacts(bytes, contentType));
}

QString storeMedia(Service &service, const QString &userId, const QByteArray &bytes,
                   const QString &contentType, const std::optional<QString> &title,
                   const std::optional<QString> &idempotencyKey, const MediaFacts &facts) {
    const QString id = newId();
    // The file first: a row never names bytes that are not there.
    if (!writeWhole(mediaPath(service, id), bytes))
        throw HttpError(500, QStringLiteral("Internal Server Error"));
    // If the insert throws, the file just written is removed, so no bytes stay behind without a
    // row; the caller still gets the original exception.
    try {
        service.store().exec(
            QStringLiteral("INSERT INTO media (id, user_id, content_type, byte_size, title, state,"
                           " idempotency_key, width_px, height_px, created_at, exif_taken_at,"
                           " gps_latitude, gps_longitude, exif)"
                           " VALUES (?, ?, ?, ?, ?, 'stored', ?, ?, ?, ?, ?, ?, ?, ?)"),
            QVariantList{id, userId, contentType, qint64(bytes.size()), orNullVariant(title),
                         orNullVariant(idempotencyKey), facts.width, facts.height, Service::now(),
                         facts.takenAt, facts.latitude, facts.longitude, facts.exif});
    } catch (...) {
        removeMediaFiles(service, id);
        throw;
    }
    return id;
}

// Overwrites all six columns, so a fact that is null now clears what the row held before.
// `decodes` has no column and is not kept.
void storeMediaFacts(Service &service, const QString &mediaId, const MediaFacts &facts) {
    service.store().exec(QStringLiteral("UPDATE media SET width_px = ?, height_px = ?, exif_taken_at = ?,"
                                        " gps_latitude = ?, gps_longitude = ?, exif = ? WHERE id = ?"),
                         {facts.width, facts.height, facts.takenAt, facts.latitude, facts.longitude, facts.exif,
                          mediaId});
}

// An unknown type is a 422. An entity that doesn't exist and one of another account both end in
// the same notFound, so the answer doesn't tell them apart. A sighting's owner is looked up
// through its dive.
void requireOwnEntity(Service &service, const QString &userId, const QString &entityType,
                      const QString &entityId) {
    Store &db = service.store();
    std::optional<Row> found;
    if (entityType == QLatin1String("dive"))
        found =
            db.row(QStringLiteral("SELECT 1 FROM dives WHERE id = ? AND user_id = ?"), {entityId, userId});
    else if (entityType == QLatin1String("site"))
        found =
            db.row(QStringLiteral("SELECT 1 FROM sites WHERE id = ? AND user_id = ?"), {entityId, userId});
    else if (entityType == QLatin1String("buddy"))
        found =
            db.row(QStringLiteral("SELECT 1 FROM buddies WHERE id = ? AND user_id = ?"), {entityId, userId});
    else if (entityType == QLatin1String("dive_sighting"))
        found = db.row(QStringLiteral("SELECT 1 FROM dive_sightings s JOIN dives d ON d.id = s.dive_id"
                                      " WHERE s.id = ? AND d.user_id = ?"),
                       {entityId, userId});
    else if (entityType == QLatin1String("certification"))
        found = db.row(QStringLiteral("SELECT 1 FROM certifications WHERE id = ? AND user_id = ?"),
                       {entityId, userId});
    else if (entityType == QLatin1String("personal_equipment"))
        found = db.row(QStringLiteral("SELECT 1 FROM equipment WHERE id = ? AND user_id = ?"),
                       {entityId, userId});
    else if (entityType == QLatin1String("trip_moment"))
        found = db.row(QStringLiteral("SELECT 1 FROM trip_moments WHERE id = ? AND user_id = ?"),
                       {entityId, userId});
    else
        throw HttpError(422, QStringLiteral("\"entity_type\" is one of dive, site, buddy, dive_sighting,"
                                            " certification, personal_equipment and trip_moment"));
    if (!found) notFound();
}

void linkMedia(Service &service, const QString &userId, const QString &mediaId, const QString &entityType,
               const QString &entityId, const QString &role, qint64 sortOrder) {
    requireOwnEntity(service, userId, entityType, entityId);
    // Linking again with the same unique key replaces the row, which is how role and order change.
    // No columns are named, so the values must follow the table's own column order.
    service.store().exec(QStringLiteral("INSERT OR REPLACE INTO media_links VALUES (?, ?, ?, ?, ?, ?)"),
                         {mediaId, entityType, entityId, role, sortOrder, Service::now()});
}

namespace {

// Made once for the service's data and kept with it, so signed addresses outlive a restart.
QByteArray photoSigningKey(Service &service) {
    Store &db = service.store();
    const QString name = QStringLiteral("photo_signing_key");
    const QString select = QStringLiteral("SELECT value FROM service_state WHERE key = ?");
    QVariant key = db.value(select, {name});
    if (key.isNull() || !key.isValid()) {
        // If another caller stored a key since the first read, IGNORE keeps that one. The second
        // read then returns the key that is really stored, not the one made here, so everyone
        // signs alike.
        db.exec(QStringLiteral("INSERT OR IGNORE INTO service_state (key, value) VALUES (?, ?)"), {name, randomToken(32)});
        key = db.value(select, {name});
    }
    return key.toString().toLatin1();
}

} // namespace

// The prefix ties the signature to photo addresses, and the first 32 hex digits keep 128 of the
// 256 bits. Nothing but the id and the key goes in, so the same address comes out as long as the
// key row stays.
QByteArray photoSignature(Service &service, const QString &mediaId) {
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("photo|") + mediaId.toUtf8(), photoSigningKey(service),
                                            QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

bool signatureMatches(const QByteArray &wanted, const QByteArray &given) {
    if (wanted.size() != given.size()) return false;
    // Every byte compared, so the time taken tells nothing of where they differ.
    unsigned char differ = 0;
    // XOR is zero only for equal bytes, and OR never clears a bit: 'a' against 'c' leaves 2, and
    // later matches can't undo it.
    for (qsizetype i = 0; i < wanted.size(); ++i) differ |= static_cast<unsigned char>(wanted[i] ^ given[i]);
    return differ == 0;
}

// Needs the outer query to call its table `s`. The lowest sort_order wins, and matching the owners
// keeps out media of another account. The extern declaration in media.h gives this const external
// linkage, so that include must stay.
const QString siteFirstPhotoColumn = QStringLiteral(
    "(SELECT l.media_id FROM media_links l JOIN media m ON m.id = l.media_id"
    " WHERE l.entity_type = 'site' AND l.entity_id = s.id AND m.user_id = s.user_id"
    " AND m.state = 'stored' AND m.content_type LIKE 'image/%' ORDER BY l.sort_order LIMIT 1)");

QString signedPhotoUrl(Service &service, const Request &request, const QString &mediaId) {
    return Service::baseUrl(request) + QStringLiteral("/media/") + mediaId + QStringLiteral("/photo?sig=") +
           QString::fromLatin1(photoSignature(service, mediaId));
}

// The row is read by id and owner together. Unknown width, height, time and position are left out,
// while a missing title is sent as null.
Json mediaJson(Service &service, const QString &userId, const QString &mediaId, const Request &request) {
    const auto r =
        service.store().row(QStringLiteral("SELECT content_type, byte_size, title, state, width_px,"
                                           " height_px, created_at, exif_taken_at, gps_latitude, gps_longitude,"
                                           " exif FROM media WHERE id = ? AND user_id = ?"),
                            {mediaId, userId});
    // The lines below use the row unchecked, so they count on notFound not returning.
    if (!r) notFound();
    const QString content =
        Service::baseUrl(request) + QStringLiteral("/media/") + mediaId + QStringLiteral("/content?variant=");
    // Indexes follow the SELECT's order, from 0 for content_type to 10 for exif; a column added in
    // the middle shifts them. Only images are pointed at the card preview, other types at their
    // original.
    const bool image = (*r)[0].toString().startsWith(QLatin1String("image/"));
    const bool stored = (*r)[3].toString() == QLatin1String("stored");
    Json out = {
        {"id", mediaId.toStdString()},
        {"content_type", (*r)[0].toString().toStdString()},
        {"title", (*r)[2].isNull() ? Json(nullptr) : Json((*r)[2].toString().toStdString())},
        {"scan_status", stored ? "clean" : "pending"},
        {"byte_size", (*r)[1].toLongLong()},
        {"created_at", instantJson((*r)[6].toLongLong())},
        {"url", (content + (image ? QStringLiteral("card") : QStringLiteral("original"))).toStdString()},
        {"original_url", (content + QStringLiteral("original")).toStdString()}};
    if (!(*r)[4].isNull()) out["width_px"] = (*r)[4].toLongLong();
    if (!(*r)[5].isNull()) out["height_px"] = (*r)[5].toLongLong();
    if (!(*r)[7].isNull()) out["exif_taken_at"] = instantJson((*r)[7].toLongLong());
    // Half a position is of no use, so both parts are sent or neither.
    if (!(*r)[8].isNull() && !(*r)[9].isNull()) {
        out["gps_latitude"] = (*r)[8].toDouble();
        out["gps_longitude"] = (*r)[9].toDouble();
    }
    Json exif = Json::object();
    if (!(*r)[10].isNull()) {
        // Parsing with exceptions off turns broken text into a discarded value, which is no
        // object, so the client then gets an empty object instead of an error.
        const Json stored = Json::parse((*r)[10].toString().toStdString(), nullptr, false);
        if (stored.is_object()) exif = stored;
    }
    out["exif"] = exif;
    return out;
}

} // namespace localservice
