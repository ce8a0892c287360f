// The account's notices (read one by one or all at once) and the chats between linked
// accounts: their list with unread counts, the messages of one in order, sending and
// the read marks.
#include "accounts.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "servicenotices.h"
#include "store.h"

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

constexpr int maxMessageLength = 4000;
// Used as the LIMIT in listNotices. Notices older than the newest 200 are not listed, yet
// readAllNotices still marks them, since its update has no limit.
constexpr int noticesListed = 200;
// A thread is read as its newest messages, so a long one does not cross the wire whole at
// every poll of an open chat.
constexpr int messagesListed = 200;

// Kinds that stay unread until their question is answered.
const QStringList answeredKinds{QStringLiteral("buddy_invite"), QStringLiteral("dive_validation_request"),
                                QStringLiteral("dive_adopt_request"), QStringLiteral("group_invite"),
                                QStringLiteral("group_join_request")};

// A notice's row as listed, its service words in `language`.
Json noticeJson(const Row &r, const QString &language) {
    // The false turns exceptions off: malformed text parses to a discarded value. That and any
    // valid JSON that is not an object become {}, so the client can count on payload being an
    // object.
    Json payload = Json::parse(r[4].toString().toStdString(), nullptr, false);
    if (!payload.is_object()) payload = Json::object();
    // Column 7 holds the title's words and column 8 the body's; both texts share the name in 9 and
    // the count in 10. The four are null when the join found no kept words, and then noticeTextNow
    // hands back the stored text.
    const QString title = noticeTextNow(language, r[2].toString(), r[7], r[9], r[10]);
    const QString body = noticeTextNow(language, r[3].toString(), r[8], r[9], r[10]);
    Json out = {{"id", r[0].toString().toStdString()},
                {"kind", r[1].toString().toStdString()},
                {"title", title.toStdString()},
                {"body", body.toStdString()},
                {"payload", payload},
                {"created_at", instantJson(r[5].toLongLong())}};
    // An unread notice has no read_at key at all, rather than a null one.
    if (!r[6].isNull()) out["read_at"] = instantJson(r[6].toLongLong());
    return out;
}

Reply listNotices(Call &c) {
    // Only the exact text "true" filters. A missing parameter, "1" or "TRUE" lists read and unread
    // notices alike.
    const bool unread = c.request.queryValue(QStringLiteral("unread")) == QLatin1String("true");
    // Runs before the query, so that any notice it adds is already part of this answer and not of
    // the next poll.
    raiseServiceNotices(c.service, c.userId);
    const QString language = noticeLanguage(c.service, c.userId);
    Json out = Json::array();
    // One statement serves both lists: with unread bound as 0 the test "? = 0" holds for every
    // row, with 1 the read_at test decides. The LEFT JOIN keeps notices without kept words, and
    // rowid puts the later inserted of two notices with the same created_at first. The column
    // order must match the indexes in noticeJson.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT n.id, n.kind, n.title, n.body, n.payload, n.created_at, n.read_at, w.title_words,"
                            " w.body_words, w.name, w.count FROM notifications n"
                            " LEFT JOIN notice_words w ON w.notice_id = n.id"
                            " WHERE n.user_id = ? AND (? = 0 OR n.read_at IS NULL)"
                            " ORDER BY n.created_at DESC, n.rowid DESC LIMIT ?"),
             {c.userId, int(unread), noticesListed}))
        out.push_back(noticeJson(r, language));
    return Reply::json(200, out);
}

Reply readNotice(Call &c) {
    Store &db = c.service.store();
    // The update below filters on the notice's id alone, so this check is what ties the notice to
    // the caller. It relies on notFound() not returning.
    if (!db.row(QStringLiteral("SELECT 1 FROM notifications WHERE id = ? AND user_id = ?"),
                {c.param("notice"), c.userId}))
        notFound();
    // Testing read_at keeps the time of the first reading. Reading a notice again succeeds with
    // marked 0. Unlike readAllNotices, this marks a notice of any kind, the ones awaiting an
    // answer included.
    const int marked = db.exec(QStringLiteral("UPDATE notifications SET read_at = ? WHERE id = ? AND read_at IS NULL"),
                               {Service::now(), c.param("notice")});
    return Reply::json(200, Json{{"marked", marked}});
}

