// Join codes: a diver mints a short-lived code, shown as a link and a QR code, and the
// diver beside them enters it to link the two accounts as buddies (for a dive code, the
// dive is shared with them as well). A group's administrator mints one that lets whoever
// enters it into the group. A registration may carry a code; it is taken up once the new
// account is confirmed.
#include "joins.h"

#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "groups.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// In milliseconds, the unit the code takes Service::now() to be in. A code minted at 12:00 is good
// until 12:30, as acceptJoinToken wants expires_at later than now.
constexpr qint64 joinTtlMs = 30 * 60 * 1000;
constexpr qint64 mintWindowMs = 60 * 60 * 1000;
// Counted per account over a sliding hour. Codes that were used or revoked count as well, since
// the query in mint looks at created_at alone.
constexpr int mintsPerWindow = 30;

// The client recognises its own refusal by this text.
const QString ownCode = QStringLiteral("Je kunt je eigen uitnodiging niet koppelen.");

// Run before a token reaches the database: acceptJoinToken answers a misshapen one with 400,
// keepJoinForConfirmation drops it without a word.
bool tokenShaped(const QString &token) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_\\-]{8,256}$"));
    return shape.match(token).hasMatch();
}

QString nameOf(Service &s, const QString &userId) { return personName(s, userId); }

// What a code was minted for, beside its intent.
struct JoinTarget {
    // A null here means the code names no such thing. It is stored as NULL and left out of the
    // answer, so acceptance can tell by the column alone what to do.
    QVariant dive;
    QVariant buddy;
    QVariant role;
    QVariant group;
};

// The table keeps only the token's hash, so the link cannot be built again from the row later:
// this answer has to carry it.
Json mintAnswer(const Request &request, const QString &id, const QString &token, qint64 expiresAt,
                const QString &intent, const JoinTarget &target) {
    Json out = {{"id", id.toStdString()},
                {"token", token.toStdString()},
                {"url", (Service::baseUrl(request) + QStringLiteral("/j/") + token).toStdString()},
                {"expires_at", instantJson(expiresAt)},
                {"intent", intent.toStdString()}};
    if (!target.dive.isNull()) out["dive_id"] = target.dive.toString().toStdString();
    if (!target.buddy.isNull()) out["buddy_id"] = target.buddy.toString().toStdString();
    if (!target.role.isNull()) out["role"] = target.role.toString().toStdString();
    if (!target.group.isNull()) out["group_id"] = target.group.toString().toStdString();
    return out;
}

// Checks run from the account to the fields to the ownership of what they name, then the rate
// limit, and only then is a row written. A refused request therefore uses up none of the hour's
// codes.
Reply mint(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString intent = f.optText("intent", 20).value_or(QStringLiteral("buddy"));
    Store &db = c.service.store();
    // A code names the account to whoever holds it, so the address must be confirmed first.
    if (!db.value(QStringLiteral("SELECT email_verified FROM users WHERE id = ?"), {c.userId}).toBool())
        throw HttpError(403, QStringLiteral("Email verification required"));
    const bool forGroup = intent == QLatin1String("group");
    if (!forGroup && intent != QLatin1String("buddy") && intent != QLatin1String("dive"))
        f.refuse("intent", "must be buddy, dive or group");
    const auto dive = f.optText("dive_id", 100);
    const auto buddy = f.optText("buddy_id", 100);
    const auto role = f.optWord("role", {QStringLiteral("buddy"), QStringLiteral("instructor"),
                                         QStringLiteral("divemaster")});
    const auto group = f.optText("group_id", 100);
    // A buddy code may carry a dive too: nothing here refuses it, and acceptJoinToken shares the
    // dive by its column, not by the intent.
    if (intent == QLatin1String("dive") && !dive) f.refuse("dive_id", "is required for a dive code");
    if (forGroup && !group) f.refuse("group_id", "is required for a group code");
    if (!forGroup && group) f.refuse("group_id", "belongs to a group code only");
    if (forGroup && (dive || buddy || role)) f.refuse("intent", "a group code names nothing but its group");
    // The ids come from the client, and acceptance later acts on them in the minter's name, so
    // they are held against the caller before they are stored.
    if (dive) requireOwn(c.service, "dives", *dive, c.userId);
    if (buddy) requireOwn(c.service, "buddies", *buddy, c.userId);
    if (group) requireGroupCodeMinter(c.service, *group, c.userId);
    const qint64 now = Service::now();
    // Oldest first: the wait below is worked out from the first row, the next to leave the window.
    const QList<Row> recent =
        db.rows(QStringLiteral("SELECT created_at FROM join_codes WHERE user_id = ? AND created_at > ?"
                               " ORDER BY created_at"),
                {c.userId, now - mintWindowMs});
    if (recent.size() >= mintsPerWindow) {
        // With the oldest code 50 minutes old, 10 minutes remain and the answer is 600. The
        // division drops fractions, so under a second left would give 0; the lower bound makes it
        // 1.
        const qint64 wait = std::max<qint64>(1, (recent.first()[0].toLongLong() + mintWindowMs - now) / 1000);
        return Reply::json(429, Json{{"detail", "Too many join codes"}, {"retry_after_s", wait}});
    }
    // The id names the code to its owner, for revoking; the token is what the other diver enters.
    const QString id = newId();
    const QString token = randomToken(9);
    const qint64 expires = now + joinTtlMs;
    const JoinTarget target{orNullVariant(dive), orNullVariant(buddy), orNullVariant(role), orNullVariant(group)};
    db.exec(QStringLiteral("INSERT INTO join_codes (id, token_hash, user_id, intent, dive_id, buddy_id, role,"
                           " group_id, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, tokenHash(token), c.userId, intent, target.dive, target.buddy, target.role, target.group, expires,
             now});
    return Reply::json(201, mintAnswer(c.request, id, token, expires, intent, target));
}

