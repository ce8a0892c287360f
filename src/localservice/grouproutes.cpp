// Groups: cards, members with roles and moderation states, invitations and join requests,
// news and discussions with comments and reactions, and events.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "groups.h"
#include "notices.h"
#include "router.h"
#include "service.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The ids a group's module list may hold: groupPatch refuses a list naming anything else, so a new
// module has to be added here before it can be saved.
const QStringList groupModuleIds = {QStringLiteral("members"), QStringLiteral("events"), QStringLiteral("news"),
                                    QStringLiteral("discussions"), QStringLiteral("about")};

// Turns a column into the std::string the JSON values are built from. A null column comes out as
// an empty string, so where null must be told apart the callers test isNull() first and leave the
// key out.
std::string groupStd(const QVariant &v) {
    return v.toString().toStdString();
}

// The viewer's membership row: role, status, muted, suspended_until, suspended_open.
std::optional<Row> groupMemberRow(Service &s, const QString &groupId, const QString &userId) {
    // The column order is relied on by index throughout: 0 role, 1 status, 2 muted, 3 end of
    // suspension, 4 open suspension. No row means the person never joined, or that the row was
    // deleted by a refusal or an unblock; leaving keeps the row.
    return s.store().row(QStringLiteral("SELECT role, status, muted, suspended_until, suspended_open FROM group_members"
                                        " WHERE group_id = ? AND user_id = ?"),
                         {groupId, userId});
}

// A suspension without an end lasts until it is lifted; one with an end, until then.
bool groupSuspended(const Row &m) {
    // The open flag is looked at first and wins over whatever time column 3 holds. The size test
    // lets a row without a fifth column be judged by its end alone.
    if (m.size() > 4 && m[4].toInt() != 0) return true;
    // The end is compared with the clock on every read, so a timed suspension lapses by itself
    // without a write. The comparison is strict: at the very instant of the end the member is free
    // again, though the old time stays in the column.
    return !m[3].isNull() && m[3].toLongLong() > Service::now();
}

// True only for a suspension in force that has an end worth showing. An open one gives false, and
// so does one whose end has passed.
bool groupSuspensionEnds(const Row &m) {
    return groupSuspended(m) && !m[3].isNull() && !(m.size() > 4 && m[4].toInt() != 0);
}

// Describes one membership. The row must have the columns in groupMemberRow's order; groupMembers,
// which selects the user id as well, rebuilds such a row before calling.
Json groupMembershipJson(Service &s, const QString &userId, const Row &m) {
    Json out = {{"user_id", userId.toStdString()},
                {"role", groupStd(m[0])},
                {"status", groupStd(m[1])},
                {"display_name", personName(s, userId).toStdString()},
                {"muted", m[2].toInt() != 0},
                {"suspended", groupSuspended(m)}};
    // The key is sent only while the end lies ahead, so a client never sees a lapsed time. An open
    // suspension shows as "suspended" true with no end.
    if (groupSuspensionEnds(m)) out["suspended_until"] = instantJson(m[3].toLongLong());
    const QVariant avatar = s.store().value(QStringLiteral("SELECT avatar_media_id FROM users WHERE id = ?"), {userId});
    if (!avatar.isNull() && !avatar.toString().isEmpty()) out["avatar_media_id"] = groupStd(avatar);
    return out;
}

// The statement must have a single placeholder, which takes the group's id.
qint64 groupCount(Service &s, const QString &sql, const QString &groupId) {
    return s.store().value(sql, {groupId}).toLongLong();
}

// Builds the card of a group as one viewer sees it: the stored columns, fresh counts and the
// viewer's own standing. It checks existence but not visibility, so a caller must have checked
// that or picked the id by a query that did. Each card runs several queries of its own, which the
// list routes repeat for every row.
Json groupCardJson(Service &s, const QString &groupId, const QString &viewer) {
    const auto g = s.store().row(QStringLiteral("SELECT name, tagline, region, about, visibility, join_mode,"
                                                " cover_media_id, frozen, modules FROM groups WHERE id = ?"),
                                 {groupId});
    // The lines below dereference g, so they rely on notFound() leaving by an exception.
    if (!g) notFound();
    Json out = {{"id", groupId.toStdString()},
                {"name", groupStd((*g)[0])},
                {"tagline", groupStd((*g)[1])},
                {"region", groupStd((*g)[2])},
                {"about", groupStd((*g)[3])},
                {"visibility", groupStd((*g)[4])},
                {"join_mode", groupStd((*g)[5])},
                {"frozen", (*g)[7].toInt() != 0}};
    if (!(*g)[6].isNull()) out["cover_media_id"] = groupStd((*g)[6]);
    // Parsing runs with exceptions off: text that is not JSON gives a discarded value, which is no
    // array, and the card then shows an empty list instead of failing.
    const Json modules = Json::parse((*g)[8].toString().toStdString(), nullptr, false);
    out["modules"] = modules.is_array() ? modules : Json::array();
    // Only active members count; the invited, the asking, the blocked and those who left do not.
    out["members_count"] = groupCount(
        s, QStringLiteral("SELECT COUNT(*) FROM group_members WHERE group_id = ? AND status = 'active'"), groupId);
    out["events_count"] =
        groupCount(s, QStringLiteral("SELECT COUNT(*) FROM group_events WHERE group_id = ?"), groupId);
    out["discussions_count"] = groupCount(
        s, QStringLiteral("SELECT COUNT(*) FROM group_posts WHERE group_id = ? AND kind = 'discussion'"), groupId);
    // The viewer's standing is settled in steps: "none" without a row, then the row's status, then
    // "suspended" over that. For an active member under suspension viewer_status is "suspended"
    // while membership.status still reads "active".
    QString status = QStringLiteral("none");
    if (const auto m = groupMemberRow(s, groupId, viewer)) {
        status = (*m)[1].toString();
        out["membership"] = groupMembershipJson(s, viewer, *m);
        out["viewer_muted"] = (*m)[2].toInt() != 0;
        if (groupSuspended(*m)) {
            status = QStringLiteral("suspended");
            if (groupSuspensionEnds(*m)) out["viewer_suspended_until"] = instantJson((*m)[3].toLongLong());
        }
    }
    out["viewer_status"] = status.toStdString();
    return out;
}

// The group as `viewer` may see it: public groups to anyone, private ones to those
// invited, asking or in; 404 otherwise, so a private group's existence stays hidden.
void groupRequireVisible(Service &s, const QString &groupId, const QString &viewer) {
    // Only the visibility is read here, as a public group needs no membership lookup at all.
    const auto g = s.store().row(QStringLiteral("SELECT visibility FROM groups WHERE id = ?"), {groupId});
    if (!g) notFound();
    if ((*g)[0].toString() == QLatin1String("public")) return;
    // In a private group a row alone is not enough: someone who left or was blocked gets the same
    // 404 as a stranger.
    const auto m = groupMemberRow(s, groupId, viewer);
    if (!m || !QStringList{QStringLiteral("active"), QStringLiteral("invited"), QStringLiteral("requested")}.contains(
                  (*m)[1].toString()))
        notFound();
}

// Tests the frozen flag and nothing else. The routes call it after their membership or visibility
// check, so that an outsider to a private group meets the 404 and does not learn that the group is
// frozen.
void groupRequireWritable(Service &s, const QString &groupId) {
    if (s.store().value(QStringLiteral("SELECT frozen FROM groups WHERE id = ?"), {groupId}).toInt() != 0)
        throw HttpError(409, QStringLiteral("group_frozen"));
}

// An active member; blocked and suspended members and the muted (when `speaking`) may not write.
Row groupRequireActive(Service &s, const QString &groupId, const QString &userId, bool speaking) {
    // Visibility comes first so that a stranger to a private group gets 404; the 403 below would
    // give away that it exists.
    groupRequireVisible(s, groupId, userId);
    const auto m = groupMemberRow(s, groupId, userId);
    if (!m || (*m)[1].toString() != QLatin1String("active")) throw HttpError(403, QStringLiteral("Not a member"));
    // With `speaking` false the suspended and the muted pass, which is how they can still leave or
    // delete what they wrote. Someone both suspended and muted is told of the suspension, as it is
    // tested first.
    if (speaking && groupSuspended(*m)) throw HttpError(403, QStringLiteral("Suspended"));
    if (speaking && (*m)[2].toInt() != 0) throw HttpError(403, QStringLiteral("group_member_muted"));
    return *m;
}

// Builds on groupRequireActive with `speaking` false, so a mute or suspension on an
// administrator's row does not take the administrator's rights away.
void groupRequireAdmin(Service &s, const QString &groupId, const QString &userId) {
    const Row m = groupRequireActive(s, groupId, userId, false);
    if (m[0].toString() != QLatin1String("admin")) throw HttpError(403, QStringLiteral("Only administrators"));
}

// Who reads a group's events, news and discussions: whoever sees the group (anyone signed
// in for a public one; the invited, the asking and the members of a private one), except a
// blocked or suspended member.
void groupRequireReader(Service &s, const QString &groupId, const QString &userId) {
    // After this check a blocked member can only be in a public group, since in a private one the
    // status "banned" already gave 404. The 403 below therefore reveals nothing that was hidden.
    groupRequireVisible(s, groupId, userId);
    const auto m = groupMemberRow(s, groupId, userId);
    // No row at this point means a public group read by someone who never joined.
    if (!m) return;
    if ((*m)[1].toString() == QLatin1String("banned")) throw HttpError(403, QStringLiteral("group_member_blocked"));
    if (groupSuspended(*m)) throw HttpError(403, QStringLiteral("Suspended"));
}

QString groupName(Service &s, const QString &groupId) {
    return s.store().value(QStringLiteral("SELECT name FROM groups WHERE id = ?"), {groupId}).toString();
}

