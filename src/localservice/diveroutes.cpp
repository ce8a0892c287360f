// Dives: the list with its totals, one dive, creating, changing and deleting it, the
// preview with overlap detection, profiles, sightings, the heart and attached dumps.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "libdc.h"
#include "media.h"
#include "milestones.h"
#include "router.h"
#include "service.h"

#include <QDateTime>
#include <QTimeZone>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

const RouteOptions diveBody{true, 512 * 1024};
const RouteOptions profileBody{true, 8 * 1024 * 1024};
const RouteOptions dumpBody{true, 24 * 1024 * 1024};

// The qualified name is needed to reach the function of the enclosing namespace, which takes the
// request; this one of the same name takes the call.
qint64 queryInteger(const Call &c, const char *key, qint64 fallback, qint64 min, qint64 max) {
    return localservice::queryInteger(c.request, key, fallback, min, max);
}

// A share stands while the two accounts stay linked: unlinking ends what was shared.
const QString sharedWithMe = QStringLiteral(
    " FROM shares x JOIN dives d ON d.id = x.target_id AND d.user_id = x.owner_id"
    " WHERE x.grantee_id = ? AND x.kind = 'dive' AND EXISTS (SELECT 1 FROM buddy_links l"
    " WHERE l.status = 'accepted' AND ((l.from_user = x.owner_id AND l.to_user = x.grantee_id)"
    " OR (l.from_user = x.grantee_id AND l.to_user = x.owner_id)))");

// How the viewer knows the owner: the name of their buddy card for that account, else
// the name the owner gave themselves.
QString ownerNameFor(Service &s, const QString &viewerId, const QString &ownerId) {
    // When several cards link to the same account, the oldest one names it. No card gives an empty
    // string, which falls through to the users table.
    const QString card =
        s.store()
            .value(QStringLiteral("SELECT name FROM buddies WHERE user_id = ? AND linked_user_id = ?"
                                  " ORDER BY created_at LIMIT 1"),
                   {viewerId, ownerId})
            .toString()
            .trimmed();
    if (!card.isEmpty()) return card;
    // The first and last name count only when display_name is NULL. With first name Ann and no
    // last name, the joined "Ann " is trimmed to "Ann". An empty result makes the callers leave
    // owner_name out of the answer.
    const auto u = s.store().row(
        QStringLiteral("SELECT COALESCE(display_name, TRIM(COALESCE(first_name, '') || ' ' ||"
                       " COALESCE(last_name, ''))) FROM users WHERE id = ?"),
        {ownerId});
    return u ? (*u)[0].toString().trimmed() : QString();
}

// The dives other accounts share with this one, newest first, each as its owner's row
// with the owner named and the viewer's own heart.
Json sharedDivesPage(Service &s, const QString &userId, qint64 limit, qint64 offset, const Request &request) {
    Store &db = s.store();
    // A site's shared dives are the dives at that site only.
    QString from = sharedWithMe;
    // The binds follow the question marks in the text: the viewer for sharedWithMe first, then the
    // site, and for the page the limit and offset last. A new condition must add its text and its
    // bind at the same place.
    QVariantList binds{userId};
    if (request.hasQuery(QStringLiteral("site_id"))) {
        from += QStringLiteral(" AND d.site_id = ?");
        binds << request.queryValue(QStringLiteral("site_id"));
    }
    // Counts with the filters but without the limit, so the total covers all pages. That is why
    // the page gets its own copy of the binds.
    const qint64 total = db.value(QStringLiteral("SELECT COUNT(*)") + from, binds).toLongLong();
    QVariantList pageBinds = binds;
    pageBinds << limit << offset;
    const QList<Row> page = db.rows(QStringLiteral("SELECT d.id, d.user_id") + from +
                                        QStringLiteral(" ORDER BY d.started_at DESC, d.id LIMIT ? OFFSET ?"),
                                    pageBinds);
    // diveRows takes one owner at a time, so the page is split by owner. A hash has no order of
    // its own, so the ids are also kept in a list that restores the newest-first order afterwards.
    QHash<QString, QStringList> byOwner;
    QStringList order;
    for (const Row &r : page) {
        byOwner[r[1].toString()] << r[0].toString();
        order << r[0].toString();
    }
    QHash<QString, Json> rows;
    for (auto it = byOwner.cbegin(); it != byOwner.cend(); ++it) {
        const QString name = ownerNameFor(s, userId, it.key());
        for (Json &row : diveRows(s, it.key(), it.value(), false, &request)) {
            if (!name.isEmpty()) row["owner_name"] = name.toStdString();
            rows.insert(QString::fromStdString(row["id"].get<std::string>()), std::move(row));
        }
    }
    Json items = Json::array();
    for (const QString &id : order) {
        // An id for which diveRows gave no row is skipped; the subscript below would otherwise add
        // a null entry to the page.
        if (!rows.contains(id)) continue;
        Json row = std::move(rows[id]);
        // The heart is looked up for the viewer, since the row itself was built under the owner's
        // id.
        row["hearted"] =
            bool(db.row(QStringLiteral("SELECT 1 FROM dive_hearts WHERE dive_id = ? AND user_id = ?"),
                        {id, userId}));
        items.push_back(std::move(row));
    }
    return Json{{"items", items}, {"total", total}};
}