// One UPDATE both checks and marks. An unknown id, another account's code and one revoked before
// all change no row and get the same not-found answer, so a second DELETE does too. Links and
// shares already made with the code stay.
Reply revoke(Call &c) {
    if (c.service.store().exec(
            QStringLiteral("UPDATE join_codes SET revoked_at = ? WHERE id = ? AND user_id = ?"
                           " AND revoked_at IS NULL"),
            {Service::now(), c.param("code"), c.userId}) == 0)
        notFound();
    return Reply::empty(204);
}

Reply acceptRoute(Call &c) {
    return Reply::json(200, acceptJoinToken(c.service, c.userId, c.param("token")));
}

} // namespace

// Looks the code up by its hash, then splits on the group column: a group's code admits the
// account and ends there, any other marks the code taken, links the accounts and shares the dive
// if one is named.
Json acceptJoinToken(Service &service, const QString &userId, const QString &token) {
    // The same text for a malformed, unknown, revoked, expired or taken code, so the answer does
    // not tell which it was; only the status sets the malformed one apart.
    const QString gone = QStringLiteral("This code has expired or does not exist");
    if (!tokenShaped(token)) throw HttpError(400, gone);
    Store &db = service.store();
    Json answer;
    db.write([&] {
        // A group's code lets in everyone it is shown to; any other is taken up by one account.
        const auto code =
            db.row(QStringLiteral("SELECT user_id, intent, dive_id, buddy_id, role, group_id FROM join_codes"
                                  " WHERE token_hash = ? AND revoked_at IS NULL AND expires_at > ?"
                                  " AND (group_id IS NOT NULL OR used_by IS NULL OR used_by = ?)"),
                   {tokenHash(token), Service::now(), userId});
        if (!code) throw HttpError(410, gone);
        const QString host = (*code)[0].toString();
        // Stands before the code is marked, so an owner who tries their own code does not take it
        // up and the other diver can still enter it.
        if (host == userId) throw HttpError(410, ownCode);
        if (const QVariant group = (*code)[5]; !group.isNull()) {
            const auto name = joinGroupByCode(service, group.toString(), host, userId);
            if (!name) throw HttpError(410, gone);
            // Only the time of the first use is kept: entered at 10:00 and again at 10:05, it
            // stays 10:00. used_by is left alone, since it would tie the code to one account.
            db.exec(QStringLiteral("UPDATE join_codes SET used_at = COALESCE(used_at, ?) WHERE token_hash = ?"),
                    {Service::now(), tokenHash(token)});
            answer = Json{{"peer_user_id", host.toStdString()},
                          {"peer_display_name", nameOf(service, host).toStdString()},
                          {"group_id", group.toString().toStdString()},
                          {"group_name", name->toStdString()}};
            // Leaves the lambda only; the answer filled above is returned after the write.
            return;
        }
        // Taken up by one account: another who enters it is refused as for an expired code,
        // while the one who took it may send it again and is answered alike.
        db.exec(QStringLiteral("UPDATE join_codes SET used_at = COALESCE(used_at, ?), used_by = ?"
                               " WHERE token_hash = ?"),
                {Service::now(), userId, tokenHash(token)});
        const QString intent = (*code)[1].toString();
        const QVariant dive = (*code)[2];
        // The dive belonged to the host when the code was minted, but may be gone since. Asked
        // before the cards, the link and the share are written, so a refusal adds none of them.
        if (!dive.isNull() && !db.row(QStringLiteral("SELECT 1 FROM dives WHERE id = ? AND user_id = ?"),
                                      {dive, host}))
            throw HttpError(410, gone);
        // Entering a code of an account already linked links nothing new, and says so alike.
        if (!linkedAccounts(service, host, userId)) {
            // The host may have chosen a card when minting (buddy_id), which is preferred here.
            // The one entering the code chose none, so their side gets a card already tied to the
            // host or a new one.
            const QString hostCard = linkedBuddyCard(service, host, userId, (*code)[3]);
            const QString myCard = linkedBuddyCard(service, userId, host, QVariant());
            db.exec(QStringLiteral("INSERT INTO buddy_links (id, from_user, to_email, to_user, buddy_id,"
                                   " peer_buddy_id, status, created_at) VALUES (?, ?, (SELECT email FROM"
                                   " users WHERE id = ?), ?, ?, ?, 'accepted', ?)"),
                    {newId(), host, userId, userId, hostCard, myCard, Service::now()});
        }
        // Outside the branch above, so buddies linked long ago still get the dive. A share that
        // exists already is passed over, which lets the same code be sent twice.
        if (!dive.isNull())
            db.exec(QStringLiteral("INSERT OR IGNORE INTO shares (owner_id, grantee_id, kind, target_id,"
                                   " created_at) VALUES (?, ?, 'dive', ?, ?)"),
                    {host, userId, dive, Service::now()});
        answer = Json{{"peer_user_id", host.toStdString()},
                      {"peer_display_name", nameOf(service, host).toStdString()}};
        if (!dive.isNull()) answer["dive_id"] = dive.toString().toStdString();
        // A role given with a buddy code is stored but not answered.
        if (intent == QLatin1String("dive") && !(*code)[4].isNull())
            answer["role"] = (*code)[4].toString().toStdString();
    });
    return answer;
}

