// A trip's journal: its dives and the moments its owner wrote at the surface, each with
// the reactions and comments of the owner and the buddies who may view the trip, and the
// read-only journal that a public link opens.
#include "accounts.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "tripmoments.h"

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The kinds a path may name, also stored as moment_kind with comments and reactions. socialTarget
// looks up "dive" in dives and anything else in trip_moments, so a word added here needs its own
// branch there.
const QStringList tripMomentKinds{QStringLiteral("dive"), QStringLiteral("surface")};

// What the access check found out, passed on so that handlers need not query again: ownerId scopes
// the dive lookups, name goes into notices, and owner separates changing the journal from viewing
// it.
struct TripAccess {
    QString ownerId;
    QString name;
    bool owner = false;
};

// The owner, or a viewer while the two accounts stay linked; 404 for anyone else.
TripAccess tripAccessOf(Call &c, const QString &tripId) {
    // Groups of another kind share this table, so without the kind condition their ids would pass
    // as trips.
    const auto r = c.service.store().row(
        QStringLiteral("SELECT user_id, name FROM catalog_groups WHERE id = ? AND kind = 'trip'"), {tripId});
    if (!r) notFound();
    TripAccess access{(*r)[0].toString(), (*r)[1].toString(), false};
    access.owner = access.ownerId == c.userId;
    if (access.owner) return access;
    const bool viewer =
        c.service.store()
            .row(QStringLiteral("SELECT 1 FROM trip_viewers WHERE trip_id = ? AND user_id = ?"), {tripId, c.userId})
            .has_value();
    // The link between the accounts is checked on every call, so a trip_viewers row that outlives
    // it opens nothing. The answer is the same 404 as for an unknown trip, which keeps a stranger
    // from learning that the id exists.
    if (!viewer || !linkedAccounts(c.service, c.userId, access.ownerId)) notFound();
    return access;
}

// Answers 403 rather than 404, because a TripAccess exists only once tripAccessOf has let the
// caller see the trip. Call it before any write to a moment's own row.
void requireTripOwner(const TripAccess &access) {
    if (!access.owner) throw HttpError(403, QStringLiteral("forbidden"), QStringLiteral("Only the trip's owner may"));
}

QString tripMediaUrl(const Request &request, const QString &mediaId) {
    return Service::baseUrl(request) + QStringLiteral("/media/") + mediaId + QStringLiteral("/content");
}

// The photo count and the first photo of an entity's gallery.
void addTripGallery(Service &s, const Request *request, Json &out, const QString &ownerId, const QString &type,
                    const QString &entityId) {
    // Count and cover come from the same rows, so they agree: only stored media belonging to
    // ownerId counts, and the lowest sort_order, then the earliest link, gives the cover. A link
    // to another account's media adds nothing.
    const auto rows = s.store().rows(
        QStringLiteral("SELECT l.media_id FROM media_links l JOIN media m ON m.id = l.media_id"
                       " WHERE l.entity_type = ? AND l.entity_id = ? AND m.user_id = ? AND m.state = 'stored'"
                       " ORDER BY l.sort_order, l.created_at"),
        {type, entityId, ownerId});
    out["photo_count"] = rows.size();
    // Without a request there is no base for the address, so cover_url is left out while
    // photo_count is still written, as 0 for an empty gallery.
    if (!rows.isEmpty() && request)
        out["cover_url"] = tripMediaUrl(*request, rows.first()[0].toString()).toStdString();
}

// Adds flat keys to out, which tripSocialJson reads back by name, so a key renamed here must be
// renamed there too. Moments are told apart by trip, kind and id together, since a dive and a
// surface moment come from different tables.
void addTripSocialCounts(Service &s, Json &out, const QString &tripId, const QString &kind, const QString &momentId,
                         const QString &viewerId) {
    const QVariantList key{tripId, kind, momentId};
    Store &db = s.store();
    out["heart_count"] = db.value(QStringLiteral("SELECT COUNT(*) FROM trip_moment_reactions WHERE trip_id = ?"
                                                 " AND moment_kind = ? AND moment_id = ? AND kind = 'heart'"),
                                  key)
                             .toLongLong();
    out["thumb_count"] = db.value(QStringLiteral("SELECT COUNT(*) FROM trip_moment_reactions WHERE trip_id = ?"
                                                 " AND moment_kind = ? AND moment_id = ? AND kind = 'thumb'"),
                                  key)
                             .toLongLong();
    out["comment_count"] = db.value(QStringLiteral("SELECT COUNT(*) FROM trip_moment_comments WHERE trip_id = ?"
                                                   " AND moment_kind = ? AND moment_id = ?"),
                                    key)
                               .toLongLong();
    // An empty viewerId stands for a reader without an account. The key viewer_reaction is then
    // absent, whereas null means that a known viewer has not reacted.
    if (viewerId.isEmpty()) return;
    // A single value is enough because putReaction deletes a person's earlier reaction before it
    // inserts the new one.
    const QVariant mine = db.value(QStringLiteral("SELECT kind FROM trip_moment_reactions WHERE trip_id = ?"
                                                  " AND moment_kind = ? AND moment_id = ? AND user_id = ?"),
                                   {tripId, kind, momentId, viewerId});
    out["viewer_reaction"] = mine.isNull() ? Json(nullptr) : Json(mine.toString().toStdString());
}

