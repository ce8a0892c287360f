// Media: image uploads in a multipart form, video uploads in three steps (intent, the
// bytes, completion), links to the account's entities, reading the content and its
// previews, titles and deletion.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "media.h"
#include "milestones.h"
#include "multipart.h"
#include "router.h"
#include "tripmoments.h"
#include "service.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Both sizes are in bytes. A form upload is held to imageLimit even when it carries a video,
// because upload() checks that one limit for either type; videoLimit applies to what intent()
// announces and putBytes() receives.
constexpr qint64 imageLimit = 20'000'000;
constexpr qint64 videoLimit = 100'000'000;
// The extra 65,536 bytes leave room for the form's boundaries and part headers, so a file of
// exactly 20,000,000 bytes still fits in a body of at most 20,065,536. upload() checks the file
// itself against imageLimit.
const RouteOptions imageForm{true, imageLimit + 64 * 1024};

// Cuts the parameters off and lowers the case, since acceptableType() matches lower case only:
// "Image/JPEG; name=x" becomes "image/jpeg". A missing header gives an empty type, which
// acceptableType() refuses.
QString mediaTypeOf(const QByteArray &header) {
    return QString::fromLatin1(header.split(';').first().trimmed().toLower());
}

// Only a plain type/subtype pair is kept: the type is written back as a header.
bool acceptableType(const QString &type) {
    // The subtype starts with a letter or digit and runs to 101 characters at most. Spaces,
    // semicolons and capitals do not match, so a caller trims and lowers the type first.
    static const QRegularExpression token(QStringLiteral("^(image|video)/[a-z0-9][a-z0-9!#$&^_.+-]{0,100}$"));
    return token.match(type).hasMatch();
}

// What the account stores in all, as its storage report counts it.
qint64 storedBytes(Service &s, const QString &userId) {
    // Rows of every state count, so a pending upload already takes up its announced size before
    // its bytes arrive. COALESCE turns the NULL sum of an account without media into 0.
    const qint64 media =
        s.store()
            .value(QStringLiteral("SELECT COALESCE(SUM(byte_size), 0) FROM media WHERE user_id = ?"), {userId})
            .toLongLong();
    const qint64 dives =
        s.store().value(QStringLiteral("SELECT dive_count FROM users WHERE id = ?"), {userId}).toLongLong();
    // A dive counts as a flat 2048 bytes, whatever it holds: 100 dives add 204,800 bytes.
    return media + dives * 2048;
}

// Filling the storage exactly to the limit is allowed; one byte more is refused. Call it before
// the new row exists, or the medium would be counted twice.
void requireRoomFor(Service &s, const QString &userId, qint64 bytes) {
    if (storedBytes(s, userId) + bytes > storageLimitBytes)
        throw HttpError(413, QStringLiteral("storage_quota_exceeded"),
                        QStringLiteral("The account's storage is full"));
}

// The bytes of a video come without a session: only a request with the token of a pending
// upload and the announced size is read.
bool admitsBytes(Service &s, const Request &head) {
    const QByteArray token = head.header("x-upload-token");
    if (token.isEmpty()) return false;
    // "/media/abc/bytes" splits into "media", "abc" and "bytes", so the id is at index 1. value()
    // gives an empty string for a shorter path instead of reading past the list, and then no row
    // matches.
    const QStringList segments = head.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The table holds only the token's hash, so the given token is hashed before it is compared.
    // intent() announces at least 1 byte, so a Content-Length that is missing or not a number
    // reads as 0 and does not match.
    const auto r = s.store().row(QStringLiteral("SELECT byte_size FROM media WHERE id = ? AND state = 'pending'"
                                                " AND upload_token_hash = ?"),
                                 {segments.value(1), tokenHash(QString::fromLatin1(token))});
    return r && head.header("content-length").toLongLong() == (*r)[0].toLongLong();
}

// The first value turns the session check off, so admitsBytes is what stands between a request and
// the reading of up to 100,000,000 bytes.
const RouteOptions videoBytes{false, videoLimit, true, admitsBytes};

// Without the header there is no key, and each request makes a new medium. A key of 200 bytes
// still passes.
std::optional<QString> keyOf(const Call &c) {
    const QByteArray key = c.request.header("idempotency-key");
    if (key.isEmpty()) return std::nullopt;
    if (key.size() > 200) throw HttpError(422, QStringLiteral("The Idempotency-Key is too long"));
    return QString::fromLatin1(key);
}