QString linkedBuddyCard(Service &s, const QString &owner, const QString &peer, const QVariant &preferred) {
    Store &db = s.store();
    // Should several cards be tied to the peer, the oldest is taken, so repeated calls agree on
    // one.
    const QVariant linked = db.value(
        QStringLiteral("SELECT id FROM buddies WHERE user_id = ? AND linked_user_id = ? ORDER BY created_at"
                       " LIMIT 1"),
        {owner, peer});
    if (!linked.isNull() && linked.isValid()) return linked.toString();
    // The UPDATE is itself the test: it changes one row only if the card exists, is the owner's
    // and is tied to nobody. With 0 rows changed a new card is made instead of failing the join.
    if (!preferred.isNull() &&
        db.exec(QStringLiteral("UPDATE buddies SET linked_user_id = ? WHERE id = ? AND user_id = ?"
                               " AND linked_user_id IS NULL"),
                {peer, preferred, owner}) == 1)
        return preferred.toString();
    const QString card = newId();
    Json fields = Json::object();
    fields["email"] = db.value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {peer})
                          .toString()
                          .toStdString();
    db.exec(QStringLiteral("INSERT INTO buddies (id, user_id, name, fields, linked_user_id, created_at)"
                           " VALUES (?, ?, ?, ?, ?, ?)"),
            {card, owner, personName(s, peer), QString::fromStdString(fields.dump()), peer, Service::now()});
    return card;
}

// The token itself is kept, as acceptJoinToken hashes what it is given. A misshapen one is
// ignored, so it does not stop the registration.
void keepJoinForConfirmation(Service &service, const QString &userId, const QString &token) {
    if (!tokenShaped(token)) return;
    service.store().exec(QStringLiteral("INSERT OR REPLACE INTO pending_joins (user_id, token) VALUES (?, ?)"),
                         {userId, token});
}

// The code's lifetime runs on while it waits: minted at 12:00 and confirmed at 12:40, it is
// refused as expired, and the account is simply left unlinked.
void takeUpPendingJoin(Service &service, const QString &userId) {
    Store &db = service.store();
    const QVariant token =
        db.value(QStringLiteral("SELECT token FROM pending_joins WHERE user_id = ?"), {userId});
    if (token.isNull() || !token.isValid()) return;
    // Deleted before the attempt, so a code is tried once and a refused one does not come back at
    // the next call. Errors other than HttpError still reach the caller.
    db.exec(QStringLiteral("DELETE FROM pending_joins WHERE user_id = ?"), {userId});
    // A code that expired meanwhile costs the new account nothing; the app may still try it.
    try {
        (void)acceptJoinToken(service, userId, token.toString());
    } catch (const HttpError &) {
    }
}

// {code} is the id from the mint answer, {token} the text from the link; one does not work in
// place of the other.
void addJoinRoutes(Router &r) {
    r.add("POST", QStringLiteral("/me/join-codes"), mint);
    r.add("DELETE", QStringLiteral("/me/join-codes/{code}"), revoke);
    r.add("POST", QStringLiteral("/me/join/{token}/accept"), acceptRoute);
}

} // namespace localservice