Reply readAllNotices(Call &c) {
    QStringList marks;
    QVariantList binds{Service::now(), c.userId};
    // Builds one placeholder per kind and appends the kinds to the binds in step, giving
    // "?,?,?,?,?" for the five kinds. The time and the account are bound first, as their question
    // marks come first in the statement; a new kind needs no change here.
    for (const QString &kind : answeredKinds) {
        marks << QStringLiteral("?");
        binds << kind;
    }
    const int marked = c.service.store().exec(
        QStringLiteral("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL"
                       " AND kind NOT IN (%1)")
            .arg(marks.join(QLatin1Char(','))),
        binds);
    return Reply::json(200, Json{{"marked", marked}});
}

// The other account of an accepted link of the caller's; 404 for any other link.
QString chatPeer(Call &c, const QString &linkId) {
    // The query admits a link only if the caller is one of its two ends, so a pending link, a
    // stranger's link and an unknown id all give the same 404. The routes that take a link call
    // this before touching its messages, two of them for the check alone.
    const auto r = c.service.store().row(
        QStringLiteral("SELECT from_user, to_user FROM buddy_links WHERE id = ? AND status = 'accepted'"
                       " AND to_user IS NOT NULL AND (from_user = ? OR to_user = ?)"),
        {linkId, c.userId, c.userId});
    if (!r) notFound();
    // Two cases are enough: if the caller is not from_user, the WHERE clause has already
    // established that it is to_user.
    return (*r)[0].toString() == c.userId ? (*r)[1].toString() : (*r)[0].toString();
}

// Expects the columns id, sender_id, body, created_at, read_at, the order both listMessages and
// sendMessage select. The read_at is the moment the recipient read the message, because readChat
// marks only what the other person sent; on a message with mine true it therefore tells when the
// peer saw it.
Json messageJson(const Row &r, const QString &me, const QString &linkId) {
    Json out = {{"id", r[0].toString().toStdString()},
                {"link_id", linkId.toStdString()},
                {"sender_id", r[1].toString().toStdString()},
                {"body", r[2].toString().toStdString()},
                {"created_at", instantJson(r[3].toLongLong())},
                {"mine", r[1].toString() == me}};
    if (!r[4].isNull()) out["read_at"] = instantJson(r[4].toLongLong());
    return out;
}

// Puts two sources into one list: first a chat for every accepted link, oldest link first, then
// the open shares, newest first. The two parts are not merged by last_at, so a client wanting one
// order by time has to sort them. An entry carries either link_id or disclosure_id, which tells
// them apart.
Reply listChats(Call &c) {
    Store &db = c.service.store();
    Json out = Json::array();
    // The CASE picks the end that is not the caller, so the loop needs no chatPeer call for each
    // link. The caller's id is bound three times: once for the CASE and twice for the two ends.
    for (const Row &link : db.rows(QStringLiteral("SELECT id, CASE WHEN from_user = ? THEN to_user ELSE from_user END"
                                                  " FROM buddy_links WHERE status = 'accepted' AND to_user IS NOT NULL"
                                                  " AND (from_user = ? OR to_user = ?) ORDER BY created_at"),
                                   {c.userId, c.userId, c.userId})) {
        const QString linkId = link[0].toString();
        const QString peer = link[1].toString();
        Json chat = {{"link_id", linkId.toStdString()},
                     {"peer_user_id", peer.toStdString()},
                     {"peer_display_name", personName(c.service, peer).toStdString()},
                     {"kind", "chat"}};
        const QVariant avatar = db.value(QStringLiteral("SELECT avatar_media_id FROM users WHERE id = ?"), {peer});
        // A null and an empty avatar both leave the key out.
        if (!avatar.toString().isEmpty()) chat["peer_avatar_media_id"] = avatar.toString().toStdString();
        // Uses the same ordering as listMessages, so last_body is the text that closes the opened
        // thread. A chat without messages has neither last_body nor last_at.
        if (const auto last = db.row(QStringLiteral("SELECT body, created_at FROM chat_messages WHERE link_id = ?"
                                                    " ORDER BY created_at DESC, rowid DESC LIMIT 1"),
                                     {linkId})) {
            chat["last_body"] = (*last)[0].toString().toStdString();
            chat["last_at"] = instantJson((*last)[1].toLongLong());
        }
        // Counts with the same conditions readChat updates by, so the number falls to 0 once the
        // chat is marked read. The caller's own unread messages wait for the peer and are not
        // counted.
        chat["unread"] = db.value(QStringLiteral("SELECT COUNT(*) FROM chat_messages WHERE link_id = ? AND"
                                                 " sender_id <> ? AND read_at IS NULL"),
                                  {linkId, c.userId})
                             .toLongLong();
        out.push_back(std::move(chat));
    }
    // A share from someone the caller has no chat with is a conversation of its own until
    // it is acknowledged; a linked buddy's shares show in that buddy's chat.
    const QString email = db.value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {c.userId}).toString();
    // Shares are addressed to an e-mail address, compared without regard to ASCII case. A share
    // drops out once it is seen, revoked or expired. NOT EXISTS looks at the link in both
    // directions, because either of the two may be its from_user.
    for (const Row &share : db.rows(
             QStringLiteral("SELECT d.id, d.kind, d.user_id, d.created_at FROM personal_disclosures d"
                            " WHERE d.grantee_email = ? COLLATE NOCASE AND d.user_id <> ? AND d.seen_at IS NULL"
                            " AND d.revoked_at IS NULL AND d.expires_at > ? AND NOT EXISTS (SELECT 1 FROM buddy_links b"
                            " WHERE b.status = 'accepted' AND ((b.from_user = d.user_id AND b.to_user = ?)"
                            " OR (b.to_user = d.user_id AND b.from_user = ?))) ORDER BY d.created_at DESC, d.id"),
             {email, c.userId, Service::now(), c.userId, c.userId})) {
        const QString owner = share[2].toString();
        // The query returns unseen shares only, so unread is a plain 1. Any kind other than
        // "medical" is listed as a certification share.
        Json chat = {{"disclosure_id", share[0].toString().toStdString()},
                     {"peer_user_id", owner.toStdString()},
                     {"peer_display_name", personName(c.service, owner).toStdString()},
                     {"kind", share[1].toString() == QLatin1String("medical") ? "medical_share" : "certification_share"},
                     {"last_at", instantJson(share[3].toLongLong())},
                     {"unread", 1}};
        const QVariant avatar = db.value(QStringLiteral("SELECT avatar_media_id FROM users WHERE id = ?"), {owner});
        if (!avatar.toString().isEmpty()) chat["peer_avatar_media_id"] = avatar.toString().toStdString();
        out.push_back(std::move(chat));
    }
    return Reply::json(200, out);
}