// A notice to every active member but `from`, each in its own language; `words` takes the
// group's name, the body is what was written.
void groupNoticeMembers(Service &s, const QString &groupId, const QString &from, const QString &kind,
                        NoticeWords words, const QString &body, Json payload) {
    // The payload is taken by value, so the keys added here stay out of the caller's object.
    // Callers bring the key that leads to the thing itself, post_id or event_id; the group and the
    // sender are filled in here for every kind of notice.
    const QString name = groupName(s, groupId);
    payload["group_id"] = groupId.toStdString();
    payload["group_name"] = name.toStdString();
    payload["peer_user_id"] = from.toStdString();
    payload["peer_name"] = personName(s, from).toStdString();
    // The words are chosen inside the loop because they depend on the recipient, while body and
    // payload are the same for all. The invited and the asking get nothing, as only active rows
    // are selected.
    for (const Row &r : s.store().rows(QStringLiteral("SELECT user_id FROM group_members WHERE group_id = ?"
                                                      " AND status = 'active' AND user_id <> ?"),
                                       {groupId, from}))
        raiseNotice(s, r[0].toString(), kind, noticeWordsFor(s, r[0].toString(), words, name), body, payload);
}

// The join requests of `userId` are answered for every administrator once one answered.
void groupSettleJoinRequest(Service &s, const QString &groupId, const QString &userId) {
    // There is no filter on the recipient, which is what settles the request for all
    // administrators at once. The match rests on the keys group_id and member_user_id that
    // groupJoin writes into the payload; renaming one there would leave the requests unread here.
    s.store().exec(QStringLiteral("UPDATE notifications SET read_at = ? WHERE kind = 'group_join_request'"
                                  " AND read_at IS NULL AND json_extract(payload, '$.group_id') = ?"
                                  " AND json_extract(payload, '$.member_user_id') = ?"),
                   {Service::now(), groupId, userId});
}

// Backs the rule that a group keeps at least one active administrator. The count includes the
// person about to leave or step down, so the callers refuse at 1, not at 0.
qint64 groupActiveAdmins(Service &s, const QString &groupId) {
    return groupCount(s,
                      QStringLiteral("SELECT COUNT(*) FROM group_members WHERE group_id = ? AND status = 'active'"
                                     " AND role = 'admin'"),
                      groupId);
}

// A buddy link has a direction, from the one who asked to the one who accepted. The ids are bound
// as a, b, b, a so that it counts whichever of the two asked.
bool groupLinked(Service &s, const QString &a, const QString &b) {
    return s.store()
        .row(QStringLiteral("SELECT 1 FROM buddy_links WHERE status = 'accepted' AND"
                            " ((from_user = ? AND to_user = ?) OR (from_user = ? AND to_user = ?))"),
             {a, b, b, a})
        .has_value();
}

// Adds a member or moves an existing row to a new role and status. On a conflict the first
// created_at is kept along with the mute, so a returning member also keeps the old place in
// groupMembers' order. Since the role is overwritten too, calling this for an active administrator
// would demote them.
void groupPutMember(Service &s, const QString &groupId, const QString &userId, const QString &role,
                    const QString &status) {
    // A mute or suspension outlasts leaving and joining again.
    s.store().exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, role, status, muted, created_at)"
                                  " VALUES (?, ?, ?, ?, 0, ?) ON CONFLICT (group_id, user_id) DO UPDATE SET"
                                  " role = excluded.role, status = excluded.status"),
                   {groupId, userId, role, status, Service::now()});
}

// Invites one person on behalf of `from`; whether `from` may invite at all is for the caller to
// check. A person without a row or with the status "left" can be invited, every other standing is
// refused. The caller wraps it in a write, since it both changes the row and raises a notice.
void groupInvite(Service &s, const QString &groupId, const QString &from, const QString &userId) {
    // Inviting oneself gets the same answer as inviting someone who is not linked.
    if (userId == from || !groupLinked(s, from, userId)) throw HttpError(403, QStringLiteral("group_invite_not_linked"));
    if (const auto m = groupMemberRow(s, groupId, userId)) {
        const QString status = (*m)[1].toString();
        if (status == QLatin1String("banned")) throw HttpError(403, QStringLiteral("group_member_blocked"));
        // This covers the active, the already invited and the asking. Someone who has asked to
        // join is let in by answering the request, not by an invitation on top of it.
        if (status != QLatin1String("left")) throw HttpError(409, QStringLiteral("group_already_member"));
    }
    groupPutMember(s, groupId, userId, QStringLiteral("member"), QStringLiteral("invited"));
    const QString name = groupName(s, groupId);
    const QString inviter = personName(s, from);
    // The words carry the inviter's name and the body the group's. The group_id in the payload is
    // what the invitation is later found by when an answer or a code settles it.
    raiseNotice(s, userId, QStringLiteral("group_invite"), noticeWordsFor(s, userId, NoticeWords::GroupInvite, inviter),
                name,
                Json{{"group_id", groupId.toStdString()}, {"group_name", name.toStdString()},
                     {"peer_name", inviter.toStdString()}, {"peer_user_id", from.toStdString()}});
}

// Gives the fallback when no visibility was sent. groupPatch reads the word itself instead,
// because there a missing field must leave the column as it is.
QString groupVisibility(const Fields &f, const QString &fallback) {
    return f.optWord("visibility", {QStringLiteral("public"), QStringLiteral("private")}).value_or(fallback);
}

// The cover column of a group, post or event and its "hero" link change together,
// whichever route sets them; none takes the cover off.
void groupWriteCover(Service &s, const QString &entityType, const QString &entityId,
                     const std::optional<QString> &mediaId) {
    // A table name cannot be bound as a parameter, so it is picked from three literals and never
    // taken from the input. Every type other than the first two lands on group_events, so only the
    // types that isGroupMediaEntity accepts may be passed.
    const QString table = entityType == QLatin1String("group")        ? QStringLiteral("groups")
                          : entityType == QLatin1String("group_post") ? QStringLiteral("group_posts")
                                                                      : QStringLiteral("group_events");
    Store &db = s.store();
    db.exec(QStringLiteral("UPDATE %1 SET cover_media_id = ? WHERE id = ?").arg(table),
            {orNullVariant(mediaId), entityId});
    // The old link goes before the new one is written, so an entity has at most one "hero" link.
    // Without this the previous picture would stay linked beside the new one, since the insert
    // replaces only a row with the same key.
    db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = ? AND entity_id = ? AND role = 'hero'"),
            {entityType, entityId});
    if (mediaId)
        db.exec(QStringLiteral("INSERT OR REPLACE INTO media_links VALUES (?, ?, ?, 'hero', 0, ?)"),
                {*mediaId, entityType, entityId, Service::now()});
}

// A cover given in a create or a change, or taken off by a null.
void groupWriteCoverField(Service &s, const Fields &f, const QString &entityType, const QString &entityId,
                          const std::optional<QString> &cover) {
    // Three cases are told apart: an id sets the cover, an explicit null takes it off, and a field
    // that was not sent changes nothing. The id must have passed groupRequireCleanMedia before, as
    // neither this nor groupWriteCover checks it.
    if (cover) groupWriteCover(s, entityType, entityId, cover);
    else if (f.isNull("cover_media_id")) groupWriteCover(s, entityType, entityId, std::nullopt);
}

// The cover must be the caller's own picture that has passed its scan.
void groupRequireCleanMedia(Service &s, const QString &mediaId, const QString &userId) {
    // One query holds all the conditions, so an unknown id, someone else's picture, one not in the
    // state "stored" and a file that is no image all get the same 422 and cannot be told apart by
    // the caller.
    if (!s.store().row(QStringLiteral("SELECT 1 FROM media WHERE id = ? AND user_id = ? AND state = 'stored'"
                                      " AND content_type LIKE 'image/%'"),
                       {mediaId, userId}))
        throw HttpError(422, QStringLiteral("cover_media_id must be a clean picture of yours"));
}

// Lists the groups the caller belongs to, is invited to or has asked to join; groups left and
// groups that blocked the caller are not among them.
Reply groupListMine(Call &c) {
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT g.id FROM groups g JOIN group_members m ON m.group_id = g.id WHERE m.user_id = ?"
                            " AND m.status IN ('active', 'invited', 'requested') ORDER BY g.name COLLATE NOCASE, g.id"),
             {c.userId}))
        items.push_back(groupCardJson(c.service, r[0].toString(), c.userId));
    // This list has no pages: total and limit both repeat the number of items, so a client that
    // pages sees a single full page.
    const qint64 n = qint64(items.size());
    return Reply::json(200, Json{{"items", items}, {"total", n}, {"offset", 0}, {"limit", n}});
}

// Searches public groups by name, tagline and region. A private group does not turn up here even
// for its own members, who find it in groupListMine.
Reply groupDiscover(Call &c) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed().left(100);
    const qint64 offset = queryInteger(c.request, "offset", 0, 0, 1'000'000);
    const qint64 limit = queryInteger(c.request, "limit", 20, 1, 100);
    QString like = q;
    // The backslash has to be doubled first; done last, it would also double the ones put before %
    // and _. A search for 50%_a becomes 50\%\_a and so matches those characters literally instead
    // of as wildcards.
    like.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // With nothing to search for, the pattern is just two wildcards and every public group matches
    // by its name.
    like = QStringLiteral("%") + like + QStringLiteral("%");
    // The page and the count share this text, so the total always belongs to the same filter. Its
    // three placeholders all take the pattern, ahead of LIMIT and OFFSET.
    const QString where = QStringLiteral(" FROM groups WHERE visibility = 'public' AND (name LIKE ? ESCAPE '\\'"
                                         " OR tagline LIKE ? ESCAPE '\\' OR region LIKE ? ESCAPE '\\')");
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id") + where + QStringLiteral(" ORDER BY name COLLATE NOCASE, id LIMIT ? OFFSET ?"),
             {like, like, like, limit, offset}))
        items.push_back(groupCardJson(c.service, r[0].toString(), c.userId));
    const qint64 total = c.service.store().value(QStringLiteral("SELECT COUNT(*)") + where, {like, like, like}).toLongLong();
    return Reply::json(200, Json{{"items", items}, {"total", total}, {"offset", offset}, {"limit", limit}});
}