// A medium of another account and one that does not exist give the same answer, so the reply does
// not tell whether an id is in use. Call it before any change made by id alone: several updates
// below name only the id.
void requireOwnMedia(Call &c, const QString &id) {
    if (!c.service.store().row(QStringLiteral("SELECT 1 FROM media WHERE id = ? AND user_id = ?"),
                               {id, c.userId}))
        notFound();
}

// Takes a whole medium in one request. The checks on type, size and room come before the picture
// is decoded, so a refused upload costs no decoding, and nothing is stored until all of them have
// passed.
Reply upload(Call &c) {
    const auto parts = parseMultipart(c.request.body, c.request.header("content-type"));
    if (!parts) throw HttpError(400, QStringLiteral("The body must be a multipart form"));
    const FormPart *file = findPart(*parts, QStringLiteral("file"));
    if (!file || file->data.isEmpty()) throw HttpError(422, QStringLiteral("\"file\" is required"));
    const QString type = mediaTypeOf(file->contentType);
    if (!acceptableType(type)) throw HttpError(415, QStringLiteral("Only images and videos are kept"));
    if (file->data.size() > imageLimit) throw HttpError(413, QStringLiteral("media_too_large"));
    requireRoomFor(c.service, c.userId, file->data.size());
    const auto key = keyOf(c);
    Store &db = c.service.store();
    // A repeat with the same key gets the medium of the first request, again with 201, and nothing
    // is decoded or stored a second time. The lookup includes the user, so two accounts can use
    // the same key without meeting.
    if (key)
        if (const auto same =
                db.row(QStringLiteral("SELECT id FROM media WHERE user_id = ? AND idempotency_key = ?"),
                       {c.userId, *key}))
            return Reply::json(201, mediaJson(c.service, c.userId, (*same)[0].toString(), c.request));
    const MediaFacts facts = readMediaFacts(file->data, type);
    // Only a picture has to decode. A video is kept even when nothing could be read from it.
    if (type.startsWith(QLatin1String("image/")) && !facts.decodes)
        throw HttpError(422, QStringLiteral("The file is not an image this service can read"));
    // The facts go along with the bytes, so what was read for the check above is also what gets
    // stored.
    const QString id = storeMedia(c.service, c.userId, file->data, type, std::nullopt, key, facts);
    return Reply::json(201, mediaJson(c.service, c.userId, id, c.request));
}

// First of the three steps: it makes a pending row and hands out a token. putBytes() then moves
// the row from pending to uploaded, and complete() from uploaded to stored.
Reply intent(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString type = f.text("content_type", 100).trimmed().toLower();
    // The smallest accepted size is 1, so 0 can stand for a missing one. The upper bound is far
    // above videoLimit so that a video that is merely too big reaches the media_too_large answer
    // below.
    const qint64 size = f.optInteger("byte_size", 1, std::numeric_limits<qint64>::max() / 2).value_or(0);
    if (!size) f.refuse("byte_size", "is required");
    if (!acceptableType(type)) throw HttpError(415, QStringLiteral("Only images and videos are kept"));
    if (size > videoLimit) throw HttpError(422, QStringLiteral("media_too_large"));
    requireRoomFor(c.service, c.userId, size);
    const auto key = keyOf(c);
    Store &db = c.service.store();
    // The plain token leaves only in this reply; the row gets its hash. It is made before the
    // write because both the renewed and the new row use it.
    const QString token = randomToken();
    QString id;
    QString status = QStringLiteral("pending");
    // The key's lookup and the change that follows from it belong in one write, so that two
    // requests with the same key do not both find nothing and both insert.
    db.write([&] {
        if (key)
            if (const auto same = db.row(QStringLiteral("SELECT id, state FROM media WHERE user_id = ?"
                                                        " AND idempotency_key = ?"),
                                         {c.userId, *key})) {
                id = (*same)[0].toString();
                // The upload of this key is already finished. The status becomes "clean", and the
                // reply then carries no upload address, which tells the client there is nothing
                // left to send.
                if ((*same)[1].toString() == QLatin1String("stored")) {
                    status = QStringLiteral("clean");
                    return;
                }
                // A repeat before completion renews the upload under the same id. The new hash
                // replaces the old one, so an earlier token stops working, and a row that was
                // already uploaded goes back to pending and needs its bytes again.
                db.exec(
                    QStringLiteral("UPDATE media SET upload_token_hash = ?, byte_size = ?, state = 'pending'"
                                   " WHERE id = ?"),
                    {tokenHash(token), size, id});
                return;
            }
        id = newId();
        db.exec(
            QStringLiteral("INSERT INTO media (id, user_id, content_type, byte_size, state, idempotency_key,"
                           " upload_token_hash, created_at) VALUES (?, ?, ?, ?, 'pending', ?, ?, ?)"),
            {id, c.userId, type, size, orNullVariant(key), tokenHash(token), Service::now()});
    });
    Json out = {{"id", id.toStdString()}, {"scan_status", status.toStdString()}};
    // Only an upload that is still open gets an address and a token. The client sends the token
    // back in the X-Upload-Token header, where admitsBytes() and putBytes() look for it.
    if (status != QLatin1String("clean")) {
        out["upload_url"] =
            (Service::baseUrl(c.request) + QStringLiteral("/media/") + id + QStringLiteral("/bytes"))
                .toStdString();
        out["headers"] = {{"X-Upload-Token", token.toStdString()}};
    }
    return Reply::json(201, out);
}