Reply listMessages(Call &c) {
    const QString linkId = c.param("link");
    // Called for its 404 alone; the peer it returns is not needed here.
    chatPeer(c, linkId);
    // Descending order with a limit picks the newest messages, and the reverse loop below then
    // puts them oldest first. Of 250 messages the reply holds the 51st to the 250th, the 51st in
    // front. An ascending query with the same limit would return the oldest 200 instead.
    const QList<Row> newest = c.service.store().rows(
        QStringLiteral("SELECT id, sender_id, body, created_at, read_at FROM chat_messages WHERE link_id = ?"
                       " ORDER BY created_at DESC, rowid DESC LIMIT ?"),
        {linkId, messagesListed});
    Json out = Json::array();
    for (auto it = newest.crbegin(); it != newest.crend(); ++it)
        out.push_back(messageJson(*it, c.userId, linkId));
    return Reply::json(200, out);
}

// Whether both people of a chat are active members of the group a message was written in.
bool sharedGroup(Service &s, const QString &groupId, const QString &a, const QString &b) {
    // The count reaches 2 only if both have an active row, so a and b must be two different
    // accounts and a member must have one row per group.
    return s.store()
               .value(QStringLiteral("SELECT COUNT(*) FROM group_members WHERE group_id = ? AND status = 'active'"
                                     " AND user_id IN (?, ?)"),
                      {groupId, a, b})
               .toInt() == 2;
}