Reply groupGet(Call &c) {
    const QString id = c.param("group");
    // This must come before the card is built, because groupCardJson would describe a private
    // group to anyone.
    groupRequireVisible(c.service, id, c.userId);
    return Reply::json(200, groupCardJson(c.service, id, c.userId));
}

// Creates a group with the caller as its first administrator and invites the people named in the
// request. Without other wishes the group is private and takes members by invitation.
Reply groupCreate(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString name = f.text("name", 80).trimmed();
    const QString tagline = f.optText("tagline", 200).value_or(QString()).trimmed();
    const QString region = f.optText("region", 100).value_or(QString()).trimmed();
    const QString visibility = groupVisibility(f, QStringLiteral("private"));
    const QString joinMode =
        f.optWord("join_mode", {QStringLiteral("open"), QStringLiteral("request"), QStringLiteral("invite")})
            .value_or(QStringLiteral("invite"));
    const QStringList invitees = f.optTextList("member_user_ids", 100).value_or(QStringList());
    const QString id = newId();
    Store &db = c.service.store();
    // The group's row is written first, since groupInvite reads the group's name back for its
    // notice. The administrator's row belongs to the same write because every later change to the
    // group asks for an active administrator.
    db.write([&] {
        db.exec(QStringLiteral("INSERT INTO groups (id, name, tagline, region, about, visibility, join_mode, frozen,"
                               " modules, created_by, created_at) VALUES (?, ?, ?, ?, '', ?, ?, 0, '[]', ?, ?)"),
                {id, name, tagline, region, visibility, joinMode, c.userId, Service::now()});
        groupPutMember(c.service, id, c.userId, QStringLiteral("admin"), QStringLiteral("active"));
        // Each invitee goes through the same checks as a later invitation. One who is not linked
        // to the creator, or who is listed twice, makes groupInvite throw out of the write: the
        // second time the row already says "invited".
        for (const QString &user : invitees)
            groupInvite(c.service, id, c.userId, user);
    });
    return Reply::json(201, groupCardJson(c.service, id, c.userId));
}

// Changes only the fields that were sent. Everything is read and checked before the write starts,
// so a refused field leaves the other columns untouched.
Reply groupPatch(Call &c) {
    const QString id = c.param("group");
    // Rights are tested before the frozen state, so only an administrator ever gets the 409 here.
    groupRequireAdmin(c.service, id, c.userId);
    groupRequireWritable(c.service, id);
    const Json body = c.body();
    const Fields f(body);
    Store &db = c.service.store();
    const auto name = f.optText("name", 80);
    // An absent name keeps the old one, but a name sent as null or as blanks is refused. has() is
    // needed to tell the two apart, since both null and absent leave the optional empty.
    if (f.has("name") && (!name || name->trimmed().isEmpty())) f.refuse("name", "is required");
    const auto tagline = f.optText("tagline", 200);
    const auto region = f.optText("region", 100);
    const auto about = f.optText("about", 2000);
    const auto visibility = f.optWord("visibility", {QStringLiteral("public"), QStringLiteral("private")});
    const auto joinMode =
        f.optWord("join_mode", {QStringLiteral("open"), QStringLiteral("request"), QStringLiteral("invite")});
    const auto cover = f.optText("cover_media_id", 100);
    if (cover) groupRequireCleanMedia(c.service, *cover, c.userId);
    Json modules = Json::array();
    // The list is rebuilt instead of being stored as sent: the order is kept, but of each entry
    // only id and enabled survive. A single unknown id refuses the whole request.
    if (const Json *list = f.optArray("modules", 10)) {
        for (const Json &m : *list) {
            if (!m.is_object() || !m.contains("id") || !m["id"].is_string() ||
                !groupModuleIds.contains(QString::fromStdString(m["id"].get<std::string>())))
                f.refuse("modules", "has an unknown module");
            // A module is on unless it is switched off by a real boolean. With no "enabled" key,
            // or with "enabled": "no", the result is true; only "enabled": false gives false.
            const bool enabled = !m.contains("enabled") || !m["enabled"].is_boolean() || m["enabled"].get<bool>();
            modules.push_back(Json{{"id", m["id"]}, {"enabled", enabled}});
        }
    }
    db.write([&] {
        // Writes one text column, or leaves it alone when the value was not sent. The column name
        // becomes part of the statement, so it must stay one of the literals passed below.
        const auto set = [&](const char *column, const std::optional<QString> &v) {
            if (v)
                db.exec(QStringLiteral("UPDATE groups SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
                        {v->trimmed(), id});
        };
        set("name", name);
        set("tagline", tagline);
        set("region", region);
        set("about", about);
        set("visibility", visibility);
        set("join_mode", joinMode);
        groupWriteCoverField(c.service, f, QStringLiteral("group"), id, cover);
        // The field is asked for again because an empty `modules` cannot tell a list that was not
        // sent from one sent empty, and only the latter may clear the column.
        if (f.optArray("modules", 10))
            db.exec(QStringLiteral("UPDATE groups SET modules = ? WHERE id = ?"),
                    {QString::fromStdString(modules.dump()), id});
    });
    return Reply::json(200, groupCardJson(c.service, id, c.userId));
}

// Any administrator may delete the group, not only the one who created it. A frozen group cannot
// be deleted.
Reply groupDelete(Call &c) {
    const QString id = c.param("group");
    groupRequireAdmin(c.service, id, c.userId);
    groupRequireWritable(c.service, id);
    Store &db = c.service.store();
    // A media link names its owner by type and id, so the group's cover link is deleted by name
    // together with the group, in one write.
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'group' AND entity_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM groups WHERE id = ?"), {id});
    });
    return Reply::empty(204);
}

// Joins the caller to a group, or files a request, depending on the caller's standing first and
// the join mode second. Someone who left goes through the mode like a newcomer.
Reply groupJoin(Call &c) {
    const QString id = c.param("group");
    groupRequireVisible(c.service, id, c.userId);
    groupRequireWritable(c.service, id);
    const QString mode = c.service.store().value(QStringLiteral("SELECT join_mode FROM groups WHERE id = ?"), {id}).toString();
    const auto m = groupMemberRow(c.service, id, c.userId);
    const QString status = m ? (*m)[1].toString() : QString();
    if (status == QLatin1String("banned")) throw HttpError(403, QStringLiteral("group_member_blocked"));
    // Joining twice is harmless: a member or someone already asking gets the card back, and the
    // administrators are not notified a second time.
    if (status == QLatin1String("active") || status == QLatin1String("requested"))
        return Reply::json(200, groupCardJson(c.service, id, c.userId));
    // An invitation counts for more than the join mode, so an invited person gets in here even
    // when the group takes members by request or invitation only.
    if (status == QLatin1String("invited") || mode == QLatin1String("open")) {
        groupPutMember(c.service, id, c.userId, QStringLiteral("member"), QStringLiteral("active"));
    } else if (mode == QLatin1String("request")) {
        Service &s = c.service;
        // The request and the notices about it belong to one write, so that a request is not left
        // standing with no administrator told of it.
        s.store().write([&] {
            groupPutMember(s, id, c.userId, QStringLiteral("member"), QStringLiteral("requested"));
            // Each active administrator is asked; the first answer settles it for all.
            const QString name = groupName(s, id);
            const QString applicant = personName(s, c.userId);
            // The applicant appears twice on purpose: peer_user_id is the sender as in the other
            // notices, while member_user_id is the key groupSettleJoinRequest searches for once
            // the request is answered.
            const Json payload{{"group_id", id.toStdString()},
                               {"group_name", name.toStdString()},
                               {"member_user_id", c.userId.toStdString()},
                               {"peer_name", applicant.toStdString()},
                               {"peer_user_id", c.userId.toStdString()}};
            for (const Row &r : s.store().rows(QStringLiteral("SELECT user_id FROM group_members WHERE group_id = ?"
                                                              " AND status = 'active' AND role = 'admin'"),
                                               {id}))
                raiseNotice(s, r[0].toString(), QStringLiteral("group_join_request"),
                            noticeWordsFor(s, r[0].toString(), NoticeWords::GroupJoinRequest, applicant), name,
                            payload);
        });
    } else {
        // Reached with the mode "invite" by anyone without an invitation, as the invited were let
        // in above.
        throw HttpError(403, QStringLiteral("This group takes members by invitation only"));
    }
    return Reply::json(200, groupCardJson(c.service, id, c.userId));
}

// An administrator invites one person per call. groupInvite makes the remaining checks: the buddy
// link, a block, and an existing membership.
Reply groupInviteMember(Call &c) {
    const QString id = c.param("group");
    groupRequireAdmin(c.service, id, c.userId);
    groupRequireWritable(c.service, id);
    const Json body = c.body();
    const QString user = Fields(body).text("user_id", 100);
    c.service.store().write([&] { groupInvite(c.service, id, c.userId, user); });
    return Reply::json(201, groupCardJson(c.service, id, c.userId));
}

// Gives the row only if it has exactly this status. No row and another status both end in 404, so
// an invitation or request can be answered once: after the first answer the status is "active" or
// the row is gone.
Row groupRequireStatus(Service &s, const QString &groupId, const QString &userId, const char *status) {
    const auto m = groupMemberRow(s, groupId, userId);
    if (!m || (*m)[1].toString() != QLatin1String(status)) notFound();
    return *m;
}