// The upload address carries no session: the token of the intent stands for it.
Reply putBytes(Call &c) {
    const QString id = c.param("media");
    const QByteArray token = c.request.header("x-upload-token");
    Store &db = c.service.store();
    // Looks the token up again, although admitsBytes() did so on the headers: the row can have
    // changed while the body came in, for instance through a repeated intent. The content type is
    // needed below as well.
    const auto r = db.row(QStringLiteral("SELECT byte_size, content_type FROM media WHERE id = ?"
                                         " AND state = 'pending' AND upload_token_hash = ?"),
                          {id, tokenHash(QString::fromLatin1(token))});
    if (token.isEmpty() || !r) notFound();
    // admitsBytes() saw only the announced Content-Length; this compares the bytes that really
    // arrived.
    if (c.request.body.size() != (*r)[0].toLongLong())
        throw HttpError(422, QStringLiteral("The bytes do not match the announced size"));
    // The file is written before the row changes. If writing fails, the row is still pending and
    // keeps its token, so the client can send the bytes again.
    if (!writeWhole(mediaPath(c.service, id), c.request.body))
        throw HttpError(500, QStringLiteral("Internal Server Error"));
    // Read outside the write: a big picture's decoding holds no other request up.
    const MediaFacts facts = readMediaFacts(c.request.body, (*r)[1].toString());
    db.write([&] {
        // Clearing the hash ends the token's use, and a second PUT with it finds no row. State and
        // facts change in the same write, so an uploaded row does not appear without its facts.
        db.exec(QStringLiteral("UPDATE media SET state = 'uploaded', upload_token_hash = NULL WHERE id = ?"),
                {id});
        storeMediaFacts(c.service, id, facts);
    });
    return Reply::empty(200);
}

Reply complete(Call &c) {
    const QString id = c.param("media");
    requireOwnMedia(c, id);
    Store &db = c.service.store();
    const QString state = db.value(QStringLiteral("SELECT state FROM media WHERE id = ?"), {id}).toString();
    // Any state but pending goes on to stored, so completing a medium twice does no harm. Lists
    // and content look for stored rows only, which keeps a medium hidden until this step.
    if (state == QLatin1String("pending")) throw HttpError(409, QStringLiteral("The bytes have not arrived"));
    db.exec(QStringLiteral("UPDATE media SET state = 'stored' WHERE id = ?"), {id});
    return Reply::json(200, mediaJson(c.service, c.userId, id, c.request));
}