Reply sendMessage(Call &c) {
    const QString linkId = c.param("link");
    const QString peer = chatPeer(c, linkId);
    const Json body = c.body();
    const Fields f(body);
    // Trimmed before the emptiness check, so a message of spaces alone is refused. The trimmed
    // text is also what is stored and previewed.
    const QString text = f.text("body", maxMessageLength).trimmed();
    if (text.isEmpty()) f.refuse("body", "is empty");
    const auto group = f.optText("group_id", 100);
    const qint64 now = Service::now();
    qint64 wait = 0;
    // Checked after the link and the text, so a request refused for those does not count as a
    // send. A blocked attempt returns before note() and is not counted here either. The wait goes
    // out twice, in the JSON and in the Retry-After header.
    if (c.service.chatSends().blocked(c.userId, now, &wait)) {
        Reply refused = Reply::json(429, Json{{"detail", "You are sending messages too fast"}, {"retry_after_s", wait}});
        refused.headers.append({"Retry-After", QByteArray::number(wait)});
        return refused;
    }
    // Noted before the write, so a send still counts when the write fails.
    c.service.chatSends().note(c.userId, now);
    Store &db = c.service.store();
    const QString id = newId();
    // The message and the peer's notice go through one write() call; keep both inside it, so that
    // the one is not stored apart from the other.
    db.write([&] {
        db.exec(QStringLiteral("INSERT INTO chat_messages (id, link_id, sender_id, body, group_id, created_at)"
                               " VALUES (?, ?, ?, ?, ?, ?)"),
                {id, linkId, c.userId, text, group ? QVariant(*group) : QVariant(QMetaType(QMetaType::QString)),
                 now});
        // One unread notice per chat: a later message freshens it. A message written in a
        // group both belong to opens that group's page with the chat.
        const QString name = personName(c.service, c.userId);
        // Worded in the peer's language, not the sender's, as the peer is the one who reads it.
        const QString title = noticeWordsFor(c.service, peer, NoticeWords::ChatFrom, name);
        // A text of 140 units is kept whole; one of 141 becomes its first 139 and an ellipsis,
        // again 140.
        const QString preview = text.size() > 140 ? text.left(139) + QChar(0x2026) : text;
        const QString inGroup = group && sharedGroup(c.service, *group, c.userId, peer) ? *group : QString();
        Json payload{{"link_id", linkId.toStdString()}, {"peer_name", name.toStdString()},
                     {"peer_user_id", c.userId.toStdString()}};
        if (!inGroup.isEmpty()) payload["group_id"] = inGroup.toStdString();
        // Only the title is marked as service words. The body is the sender's own text and must
        // not be worded anew when the notice is read.
        NoticeWording wording;
        wording.title = NoticeWords::ChatFrom;
        wording.name = name;
        // Tries the update first: no changed row means the peer has no unread notice for this
        // link, and a new one is raised. The new created_at moves a freshened notice to the top of
        // the list. Once the peer has read the notice, the next message raises another.
        if (db.exec(QStringLiteral("UPDATE notifications SET title = ?, body = ?, created_at = ?, payload = ?"
                                   " WHERE user_id = ? AND kind = 'chat' AND read_at IS NULL"
                                   " AND json_extract(payload, '$.link_id') = ?"),
                    {title, preview, now, QString::fromStdString(payload.dump()), peer, linkId}) == 0)
            raiseNotice(c.service, peer, QStringLiteral("chat"), title, preview, payload, wording);
        else
            keepNoticeWording(c.service, peer, QStringLiteral("chat"), "link_id", linkId, wording);
    });
    // Read back from the table so the reply has the form listMessages gives. The row was inserted
    // just above, hence the dereference without a check.
    const auto r = db.row(
        QStringLiteral("SELECT id, sender_id, body, created_at, read_at FROM chat_messages WHERE id = ?"), {id});
    return Reply::json(201, messageJson(*r, c.userId, linkId));
}

Reply readChat(Call &c) {
    const QString linkId = c.param("link");
    chatPeer(c, linkId);
    Store &db = c.service.store();
    int marked = 0;
    // Marks the messages and settles the chat notice together, so the unread count and the notice
    // list agree. The sender test leaves the caller's own messages unread until the peer opens the
    // chat.
    db.write([&] {
        marked = db.exec(QStringLiteral("UPDATE chat_messages SET read_at = ? WHERE link_id = ? AND sender_id <> ?"
                                        " AND read_at IS NULL"),
                         {Service::now(), linkId, c.userId});
        settleNotices(c.service, c.userId, QStringLiteral("chat"), "link_id", linkId);
    });
    return Reply::json(200, Json{{"marked", marked}});
}

} // namespace

void addNoticeRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/notifications"), listNotices);
    r.add("POST", QStringLiteral("/me/notifications/read-all"), readAllNotices);
    r.add("POST", QStringLiteral("/me/notifications/{notice}/read"), readNotice);
    r.add("GET", QStringLiteral("/me/chats"), listChats);
    r.add("GET", QStringLiteral("/me/chats/{link}/messages"), listMessages);
    r.add("POST", QStringLiteral("/me/chats/{link}/messages"), sendMessage, {true, 32 * 1024});
    r.add("POST", QStringLiteral("/me/chats/{link}/read"), readChat);
}

} // namespace localservice