// The invited person's own answer. The row with the status "invited" is all the proof needed, so
// there is no separate visibility check. Declining deletes the row instead of marking it, so
// afterwards the person stands to the group like someone who was never asked.
Reply groupAnswerInvite(Call &c, bool accept) {
    const QString id = c.param("group");
    groupRequireStatus(c.service, id, c.userId, "invited");
    Store &db = c.service.store();
    db.write([&] {
        if (accept)
            db.exec(QStringLiteral("UPDATE group_members SET status = 'active' WHERE group_id = ? AND user_id = ?"),
                    {id, c.userId});
        else
            db.exec(QStringLiteral("DELETE FROM group_members WHERE group_id = ? AND user_id = ?"), {id, c.userId});
        // The notice is settled on either answer and within the same write, so it does not stay
        // unread for an invitation that no longer exists.
        settleNotices(c.service, c.userId, QStringLiteral("group_invite"), "group_id", id);
    });
    if (!accept) return Reply::empty(204);
    return Reply::json(200, groupCardJson(c.service, id, c.userId));
}

// An administrator's answer to a join request; `user` is the applicant, while the card sent back
// shows the administrator's own view. A refusal deletes the row, so the person may ask again.
Reply groupAnswerRequest(Call &c, bool accept) {
    const QString id = c.param("group");
    const QString user = c.param("user");
    groupRequireAdmin(c.service, id, c.userId);
    groupRequireWritable(c.service, id);
    groupRequireStatus(c.service, id, user, "requested");
    Store &db = c.service.store();
    db.write([&] {
        if (accept)
            db.exec(QStringLiteral("UPDATE group_members SET status = 'active' WHERE group_id = ? AND user_id = ?"),
                    {id, user});
        else
            db.exec(QStringLiteral("DELETE FROM group_members WHERE group_id = ? AND user_id = ?"), {id, user});
        // This marks the request as read for all administrators, not only for the one who
        // answered.
        groupSettleJoinRequest(c.service, id, user);
    });
    if (!accept) return Reply::empty(204);
    return Reply::json(200, groupCardJson(c.service, id, c.userId));
}

// Leaves a group. Muted and suspended members may go too, as the check runs with `speaking` false.
Reply groupLeave(Call &c) {
    const QString id = c.param("group");
    const Row m = groupRequireActive(c.service, id, c.userId, false);
    groupRequireWritable(c.service, id);
    // With two active administrators either may leave; with one the answer is 409, even if nobody
    // else is in the group. That one has to promote someone first or delete the group.
    if (m[0].toString() == QLatin1String("admin") && groupActiveAdmins(c.service, id) <= 1)
        throw HttpError(409, QStringLiteral("group_last_admin"));
    // The row stays with the status "left", which is what carries a mute or suspension over to a
    // later return.
    c.service.store().exec(QStringLiteral("UPDATE group_members SET status = 'left', role = 'member'"
                                          " WHERE group_id = ? AND user_id = ?"),
                           {id, c.userId});
    return Reply::empty(204);
}

Reply groupSetRole(Call &c) {
    const QString id = c.param("group");
    QString user = c.param("user");
    // "me" in the path stands for the caller, so an administrator can step down without giving
    // their own id.
    if (user == QLatin1String("me")) user = c.userId;
    groupRequireAdmin(c.service, id, c.userId);
    groupRequireWritable(c.service, id);
    const Json body = c.body();
    const Fields f(body);
    const auto role = f.optWord("role", {QStringLiteral("admin"), QStringLiteral("member")});
    if (!role) f.refuse("role", "is required");
    // Only active members have a role to change; for the invited, the asking and the blocked this
    // ends in 404.
    const Row target = groupRequireStatus(c.service, id, user, "active");
    // Only taking the role from an administrator can break the rule of at least one. As the caller
    // is an active administrator too, a count of 1 means that caller and target are the same
    // person, so in effect this stops the last one from stepping down.
    if (*role == QLatin1String("member") && target[0].toString() == QLatin1String("admin") &&
        groupActiveAdmins(c.service, id) <= 1)
        throw HttpError(409, QStringLiteral("group_last_admin"));
    c.service.store().exec(QStringLiteral("UPDATE group_members SET role = ? WHERE group_id = ? AND user_id = ?"),
                           {*role, id, user});
    return Reply::json(200, groupCardJson(c.service, id, c.userId));
}

// Applies one of six actions to a member and answers with the resulting membership. The actions
// are kept apart in the columns: muting touches only `muted`, suspending only the two suspension
// columns, and blocking changes the status and clears the rest.
Reply groupModerate(Call &c) {
    const QString id = c.param("group");
    const QString user = c.param("user");
    groupRequireAdmin(c.service, id, c.userId);
    groupRequireWritable(c.service, id);
    const Json body = c.body();
    const Fields f(body);
    const auto action = f.optWord("action", {QStringLiteral("mute"), QStringLiteral("unmute"), QStringLiteral("suspend"),
                                             QStringLiteral("unsuspend"), QStringLiteral("block"),
                                             QStringLiteral("unblock")});
    if (!action) f.refuse("action", "is required");
    const auto m = groupMemberRow(c.service, id, user);
    // Someone who left counts as not found, so a mute or suspension carried by such a row cannot
    // be changed until the person is back.
    if (!m || (*m)[1].toString() == QLatin1String("left")) notFound();
    // An administrator has to be made a plain member before being moderated. This also keeps
    // callers from acting on themselves, as they are administrators.
    if ((*m)[0].toString() == QLatin1String("admin")) throw HttpError(403, QStringLiteral("group_moderate_admin"));
    Store &db = c.service.store();
    const QString where = QStringLiteral(" WHERE group_id = ? AND user_id = ?");
    if (*action == QLatin1String("mute") || *action == QLatin1String("unmute")) {
        db.exec(QStringLiteral("UPDATE group_members SET muted = ?") + where,
                {*action == QLatin1String("mute") ? 1 : 0, id, user});
    } else if (*action == QLatin1String("suspend")) {
        // Only active members can be suspended; the 404 covers the invited, the asking and the
        // blocked.
        if ((*m)[1].toString() != QLatin1String("active")) notFound();
        // Without an end the suspension holds until it is lifted.
        const auto until = f.optInstant("suspended_until");
        // An end equal to now is refused as well. groupSuspended needs an end later than now, so
        // such a suspension would be over before it began.
        if (until && *until <= Service::now()) throw HttpError(422, QStringLiteral("group_suspend_past"));
        // Both columns are set in either branch. If a timed suspension left the open flag at 1
        // from an earlier one, the flag would win in groupSuspended and the end would never take
        // effect.
        if (until)
            db.exec(QStringLiteral("UPDATE group_members SET suspended_until = ?, suspended_open = 0") + where,
                    {*until, id, user});
        else
            db.exec(QStringLiteral("UPDATE group_members SET suspended_until = NULL, suspended_open = 1") + where,
                    {id, user});
    } else if (*action == QLatin1String("unsuspend")) {
        db.exec(QStringLiteral("UPDATE group_members SET suspended_until = NULL, suspended_open = 0") + where,
                {id, user});
    } else if (*action == QLatin1String("block")) {
        // A block replaces the milder measures, so they are cleared with it. It also works on
        // someone invited or asking, and the row has to stay: it is what groupJoin, groupInvite
        // and joinGroupByCode find the block by.
        db.exec(QStringLiteral("UPDATE group_members SET status = 'banned', muted = 0, suspended_until = NULL,"
                               " suspended_open = 0") + where,
                {id, user});
    } else {
        if ((*m)[1].toString() != QLatin1String("banned")) notFound();
        // Lifting a block deletes the row, so the person is not a member again but may join or be
        // invited afresh. With no row left, the answer is put together here and reports "left";
        // the shared ending below would find nothing to describe.
        db.exec(QStringLiteral("DELETE FROM group_members") + where, {id, user});
        return Reply::json(200, Json{{"user_id", user.toStdString()}, {"role", "member"}, {"status", "left"},
                                     {"display_name", personName(c.service, user).toStdString()}});
    }
    // The row is read again because `m` still holds the values from before the update. It can be
    // dereferenced without a test, as the one action that deletes the row has already returned.
    return Reply::json(200, groupMembershipJson(c.service, user, *groupMemberRow(c.service, id, user)));
}

// Lists members, and for administrators the pending or the blocked. The list is for active members
// only, even in a public group, and a suspended member may still see it.
Reply groupMembers(Call &c) {
    const QString id = c.param("group");
    const Row viewer = groupRequireActive(c.service, id, c.userId, false);
    const bool pending = c.request.queryValue(QStringLiteral("pending")) == QLatin1String("true");
    const bool blocked = c.request.queryValue(QStringLiteral("blocked")) == QLatin1String("true");
    if ((pending || blocked) && viewer[0].toString() != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Only administrators"));
    const qint64 offset = queryInteger(c.request, "offset", 0, 0, 1'000'000);
    const qint64 limit = queryInteger(c.request, "limit", 50, 1, 200);
    // If both flags are given, the blocked win. Only these fixed texts are joined into the
    // statement, nothing from the request.
    const QString statuses = blocked   ? QStringLiteral("('banned')")
                             : pending ? QStringLiteral("('invited', 'requested')")
                                       : QStringLiteral("('active')");
    const QString from = QStringLiteral(" FROM group_members WHERE group_id = ? AND status IN ") + statuses;
    Json items = Json::array();
    // The comparison role = 'admin' yields 1 or 0, so sorting it downwards puts administrators
    // first, then the longest-standing members. The user id sits in column 0 here, so columns 1 to
    // 5 are repacked into the order groupMembershipJson expects.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT user_id, role, status, muted, suspended_until, suspended_open") + from +
                 QStringLiteral(" ORDER BY role = 'admin' DESC, created_at, user_id LIMIT ? OFFSET ?"),
             {id, limit, offset}))
        items.push_back(groupMembershipJson(c.service, r[0].toString(), Row{r[1], r[2], r[3], r[4], r[5]}));
    const qint64 total = c.service.store().value(QStringLiteral("SELECT COUNT(*)") + from, {id}).toLongLong();
    return Reply::json(200, Json{{"items", items}, {"total", total}, {"offset", offset}, {"limit", limit}});
}