// Reads the row by position, so r must be selected with surfaceColumns. The row's own user_id, not
// the viewer's, picks the gallery, and so a buddy sees the owner's photos.
Json surfaceMomentJson(Service &s, const Request *request, const Row &r, const QString &viewerId) {
    // id, trip_id, user_id, title, body, occurred_at, latitude, longitude
    const QString id = r[0].toString();
    Json out{{"id", id.toStdString()},
             {"trip_id", r[1].toString().toStdString()},
             {"kind", "surface"},
             {"title", r[3].toString().toStdString()},
             {"body", r[4].toString().toStdString()},
             {"occurred_at", instantJson(r[5].toLongLong())}};
    // A missing position is left out instead of being sent as 0, which would be a real place on
    // the map.
    if (!r[6].isNull()) out["latitude"] = r[6].toDouble();
    if (!r[7].isNull()) out["longitude"] = r[7].toDouble();
    addTripGallery(s, request, out, r[2].toString(), QStringLiteral("trip_moment"), id);
    addTripSocialCounts(s, out, r[1].toString(), QStringLiteral("surface"), id, viewerId);
    return out;
}

// The order is relied on by surfaceMomentJson and by tripJournalItems, which sorts on r[5]. Add a
// new column at the end, or every index after it shifts.
const QString surfaceColumns =
    QStringLiteral("id, trip_id, user_id, title, body, occurred_at, latitude, longitude");

// The journal in time order: the trip's dives and its surface moments.
Json tripJournalItems(Service &s, const Request *request, const QString &tripId, const QString &ownerId,
                      const QString &viewerId) {
    // Each item travels with its raw time, so the sort compares integers and does not depend on
    // how instantJson writes an instant.
    QList<std::pair<qint64, Json>> items;
    // The left join keeps dives that have no site. The owner condition on sites belongs in the ON
    // clause: a site of another account then yields nulls, while in WHERE it would drop the dive
    // from the journal.
    for (const Row &r : s.store().rows(
             QStringLiteral("SELECT d.id, d.started_at, st.name, st.latitude, st.longitude,"
                            " json_extract(d.doc, '$.notes') FROM dives d"
                            " LEFT JOIN sites st ON st.id = d.site_id AND st.user_id = d.user_id"
                            " WHERE d.user_id = ? AND json_extract(d.doc, '$.trip_id') = ?"
                            " ORDER BY d.started_at, d.id"),
             {ownerId, tripId})) {
        const QString id = r[0].toString();
        // A dive has no row in trip_moments; its own id serves as the moment id, and together with
        // the kind "dive" it finds the reactions and comments. The text is the dive's notes, or
        // empty if there are none.
        Json m{{"id", id.toStdString()},
               {"trip_id", tripId.toStdString()},
               {"kind", "dive"},
               {"dive_id", id.toStdString()},
               {"title", ""},
               {"body", r[5].isNull() ? std::string() : r[5].toString().toStdString()},
               {"occurred_at", instantJson(r[1].toLongLong())}};
        if (!r[2].isNull()) m["place"] = r[2].toString().toStdString();
        if (!r[3].isNull() && !r[4].isNull()) {
            m["latitude"] = r[3].toDouble();
            m["longitude"] = r[4].toDouble();
        }
        addTripGallery(s, request, m, ownerId, QStringLiteral("dive"), id);
        addTripSocialCounts(s, m, tripId, QStringLiteral("dive"), id, viewerId);
        items.emplace_back(r[1].toLongLong(), std::move(m));
    }
    for (const Row &r :
         s.store().rows(QStringLiteral("SELECT %1 FROM trip_moments WHERE trip_id = ? ORDER BY occurred_at, id")
                            .arg(surfaceColumns),
                        {tripId}))
        items.emplace_back(r[5].toLongLong(), surfaceMomentJson(s, request, r, viewerId));
    // Both queries deliver their rows ordered by time and id, and a stable sort keeps that order
    // among equal times, with dives first. A dive at 1000 and surface moments at 900 and 1000 come
    // out as surface 900, dive 1000, surface 1000.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Json out = Json::array();
    for (auto &item : items)
        out.push_back(std::move(item.second));
    return out;
}