Reply getDive(Call &c) {
    const QString id = c.param("dive");
    // Ends in not found unless the caller owns the dive or has it shared, so nothing below runs
    // for others. The owner it returns, not the caller, is the account the dive is then read
    // under.
    const QString owner = readableDiveOwner(c.service, c.userId, id);
    Json dive = diveOf(c.service, owner, id, true, &c.request);
    // The owner's name and the caller's own heart are added here only for someone else's dive.
    if (owner != c.userId) {
        const QString name = ownerNameFor(c.service, c.userId, owner);
        if (!name.isEmpty()) dive["owner_name"] = name.toStdString();
        dive["hearted"] = bool(
            c.service.store().row(QStringLiteral("SELECT 1 FROM dive_hearts WHERE dive_id = ? AND user_id = ?"),
                                  {id, c.userId}));
    }
    return Reply::json(200, dive);
}

Reply listDives(Call &c) {
    const qint64 limit = queryInteger(c, "limit", 20, 1, 500);
    const qint64 offset = queryInteger(c, "offset", 0, 0, 10'000'000);
    // Only the exact text "true" switches to the shared list; any other value lists the caller's
    // own dives.
    if (c.request.queryValue(QStringLiteral("shared")) == QLatin1String("true"))
        return Reply::json(200, sharedDivesPage(c.service, c.userId, limit, offset, c.request));
    QString where = QStringLiteral("user_id = ?");
    QVariantList binds{c.userId};
    if (c.request.hasQuery(QStringLiteral("site_id"))) {
        where += QStringLiteral(" AND site_id = ?");
        // The added condition and its bind serve both the count and the page below, so total and
        // items stay in step.
        binds << c.request.queryValue(QStringLiteral("site_id"));
    }
    Store &db = c.service.store();
    const qint64 total =
        db.value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE ") + where, binds).toLongLong();
    QList<ListedDive> page;
    // The inner query cuts the page out of dives first, so the marks are joined for at most limit
    // rows. The outer ORDER BY repeats the inner one because a join does not promise to keep a
    // subquery's order. A dive without a mark yields NULL, which reads as 0.
    for (const Row &r : db.rows(QStringLiteral("SELECT d.id, d.started_at, m.mark FROM (SELECT id, started_at"
                                               " FROM dives WHERE %1 ORDER BY started_at DESC, id LIMIT ? OFFSET ?) d"
                                               " LEFT JOIN dive_row_marks m ON m.dive_id = d.id"
                                               " ORDER BY d.started_at DESC, d.id")
                                    .arg(where),
                                binds + QVariantList{limit, offset}))
        page.append({r[0].toString(), r[1].toLongLong(), r[2].toLongLong()});
    // The answer is put together as text instead of a Json tree. The call has to append a complete
    // JSON array, since the text around it supplies only the object, the "items" key and the
    // total.
    QByteArray body = "{\"items\":";
    appendDiveRowsText(c.service, c.userId, page, &c.request, body);
    body += ",\"total\":" + QByteArray::number(total) + '}';
    return Reply{200, "application/json", std::move(body), {}};
}

Reply createDive(Call &c) {
    const Json body = c.body();
    Store &db = c.service.store();
    Reply reply;
    // Set only when a dive was really inserted. After the transaction it decides between 201 with
    // the new dive and the 200 reply prepared for a repeated create.
    std::optional<Json> created;
    // One transaction for the checks and the write: each statement outside one would take
    // and drop the file's locks on its own.
    db.write([&] {
        // Reading the body inside the transaction means the checks see the same data the insert
        // will be written against.
        DiveInput in = readDiveBody(c.service, c.userId, body, true);
        // The client may choose the id, which is what makes a repeated create recognisable.
        // Without one there is nothing to look up, so the owner query is skipped.
        QString id = in.id.value_or(newId());
        const auto owner =
            in.id ? db.row(QStringLiteral("SELECT user_id FROM dives WHERE id = ?"), {id}) : std::nullopt;
        // The same create again, after an answer that got lost: the dive as stored.
        if (owner && (*owner)[0].toString() == c.userId) {
            reply = Reply::json(200, diveOf(c.service, c.userId, id, true, &c.request));
        } else {
            // Another account's id is not told apart from a free one: the dive gets one of its own.
            if (owner) id = newId();
            const Json &doc = *in.doc;
            // A dive without duration_s stays without one here; the overlap check gets nullopt
            // rather than a length of 0.
            const std::optional<qint64> duration =
                doc.contains("duration_s") ? std::optional<qint64>(doc["duration_s"].get<qint64>())
                                           : std::nullopt;
            if (const auto other = overlappingDive(c.service, c.userId, *in.startedAt, duration, id))
                refuseOverlap(c.service, *other);
            // Answered from what was written: reading the new row back costs more than the write.
            const WrittenDive written = insertDive(c.service, c.userId, id, *in.startedAt, doc);
            // In the same transaction: one commit for the dive and the milestones it reached.
            created = withUnlocks(c.service, c.userId, newDiveOf(c.service, c.userId, written, &c.request),
                                  doc.contains("site_id") ? MilestoneScope::diveAtSite : MilestoneScope::dive);
        }
    });
    if (created) return Reply::json(201, *created);
    return reply;
}