// ---- Posts

Json groupPostJson(Service &s, const QString &postId, const QString &viewer) {
    // Builds a post with its counts as one viewer sees it. Only the post's id is looked up, so the
    // callers make sure beforehand that it belongs to the group in the path and that the viewer
    // may read it.
    const auto p = s.store().row(QStringLiteral("SELECT group_id, kind, title, body, link_url, cover_media_id,"
                                                " author_id, locked, created_at FROM group_posts WHERE id = ?"),
                                 {postId});
    if (!p) notFound();
    Json out = {{"id", postId.toStdString()},
                {"group_id", groupStd((*p)[0])},
                {"kind", groupStd((*p)[1])},
                {"title", groupStd((*p)[2])},
                {"body", groupStd((*p)[3])},
                {"link_url", groupStd((*p)[4])},
                {"author_id", groupStd((*p)[6])},
                {"author_name", personName(s, (*p)[6].toString()).toStdString()},
                {"locked", (*p)[7].toInt() != 0},
                {"created_at", instantJson((*p)[8].toLongLong())}};
    if (!(*p)[5].isNull()) out["cover_media_id"] = groupStd((*p)[5]);
    // Only kinds in use appear as keys: two hearts and one "wow" give {"heart": 2, "wow": 1}
    // without any "thumb", so a client must read a missing key as 0.
    Json reactions = Json::object();
    for (const Row &r : s.store().rows(
             QStringLiteral("SELECT kind, COUNT(*) FROM group_reactions WHERE post_id = ? GROUP BY kind ORDER BY kind"),
             {postId}))
        reactions[r[0].toString().toStdString()] = r[1].toLongLong();
    out["reactions"] = reactions;
    const QVariant mine = s.store().value(
        QStringLiteral("SELECT kind FROM group_reactions WHERE post_id = ? AND user_id = ?"), {postId, viewer});
    // Sent as an explicit null when the viewer has not reacted, unlike the cover, whose key is
    // left out.
    out["viewer_reaction"] = mine.isNull() || !mine.isValid() ? Json() : Json(groupStd(mine));
    out["comments_count"] =
        s.store().value(QStringLiteral("SELECT COUNT(*) FROM group_comments WHERE post_id = ?"), {postId}).toLongLong();
    // The id breaks ties between comments of the same instant, just as in groupComments, so the
    // one picked here is the last in that route's order. Without comments the three last_comment
    // keys are missing.
    if (const auto last = s.store().row(QStringLiteral("SELECT author_id, body, created_at FROM group_comments"
                                                       " WHERE post_id = ? ORDER BY created_at DESC, id DESC LIMIT 1"),
                                        {postId})) {
        out["last_comment_author"] = personName(s, (*last)[0].toString()).toStdString();
        out["last_comment_body"] = groupStd((*last)[1]);
        out["last_comment_at"] = instantJson((*last)[2].toLongLong());
    }
    return out;
}

// The post of this group, or 404.
Row groupPostRow(Service &s, const QString &groupId, const QString &postId) {
    // Both ids are in the condition, so a post reached through the path of another group is not
    // found, and rights held in one group do not reach into another. Callers read the columns by
    // index: 0 kind, 1 author, 2 locked.
    const auto p = s.store().row(
        QStringLiteral("SELECT kind, author_id, locked FROM group_posts WHERE id = ? AND group_id = ?"), {postId, groupId});
    if (!p) notFound();
    return *p;
}

// A link the client may open: http(s) only.
std::optional<QString> groupLink(const Fields &f) {
    const auto link = f.optText("link_url", 2000);
    // Absent, null and blank all give an empty text, not an empty optional. groupPostPatch
    // therefore asks has() itself before calling, so that a link that was not sent is kept while a
    // blank one clears it.
    if (!link || link->trimmed().isEmpty()) return QString();
    const QString t = link->trimmed();
    if (!t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) &&
        !t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        f.refuse("link_url", "must be an http or https address");
    return t;
}

// Lists a group's posts with the newest first, optionally of one kind. The id in the ordering
// keeps posts of the same instant from changing places between pages.
Reply groupPostList(Call &c) {
    const QString id = c.param("group");
    groupRequireReader(c.service, id, c.userId);
    const QString kind = c.request.queryValue(QStringLiteral("kind"));
    const qint64 offset = queryInteger(c.request, "offset", 0, 0, 1'000'000);
    const qint64 limit = queryInteger(c.request, "limit", 50, 1, 200);
    Json items = Json::array();
    // `kind` is bound twice, once for the test that lets every kind through and once for the
    // comparison. It is not checked against the known words, so an unknown kind finds nothing and
    // is not refused.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id FROM group_posts WHERE group_id = ? AND (? = '' OR kind = ?)"
                            " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?"),
             {id, kind, kind, limit, offset}))
        items.push_back(groupPostJson(c.service, r[0].toString(), c.userId));
    const qint64 total = c.service.store()
                             .value(QStringLiteral("SELECT COUNT(*) FROM group_posts WHERE group_id = ?"
                                                   " AND (? = '' OR kind = ?)"),
                                    {id, kind, kind})
                             .toLongLong();
    return Reply::json(200, Json{{"items", items}, {"total", total}, {"offset", offset}, {"limit", limit}});
}