// Two ids go in: the owner's selects the dives, and the caller's selects viewer_reaction. Swapping
// them would show a buddy no dives of the owner.
Reply listMoments(Call &c) {
    const QString trip = c.param("trip");
    const TripAccess access = tripAccessOf(c, trip);
    return Reply::json(200, Json{{"items", tripJournalItems(c.service, &c.request, trip, access.ownerId, c.userId)}});
}

// Both ids must match, so a moment of another trip gives 404. patchMoment and deleteMoment call
// this before they write, because their statements on trip_moments name the moment's id alone.
Row surfaceRow(Call &c, const QString &trip, const QString &moment) {
    const auto r = c.service.store().row(
        QStringLiteral("SELECT %1 FROM trip_moments WHERE id = ? AND trip_id = ?").arg(surfaceColumns), {moment, trip});
    if (!r) notFound();
    return *r;
}

// Latitude and longitude come together or not at all.
std::optional<std::pair<double, double>> surfacePosition(const Fields &f) {
    const auto lat = f.optNumber("latitude", -90, 90);
    const auto lon = f.optNumber("longitude", -180, 180);
    // The refusal names the absent half: a latitude of 12.5 alone is refused on "longitude". The
    // lines below read both values after testing only lat, so they count on refuse not returning.
    if (lat.has_value() != lon.has_value()) f.refuse(lat ? "longitude" : "latitude", "comes with the other");
    if (!lat) return std::nullopt;
    return std::pair{*lat, *lon};
}

// Ownership is settled before the body is read, so a stranger gets 404 and a viewer 403 whatever
// they send. Title, body and position may be left out, and a missing text is stored as an empty
// string; occurred_at is read with the required form, instant.
Reply createMoment(Call &c) {
    const QString trip = c.param("trip");
    requireTripOwner(tripAccessOf(c, trip));
    const Json body = c.body();
    const Fields f(body);
    const QString title = f.optText("title", 200).value_or(QString()).trimmed();
    const QString text = f.optText("body", 8000).value_or(QString()).trimmed();
    const qint64 when = f.instant("occurred_at");
    const auto position = surfacePosition(f);
    const QString id = newId();
    // The caller is the trip's owner at this point, so user_id holds the owner's id.
    // surfaceMomentJson and tripMomentOwner both build on that.
    c.service.store().exec(
        QStringLiteral("INSERT INTO trip_moments (id, trip_id, user_id, title, body, occurred_at, latitude,"
                       " longitude, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, trip, c.userId, title, text, when, position ? QVariant(position->first) : QVariant(),
         position ? QVariant(position->second) : QVariant(), Service::now()});
    return Reply::json(201, surfaceMomentJson(c.service, &c.request, surfaceRow(c, trip, id), c.userId));
}

// Changes only the fields that the body names. Presence is tested with has, because an absent
// title must leave the stored one alone while an empty title clears it.
Reply patchMoment(Call &c) {
    const QString trip = c.param("trip");
    const QString moment = c.param("moment");
    requireTripOwner(tripAccessOf(c, trip));
    // Called for its 404 alone; without it, an update for an unknown id would match no row and go
    // unnoticed until the read at the end.
    surfaceRow(c, trip, moment);
    const Json body = c.body();
    const Fields f(body);
    Store &db = c.service.store();
    // Fields are checked between the updates, so a bad position can be refused after the title was
    // already written. Whether the row then stays unchanged rests on write undoing the earlier
    // statements.
    db.write([&] {
        if (f.has("title"))
            db.exec(QStringLiteral("UPDATE trip_moments SET title = ? WHERE id = ?"),
                    {f.optText("title", 200).value_or(QString()).trimmed(), moment});
        if (f.has("body"))
            db.exec(QStringLiteral("UPDATE trip_moments SET body = ? WHERE id = ?"),
                    {f.optText("body", 8000).value_or(QString()).trimmed(), moment});
        if (const auto when = f.optInstant("occurred_at"))
            db.exec(QStringLiteral("UPDATE trip_moments SET occurred_at = ? WHERE id = ?"), {*when, moment});
        // One key is enough to enter, but surfacePosition wants both values, so sending a new
        // latitude alone is refused even if the row already has a longitude. When neither key
        // yields a value, both columns become null and the position is removed.
        if (f.has("latitude") || f.has("longitude")) {
            const auto position = surfacePosition(f);
            db.exec(QStringLiteral("UPDATE trip_moments SET latitude = ?, longitude = ? WHERE id = ?"),
                    {position ? QVariant(position->first) : QVariant(),
                     position ? QVariant(position->second) : QVariant(), moment});
        }
    });
    return Reply::json(200, surfaceMomentJson(c.service, &c.request, surfaceRow(c, trip, moment), c.userId));
}