// Merges the sent fields into the stored document, checks the merged dive for overlap, and writes
// document and columns together. The answer is read back from the store after the write.
Reply patchDive(Call &c) {
    const QString id = c.param("dive");
    // Changing a dive takes ownership; a share is enough only for the handlers that go through
    // readableDiveOwner.
    requireOwn(c.service, "dives", id, c.userId);
    const Json body = c.body();
    const DiveInput in = readDiveBody(c.service, c.userId, body, false);
    // Refused before the stored row is read, so a request that clears one of these changes nothing
    // at all.
    if (in.cleared.contains(QLatin1String("log_level")) || in.cleared.contains(QLatin1String("visibility")))
        throw HttpError(422, QStringLiteral("log_level and visibility cannot be cleared"));
    Store &db = c.service.store();
    db.write([&] {
        const auto r = db.row(QStringLiteral("SELECT started_at, doc FROM dives WHERE id = ?"), {id});
        if (!r) notFound();
        // Parsing does not throw: a stored text that is not a JSON object counts as an empty one,
        // and the sent fields then form the whole document.
        Json doc = Json::parse((*r)[1].toString().toStdString(), nullptr, false);
        if (!doc.is_object()) doc = Json::object();
        // Clearing comes first, then the sent values. The merge is by top-level key: with "suit"
        // and "duration_s" stored, clearing suit and sending duration_s 3600 leaves only
        // duration_s 3600. A sent list or object replaces the stored one whole, so a client
        // changing one cylinder has to send them all.
        for (const QString &key : in.cleared)
            doc.erase(key.toStdString());
        for (const auto &[key, value] : in.doc->items())
            doc[key] = value;
        // Start and duration are taken after the merge, so a patch that sends only one of them is
        // checked together with the stored other. The dive's own id goes along to the check, as
        // its stored row covers much the same time.
        const qint64 start = in.startedAt.value_or((*r)[0].toLongLong());
        const std::optional<qint64> duration = doc.contains("duration_s")
                                                   ? std::optional<qint64>(doc["duration_s"].get<qint64>())
                                                   : std::nullopt;
        if (const auto other = overlappingDive(c.service, c.userId, start, duration, id))
            refuseOverlap(c.service, *other);
        // An absent duration is written as a NULL with an integer type, which clears the column
        // when duration_s was cleared from the document.
        const QVariant durationValue =
            duration ? QVariant(*duration) : QVariant(QMetaType(QMetaType::LongLong));
        const std::optional<QString> site =
            doc.contains("site_id")
                ? std::optional<QString>(QString::fromStdString(doc["site_id"].get<std::string>()))
                : std::nullopt;
        // The columns duration_s and site_id repeat what the document says, and other queries here
        // filter and compute on the columns. They must be written in the same statement as doc, or
        // lists and previews would disagree with the dive.
        db.exec(QStringLiteral(
                    "UPDATE dives SET started_at = ?, duration_s = ?, site_id = ?, doc = ?, updated_at = ?"
                    " WHERE id = ?"),
                {start, durationValue, orNullVariant(site), QString::fromStdString(doc.dump()),
                 Service::now(), id});
    });
    return Reply::json(200, diveOf(c.service, c.userId, id, true, &c.request));
}

// Media that no other entity uses.
QList<Row> exclusiveMedia(Service &s, const QString &userId, const QString &diveId) {
    // The dive id is bound twice: to find its media, and to leave out media that have any other
    // link. A link to a sighting counts as another entity even when the sighting belongs to this
    // same dive, so such a photo is not exclusive. A photo in use as an avatar is not either.
    return s.store().rows(
        QStringLiteral("SELECT m.id, m.byte_size FROM media m JOIN media_links l ON l.media_id = m.id"
                       " WHERE m.user_id = ? AND l.entity_type = 'dive' AND l.entity_id = ?"
                       " AND NOT EXISTS (SELECT 1 FROM media_links o WHERE o.media_id = m.id"
                       " AND NOT (o.entity_type = 'dive' AND o.entity_id = ?))"
                       " AND NOT EXISTS (SELECT 1 FROM users u WHERE u.avatar_media_id = m.id)"),
        {userId, diveId, diveId});
}