Reply attach(Call &c) {
    const QString id = c.param("media");
    requireOwnMedia(c, id);
    const Json body = c.body();
    const Fields f(body);
    const QString type = f.text("entity_type", 50);
    const QString entity = f.text("entity_id", 100);
    const QString role =
        f.optWord("role", {QStringLiteral("gallery"), QStringLiteral("hero"), QStringLiteral("avatar"),
                           QStringLiteral("front"), QStringLiteral("back")})
            .value_or(QStringLiteral("gallery"));
    // entityList() sorts by this number; links that leave it out share 0 and then follow the order
    // in which they were made.
    const qint64 order = f.optInteger("sort_order", 0, 100'000).value_or(0);
    c.service.store().write([&] {
        // The cover of a group entity is handled by setGroupCover() alone. The return leaves only
        // the lambda: no link is made here and sort_order is not used, but the reply below is
        // still sent.
        if (isGroupMediaEntity(type)) {
            setGroupCover(c.service, c.userId, type, entity, id, role);
            return;
        }
        linkMedia(c.service, c.userId, id, type, entity, role, order);
        // A buddy's picture is the one linked as its avatar.
        if (type == QLatin1String("buddy") && role == QLatin1String("avatar"))
            c.service.store().exec(QStringLiteral("UPDATE buddies SET avatar_media_id = ? WHERE id = ?"),
                                   {id, entity});
    });
    return Reply::json(201, withUnlocks(c.service, c.userId, Json{{"media_id", id.toStdString()}}));
}

Reply detach(Call &c) {
    const QString id = c.param("media");
    const QString type = c.request.queryValue(QStringLiteral("entity_type"));
    const QString entity = c.request.queryValue(QStringLiteral("entity_id"));
    // A cover is taken off by who may change its group, post or event, whoever's it is.
    if (isGroupMediaEntity(type)) {
        c.service.store().write([&] { removeGroupCover(c.service, c.userId, type, entity, id); });
        return Reply::empty(204);
    }
    requireOwnMedia(c, id);
    requireOwnEntity(c.service, c.userId, type, entity);
    // Only the link to this one entity goes; the medium, its file and its other links stay. The
    // count of deleted rows tells whether there was a link, so detaching twice gives 404 the
    // second time.
    const int removed = c.service.store().exec(
        QStringLiteral("DELETE FROM media_links WHERE media_id = ? AND entity_type = ? AND entity_id = ?"),
        {id, type, entity});
    if (!removed) notFound();
    return Reply::empty(204);
}

Reply remove(Call &c) {
    const QString id = c.param("media");
    requireOwnMedia(c, id);
    Store &db = c.service.store();
    db.write([&] {
        // References to the medium are cleared before its row is deleted, all in one write, so no
        // account or buddy is left with an avatar that is gone.
        db.exec(QStringLiteral("UPDATE users SET avatar_media_id = NULL WHERE avatar_media_id = ?"), {id});
        db.exec(QStringLiteral("UPDATE buddies SET avatar_media_id = NULL WHERE avatar_media_id = ?"), {id});
        dropGroupCovers(c.service, id);
        db.exec(QStringLiteral("DELETE FROM media WHERE id = ?"), {id});
    });
    // The files go last, after the write. If the write fails, the row still has its files; the
    // other way round it would point at nothing.
    removeMediaFiles(c.service, id);
    return Reply::empty(204);
}

Reply patch(Call &c) {
    const QString id = c.param("media");
    requireOwnMedia(c, id);
    const Json body = c.body();
    const Fields f(body);
    // A change without a title leaves the title as it was.
    if (!f.has("title")) return Reply::json(200, mediaJson(c.service, c.userId, id, c.request));
    const auto title = f.optText("title", 300);
    // A title given as null or as blanks is stored as NULL, which clears it; "  Reef " is stored
    // as "Reef".
    c.service.store().exec(
        QStringLiteral("UPDATE media SET title = ? WHERE id = ?"),
        {orNullVariant(title && !title->trimmed().isEmpty() ? std::optional<QString>(title->trimmed())
                                                            : std::nullopt),
         id});
    return Reply::json(200, mediaJson(c.service, c.userId, id, c.request));
}

// Only a missing parameter means "card". One that is present but empty goes through the check
// below and is refused.
QString variantOf(const Call &c) {
    const QString v = c.request.hasQuery(QStringLiteral("variant"))
                          ? c.request.queryValue(QStringLiteral("variant"))
                          : QStringLiteral("card");
    // The fixed list matters beyond the error message: variantBytes() passes the variant on to
    // mediaPath(), so free text must not get that far.
    if (!QStringList{QStringLiteral("thumb"), QStringLiteral("card"), QStringLiteral("hero"),
                     QStringLiteral("original")}
             .contains(v))
        throw HttpError(422, QStringLiteral("\"variant\" is one of thumb, card, hero and original"));
    return v;
}

// The account's own media, the photos of a dive a linked buddy shares with it, which the
// dive's list row and read-only page show, the profile photo of a linked buddy or of
// someone whose dossier share it holds, which its chats show, and the covers of the groups
// it sees: the media's content type.
std::optional<Row> readableMedia(Call &c, const QString &id) {
    // The stored state applies to every way in, as the alternatives stand together in one pair of
    // brackets. A dive share counts only while an accepted buddy link joins the two accounts, in
    // either direction; a dossier share only while it is neither revoked nor expired, with the
    // e-mail compared without regard to case. The values must follow the order of the question
    // marks: the id, five times the user, the time, and three times the user for the group clause.
    // A change to any clause has to change this list too.
    return c.service.store().row(
        QStringLiteral(
            "SELECT content_type FROM media m WHERE m.id = ? AND m.state = 'stored' AND (m.user_id = ?"
            " OR EXISTS (SELECT 1 FROM media_links l JOIN shares x ON x.kind = 'dive'"
            " AND x.target_id = l.entity_id AND x.owner_id = m.user_id WHERE l.media_id = m.id"
            " AND l.entity_type = 'dive' AND x.grantee_id = ? AND EXISTS (SELECT 1 FROM buddy_links b"
            " WHERE b.status = 'accepted' AND ((b.from_user = x.owner_id AND b.to_user = x.grantee_id)"
            " OR (b.from_user = x.grantee_id AND b.to_user = x.owner_id))))"
            " OR EXISTS (SELECT 1 FROM users u JOIN buddy_links b ON b.status = 'accepted'"
            " AND ((b.from_user = u.id AND b.to_user = ?) OR (b.to_user = u.id AND b.from_user = ?))"
            " WHERE u.id = m.user_id AND u.avatar_media_id = m.id)"
            " OR EXISTS (SELECT 1 FROM users u JOIN personal_disclosures d ON d.user_id = u.id"
            " JOIN users me ON me.id = ? AND d.grantee_email = me.email COLLATE NOCASE"
            " WHERE u.id = m.user_id AND u.avatar_media_id = m.id AND d.revoked_at IS NULL"
            " AND d.expires_at > ?) OR ") +
            groupCoverReadableWhere() + QStringLiteral(")"),
        {id, c.userId, c.userId, c.userId, c.userId, c.userId, Service::now(), c.userId, c.userId, c.userId});
}

Reply url(Call &c) {
    const QString id = c.param("media");
    // readableMedia() finds stored media only. The second check lets an owner have the address of
    // a medium that is still being uploaded; content() serves it once it is stored.
    if (!readableMedia(c, id)) requireOwnMedia(c, id);
    const QString v = variantOf(c);
    return Reply::json(200, Json{{"url", (Service::baseUrl(c.request) + QStringLiteral("/media/") + id +
                                          QStringLiteral("/content?variant=") + v)
                                             .toStdString()}});
}

// The medium's bytes in a variant: the original as stored, or a JPEG preview made once, on
// first demand.
Reply variantBytes(Service &service, const QString &id, const QString &type, const QString &v) {
    // The original is opened even when a preview will be served, so a medium whose file is gone
    // gives 404 and not an old preview.
    QFile original(mediaPath(service, id));
    if (!original.open(QIODevice::ReadOnly)) notFound();
    // Previews are made of pictures only: a video asked for as "card" comes back whole, with its
    // own type.
    if (v == QLatin1String("original") || !type.startsWith(QLatin1String("image/")))
        return Reply::bytes(original.readAll(), type.toLatin1());
    const QString path = mediaPath(service, id, v);
    QFile cached(path);
    if (cached.open(QIODevice::ReadOnly)) return Reply::bytes(cached.readAll(), "image/jpeg");
    const QImage image = QImage::fromData(original.readAll());
    if (image.isNull()) notFound();
    // The longest edge in pixels; "hero" takes the last value. For "card", a picture of 4000 by
    // 3000 becomes 800 by 600, while one of 640 by 480 keeps its size, since nothing is scaled up.
    const int edge = v == QLatin1String("thumb") ? 256 : v == QLatin1String("card") ? 800 : 1600;
    const QImage scaled = image.width() > edge || image.height() > edge
                              ? image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the picture is first brought to a format without an alpha
    // channel.
    scaled.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85);
    // The preview is answered from memory, so the reply does not depend on this write. If no file
    // results, the next request makes the preview again.
    writeWhole(path, bytes);
    return Reply::bytes(bytes, "image/jpeg");
}