// Removes the moment along with what refers to it by id, all in one write. Anything new that is
// stored per surface moment needs its own statement here.
Reply deleteMoment(Call &c) {
    const QString trip = c.param("trip");
    const QString moment = c.param("moment");
    requireTripOwner(tripAccessOf(c, trip));
    surfaceRow(c, trip, moment);
    Store &db = c.service.store();
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM trip_moments WHERE id = ?"), {moment});
        // The kind is part of the condition so that comments on a dive are left alone, even if its
        // id were the same.
        db.exec(QStringLiteral("DELETE FROM trip_moment_comments WHERE trip_id = ? AND moment_kind = 'surface'"
                               " AND moment_id = ?"),
                {trip, moment});
        db.exec(QStringLiteral("DELETE FROM trip_moment_reactions WHERE trip_id = ? AND moment_kind = 'surface'"
                               " AND moment_id = ?"),
                {trip, moment});
        // Only the links to the photos go; the media rows themselves are not touched here.
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'trip_moment' AND entity_id = ?"),
                {moment});
    });
    return Reply::empty(204);
}

// The moment named by the path, of the trip; 404 otherwise.
TripAccess socialTarget(Call &c, QString &kind, QString &moment) {
    // Fills kind and moment from the path for the caller and returns the access it found. The
    // social handlers start with this call, since the helpers they use afterwards check nothing
    // themselves.
    const QString trip = c.param("trip");
    kind = c.param("kind");
    moment = c.param("moment");
    if (!tripMomentKinds.contains(kind)) notFound();
    const TripAccess access = tripAccessOf(c, trip);
    // A dive counts as a moment of this trip only if it belongs to the trip's owner and its
    // document names the trip. Once a dive is moved to another trip, its old path gives 404.
    const bool found =
        kind == QLatin1String("dive")
            ? c.service.store()
                  .row(QStringLiteral("SELECT 1 FROM dives WHERE id = ? AND user_id = ?"
                                      " AND json_extract(doc, '$.trip_id') = ?"),
                       {moment, access.ownerId, trip})
                  .has_value()
            : c.service.store()
                  .row(QStringLiteral("SELECT 1 FROM trip_moments WHERE id = ? AND trip_id = ?"), {moment, trip})
                  .has_value();
    if (!found) notFound();
    return access;
}

// Reads by position, so the selects in addComment and tripSocialJson must list the same seven
// columns in the same order. "mine" depends on viewerId, so the result suits that one reader only.
Json tripCommentJson(const Row &r, const QString &viewerId, Service &s) {
    // id, trip_id, moment_kind, moment_id, body, author_id, created_at
    const QString author = r[5].toString();
    return Json{{"id", r[0].toString().toStdString()},        {"trip_id", r[1].toString().toStdString()},
                {"moment_kind", r[2].toString().toStdString()}, {"moment_id", r[3].toString().toStdString()},
                {"body", r[4].toString().toStdString()},        {"author_id", author.toStdString()},
                {"author_name", personName(s, author).toStdString()},
                {"created_at", instantJson(r[6].toLongLong())}, {"mine", author == viewerId}};
}