// Deletes the dive and, only with delete_media=true, the media that exclusiveMedia finds for it.
Reply deleteDive(Call &c) {
    const QString id = c.param("dive");
    requireOwn(c.service, "dives", id, c.userId);
    const bool withMedia = c.request.queryValue(QStringLiteral("delete_media")) == QLatin1String("true");
    Store &db = c.service.store();
    QStringList removed;
    qint64 freed = 0;
    db.write([&] {
        // This must run before the links are deleted, because exclusiveMedia finds the media
        // through those links. Ids and sizes are gathered on the way for the file removal and the
        // answer.
        if (withMedia)
            for (const Row &m : exclusiveMedia(c.service, c.userId, id)) {
                removed << m[0].toString();
                freed += m[1].toLongLong();
                db.exec(QStringLiteral("DELETE FROM media WHERE id = ?"), {m[0]});
            }
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'dive' AND entity_id = ?"), {id});
        // The subquery reads the dive's sightings, so this has to come before the dive is deleted.
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'dive_sighting' AND entity_id IN"
                               " (SELECT id FROM dive_sightings WHERE dive_id = ?)"),
                {id});
        db.exec(QStringLiteral("DELETE FROM dives WHERE id = ?"), {id});
    });
    // Files go only after the write has finished. A failure inside it then cannot leave media rows
    // whose files are already gone.
    for (const QString &media : removed)
        removeMediaFiles(c.service, media);
    // Without delete_media there is nothing to report. With it the client gets the count and
    // bytes, which are both 0 when no medium was exclusive.
    if (!withMedia) return Reply::empty(204);
    return Reply::json(200, Json{{"deleted_media", removed.size()}, {"freed_bytes", freed}});
}

// Uses the same query as deleteDive, so it tells the client beforehand what delete_media=true
// would remove.
Reply exclusive(Call &c) {
    const QString id = c.param("dive");
    requireOwn(c.service, "dives", id, c.userId);
    qint64 bytes = 0;
    const QList<Row> media = exclusiveMedia(c.service, c.userId, id);
    for (const Row &m : media)
        bytes += m[1].toLongLong();
    return Reply::json(200, Json{{"count", media.size()}, {"bytes", bytes}});
}

// Hands back an object in every case, an empty one for unreadable text, so callers can use
// contains without checking first.
Json docOf(const Row &r, int column) {
    Json doc = Json::parse(r[column].toString().toStdString(), nullptr, false);
    return doc.is_object() ? doc : Json::object();
}