// Any member who may speak can open a discussion; news is for administrators. The post, its cover
// and the notices go into one write.
Reply groupPostCreate(Call &c) {
    const QString id = c.param("group");
    const Row m = groupRequireActive(c.service, id, c.userId, true);
    groupRequireWritable(c.service, id);
    const Json body = c.body();
    const Fields f(body);
    const QString kind =
        f.optWord("kind", {QStringLiteral("news"), QStringLiteral("discussion")}).value_or(QStringLiteral("discussion"));
    if (kind == QLatin1String("news") && m[0].toString() != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Only administrators post news"));
    const QString title = f.text("title", 200).trimmed();
    const QString text = f.optText("body", 10000).value_or(QString());
    const QString link = groupLink(f).value_or(QString());
    const auto cover = f.optText("cover_media_id", 100);
    if (cover) groupRequireCleanMedia(c.service, *cover, c.userId);
    const QString post = newId();
    Store &db = c.service.store();
    db.write([&] {
        db.exec(QStringLiteral("INSERT INTO group_posts (id, group_id, kind, title, body, link_url,"
                               " author_id, locked, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                {post, id, kind, title, text, link, c.userId, Service::now()});
        groupWriteCoverField(c.service, f, QStringLiteral("group_post"), post, cover);
        const bool news = kind == QLatin1String("news");
        // The notice carries the post's title as its body and goes to every active member but the
        // author. The kind of the post decides both the notice's kind and its words.
        groupNoticeMembers(c.service, id, c.userId, news ? QStringLiteral("group_news") : QStringLiteral("group_discussion"),
                           news ? NoticeWords::GroupNews : NoticeWords::GroupDiscussion, title,
                           Json{{"post_id", post.toStdString()}});
    });
    return Reply::json(201, groupPostJson(c.service, post, c.userId));
}

// Two rights are kept apart here: the content may be changed by the author or an administrator,
// the lock by an administrator alone. Only fields that were sent are written. A muted author may
// still edit, as the check runs with `speaking` false.
Reply groupPostPatch(Call &c) {
    const QString id = c.param("group");
    const QString post = c.param("post");
    const Row m = groupRequireActive(c.service, id, c.userId, false);
    groupRequireWritable(c.service, id);
    const Row p = groupPostRow(c.service, id, post);
    const bool admin = m[0].toString() == QLatin1String("admin");
    const Json body = c.body();
    const Fields f(body);
    const auto locked = f.optFlag("locked");
    if (locked && !admin) throw HttpError(403, QStringLiteral("Only administrators lock threads"));
    // has() is used and not the parsed values, so that a field sent as null counts as an edit too;
    // otherwise anyone in the group could take the cover off another's post.
    const bool editing = f.has("title") || f.has("body") || f.has("link_url") || f.has("cover_media_id");
    if (editing && p[1].toString() != c.userId && !admin) throw HttpError(403, QStringLiteral("Not your post"));
    const auto title = f.optText("title", 200);
    if (f.has("title") && (!title || title->trimmed().isEmpty())) f.refuse("title", "is required");
    const auto text = f.optText("body", 10000);
    const auto link = f.has("link_url") ? groupLink(f) : std::nullopt;
    const auto cover = f.optText("cover_media_id", 100);
    if (cover) groupRequireCleanMedia(c.service, *cover, c.userId);
    Store &db = c.service.store();
    db.write([&] {
        if (title) db.exec(QStringLiteral("UPDATE group_posts SET title = ? WHERE id = ?"), {title->trimmed(), post});
        // A body sent as null yields no text, so has() decides whether to write and null is stored
        // as an empty body. The title above needs no such case, as null was refused for it.
        if (f.has("body")) db.exec(QStringLiteral("UPDATE group_posts SET body = ? WHERE id = ?"), {text.value_or(QString()), post});
        if (link) db.exec(QStringLiteral("UPDATE group_posts SET link_url = ? WHERE id = ?"), {*link, post});
        groupWriteCoverField(c.service, f, QStringLiteral("group_post"), post, cover);
        if (locked) db.exec(QStringLiteral("UPDATE group_posts SET locked = ? WHERE id = ?"), {*locked ? 1 : 0, post});
    });
    return Reply::json(200, groupPostJson(c.service, post, c.userId));
}

Reply groupPostDelete(Call &c) {
    const QString id = c.param("group");
    const QString post = c.param("post");
    const Row m = groupRequireActive(c.service, id, c.userId, false);
    groupRequireWritable(c.service, id);
    const Row p = groupPostRow(c.service, id, post);
    // The author or any administrator may delete a post. A lock does not prevent it.
    if (p[1].toString() != c.userId && m[0].toString() != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Not your post"));
    Store &db = c.service.store();
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'group_post' AND entity_id = ?"), {post});
        db.exec(QStringLiteral("DELETE FROM group_posts WHERE id = ?"), {post});
    });
    return Reply::empty(204);
}

// Sets, changes or takes back the caller's reaction and returns the post with its new counts. A
// muted member cannot react. A locked post still takes reactions, since only groupCommentCreate
// looks at the lock.
Reply groupReact(Call &c) {
    const QString id = c.param("group");
    const QString post = c.param("post");
    groupRequireActive(c.service, id, c.userId, true);
    groupRequireWritable(c.service, id);
    // Called only for its 404; the row itself is not needed.
    groupPostRow(c.service, id, post);
    const Json body = c.body();
    const Fields f(body);
    // The key must be there even when its value is null: null means taking the reaction back, and
    // a forgotten field should not be read that way.
    if (!f.has("kind")) f.refuse("kind", "is required");
    // A reaction is one of the three the posts show, or null to take it back.
    const auto kind = f.optWord("kind", {QStringLiteral("heart"), QStringLiteral("thumb"), QStringLiteral("wow")});
    Store &db = c.service.store();
    // The pair of post and user is unique, so a person has at most one reaction per post: "wow"
    // after "heart" replaces the kind and keeps the time of the first.
    if (kind)
        db.exec(QStringLiteral("INSERT INTO group_reactions (post_id, user_id, kind, created_at) VALUES (?, ?, ?, ?)"
                               " ON CONFLICT (post_id, user_id) DO UPDATE SET kind = excluded.kind"),
                {post, c.userId, *kind, Service::now()});
    else
        db.exec(QStringLiteral("DELETE FROM group_reactions WHERE post_id = ? AND user_id = ?"), {post, c.userId});
    return Reply::json(200, groupPostJson(c.service, post, c.userId));
}

// Takes id, post, author, body and time in this order. groupComments passes rows straight from its
// query, and groupCommentCreate builds the same row from the values it has just stored.
Json groupCommentJson(Service &s, const Row &r) {
    return Json{{"id", groupStd(r[0])},
                {"post_id", groupStd(r[1])},
                {"author_id", groupStd(r[2])},
                {"author_name", personName(s, r[2].toString()).toStdString()},
                {"body", groupStd(r[3])},
                {"created_at", instantJson(r[4].toLongLong())}};
}

Reply groupComments(Call &c) {
    const QString id = c.param("group");
    const QString post = c.param("post");
    groupRequireReader(c.service, id, c.userId);
    // Makes sure the post belongs to the group whose readers were just checked; the comments
    // themselves are selected by post alone.
    groupPostRow(c.service, id, post);
    Json items = Json::array();
    // Oldest first, the reading order of a thread, with the id deciding between comments of the
    // same instant.
    for (const Row &r : c.service.store().rows(QStringLiteral("SELECT id, post_id, author_id, body, created_at"
                                                              " FROM group_comments WHERE post_id = ?"
                                                              " ORDER BY created_at, id LIMIT 500"),
                                               {post}))
        items.push_back(groupCommentJson(c.service, r));
    const qint64 n = qint64(items.size());
    return Reply::json(200, Json{{"items", items}, {"total", n}, {"offset", 0}, {"limit", 500}});
}

Reply groupCommentCreate(Call &c) {
    const QString id = c.param("group");
    const QString post = c.param("post");
    groupRequireActive(c.service, id, c.userId, true);
    groupRequireWritable(c.service, id);
    const Row p = groupPostRow(c.service, id, post);
    // A lock holds for everyone, administrators included; they would have to unlock the post
    // first.
    if (p[2].toInt() != 0) throw HttpError(409, QStringLiteral("group_post_locked"));
    const Json body = c.body();
    const QString text = Fields(body).text("body", 4000).trimmed();
    const QString comment = newId();
    // The time is taken once, so the reply shows exactly the instant that was stored, without
    // reading the row back.
    const qint64 now = Service::now();
    c.service.store().exec(QStringLiteral("INSERT INTO group_comments (id, post_id, author_id, body, created_at)"
                                          " VALUES (?, ?, ?, ?, ?)"),
                           {comment, post, c.userId, text, now});
    return Reply::json(201, groupCommentJson(c.service, Row{comment, post, c.userId, text, now}));
}

Reply groupCommentDelete(Call &c) {
    const QString id = c.param("group");
    const QString post = c.param("post");
    const Row m = groupRequireActive(c.service, id, c.userId, false);
    groupRequireWritable(c.service, id);
    groupPostRow(c.service, id, post);
    // The comment must belong to this post, and groupPostRow has already tied the post to the
    // group. Together they keep an administrator of one group from deleting comments in another.
    const QVariant author = c.service.store().value(
        QStringLiteral("SELECT author_id FROM group_comments WHERE id = ? AND post_id = ?"), {c.param("comment"), post});
    if (author.isNull() || !author.isValid()) notFound();
    if (author.toString() != c.userId && m[0].toString() != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Not your comment"));
    c.service.store().exec(QStringLiteral("DELETE FROM group_comments WHERE id = ?"), {c.param("comment")});
    return Reply::empty(204);
}

// ---- Events

// The dive site of an event: the catalogue's site nearest to its position, within 2 km; a
// site every diver sees, so each member can put it on the horizon.
std::optional<QString> groupEventSite(Service &s, const QVariant &latitude, const QVariant &longitude) {
    // An event without a position has no site; both values are needed.
    if (latitude.isNull() || longitude.isNull()) return std::nullopt;
    constexpr double reachKm = 2.0;
    constexpr double kmPerDegree = 111.2;
    const double lat = latitude.toDouble(), lon = longitude.toDouble();
    // Half the height of the search box in degrees of latitude: 2 / 111.2 is about 0.018.
    const double dLat = reachKm / kmPerDegree;
    // Degrees of longitude shrink towards the poles, so the box must grow wider to cover the same
    // 2 km: at 60 degrees the cosine is 0.5 and 0.018 becomes 0.036. The floor of 0.01 keeps the
    // division from running away at the poles, where the half width stays at about 1.8 degrees.
    const double dLon = std::min(180.0, dLat / std::max(0.01, std::cos(qDegreesToRadians(lat))));
    std::optional<QString> best;
    double bestKm = reachKm;
    // The box only narrows down the candidates. Its corners lie farther away than 2 km, so the
    // true distance is still measured for each row.
    for (const Row &r : s.store().rows(QStringLiteral("SELECT id, latitude, longitude FROM catalog_sites"
                                                      " WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?"
                                                      " ORDER BY id"),
                                       {lat - dLat, lat + dLat, lon - dLon, lon + dLon})) {
        const double p1 = qDegreesToRadians(lat), p2 = qDegreesToRadians(r[1].toDouble());
        const double dp = p2 - p1, dl = qDegreesToRadians(r[2].toDouble() - lon);
        // The haversine formula for the distance on a sphere of radius 6371 km. A site 0.01
        // degrees due north comes out at about 1.11 km.
        const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
        // Rounding could push the root slightly above 1, where asin has no value; min() prevents
        // that.
        const double km = 2 * 6371.0 * std::asin(std::min(1.0, std::sqrt(h)));
        // bestKm starts at the reach, so a site at exactly 2 km still counts and a farther one
        // never does. Of two sites equally far, the one with the higher id wins, as the rows come
        // ordered by id; the result is thus the same on each call.
        if (km <= bestKm) {
            bestKm = km;
            best = r[0].toString();
        }
    }
    return best;
}

// Builds an event with its answers as one viewer sees it. As with groupPostJson, the callers check
// beforehand that the event belongs to the group and that the viewer may see it.
Json groupEventJson(Service &s, const QString &eventId, const QString &viewer) {
    const auto e = s.store().row(QStringLiteral("SELECT group_id, title, body, starts_at, place_text, latitude,"
                                                " longitude, cover_media_id, created_by, created_at"
                                                " FROM group_events WHERE id = ?"),
                                 {eventId});
    if (!e) notFound();
    Json out = {{"id", eventId.toStdString()},
                {"group_id", groupStd((*e)[0])},
                {"title", groupStd((*e)[1])},
                {"body", groupStd((*e)[2])},
                {"starts_at", instantJson((*e)[3].toLongLong())},
                {"place_text", groupStd((*e)[4])},
                {"created_by", groupStd((*e)[8])},
                {"author_name", personName(s, (*e)[8].toString()).toStdString()},
                {"created_at", instantJson((*e)[9].toLongLong())}};
    if (!(*e)[5].isNull()) out["latitude"] = (*e)[5].toDouble();
    if (!(*e)[6].isNull()) out["longitude"] = (*e)[6].toDouble();
    // The site is worked out on each read and not stored with the event, so it follows changes to
    // the catalogue or to the event's position.
    if (const auto site = groupEventSite(s, (*e)[5], (*e)[6])) out["site_id"] = site->toStdString();
    if (!(*e)[7].isNull()) out["cover_media_id"] = groupStd((*e)[7]);
    // Gives yes_count, maybe_count and no_count; all three are always there, with 0 where nobody
    // gave that answer.
    for (const char *status : {"yes", "maybe", "no"})
        out[std::string(status) + "_count"] =
            s.store()
                .value(QStringLiteral("SELECT COUNT(*) FROM group_rsvps WHERE event_id = ? AND status = ?"),
                       {eventId, QString::fromLatin1(status)})
                .toLongLong();
    const QVariant mine = s.store().value(
        QStringLiteral("SELECT status FROM group_rsvps WHERE event_id = ? AND user_id = ?"), {eventId, viewer});
    // The key is missing as long as the viewer has not answered.
    if (!mine.isNull() && mine.isValid()) out["viewer_rsvp"] = groupStd(mine);
    return out;
}

// The fields that creating and changing an event have in common. Latitude and longitude are
// variants so that they can be null, and they are null together or not at all. The cover is
// handled apart, because for it an absent field and a null differ.
struct GroupEventInput {
    QString title;
    QString body;
    qint64 startsAt = 0;
    QString placeText;
    QVariant latitude;
    QVariant longitude;
};

GroupEventInput groupEventInput(const Fields &f) {
    GroupEventInput in;
    in.title = f.text("title", 200).trimmed();
    in.body = f.optText("body", 10000).value_or(QString());
    in.startsAt = f.instant("starts_at");
    in.placeText = f.optText("place_text", 300).value_or(QString()).trimmed();
    const auto lat = f.optNumber("latitude", -90, 90);
    const auto lon = f.optNumber("longitude", -180, 180);
    // Half a position is refused, whichever half is missing. The error always names "latitude".
    if (lat.has_value() != lon.has_value()) f.refuse("latitude", "needs its longitude");
    // A null of the type double stands for no position. groupEventSite and groupEventJson
    // recognise it by isNull(), so 0 remains a valid coordinate.
    in.latitude = lat ? QVariant(*lat) : QVariant(QMetaType(QMetaType::Double));
    in.longitude = lon ? QVariant(*lon) : QVariant(QMetaType(QMetaType::Double));
    return in;
}

// Finds an event only under its own group, like groupPostRow for posts. The single column is the
// creator.
Row groupEventRow(Service &s, const QString &groupId, const QString &eventId) {
    const auto e = s.store().row(QStringLiteral("SELECT created_by FROM group_events WHERE id = ? AND group_id = ?"),
                                 {eventId, groupId});
    if (!e) notFound();
    return *e;
}

// Lists events in the order they start, with past ones included, up to 200.
Reply groupEventList(Call &c) {
    const QString id = c.param("group");
    groupRequireReader(c.service, id, c.userId);
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id FROM group_events WHERE group_id = ? ORDER BY starts_at, id LIMIT 200"), {id}))
        items.push_back(groupEventJson(c.service, r[0].toString(), c.userId));
    const qint64 n = qint64(items.size());
    return Reply::json(200, Json{{"items", items}, {"total", n}, {"offset", 0}, {"limit", 200}});
}

Reply groupEventCreate(Call &c) {
    const QString id = c.param("group");
    // Any active member who may speak can create an event; unlike news, it does not take an
    // administrator.
    groupRequireActive(c.service, id, c.userId, true);
    groupRequireWritable(c.service, id);
    const Json body = c.body();
    const Fields f(body);
    const GroupEventInput in = groupEventInput(f);
    const auto cover = f.optText("cover_media_id", 100);
    if (cover) groupRequireCleanMedia(c.service, *cover, c.userId);
    const QString event = newId();
    Store &db = c.service.store();
    // The event, its cover and the notices go into one write, so the members are not told of an
    // event that was not stored. The notice's body is the title.
    db.write([&] {
        db.exec(QStringLiteral("INSERT INTO group_events (id, group_id, title, body, starts_at, place_text, latitude,"
                               " longitude, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {event, id, in.title, in.body, in.startsAt, in.placeText, in.latitude, in.longitude, c.userId,
                 Service::now()});
        groupWriteCoverField(c.service, f, QStringLiteral("group_event"), event, cover);
        groupNoticeMembers(c.service, id, c.userId, QStringLiteral("group_event"), NoticeWords::GroupEvent, in.title,
                           Json{{"event_id", event.toStdString()}});
    });
    return Reply::json(201, groupEventJson(c.service, event, c.userId));
}

// Replaces the event's content as a whole, unlike groupPostPatch: a body, place or position that
// is not sent is emptied, so a client has to send the full event. Only the cover stays as it is
// when left out.
Reply groupEventPatch(Call &c) {
    const QString id = c.param("group");
    const QString event = c.param("event");
    // Here a mute or suspension does stop the creator from editing, while groupEventDelete lets
    // them remove the event all the same.
    const Row m = groupRequireActive(c.service, id, c.userId, true);
    groupRequireWritable(c.service, id);
    const Row e = groupEventRow(c.service, id, event);
    if (e[0].toString() != c.userId && m[0].toString() != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Not your event"));
    const Json body = c.body();
    const Fields f(body);
    const GroupEventInput in = groupEventInput(f);
    const auto cover = f.optText("cover_media_id", 100);
    if (cover) groupRequireCleanMedia(c.service, *cover, c.userId);
    Store &db = c.service.store();
    db.write([&] {
        db.exec(QStringLiteral("UPDATE group_events SET title = ?, body = ?, starts_at = ?, place_text = ?,"
                               " latitude = ?, longitude = ? WHERE id = ?"),
                {in.title, in.body, in.startsAt, in.placeText, in.latitude, in.longitude, event});
        groupWriteCoverField(c.service, f, QStringLiteral("group_event"), event, cover);
    });
    return Reply::json(200, groupEventJson(c.service, event, c.userId));
}

Reply groupEventDelete(Call &c) {
    const QString id = c.param("group");
    const QString event = c.param("event");
    const Row m = groupRequireActive(c.service, id, c.userId, false);
    groupRequireWritable(c.service, id);
    const Row e = groupEventRow(c.service, id, event);
    if (e[0].toString() != c.userId && m[0].toString() != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Not your event"));
    Store &db = c.service.store();
    // The cover's link is deleted along with the event, since it refers to the event only by type
    // and id.
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'group_event' AND entity_id = ?"), {event});
        db.exec(QStringLiteral("DELETE FROM group_events WHERE id = ?"), {event});
    });
    return Reply::empty(204);
}

// Records the caller's answer to an event. Muted and suspended members may answer too, as
// `speaking` is false.
Reply groupRsvp(Call &c) {
    const QString id = c.param("group");
    const QString event = c.param("event");
    groupRequireActive(c.service, id, c.userId, false);
    groupRequireWritable(c.service, id);
    groupEventRow(c.service, id, event);
    const Json body = c.body();
    const Fields f(body);
    const auto status = f.optWord("status", {QStringLiteral("yes"), QStringLiteral("maybe"), QStringLiteral("no")});
    if (!status) f.refuse("status", "is required");
    // There is one answer per member and event: a second one replaces the status and keeps the
    // time of the first.
    c.service.store().exec(QStringLiteral("INSERT INTO group_rsvps (event_id, user_id, status, created_at)"
                                          " VALUES (?, ?, ?, ?) ON CONFLICT (event_id, user_id) DO UPDATE SET"
                                          " status = excluded.status"),
                           {event, c.userId, *status, Service::now()});
    return Reply::json(200, groupEventJson(c.service, event, c.userId));
}

// The event's dive site goes on the member's horizon, once.
Reply groupEventHorizon(Call &c) {
    const QString id = c.param("group");
    const QString event = c.param("event");
    groupRequireActive(c.service, id, c.userId, false);
    groupRequireWritable(c.service, id);
    groupEventRow(c.service, id, event);
    Store &db = c.service.store();
    // The row can be used without a test, as groupEventRow has just found the event.
    const auto e = db.row(QStringLiteral("SELECT latitude, longitude FROM group_events WHERE id = ?"), {event});
    // The same search that fills site_id in groupEventJson, so the 409 below comes for the events
    // that show no site_id.
    const auto site = groupEventSite(c.service, (*e)[0], (*e)[1]);
    if (!site) throw HttpError(409, QStringLiteral("This event has no dive site"));
    // The lookup keeps a site from being listed twice. If it is already there nothing is written
    // and the answer is 204 all the same, so the call can be repeated.
    if (!db.row(QStringLiteral("SELECT 1 FROM horizon_sites WHERE user_id = ? AND site_id = ?"), {c.userId, *site}))
        db.exec(QStringLiteral("INSERT INTO horizon_sites (id, user_id, site_id, created_at, priority)"
                               " VALUES (?, ?, ?, ?, 0)"),
                {newId(), c.userId, *site, Service::now()});
    return Reply::empty(204);
}

} // namespace

// Throws unless this user may hand out a code for the group, and returns nothing otherwise. It
// differs from groupRequireAdmin in its answer: a plain member gets 404 here, not 403.
void requireGroupCodeMinter(Service &service, const QString &groupId, const QString &userId) {
    groupRequireVisible(service, groupId, userId);
    const auto m = groupMemberRow(service, groupId, userId);
    // Only an administrator hands the group out; to anyone else there is no such code.
    if (!m || (*m)[1].toString() != QLatin1String("active") || (*m)[0].toString() != QLatin1String("admin"))
        notFound();
    // Tested last, so only an administrator learns that the group is frozen. The status here is
    // 403, where groupRequireWritable answers 409.
    if (service.store().value(QStringLiteral("SELECT frozen FROM groups WHERE id = ?"), {groupId}).toInt() != 0)
        throw HttpError(403, QStringLiteral("group_frozen"));
}

// Lets a person in by a code that `hostId` gave out and returns the group's name. The code stands
// in for the invitation, so neither the visibility nor the join mode is looked at. An empty result
// means that the code no longer leads anywhere; a frozen group and a blocked person throw instead.
std::optional<QString> joinGroupByCode(Service &service, const QString &groupId, const QString &hostId,
                                       const QString &userId) {
    Store &db = service.store();
    const auto g = db.row(QStringLiteral("SELECT name, frozen FROM groups WHERE id = ?"), {groupId});
    const auto host = groupMemberRow(service, groupId, hostId);
    // The host's rights are checked when the code is used, not only when it was made: once the
    // host has left, been demoted or been blocked, the code stops working.
    if (!g || !host || (*host)[1].toString() != QLatin1String("active") ||
        (*host)[0].toString() != QLatin1String("admin"))
        return std::nullopt;
    if ((*g)[1].toInt() != 0) throw HttpError(403, QStringLiteral("group_frozen"));
    const auto m = groupMemberRow(service, groupId, userId);
    const QString status = m ? (*m)[1].toString() : QString();
    if (status == QLatin1String("banned")) throw HttpError(403, QStringLiteral("group_member_blocked"));
    // An active member is left alone on purpose. groupPutMember would write the role "member" over
    // an administrator who opens a code of their own group.
    if (status != QLatin1String("active")) {
        groupPutMember(service, groupId, userId, QStringLiteral("member"), QStringLiteral("active"));
        // An invitation the code answered is settled with it.
        settleNotices(service, userId, QStringLiteral("group_invite"), "group_id", groupId);
    }
    return (*g)[0].toString();
}

// Tells which entity types belong to groups. groupCoverTable and groupWriteCover treat any type
// they do not know as an event, so a type has to pass this test before it gets there.
bool isGroupMediaEntity(const QString &entityType) {
    return entityType == QLatin1String("group") || entityType == QLatin1String("group_post") ||
           entityType == QLatin1String("group_event");
}

// Who may change a picture is who may change its entity: an admin for the group, the
// author or an admin for a post, the creator or an admin for an event; never in a frozen
// group. The table that holds the entity's cover.
QString groupCoverTable(Service &s, const QString &userId, const QString &entityType, const QString &entityId) {
    // For a group the entity is the group itself, so its id serves directly for the checks; posts
    // and events have to be traced to their group first.
    if (entityType == QLatin1String("group")) {
        groupRequireAdmin(s, entityId, userId);
        groupRequireWritable(s, entityId);
        return QStringLiteral("groups");
    }
    const bool post = entityType == QLatin1String("group_post");
    const QString table = post ? QStringLiteral("group_posts") : QStringLiteral("group_events");
    const auto owner = s.store().row(QStringLiteral("SELECT group_id, %1 FROM %2 WHERE id = ?")
                                         .arg(post ? QStringLiteral("author_id") : QStringLiteral("created_by"), table),
                                     {entityId});
    if (!owner) notFound();
    const QString groupId = (*owner)[0].toString();
    // The flag mirrors the routes that edit the same things: a muted author may still change a
    // post (false), a muted creator may not change an event (true).
    const Row m = groupRequireActive(s, groupId, userId, !post);
    if ((*owner)[1].toString() != userId && m[0].toString() != QLatin1String("admin"))
        throw HttpError(403, post ? QStringLiteral("Not your post") : QStringLiteral("Not your event"));
    groupRequireWritable(s, groupId);
    return table;
}

void setGroupCover(Service &s, const QString &userId, const QString &entityType, const QString &entityId,
                   const QString &mediaId, const QString &role) {
    if (role != QLatin1String("hero")) throw HttpError(422, QStringLiteral("\"role\" of a group picture is hero"));
    // Called for its checks alone. They come before the picture is looked at, so someone without
    // rights gets the same answer whatever picture they name.
    groupCoverTable(s, userId, entityType, entityId);
    groupRequireCleanMedia(s, mediaId, userId);
    groupWriteCover(s, entityType, entityId, mediaId);
}

void removeGroupCover(Service &s, const QString &userId, const QString &entityType, const QString &entityId,
                      const QString &mediaId) {
    const QString table = groupCoverTable(s, userId, entityType, entityId);
    // The picture named must be the present cover. A late request to remove an earlier picture
    // then ends in 404 and does not take off the one that has replaced it.
    if (s.store().value(QStringLiteral("SELECT cover_media_id FROM %1 WHERE id = ?").arg(table), {entityId}).toString() !=
        mediaId)
        notFound();
    groupWriteCover(s, entityType, entityId, std::nullopt);
}

// A group's cover shows to whoever sees the group; a post's or event's to whoever reads
// the group's lists (its members, and who sees a public group or is invited to or asks for
// a private one), not to a blocked member. Binds the viewer's id three times.
QString groupCoverReadableWhere() {
    // The left join keeps groups in which the viewer has no row, so a public group still matches
    // for a stranger. The text appears in each of the three parts, which is why the viewer's id is
    // bound three times; the enclosing query must supply the media table under the alias m.
    const QString joined = QStringLiteral(" LEFT JOIN group_members gm ON gm.group_id = g.id AND gm.user_id = ? WHERE ");
    const QString seen = QStringLiteral(" AND (g.visibility = 'public' OR gm.status IN ('active', 'invited', 'requested')))");
    // Without COALESCE the status of a stranger would be NULL, the comparison with 'banned' would
    // be NULL as well, and covers in public groups would be hidden from everyone who has not
    // joined. The same comparison is absent from `seen`, so a blocked person still sees the cover
    // of the public group itself.
    const QString read = QStringLiteral(" AND ((g.visibility = 'public' AND COALESCE(gm.status, '') <> 'banned')"
                                        " OR gm.status IN ('active', 'invited', 'requested')))");
    // `seen` and `read` each end with the bracket that closes their own EXISTS, and the last one
    // closes the whole. The result can therefore be joined to other conditions with AND or OR.
    return QStringLiteral("(EXISTS (SELECT 1 FROM groups g") + joined + QStringLiteral("g.cover_media_id = m.id") + seen +
           QStringLiteral(" OR EXISTS (SELECT 1 FROM group_posts p JOIN groups g ON g.id = p.group_id") + joined +
           QStringLiteral("p.cover_media_id = m.id") + read +
           QStringLiteral(" OR EXISTS (SELECT 1 FROM group_events e JOIN groups g ON g.id = e.group_id") + joined +
           QStringLiteral("e.cover_media_id = m.id") + read + QStringLiteral(")");
}

// Empties the cover column wherever this picture is used, whoever set it. There is no check of
// rights, and the media_links rows are not touched here.
void dropGroupCovers(Service &s, const QString &mediaId) {
    for (const char *table : {"groups", "group_posts", "group_events"})
        s.store().exec(QStringLiteral("UPDATE %1 SET cover_media_id = NULL WHERE cover_media_id = ?")
                           .arg(QLatin1String(table)),
                       {mediaId});
}

// Ties each path to its handler. The names in braces are the ones the handlers pass to c.param(),
// so both have to change together.
void addGroupRoutes(Router &router) {
    router.add("GET", QStringLiteral("/me/groups"), groupListMine);
    router.add("GET", QStringLiteral("/groups"), groupDiscover);
    router.add("POST", QStringLiteral("/groups"), groupCreate);
    router.add("GET", QStringLiteral("/groups/{group}"), groupGet);
    router.add("PATCH", QStringLiteral("/groups/{group}"), groupPatch);
    router.add("DELETE", QStringLiteral("/groups/{group}"), groupDelete);
    router.add("POST", QStringLiteral("/groups/{group}/join"), groupJoin);
    router.add("POST", QStringLiteral("/groups/{group}/invites"), groupInviteMember);
    // The two "me" paths for an invitation also fit the {user} patterns for a join request below,
    // but lead to a different handler: here the invited person answers, there an administrator.
    // They are registered ahead of those patterns.
    router.add("POST", QStringLiteral("/groups/{group}/members/me/accept"), [](Call &c) { return groupAnswerInvite(c, true); });
    router.add("POST", QStringLiteral("/groups/{group}/members/me/reject"), [](Call &c) { return groupAnswerInvite(c, false); });
    router.add("POST", QStringLiteral("/groups/{group}/members/me/leave"), groupLeave);
    router.add("POST", QStringLiteral("/groups/{group}/members/{user}/accept"), [](Call &c) { return groupAnswerRequest(c, true); });
    router.add("POST", QStringLiteral("/groups/{group}/members/{user}/reject"), [](Call &c) { return groupAnswerRequest(c, false); });
    // There is no separate "me" path for the role; groupSetRole translates "me" itself.
    router.add("POST", QStringLiteral("/groups/{group}/members/{user}/role"), groupSetRole);
    router.add("POST", QStringLiteral("/groups/{group}/members/{user}/moderation"), groupModerate);
    router.add("GET", QStringLiteral("/groups/{group}/members"), groupMembers);
    router.add("GET", QStringLiteral("/groups/{group}/posts"), groupPostList);
    router.add("POST", QStringLiteral("/groups/{group}/posts"), groupPostCreate);
    router.add("PATCH", QStringLiteral("/groups/{group}/posts/{post}"), groupPostPatch);
    router.add("DELETE", QStringLiteral("/groups/{group}/posts/{post}"), groupPostDelete);
    router.add("PUT", QStringLiteral("/groups/{group}/posts/{post}/reactions"), groupReact);
    router.add("GET", QStringLiteral("/groups/{group}/posts/{post}/comments"), groupComments);
    router.add("POST", QStringLiteral("/groups/{group}/posts/{post}/comments"), groupCommentCreate);
    router.add("DELETE", QStringLiteral("/groups/{group}/posts/{post}/comments/{comment}"), groupCommentDelete);
    router.add("GET", QStringLiteral("/groups/{group}/events"), groupEventList);
    router.add("POST", QStringLiteral("/groups/{group}/events"), groupEventCreate);
    router.add("PATCH", QStringLiteral("/groups/{group}/events/{event}"), groupEventPatch);
    router.add("DELETE", QStringLiteral("/groups/{group}/events/{event}"), groupEventDelete);
    router.add("PUT", QStringLiteral("/groups/{group}/events/{event}/rsvp"), groupRsvp);
    router.add("POST", QStringLiteral("/groups/{group}/events/{event}/horizon"), groupEventHorizon);
}

} // namespace localservice