// Reshapes the flat counts into the nested answer and adds the comments, oldest first, with the id
// settling equal times. getSocial and putReaction share it, so a client can replace its whole view
// with the answer to a reaction.
Json tripSocialJson(Call &c, const QString &kind, const QString &moment) {
    const QString trip = c.param("trip");
    Json counts;
    addTripSocialCounts(c.service, counts, trip, kind, moment, c.userId);
    Json out{{"reactions", Json{{"heart", counts["heart_count"]}, {"thumb", counts["thumb_count"]}}},
             {"viewer_reaction", counts["viewer_reaction"]},
             {"comments_count", counts["comment_count"]},
             {"comments", Json::array()}};
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id, trip_id, moment_kind, moment_id, body, author_id, created_at"
                            " FROM trip_moment_comments WHERE trip_id = ? AND moment_kind = ? AND moment_id = ?"
                            " ORDER BY created_at, id"),
             {trip, kind, moment}))
        out["comments"].push_back(tripCommentJson(r, c.userId, c.service));
    return out;
}

// The owner hears of what a viewer said or felt about a moment.
void tellTripOwner(Call &c, const TripAccess &access, const char *kind, const QString &moment, NoticeWords words) {
    // An owner who comments or reacts on their own trip gets no notice. Below, kind is the kind of
    // notice, not "dive" or "surface".
    if (access.owner) return;
    raiseNotice(c.service, access.ownerId, QString::fromLatin1(kind), words, personName(c.service, c.userId), QString(),
                Json{{"trip_id", c.param("trip").toStdString()},
                     {"trip_name", access.name.toStdString()},
                     {"moment_id", moment.toStdString()}});
}

// Viewer and owner get the same answer, so the access returned by socialTarget is dropped and the
// call serves for its checks and the two values it fills in.
Reply getSocial(Call &c) {
    QString kind, moment;
    socialTarget(c, kind, moment);
    return Reply::json(200, tripSocialJson(c, kind, moment));
}

Reply addComment(Call &c) {
    QString kind, moment;
    const TripAccess access = socialTarget(c, kind, moment);
    const Json body = c.body();
    const QString text = Fields(body).text("body", 2000).trimmed();
    // Tested after trimming, so a comment made only of spaces is refused too.
    if (text.isEmpty()) Fields(body).refuse("body", "is empty");
    const QString id = newId();
    c.service.store().exec(
        QStringLiteral("INSERT INTO trip_moment_comments (id, trip_id, moment_kind, moment_id, body, author_id,"
                       " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, c.param("trip"), kind, moment, text, c.userId, Service::now()});
    tellTripOwner(c, access, "trip_moment_comment", moment, NoticeWords::TripComment);
    const auto r = c.service.store().row(
        QStringLiteral("SELECT id, trip_id, moment_kind, moment_id, body, author_id, created_at"
                       " FROM trip_moment_comments WHERE id = ?"),
        {id});
    return Reply::json(201, tripCommentJson(*r, c.userId, c.service));
}

Reply deleteComment(Call &c) {
    QString kind, moment;
    const TripAccess access = socialTarget(c, kind, moment);
    // The comment must sit under the very trip, kind and moment in the path, otherwise the owner
    // of one trip could name a comment from another. After this check the delete can go by id
    // alone.
    const auto r = c.service.store().row(
        QStringLiteral("SELECT author_id FROM trip_moment_comments WHERE id = ? AND trip_id = ? AND moment_kind = ?"
                       " AND moment_id = ?"),
        {c.param("comment"), c.param("trip"), kind, moment});
    if (!r) notFound();
    // Authors take back their own words; the owner keeps the trip's page clean.
    if (!access.owner && (*r)[0].toString() != c.userId)
        throw HttpError(403, QStringLiteral("forbidden"), QStringLiteral("Not your comment"));
    c.service.store().exec(QStringLiteral("DELETE FROM trip_moment_comments WHERE id = ?"), {c.param("comment")});
    return Reply::empty(204);
}

Reply putReaction(Call &c) {
    QString kind, moment;
    const TripAccess access = socialTarget(c, kind, moment);
    const Json body = c.body();
    const Fields f(body);
    // The body's "kind" is the reaction, while the local kind is the moment's. A missing key is
    // refused because optWord alone could not tell it from null, which is a valid wish to take the
    // reaction back.
    if (!f.has("kind")) f.refuse("kind", "is required (null takes the reaction back)");
    const auto reaction = f.optWord("kind", {QStringLiteral("heart"), QStringLiteral("thumb")});
    Store &db = c.service.store();
    // Deleting first leaves at most one reaction per person and moment. Going from heart to thumb
    // lowers heart_count by one and raises thumb_count by one; null stops after the delete. Doing
    // both in one write keeps the two steps together.
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM trip_moment_reactions WHERE trip_id = ? AND moment_kind = ?"
                               " AND moment_id = ? AND user_id = ?"),
                {c.param("trip"), kind, moment, c.userId});
        if (reaction)
            db.exec(QStringLiteral("INSERT INTO trip_moment_reactions (trip_id, moment_kind, moment_id, user_id,"
                                   " kind, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                    {c.param("trip"), kind, moment, c.userId, *reaction, Service::now()});
    });
    // Taking a reaction back raises no notice.
    if (reaction)
        tellTripOwner(c, access, "trip_moment_reaction", moment, NoticeWords::TripReaction);
    return Reply::json(200, tripSocialJson(c, kind, moment));
}