// Works out where a dive with this start would fall, what the previous dive can offer to fill in,
// and whether it overlaps another. It only reads; an overlap is reported here, where createDive
// refuses it.
Reply preview(Call &c) {
    const auto start = parseInstant(c.request.queryValue(QStringLiteral("started_at")));
    if (!start) throw HttpError(422, QStringLiteral("\"started_at\" must be an ISO-8601 date and time"));
    const QString exclude = c.request.queryValue(QStringLiteral("exclude_id"));
    const std::optional<qint64> duration =
        c.request.hasQuery(QStringLiteral("duration_s"))
            ? std::optional<qint64>(queryInteger(c, "duration_s", 0, 0, 172'800))
            : std::nullopt;
    Store &db = c.service.store();
    // The day is the UTC calendar day, from midnight up to but not including the next: a start of
    // 14:30 UTC counts dives from 00:00 that day to 00:00 the day after. UTC has no clock changes,
    // so adding 24 hours is exact.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*start, QTimeZone::utc());
    const qint64 dayStart = QDateTime(at.date(), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 dayEnd = dayStart + 24 * 3600 * 1000;
    // Counts only dives earlier that day. A dive with the same start is not counted here, though
    // it does count in sameDay.
    const qint64 before =
        db.value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ? AND id <> ? AND started_at >= ?"
                                " AND started_at < ?"),
                 {c.userId, exclude, dayStart, *start})
            .toLongLong();
    const qint64 sameDay =
        db.value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ? AND id <> ? AND started_at >= ?"
                                " AND started_at < ?"),
                 {c.userId, exclude, dayStart, dayEnd})
            .toLongLong();
    // The place a dive starting then takes, the dive being edited left out.
    const bool excludedEarlier =
        !exclude.isEmpty() &&
        db.row(QStringLiteral("SELECT 1 FROM dives WHERE id = ? AND user_id = ? AND started_at < ?"),
               {exclude, c.userId, *start});
    // The number is asked for without excluding anything, so an edited dive that started earlier
    // is still in it and is taken off here: 12 becomes 11. An edited dive at or after the new
    // start needs no correction.
    const qint64 number = diveNumberAt(c.service, c.userId, *start, QString()) - (excludedEarlier ? 1 : 0);
    // Both add one for the previewed dive itself. With two dives before it that day and one after,
    // before is 2 and sameDay is 3, which gives day 3 of 4.
    Json out = {{"number", number}, {"day_index", before + 1}, {"day_total", sameDay + 1}};
    // The nearest earlier dive, on whatever day it was. The LEFT JOIN keeps a dive without a site
    // in the answer, with its site columns NULL. On a first dive there is no row, and none of the
    // previous and last fields are sent.
    if (const auto last =
            db.row(QStringLiteral("SELECT d.started_at, d.duration_s, d.doc, s.id, s.name, s.latitude,"
                                  " s.longitude FROM dives d LEFT JOIN sites s ON s.id = d.site_id"
                                  " WHERE d.user_id = ? AND d.id <> ? AND d.started_at < ?"
                                  " ORDER BY d.started_at DESC LIMIT 1"),
                   {c.userId, exclude, *start})) {
        const Json doc = docOf(*last, 2);
        // Without a duration the end is unknown and is left out. Starts are in milliseconds and
        // durations in seconds: 3600 s adds 3,600,000 ms.
        if (!(*last)[1].isNull())
            out["previous_ended_at"] = instantJson((*last)[0].toLongLong() + (*last)[1].toLongLong() * 1000);
        // Tests the id from sites rather than the dive's own site_id, so a dive pointing at a site
        // that is not found offers none. Each coordinate is sent only when it is set.
        if (!(*last)[3].isNull()) {
            out["last_site_id"] = (*last)[3].toString().toStdString();
            out["last_site_name"] = (*last)[4].toString().toStdString();
            if (!(*last)[5].isNull()) out["last_site_lat"] = (*last)[5].toDouble();
            if (!(*last)[6].isNull()) out["last_site_lon"] = (*last)[6].toDouble();
        }
        // Each pair is the key in the stored document and the key in the answer. A key the
        // document lacks is left out, not sent as null.
        for (const auto &[from, to] :
             {std::pair{"max_depth_m", "last_max_depth_m"}, std::pair{"mean_depth_m", "last_mean_depth_m"},
              std::pair{"duration_s", "last_duration_s"}, std::pair{"stop_time_s", "last_stop_time_s"},
              std::pair{"suit", "last_suit"}})
            if (doc.contains(from)) out[to] = doc[from];
        // Only the first cylinder is offered. The emptiness test must come before the index, which
        // is not valid on an empty list.
        if (doc.contains("cylinders") && !doc["cylinders"].empty() && doc["cylinders"][0].is_object())
            out["last_cylinder_1"] = doc["cylinders"][0];
        if (doc.contains("gear_items")) out["last_gear_items"] = doc["gear_items"];
        if (doc.contains("computers") && !doc["computers"].empty() && doc["computers"][0].is_object()) {
            const Json &pc = doc["computers"][0];
            // Only strings are copied. The vendor that attachImport stores as null is therefore
            // left out.
            for (const auto &[from, to] :
                 {std::pair{"source", "last_computer_source"}, std::pair{"model", "last_computer_model"},
                  std::pair{"vendor", "last_computer_vendor"}, std::pair{"serial", "last_computer_serial"}})
                if (pc.contains(from) && pc[from].is_string()) out[to] = pc[from];
        }
    }
    // The excluded dive is passed on, so editing a dive does not report an overlap with itself.
    if (const auto other = overlappingDive(c.service, c.userId, *start, duration, exclude)) {
        const auto r = db.row(QStringLiteral("SELECT started_at FROM dives WHERE id = ?"), {*other});
        out["overlap_dive_id"] = other->toStdString();
        // The number is worked out from the other dive's own start, not from the previewed one.
        out["overlap_number"] = diveNumberAt(c.service, c.userId, (*r)[0].toLongLong(), *other);
        out["overlap_started_at"] = instantJson((*r)[0].toLongLong());
    }
    return Reply::json(200, out);
}

// Builds the answer for one stored profile. A limit of 0 keeps every point; a positive one lets
// thinPoints reduce them. The indexes follow profileColumns.
Json profileJson(const QString &diveId, const Row &r, int limit) {
    // r: position, computer_id, label, points, events, sample_count
    const Json points = Json::parse(r[3].toString().toStdString(), nullptr, false);
    const Json thinned = limit > 0 ? thinPoints(points, limit) : points;
    // sample_count is the stored count, so it still tells the full size when points were thinned.
    // Whether that happened is judged by comparing the two lists, not by the limit: 800 points
    // left at 800 report false.
    Json out = {{"dive_id", diveId.toStdString()},
                {"computer_id", r[1].isNull() ? Json(nullptr) : Json(r[1].toString().toStdString())},
                {"sample_count", r[5].toLongLong()},
                {"downsampled", thinned.size() < points.size()},
                {"points", thinned},
                {"events", Json::parse(r[4].toString().toStdString(), nullptr, false)},
                {"label", r[2].isNull() ? Json(nullptr) : Json(r[2].toString().toStdString())},
                {"position", r[0].toLongLong()}};
    return out;
}

// profileJson reads these by position, so a column may only be moved or inserted here together
// with its indexes there.
const QString profileColumns = QStringLiteral("position, computer_id, label, points, events, sample_count");

Reply listProfiles(Call &c) {
    const QString id = c.param("dive");
    // Called for the check alone: it ends the request when the caller may not read the dive. The
    // returned owner is not needed, since profiles are found by dive.
    readableDiveOwner(c.service, c.userId, id);
    Json out = Json::array();
    // Every profile is given with a limit of 5000, the same number getProfile uses when the client
    // names none. A dive without profiles gives an empty list, while getProfile answers not found.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT %1 FROM dive_profiles WHERE dive_id = ? ORDER BY position")
                 .arg(profileColumns),
             {id}))
        out.push_back(profileJson(id, r, 5000));
    return Reply::json(200, out);
}