Reply content(Call &c) {
    const QString id = c.param("media");
    const auto r = readableMedia(c, id);
    if (!r) notFound();
    // The variant is checked after the access, so someone who may not read the medium gets 404
    // whatever variant they name.
    return variantBytes(c.service, id, (*r)[0].toString(), variantOf(c));
}

// A photo's thumbnail by a signed address, which a picture view loads without the account's
// token; the signature names the medium, so no other can be read with it.
Reply signedPhoto(Call &c) {
    const QString id = c.param("media");
    const QByteArray given = c.request.queryValue(QStringLiteral("sig")).toLatin1();
    if (given.isEmpty() || !signatureMatches(photoSignature(c.service, id), given)) notFound();
    // No account is compared here, as the signature stands for the permission. The type must be an
    // image because variantBytes() would return a video in full instead of a thumbnail.
    const auto r = c.service.store().row(
        QStringLiteral("SELECT content_type FROM media WHERE id = ? AND state = 'stored' AND content_type LIKE 'image/%'"),
        {id});
    if (!r) notFound();
    return variantBytes(c.service, id, (*r)[0].toString(), QStringLiteral("thumb"));
}

Reply entityList(Call &c) {
    const QString type = c.request.queryValue(QStringLiteral("entity_type"));
    const QString entity = c.request.queryValue(QStringLiteral("entity_id"));
    if (type.isEmpty() || entity.isEmpty())
        throw HttpError(422, QStringLiteral("entity_type and entity_id are required"));
    // A dive shared with the account shows its owner's photos.
    QString owner = c.userId;
    // For a dive or a trip moment the owner can be another account, and the helper finds out
    // which. Any other type must belong to the caller.
    if (type == QLatin1String("dive"))
        owner = readableDiveOwner(c.service, c.userId, entity);
    else if (type == QLatin1String("trip_moment"))
        owner = tripMomentOwner(c.service, c.userId, entity);
    else
        requireOwnEntity(c.service, c.userId, type, entity);
    Json out = Json::array();
    // Only the owner's own stored media are listed, so an upload that is not complete does not
    // show even when it is already linked.
    for (const Row &r : c.service.store().rows(
             QStringLiteral(
                 "SELECT l.media_id FROM media_links l JOIN media m ON m.id = l.media_id"
                 " WHERE l.entity_type = ? AND l.entity_id = ? AND m.user_id = ? AND m.state = 'stored'"
                 " ORDER BY l.sort_order, l.created_at"),
             {type, entity, owner}))
        out.push_back(mediaJson(c.service, owner, r[0].toString(), c.request));
    return Reply::json(200, out);
}