// Whoever holds the link reads the journal; nothing here writes or reaches further.
Reply publicJournal(Call &c) {
    // Links are stored as full addresses, so the token is matched against the end of the address,
    // whatever host precedes it. For "abc" the suffix "/journal/abc" has 12 characters; in an
    // address of 30, substr starts at 30 - 12 + 1 = 19 and compares the last 12. The leading slash
    // stops "abc" from matching a longer token that ends the same way, and the length test keeps
    // the start from falling below 1.
    const QString suffix = QStringLiteral("/journal/") + c.param("token");
    const auto link = c.service.store().row(
        QStringLiteral("SELECT l.trip_id, g.user_id, g.name, g.started_on, g.ended_on FROM trip_journal_links l"
                       " JOIN catalog_groups g ON g.id = l.trip_id"
                       " WHERE length(l.url) >= length(?) AND substr(l.url, length(l.url) - length(?) + 1) = ?"),
        {suffix, suffix, suffix});
    if (!link) notFound();
    const QString trip = (*link)[0].toString();
    // The null request and the empty viewer already keep cover_url and viewer_reaction from being
    // written. Erasing an absent key does nothing, so the loop simply holds the public answer to
    // that shape if the shared builder changes.
    Json items = tripJournalItems(c.service, nullptr, trip, (*link)[1].toString(), QString());
    for (Json &item : items) {
        item.erase("viewer_reaction");
        item.erase("cover_url");
    }
    return Reply::json(200, Json{{"name", (*link)[2].toString().toStdString()},
                                 {"started_on", (*link)[3].isNull() ? Json(nullptr)
                                                                    : Json((*link)[3].toString().toStdString())},
                                 {"ended_on", (*link)[4].isNull() ? Json(nullptr)
                                                                  : Json((*link)[4].toString().toStdString())},
                                 {"items", items}});
}

} // namespace

// Applies the viewing rule of tripAccessOf for callers that have a moment's id but no trip path,
// so a change to that rule must be made in both places. A viewer too gets the owner's id back, not
// their own.
QString tripMomentOwner(Service &service, const QString &userId, const QString &momentId) {
    const auto r = service.store().row(
        QStringLiteral("SELECT m.user_id, m.trip_id FROM trip_moments m WHERE m.id = ?"), {momentId});
    if (!r) notFound();
    const QString owner = (*r)[0].toString();
    if (owner == userId) return owner;
    const bool viewer = service.store()
                            .row(QStringLiteral("SELECT 1 FROM trip_viewers WHERE trip_id = ? AND user_id = ?"),
                                 {(*r)[1], userId})
                            .has_value();
    if (!viewer || !linkedAccounts(service, userId, owner)) notFound();
    return owner;
}

// The names in braces must match what the handlers ask of c.param. Changing and deleting take no
// kind because they work on surface moments alone; a dive's entry is drawn from the dive itself.
// publicJournal is the one handler here that does not use c.userId.
void addTripMomentRoutes(Router &r) {
    r.add("GET", QStringLiteral("/trips/{trip}/moments"), listMoments);
    r.add("POST", QStringLiteral("/trips/{trip}/moments"), createMoment);
    r.add("PATCH", QStringLiteral("/trips/{trip}/moments/{moment}"), patchMoment);
    r.add("DELETE", QStringLiteral("/trips/{trip}/moments/{moment}"), deleteMoment);
    r.add("GET", QStringLiteral("/trips/{trip}/moments/{kind}/{moment}/social"), getSocial);
    r.add("POST", QStringLiteral("/trips/{trip}/moments/{kind}/{moment}/comments"), addComment);
    r.add("DELETE", QStringLiteral("/trips/{trip}/moments/{kind}/{moment}/comments/{comment}"), deleteComment);
    r.add("PUT", QStringLiteral("/trips/{trip}/moments/{kind}/{moment}/reactions"), putReaction);
    r.add("GET", QStringLiteral("/journal/{token}"), publicJournal, {false});
}

} // namespace localservice