Reply getProfile(Call &c) {
    const QString id = c.param("dive");
    readableDiveOwner(c.service, c.userId, id);
    // At least 2 points can be asked for, so the 0 that means no thinning to profileJson cannot
    // come from the client.
    const int limit = int(queryInteger(c, "points", 5000, 2, 100'000));
    QString sql = QStringLiteral("SELECT %1 FROM dive_profiles WHERE dive_id = ?").arg(profileColumns);
    QVariantList binds{id};
    if (c.request.hasQuery(QStringLiteral("computer_id"))) {
        sql += QStringLiteral(" AND computer_id = ?");
        binds << c.request.queryValue(QStringLiteral("computer_id"));
    }
    // Of several profiles the one with the lowest position is taken; with computer_id, the lowest
    // among that computer's.
    const auto r = c.service.store().row(sql + QStringLiteral(" ORDER BY position LIMIT 1"), binds);
    if (!r) notFound();
    return Reply::json(200, profileJson(id, *r, limit));
}

// Writes to position 0 only, and opens no transaction of its own, so a caller with more to write
// wraps it in its own write.
void storeProfile(Service &s, const QString &diveId, const std::optional<QString> &computerId,
                  const std::optional<QString> &label, const Json &points, const Json &events) {
    // The values carry no column names, so their order must match the table. The sample count is
    // taken from the points themselves and cannot differ from them. A missing computer or label
    // becomes NULL.
    s.store().exec(QStringLiteral("INSERT OR REPLACE INTO dive_profiles VALUES (?, 0, ?, ?, ?, ?, ?)"),
                   {diveId, orNullVariant(computerId), orNullVariant(label),
                    QString::fromStdString(points.dump()), QString::fromStdString(events.dump()),
                    qint64(points.size())});
}

// Stores the points the client sends as the profile at position 0, after checking all of them.
Reply putProfile(Call &c) {
    const QString id = c.param("dive");
    requireOwn(c.service, "dives", id, c.userId);
    const Json body = c.body();
    const Fields f(body);
    const auto computer = f.optText("computer_id", 100);
    const Json *list = f.optArray("points", 100'000);
    if (!list) f.refuse("points", "is required");
    // Points are rebuilt rather than stored as sent: only the four keys below are taken over. t
    // and d are always present, 0 when missing; c and p appear only when given. So {"t": 10, "d":
    // 5.2, "x": 1} is stored as t 10 and d 5.2.
    Json points = Json::array();
    for (const Json &p : *list) {
        if (!p.is_object()) f.refuse("points", "must be a list of objects");
        const Fields pf(p);
        Json point = {{"t", pf.optInteger("t", 0, 172'800).value_or(0)},
                      {"d", pf.optNumber("d", 0, 400).value_or(0)}};
        if (const auto t = pf.optNumber("c", -5, 60)) point["c"] = *t;
        if (const auto pr = pf.optNumber("p", 0, 400)) point["p"] = *pr;
        points.push_back(point);
    }
    // A profile sent this way carries no label and an empty list of events.
    c.service.store().write(
        [&] { storeProfile(c.service, id, computer, std::nullopt, points, Json::array()); });
    // Reads position 0 because that is where storeProfile just wrote, which is also why the row is
    // used without a check. The limit of 0 returns every stored point.
    const auto r = c.service.store().row(
        QStringLiteral("SELECT %1 FROM dive_profiles WHERE dive_id = ? AND position = 0").arg(profileColumns),
        {id});
    return Reply::json(200, profileJson(id, *r, 0));
}

// Removes the profiles at every position, not just the one getProfile shows. It answers 204 also
// when there were none.
Reply deleteProfile(Call &c) {
    const QString id = c.param("dive");
    requireOwn(c.service, "dives", id, c.userId);
    c.service.store().exec(QStringLiteral("DELETE FROM dive_profiles WHERE dive_id = ?"), {id});
    return Reply::empty(204);
}

// Reads six columns starting at index at, so a query may put its own columns in front.
// sightingSelect has two before them, hence the 2 in sightingJson.
Json taxonJson(const Row &r, int at) {
    // id, scientific_name, vernacular_en, vernacular_nl, kingdom, worms_aphia_id
    return Json{{"id", r[at].toString().toStdString()},
                {"scientific_name", r[at + 1].toString().toStdString()},
                {"vernacular_en", r[at + 2].toString().toStdString()},
                {"vernacular_nl", r[at + 3].toString().toStdString()},
                {"kingdom", r[at + 4].toString().toStdString()},
                {"worms_aphia_id", r[at + 5].toLongLong()}};
}

// The inner join leaves out a sighting whose taxon is not in taxa. sightingJson and taxonJson read
// these columns by index, so their order is fixed.
const QString sightingSelect = QStringLiteral(
    "SELECT s.id, s.dive_id, t.id, t.scientific_name, t.vernacular_en, t.vernacular_nl, t.kingdom,"
    " t.worms_aphia_id FROM dive_sightings s JOIN taxa t ON t.id = s.taxon_id");

// count, notes and media are constants in the answer; the query does not read them from the store.
Json sightingJson(const Row &r) {
    return Json{{"id", r[0].toString().toStdString()},
                {"dive_id", r[1].toString().toStdString()},
                {"count", 1},
                {"notes", nullptr},
                {"media", Json::array()},
                {"taxon", taxonJson(r, 2)}};
}

Reply listSightings(Call &c) {
    const QString id = c.param("dive");
    // Viewers the dive is shared with may read its sightings; adding and deleting them is for the
    // owner.
    readableDiveOwner(c.service, c.userId, id);
    Json out = Json::array();
    for (const Row &r : c.service.store().rows(
             sightingSelect + QStringLiteral(" WHERE s.dive_id = ? ORDER BY s.created_at"), {id}))
        out.push_back(sightingJson(r));
    return Reply::json(200, out);
}

Reply addSighting(Call &c) {
    const QString id = c.param("dive");
    requireOwn(c.service, "dives", id, c.userId);
    const Json body = c.body();
    const QString taxon = Fields(body).text("taxon_id", 100);
    // Checked before the insert so that an unknown id becomes a 422. It also means the joined read
    // at the end finds its taxon, and so the new row.
    if (!c.service.store().row(QStringLiteral("SELECT 1 FROM taxa WHERE id = ?"), {taxon}))
        throw HttpError(422, QStringLiteral("Unknown taxon"));
    const QString sighting = newId();
    c.service.store().exec(QStringLiteral("INSERT INTO dive_sightings VALUES (?, ?, ?, ?)"),
                           {sighting, id, taxon, Service::now()});
    return Reply::json(201, sightingJson(*c.service.store().row(
                                sightingSelect + QStringLiteral(" WHERE s.id = ?"), {sighting})));
}

Reply deleteSighting(Call &c) {
    const QString id = c.param("dive");
    requireOwn(c.service, "dives", id, c.userId);
    Store &db = c.service.store();
    int removed = 0;
    db.write([&] {
        db.exec(
            QStringLiteral("DELETE FROM media_links WHERE entity_type = 'dive_sighting' AND entity_id = ?"),
            {c.param("sighting")});
        removed = db.exec(QStringLiteral("DELETE FROM dive_sightings WHERE id = ? AND dive_id = ?"),
                          {c.param("sighting"), id});
    });
    if (!removed) notFound();
    return Reply::empty(204);
}

// Sets or takes away the caller's heart and answers with the new state, so the client needs no
// second request.
Reply heart(Call &c, bool set) {
    const QString id = c.param("dive");
    // Hearts are what viewers give: the owner, and linked buddies the dive is shared with.
    readableDiveOwner(c.service, c.userId, id);
    Store &db = c.service.store();
    // Either way the request can be repeated: a second heart is ignored, and deleting one that is
    // not there removes nothing.
    if (set)
        db.exec(QStringLiteral("INSERT OR IGNORE INTO dive_hearts VALUES (?, ?, ?)"),
                {id, c.userId, Service::now()});
    else
        db.exec(QStringLiteral("DELETE FROM dive_hearts WHERE dive_id = ? AND user_id = ?"), {id, c.userId});
    // An aggregate without GROUP BY gives one row even when there are no hearts, so the row needs
    // no check. SUM is then NULL, which reads as 0 and makes hearted false. With three hearts, one
    // of them the caller's, the answer is 3 and true.
    const auto r =
        db.row(QStringLiteral("SELECT COUNT(*), SUM(user_id = ?) FROM dive_hearts WHERE dive_id = ?"),
               {c.userId, id});
    return Reply::json(200,
                       Json{{"heart_count", (*r)[0].toLongLong()}, {"hearted", (*r)[1].toLongLong() > 0}});
}

// Keeps the dump with the dive and, when it can be read, takes the profile and the computer's
// details from it.
Reply attachImport(Call &c) {
    const QString id = c.param("dive");
    requireOwn(c.service, "dives", id, c.userId);
    const Json body = c.body();
    const Fields f(body);
    const QString kind = f.text("kind", 50);
    const QString dump = f.text("dump", 20 * 1024 * 1024);
    const qint64 index = f.optInteger("index", 0, 100'000).value_or(0);
    // Parsing is tried whatever the kind says. Only the kind "libdivecomputer" requires it to
    // succeed; a dump of another kind is stored even when it cannot be read.
    std::optional<Dump> parsed = readDump(dump.toUtf8());
    if (kind == QLatin1String("libdivecomputer") && !parsed)
        throw HttpError(422, QStringLiteral("The dump is not in the format pelarvinde.libdc/1"));
    // The index counts from 0: a dump of two dives takes 0 and 1. A missing index means the first
    // dive, so a readable dump without dives is refused here too.
    if (parsed && index >= parsed->dives.size())
        throw HttpError(422, QStringLiteral("\"index\" names no dive of the dump"));
    Store &db = c.service.store();
    const QString importId = newId();
    // The import, the profile and the changed document are one write, so the dive does not name a
    // computer whose profile was not stored.
    db.write([&] {
        db.exec(QStringLiteral("INSERT INTO dive_imports VALUES (?, ?, ?, ?, ?, ?)"),
                {importId, id, kind, dump, index, Service::now()});
        // Leaves only the lambda. The import row above stays, and the dive's profile and document
        // are left as they were.
        if (!parsed) return;
        const DumpDive &dive = parsed->dives[int(index)];
        // The serial serves as the computer_id and the model as the label, so getProfile finds
        // this profile by serial.
        storeProfile(c.service, id, parsed->serial, parsed->model, *dive.points, *dive.events);
        const auto r = db.row(QStringLiteral("SELECT doc FROM dives WHERE id = ?"), {id});
        Json doc = docOf(*r, 0);
        // Vendor is written as an explicit null, while model and serial are left out when the dump
        // has none.
        Json computer = {{"source", "libdivecomputer"}, {"vendor", nullptr}};
        if (parsed->model) computer["model"] = parsed->model->toStdString();
        if (parsed->serial) computer["serial"] = parsed->serial->toStdString();
        computer["sample_count"] = dive.points->size();
        // Replaces the whole list: computers named in the document before are dropped. The other
        // keys of the document are kept.
        doc["computers"] = Json::array({computer});
        db.exec(QStringLiteral("UPDATE dives SET doc = ?, updated_at = ? WHERE id = ?"),
                {QString::fromStdString(doc.dump()), Service::now(), id});
    });
    return Reply::json(200, Json{{"id", importId.toStdString()}, {"dive_id", id.toStdString()}});
}

} // namespace

// The gate for reading a dive: returns its owner, or ends the request. An unknown dive and one
// that is not shared with the caller get the same not found, so the answer does not tell whether
// the id exists.
QString readableDiveOwner(Service &s, const QString &userId, const QString &diveId) {
    const auto r = s.store().row(QStringLiteral("SELECT user_id FROM dives WHERE id = ?"), {diveId});
    if (!r) notFound();
    const QString owner = (*r)[0].toString();
    if (owner == userId) return owner;
    // sharedWithMe holds the first question mark, so the viewer is bound before the dive. Since it
    // also asks for an accepted link, an unlinked buddy is turned away although the share row is
    // still there.
    if (!s.store().row(QStringLiteral("SELECT 1") + sharedWithMe + QStringLiteral(" AND d.id = ?"),
                       {userId, diveId}))
        notFound();
    return owner;
}

// The names in braces are the ones the handlers pass to c.param, so renaming one here means
// renaming it there.
void addDiveRoutes(Router &r) {
    r.add("GET", QStringLiteral("/dives"), listDives);
    r.add("POST", QStringLiteral("/dives"), createDive, diveBody);
    // This path also fits the shape of /dives/{dive}, with "preview" as the id; it is registered
    // ahead of that pattern.
    r.add("GET", QStringLiteral("/dives/preview"), preview);
    r.add("GET", QStringLiteral("/dives/{dive}"), getDive);
    r.add("PATCH", QStringLiteral("/dives/{dive}"), patchDive, diveBody);
    r.add("DELETE", QStringLiteral("/dives/{dive}"), deleteDive);
    r.add("GET", QStringLiteral("/dives/{dive}/exclusive-media"), exclusive);
    r.add("GET", QStringLiteral("/dives/{dive}/profiles"), listProfiles);
    r.add("GET", QStringLiteral("/dives/{dive}/profile"), getProfile);
    r.add("PUT", QStringLiteral("/dives/{dive}/profile"), putProfile, profileBody);
    r.add("DELETE", QStringLiteral("/dives/{dive}/profile"), deleteProfile);
    r.add("GET", QStringLiteral("/dives/{dive}/sightings"), listSightings);
    r.add("POST", QStringLiteral("/dives/{dive}/sightings"), addSighting);
    r.add("DELETE", QStringLiteral("/dives/{dive}/sightings/{sighting}"), deleteSighting);
    // heart takes a second argument, so the two routes wrap it: PUT sets, DELETE takes away.
    r.add("PUT", QStringLiteral("/dives/{dive}/heart"), [](Call &c) { return heart(c, true); });
    r.add("DELETE", QStringLiteral("/dives/{dive}/heart"), [](Call &c) { return heart(c, false); });
    r.add("POST", QStringLiteral("/dives/{dive}/attach-import"), attachImport, dumpBody);
}

// Lets other source files reach storeProfile, which is local to this one. The same rules hold: it
// writes position 0 and leaves the transaction to the caller.
void storeDiveProfile(Service &s, const QString &diveId, const std::optional<QString> &computerId,
                      const std::optional<QString> &label, const Json &points, const Json &events) {
    storeProfile(s, diveId, computerId, label, points, events);
}

} // namespace localservice