Reply library(Call &c) {
    const qint64 limit = queryInteger(c.request, "limit", 80, 1, 500);
    const qint64 offset = queryInteger(c.request, "offset", 0, 0, 10'000'000);
    Store &db = c.service.store();
    Json items = Json::array();
    // The id settles the order of media made at the same moment. Without it, such rows could swap
    // between two queries, and a page could repeat one and miss another.
    for (const Row &r : db.rows(QStringLiteral("SELECT id FROM media WHERE user_id = ? AND state = 'stored'"
                                               " ORDER BY created_at DESC, id LIMIT ? OFFSET ?"),
                                {c.userId, limit, offset}))
        items.push_back(mediaJson(c.service, c.userId, r[0].toString(), c.request));
    // Counts with the same condition as the page but without its limit, so a client can tell how
    // many pages there are.
    const qint64 total =
        db.value(QStringLiteral("SELECT COUNT(*) FROM media WHERE user_id = ? AND state = 'stored'"),
                 {c.userId})
            .toLongLong();
    return Reply::json(200, Json{{"items", items}, {"total", total}});
}

} // namespace

// Two routes work without a session and bring their own proof: the bytes with an upload token, the
// photo with a signature. A handler added here without a session needs such a check of its own.
void addMediaRoutes(Router &r) {
    r.add("POST", QStringLiteral("/media/upload"), upload, imageForm);
    r.add("POST", QStringLiteral("/media/intents"), intent);
    r.add("PUT", QStringLiteral("/media/{media}/bytes"), putBytes, videoBytes);
    r.add("POST", QStringLiteral("/media/{media}/complete"), complete);
    r.add("POST", QStringLiteral("/media/{media}/attach"), attach);
    r.add("DELETE", QStringLiteral("/media/{media}/attach"), detach);
    r.add("GET", QStringLiteral("/media/{media}"), [](Call &c) {
        return Reply::json(200, mediaJson(c.service, c.userId, c.param("media"), c.request));
    });
    r.add("PATCH", QStringLiteral("/media/{media}"), patch);
    r.add("DELETE", QStringLiteral("/media/{media}"), remove);
    r.add("GET", QStringLiteral("/media/{media}/url"), url);
    r.add("GET", QStringLiteral("/media/{media}/content"), content);
    r.add("GET", QStringLiteral("/media/{media}/photo"), signedPhoto, {false});
    r.add("GET", QStringLiteral("/media"), entityList);
    r.add("GET", QStringLiteral("/me/media"), library);
}

} // namespace localservice
