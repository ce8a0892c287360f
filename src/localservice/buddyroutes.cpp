// Buddy cards of the logbook and the links between accounts (invitation by address,
// accepting, refusing and ending a link).
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "joins.h"
#include "milestones.h"
#include "notices.h"
#include "router.h"
#include "service.h"

#include <QDate>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The plain text fields readCard takes over from a request. The name has its own column and the
// birthday its own check, so neither is listed. A key added here also shows up in answers, because
// fiche copies whatever the stored JSON holds.
const char *cardKeys[] = {
    "email",   "phone", "phone_work", "certification", "cert_number", "professional_agency",
    "address", "city",  "country",    "website",       "sex"};

// Builds the answer for one card; list, create, patch, merge and mergeCandidates all go through
// it, so a card looks the same everywhere. The query asks for the owner too, so another account's
// card is simply not found.
Json fiche(Service &s, const QString &userId, const QString &id) {
    const auto r =
        s.store().row(QStringLiteral("SELECT id, name, fields, linked_user_id, avatar_media_id FROM buddies"
                                     " WHERE id = ? AND user_id = ?"),
                      {id, userId});
    if (!r) notFound();
    Json out = {{"id", (*r)[0].toString().toStdString()}, {"name", (*r)[1].toString().toStdString()}};
    // Parsing is told not to throw: broken JSON gives a value that is no object, and the card is
    // then shown without its extra fields instead of failing the request.
    const Json fields = Json::parse((*r)[2].toString().toStdString(), nullptr, false);
    if (fields.is_object())
        for (const auto &[key, value] : fields.items())
            out[key] = value;
    // The status is "linked" when the card is tied to an account, "invited" while a pending
    // invitation was sent from it, and "none" otherwise. The link is looked at first, so a linked
    // card never shows as invited.
    QString status = QStringLiteral("none");
    if (!(*r)[3].isNull()) {
        out["linked_user_id"] = (*r)[3].toString().toStdString();
        status = QStringLiteral("linked");
        // The account's name as other divers see it, never its whole address.
        if (const QString peer = personName(s, (*r)[3].toString()); !peer.isEmpty())
            out["account_name"] = peer.toStdString();
    } else if (const auto invited =
                   s.store().row(QStringLiteral("SELECT created_at FROM buddy_links WHERE buddy_id = ?"
                                                " AND from_user = ? AND status = 'pending'"),
                                 {id, userId})) {
        status = QStringLiteral("invited");
        out["link_invited_at"] = instantJson((*invited)[0].toLongLong());
    }
    if (!(*r)[4].isNull()) out["avatar_media_id"] = (*r)[4].toString().toStdString();
    out["link_status"] = status.toStdString();
    return out;
}

// The card's fields as given: blanks count as not given, a birthday is a day.
Json readCard(const Fields &f, const Json *previous) {
    // Starting from the stored card keeps the fields a patch does not mention. With no previous
    // card, or one that is not an object, it starts empty.
    Json card = previous && previous->is_object() ? *previous : Json::object();
    for (const char *key : cardKeys) {
        // A missing key and a blank one differ: a patch with only an empty city removes the city
        // and leaves the phone as it was.
        if (!f.has(key)) continue;
        const auto text = f.optText(key, 500);
        if (text && !text->trimmed().isEmpty())
            card[key] = text->trimmed().toStdString();
        else
            card.erase(key);
    }
    if (f.has("birthday")) {
        const auto day = f.optText("birthday", 20);
        // The calendar is checked as well as the form, so 2023-02-30 is refused. A birthday given
        // as null passes this test and is removed below.
        if (day && !QDate::fromString(*day, Qt::ISODate).isValid())
            f.refuse("birthday", "must be a day (yyyy-MM-dd)");
        if (day)
            card["birthday"] = day->toStdString();
        else
            card.erase("birthday");
    }
    // Looks at the finished card, not at the request, so a stored address is checked again even
    // when the patch leaves it out.
    if (card.contains("email") && !looksLikeEmail(QString::fromStdString(card["email"].get<std::string>())))
        f.refuse("email", "must be an e-mail address");
    return card;
}

Reply list(Call &c) {
    Json items = Json::array();
    // NOCASE sorts "anna" and "Anna" as equal, for ASCII letters; the id then settles the order,
    // so equal names do not swap places between calls.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id FROM buddies WHERE user_id = ? ORDER BY name COLLATE NOCASE, id"),
             {c.userId}))
        items.push_back(fiche(c.service, c.userId, r[0].toString()));
    return Reply::json(200, Json{{"items", items}});
}

// The extra fields are stored as JSON text in one column. The answer is read back through fiche,
// so it shows what was stored rather than what was sent.
Reply create(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString name = f.text("name", 200).trimmed();
    const Json card = readCard(f, nullptr);
    const QString id = newId();
    c.service.store().exec(
        QStringLiteral("INSERT INTO buddies (id, user_id, name, fields, created_at) VALUES (?, ?, ?, ?, ?)"),
        {id, c.userId, name, QString::fromStdString(card.dump()), Service::now()});
    return Reply::json(201, fiche(c.service, c.userId, id));
}

Reply patch(Call &c) {
    const QString id = c.param("buddy");
    // Comes first because the queries below go by the card's id alone and rely on this check for
    // the owner.
    requireOwn(c.service, "buddies", id, c.userId);
    const Json body = c.body();
    const Fields f(body);
    const auto name = f.optText("name", 200);
    // Leaving the name out keeps the old one; sending it as null or blank is refused, because a
    // card cannot lose its name.
    if (f.has("name") && (!name || name->trimmed().isEmpty())) f.refuse("name", "is required");
    const Json previous =
        Json::parse(c.service.store()
                        .value(QStringLiteral("SELECT fields FROM buddies WHERE id = ?"), {id})
                        .toString()
                        .toStdString(),
                    nullptr, false);
    const Json card = readCard(f, &previous);
    Store &db = c.service.store();
    db.write([&] {
        if (name) db.exec(QStringLiteral("UPDATE buddies SET name = ? WHERE id = ?"), {name->trimmed(), id});
        db.exec(QStringLiteral("UPDATE buddies SET fields = ? WHERE id = ?"),
                {QString::fromStdString(card.dump()), id});
    });
    return Reply::json(200, fiche(c.service, c.userId, id));
}

// Takes the buddy out of every dive that names it.
void forgetBuddy(Service &s, const QString &userId, const QString &buddyId) {
    Store &db = s.store();
    // LIKE only narrows the search to dives whose text holds the id somewhere. The exact
    // comparisons below decide what is removed.
    for (const Row &r : db.rows(QStringLiteral("SELECT id, doc FROM dives WHERE user_id = ? AND doc LIKE ?"),
                                {userId, QStringLiteral("%") + buddyId + QStringLiteral("%")})) {
        Json doc = Json::parse(r[1].toString().toStdString(), nullptr, false);
        if (!doc.is_object()) continue;
        if (doc.contains("buddy_ids")) {
            Json kept = Json::array();
            for (const Json &b : doc["buddy_ids"])
                if (b != buddyId.toStdString()) kept.push_back(b);
            doc["buddy_ids"] = kept;
        }
        // These two keys hold a single id, so the key itself goes when it names the buddy; the
        // list above keeps its other entries.
        for (const char *key : {"divemaster_id", "instructor_id"})
            if (doc.contains(key) && doc[key] == buddyId.toStdString()) doc.erase(key);
        db.exec(QStringLiteral("UPDATE dives SET doc = ? WHERE id = ?"),
                {QString::fromStdString(doc.dump()), r[0]});
    }
}

// Clears what points at the card before deleting it, all in one write, so no dive is left naming a
// buddy that is gone.
Reply remove(Call &c) {
    const QString id = c.param("buddy");
    requireOwn(c.service, "buddies", id, c.userId);
    Store &db = c.service.store();
    db.write([&] {
        forgetBuddy(c.service, c.userId, id);
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'buddy' AND entity_id = ?"),
                {id});
        // The link row outlives the card. When a pending invitation is accepted later, accept
        // hands this empty buddy_id to linkedBuddyCard.
        db.exec(QStringLiteral("UPDATE buddy_links SET buddy_id = NULL WHERE buddy_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM buddies WHERE id = ?"), {id});
    });
    return Reply::empty(204);
}

// Keeps the first letter and the part from the @ on. With four characters before the @, at is 4,
// so one letter and 4 - 1 = 3 stars come before it.
QString masked(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // With no @ or nothing before it, the star count would be negative; with one character before
    // it, there is nothing to star.
    if (at <= 1) return email;
    return email.left(1) + QString(int(at) - 1, QLatin1Char('*')) + email.mid(at);
}

// The address whether confirmed or not, which invite needs for its self-invitation test. Use
// confirmedEmail to decide which invitations an account may see.
QString myEmail(Service &s, const QString &userId) {
    return s.store().value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {userId}).toString();
}

// Invitations reach an account through its confirmed address only.
QString confirmedEmail(Service &s, const QString &userId) {
    return s.store()
        .value(QStringLiteral("SELECT email FROM users WHERE id = ? AND email_verified = 1"), {userId})
        .toString();
}

// id, from_user, to_email, to_user, buddy_id, peer_buddy_id, status, created_at
const QString linkColumns =
    QStringLiteral("id, from_user, to_email, to_user, buddy_id, peer_buddy_id, status, created_at");

// Describes a link from the side of userId, so the same row reads differently for its two
// accounts. The indexes follow linkColumns, so the row must come from a query that selects exactly
// those.
Json linkJson(Service &s, const QString &userId, const Row &r) {
    const bool outgoing = r[1].toString() == userId;
    // Who is behind an invited address shows only once they accepted.
    const bool known = !outgoing || r[6].toString() == QLatin1String("accepted");
    // For an incoming link the peer is the inviter. For an outgoing one it is to_user, but only
    // once accepted; a pending or refused one gives an empty peer_user_id, even though to_user may
    // be set.
    const QVariant peer = outgoing ? (known ? r[3] : QVariant()) : r[1];
    Json out = {{"id", r[0].toString().toStdString()},
                {"direction", outgoing ? "outbound" : "inbound"},
                {"status", r[6].toString().toStdString()},
                {"peer_user_id", peer.isNull() ? "" : peer.toString().toStdString()},
                {"created_at", instantJson(r[7].toLongLong())}};
    QString name;
    // An outgoing link starts from the address the user typed, so it can be shown without telling
    // whether an account is behind it. The account's own address replaces it below when the peer
    // may be known.
    QString email = outgoing ? r[2].toString() : QString();
    // A display name that is NULL is replaced by first and last name joined with a space; a first
    // name alone would leave a trailing space, which the trims take off.
    if (!peer.isNull())
        if (const auto u = s.store().row(
                QStringLiteral("SELECT email, COALESCE(display_name, TRIM(COALESCE(first_name, '')"
                               " || ' ' || COALESCE(last_name, ''))), avatar_media_id"
                               " FROM users WHERE id = ?"),
                {peer})) {
            email = (*u)[0].toString();
            name = (*u)[1].toString().trimmed();
            if (!(*u)[2].isNull() && r[6].toString() == QLatin1String("accepted"))
                out["peer_avatar_media_id"] = (*u)[2].toString().toStdString();
        }
    out["peer_display_name"] = (name.isEmpty() ? email.section(QLatin1Char('@'), 0, 0) : name).toStdString();
    out["peer_email_masked"] = masked(email).toStdString();
    // Each side gets its own card: buddy_id belongs to the inviter, peer_buddy_id to the invited
    // account. Mixing them up would give a user the id of someone else's card.
    const QVariant buddy = outgoing ? r[4] : r[5];
    if (!buddy.isNull()) out["buddy_id"] = buddy.toString().toStdString();
    return out;
}

// Finds a link only for its two parties. An invitation that no account is tied to yet is matched
// by address, so someone who registers later finds it once that address is confirmed. Others get
// nullopt, which the callers answer as not found.
std::optional<Row> linkOf(Call &c, const QString &id) {
    return c.service.store().row(
        QStringLiteral("SELECT %1 FROM buddy_links WHERE id = ? AND (from_user = ? OR to_user = ?"
                       " OR (to_user IS NULL AND to_email = ?))")
            .arg(linkColumns),
        {id, c.userId, c.userId, confirmedEmail(c.service, c.userId)});
}

// Creates a pending link, with or without an account behind the address. The answer does not tell
// the inviter which it was, as linkJson leaves the peer out until the invitation is accepted.
Reply invite(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString email = f.text("email", 254).trimmed();
    const auto buddy = f.optText("buddy_id", 100);
    if (!looksLikeEmail(email)) throw HttpError(422, QStringLiteral("Enter a valid email address"));
    if (buddy) requireOwn(c.service, "buddies", *buddy, c.userId);
    if (email.compare(myEmail(c.service, c.userId), Qt::CaseInsensitive) == 0)
        throw HttpError(409, QStringLiteral("You cannot invite yourself"));
    Store &db = c.service.store();
    // Only an open or accepted link stands in the way, so a diver who refused can be invited
    // again.
    if (db.row(QStringLiteral("SELECT 1 FROM buddy_links WHERE from_user = ? AND to_email = ? AND status IN"
                              " ('pending', 'accepted')"),
               {c.userId, email}))
        throw HttpError(409, QStringLiteral("This diver is already invited"));
    // An unconfirmed account does not count as the peer. to_user then stays empty, and linkOf and
    // links match the row by address once it is confirmed.
    const QVariant peer =
        db.value(QStringLiteral("SELECT id FROM users WHERE email = ? AND email_verified = 1"), {email});
    const QString id = newId();
    db.exec(QStringLiteral("INSERT INTO buddy_links (%1) VALUES (?, ?, ?, ?, ?, NULL, 'pending', ?)")
                .arg(linkColumns),
            {id, c.userId, email, peer.isNull() ? QVariant(QMetaType(QMetaType::QString)) : peer,
             orNullVariant(buddy), Service::now()});
    // Without an account there is nobody to notify; the invitation waits until it is listed. The
    // text is in the receiver's language, not the sender's, and link_id in the data is what accept
    // and reject use to settle the notice.
    if (!peer.isNull()) {
        const QString name = personName(c.service, c.userId);
        const QString language = noticeLanguage(c.service, peer.toString());
        NoticeWording wording;
        wording.title = NoticeWords::BuddyInvite;
        wording.body = NoticeWords::BuddyInviteBody;
        wording.name = name;
        raiseNotice(c.service, peer.toString(), QStringLiteral("buddy_invite"),
                    noticeWords(language, NoticeWords::BuddyInvite, name),
                    noticeWords(language, NoticeWords::BuddyInviteBody),
                    Json{{"link_id", id.toStdString()}, {"peer_name", name.toStdString()},
                         {"peer_user_id", c.userId.toStdString()}},
                    wording);
    }
    // linkOf can be dereferenced without a test because the row was just inserted with this user
    // as from_user.
    return Reply::json(201, linkJson(c.service, c.userId, *linkOf(c, id)));
}

Reply links(Call &c) {
    const QString status = c.request.queryValue(QStringLiteral("status"));
    Json out = Json::array();
    // The status is bound twice: an empty filter makes the first comparison true and lets every
    // status through, otherwise the second one decides. The three ways to belong to a link are the
    // same as in linkOf and should change together.
    for (const Row &r : c.service.store().rows(
             QStringLiteral(
                 "SELECT %1 FROM buddy_links WHERE (from_user = ? OR to_user = ? OR (to_user IS NULL AND"
                 " to_email = ?)) AND (? = '' OR status = ?) ORDER BY created_at DESC")
                 .arg(linkColumns),
             {c.userId, c.userId, confirmedEmail(c.service, c.userId), status, status}))
        out.push_back(linkJson(c.service, c.userId, r));
    return Reply::json(200, out);
}

Reply accept(Call &c) {
    const auto r = linkOf(c, c.param("link"));
    // The inviter can see the link but cannot accept it; that attempt is answered as if the link
    // did not exist.
    if (!r || (*r)[1].toString() == c.userId) notFound();
    if ((*r)[6].toString() != QLatin1String("pending"))
        throw HttpError(409, QStringLiteral("The invitation is closed"));
    Service &s = c.service;
    Store &db = s.store();
    const QString inviter = (*r)[1].toString();
    QString card;
    db.write([&] {
        // Each side keeps a card of the other, as a join code gives them: the inviter's is the
        // card the invitation was sent from, or one made now.
        card = linkedBuddyCard(s, c.userId, inviter, QVariant());
        // The inviter's card goes into buddy_id and the accepting user's into peer_buddy_id. Here
        // the owner is the inviter, and the fifth column, buddy_id, names the card the invitation
        // was sent from, if there still is one.
        const QString inviterCard = linkedBuddyCard(s, inviter, c.userId, (*r)[4]);
        // to_user is set here as well, since it is empty when the invitation was sent to an
        // address that had no confirmed account at the time.
        db.exec(QStringLiteral("UPDATE buddy_links SET status = 'accepted', to_user = ?, buddy_id = ?,"
                               " peer_buddy_id = ? WHERE id = ?"),
                {c.userId, inviterCard, card, (*r)[0]});
        settleNotices(s, c.userId, QStringLiteral("buddy_invite"), "link_id", (*r)[0].toString());
    });
    return Reply::json(200, withUnlocks(c.service, c.userId, Json{{"buddy_id", card.toStdString()}}));
}

// Only an open invitation can be refused; an accepted link ends by deleting it.
Reply reject(Call &c) {
    const auto r = linkOf(c, c.param("link"));
    if (!r || (*r)[1].toString() == c.userId) notFound();
    if ((*r)[6].toString() != QLatin1String("pending"))
        throw HttpError(409, QStringLiteral("The invitation is closed"));
    // Writing to_user ties the refused invitation to this account, so it is found by id from now
    // on and no longer by address.
    c.service.store().exec(
        QStringLiteral("UPDATE buddy_links SET status = 'rejected', to_user = ? WHERE id = ?"),
        {c.userId, (*r)[0]});
    settleNotices(c.service, c.userId, QStringLiteral("buddy_invite"), "link_id", (*r)[0].toString());
    return Reply::empty(204);
}

// Ending a link ends what the two shared with each other: linking anew starts with nothing
// shared, as a first link does.
Reply unlink(Call &c) {
    const auto r = linkOf(c, c.param("link"));
    if (!r) notFound();
    Store &db = c.service.store();
    const QVariant a = (*r)[1], b = (*r)[3];
    db.write([&] {
        // Columns 4 and 5 are the two cards, one on each side. They stay in both logbooks and only
        // lose their tie to the account.
        for (int column : {4, 5})
            if (!(*r)[column].isNull())
                db.exec(QStringLiteral("UPDATE buddies SET linked_user_id = NULL WHERE id = ?"),
                        {(*r)[column]});
        // Deleted before linkedAccounts is asked below, so that this link no longer counts as one
        // that keeps the shares.
        db.exec(QStringLiteral("DELETE FROM buddy_links WHERE id = ?"), {(*r)[0]});
        // Another accepted link between the same two keeps their shares.
        if (b.isNull() || linkedAccounts(c.service, a.toString(), b.toString())) return;
        db.exec(QStringLiteral("DELETE FROM shares WHERE (owner_id = ? AND grantee_id = ?)"
                               " OR (owner_id = ? AND grantee_id = ?)"),
                {a, b, b, a});
        // Shared trips are cleared in both directions: b is taken off the trips a owns, and a off
        // those b owns, hence the order b, a, a, b.
        db.exec(QStringLiteral("DELETE FROM trip_viewers WHERE (user_id = ? AND trip_id IN (SELECT id FROM"
                               " catalog_groups WHERE user_id = ?)) OR (user_id = ? AND trip_id IN"
                               " (SELECT id FROM catalog_groups WHERE user_id = ?))"),
                {b, a, a, b});
    });
    return Reply::empty(204);
}

// Counts dives, not mentions: a dive naming the buddy both in buddy_ids and as instructor counts
// once, because the three tests are joined by OR.
int divesWith(Service &s, const QString &userId, const QString &buddyId) {
    return s.store()
        .value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ? AND (EXISTS (SELECT 1 FROM"
                              " json_each(doc, '$.buddy_ids') WHERE value = ?) OR json_extract(doc,"
                              " '$.divemaster_id') = ? OR json_extract(doc, '$.instructor_id') = ?)"),
               {userId, buddyId, buddyId, buddyId})
        .toInt();
}

int signaturesBy(Service &s, const QString &userId, const QString &buddyId) {
    return s.store()
        .value(QStringLiteral("SELECT COUNT(*) FROM dive_validations WHERE user_id = ? AND buddy_id = ?"
                              " AND status = 'confirmed'"),
               {userId, buddyId})
        .toInt();
}

// A dismissed pair is stored once, with the smaller id first, so it must be looked up the same
// way: for "b7" and "3c", first is "3c" and second "b7", whichever card comes first in the call.
bool dismissed(Service &s, const QString &userId, const QString &a, const QString &b) {
    const QString first = std::min(a, b), second = std::max(a, b);
    return s.store()
        .row(QStringLiteral("SELECT 1 FROM buddy_merge_dismissals WHERE user_id = ? AND first_id = ?"
                            " AND second_id = ?"),
             {userId, first, second})
        .has_value();
}

// Pairs of the account's cards that look like one person: tied to the same account, with
// the same address, or with the same name. The card tied to an account (else the older
// one) is kept; the other would be merged into it.
Reply mergeCandidates(Call &c) {
    const QString only = c.request.queryValue(QStringLiteral("buddy_id")).trimmed();
    // The name and address are trimmed and case-folded for comparing. The answer does not use
    // them; it reads the cards again through fiche.
    struct Card {
        QString id, name, email, linked;
    };
    QList<Card> cards;
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id, name, json_extract(fields, '$.email'), linked_user_id FROM buddies"
                            " WHERE user_id = ? ORDER BY created_at, id"),
             {c.userId}))
        cards.append({r[0].toString(), r[1].toString().trimmed().toCaseFolded(),
                      r[2].toString().trimmed().toCaseFolded(), r[3].toString()});
    Json items = Json::array();
    // Starting j after i looks at each pair once: 4 cards give 6 pairs. The cards come oldest
    // first, so a is the earlier one by created_at, and by id on a tie.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        for (qsizetype j = i + 1; j < cards.size(); ++j) {
            const Card &a = cards[i];
            const Card &b = cards[j];
            if (!only.isEmpty() && a.id != only && b.id != only) continue;
            // Two cards tied to two different accounts are two people.
            if (!a.linked.isEmpty() && !b.linked.isEmpty() && a.linked != b.linked) continue;
            const bool sameAccount = !a.linked.isEmpty() && a.linked == b.linked;
            const bool sameEmail = !a.email.isEmpty() && a.email == b.email;
            const bool sameName = !a.name.isEmpty() && a.name == b.name;
            if (!sameAccount && !sameEmail && !sameName) continue;
            // Asked last because it costs a query, which this way runs only for pairs that already
            // look alike.
            if (dismissed(c.service, c.userId, a.id, b.id)) continue;
            // The second card is kept only when it is tied to an account and the first is not. In
            // the other cases, with both tied or neither, the older one stays.
            const bool keepSecond = a.linked.isEmpty() && !b.linked.isEmpty();
            const QString target = keepSecond ? b.id : a.id;
            const QString source = keepSecond ? a.id : b.id;
            items.push_back({{"target", fiche(c.service, c.userId, target)},
                             {"source", fiche(c.service, c.userId, source)},
                             {"reason", sameAccount || sameEmail ? "email" : "name"},
                             {"dives", divesWith(c.service, c.userId, source)},
                             {"signatures", signaturesBy(c.service, c.userId, source)}});
        }
    }
    return Reply::json(200, items);
}

// The source card's dives, links and signatures go to the target, its fields fill the
// target's gaps, and the source is gone.
Reply merge(Call &c) {
    const QString target = c.param("buddy");
    requireOwn(c.service, "buddies", target, c.userId);
    const Json body = c.body();
    const Fields f(body);
    const QString source = f.text("source_id", 100).trimmed();
    const auto name = f.optText("name", 200);
    // Merging a card with itself would end in deleting it, since the source is removed last.
    if (source == target) f.refuse("source_id", "must be another buddy");
    requireOwn(c.service, "buddies", source, c.userId);
    Store &db = c.service.store();
    // The rows can come back in either order, so the loop tells them apart by id and not by
    // position.
    const auto both = db.rows(QStringLiteral("SELECT id, fields, linked_user_id, avatar_media_id FROM buddies"
                                             " WHERE id IN (?, ?)"),
                              {target, source});
    Json targetFields = Json::object(), sourceFields = Json::object();
    QVariant targetLinked, sourceLinked, sourceAvatar;
    for (const Row &r : both) {
        Json fields = Json::parse(r[1].toString().toStdString(), nullptr, false);
        if (!fields.is_object()) fields = Json::object();
        if (r[0].toString() == target) {
            targetFields = fields;
            targetLinked = r[2];
        } else {
            sourceFields = fields;
            sourceLinked = r[2];
            sourceAvatar = r[3];
        }
    }
    // The same rule mergeCandidates applies, needed again here because a client can ask for any
    // two of its cards.
    if (!targetLinked.isNull() && !sourceLinked.isNull() && targetLinked != sourceLinked)
        throw HttpError(409, QStringLiteral("These buddies are linked to two different accounts"));
    // The target wins where both have a field: if both hold a phone and only the source a city,
    // the target keeps its phone and gains the city.
    for (const auto &[key, value] : sourceFields.items())
        if (!targetFields.contains(key)) targetFields[key] = value;
    db.write([&] {
        for (const Row &r : db.rows(QStringLiteral("SELECT id, doc FROM dives WHERE user_id = ? AND doc LIKE ?"),
                                    {c.userId, QStringLiteral("%") + source + QStringLiteral("%")})) {
            Json doc = Json::parse(r[1].toString().toStdString(), nullptr, false);
            if (!doc.is_object()) continue;
            if (doc.contains("buddy_ids") && doc["buddy_ids"].is_array()) {
                Json kept = Json::array();
                for (const Json &b : doc["buddy_ids"]) {
                    // The source's id is swapped for the target's, then added only if not there
                    // yet. A dive with source, x, target becomes target, x, so no buddy is listed
                    // twice.
                    const Json id = b == source.toStdString() ? Json(target.toStdString()) : b;
                    if (std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
                }
                doc["buddy_ids"] = kept;
            }
            for (const char *key : {"divemaster_id", "instructor_id"})
                if (doc.contains(key) && doc[key] == source.toStdString()) doc[key] = target.toStdString();
            db.exec(QStringLiteral("UPDATE dives SET doc = ? WHERE id = ?"),
                    {QString::fromStdString(doc.dump()), r[0]});
        }
        // The user can be on either side of a link: as inviter the card stands in buddy_id, as the
        // invited one in peer_buddy_id, which the next statement handles.
        db.exec(QStringLiteral("UPDATE buddy_links SET buddy_id = ? WHERE buddy_id = ? AND from_user = ?"),
                {target, source, c.userId});
        db.exec(QStringLiteral("UPDATE buddy_links SET peer_buddy_id = ? WHERE peer_buddy_id = ? AND to_user = ?"),
                {target, source, c.userId});
        db.exec(QStringLiteral("UPDATE dive_validations SET buddy_id = ? WHERE buddy_id = ? AND user_id = ?"),
                {target, source, c.userId});
        db.exec(QStringLiteral("UPDATE dive_adopts SET buddy_id = ? WHERE buddy_id = ? AND from_user = ?"),
                {target, source, c.userId});
        // COALESCE keeps the target's own account and avatar and takes the source's only where the
        // target has none.
        db.exec(QStringLiteral("UPDATE buddies SET fields = ?, linked_user_id = COALESCE(linked_user_id, ?),"
                               " avatar_media_id = COALESCE(avatar_media_id, ?) WHERE id = ?"),
                {QString::fromStdString(targetFields.dump()), sourceLinked, sourceAvatar, target});
        // A blank name is ignored and the target keeps its own, unlike in patch, where a blank
        // name is refused.
        if (name && !name->trimmed().isEmpty())
            db.exec(QStringLiteral("UPDATE buddies SET name = ? WHERE id = ?"), {name->trimmed(), target});
        db.exec(QStringLiteral("UPDATE media_links SET entity_id = ? WHERE entity_type = 'buddy' AND entity_id = ?"),
                {target, source});
        // Dismissals naming the source have lost their card. Those between the target and other
        // cards stay in force.
        db.exec(QStringLiteral("DELETE FROM buddy_merge_dismissals WHERE user_id = ? AND (first_id = ? OR"
                               " second_id = ?)"),
                {c.userId, source, source});
        // Comes last, once the dives, links, signatures and media point to the target.
        db.exec(QStringLiteral("DELETE FROM buddies WHERE id = ?"), {source});
    });
    return Reply::json(200, fiche(c.service, c.userId, target));
}

// Remembers that two cards are different people, so mergeCandidates stops offering them. The pair
// is stored smaller id first, as dismissed looks it up, and a pair already on record is skipped
// without an error.
Reply mergeDismiss(Call &c) {
    const QString buddy = c.param("buddy");
    requireOwn(c.service, "buddies", buddy, c.userId);
    const Json body = c.body();
    const Fields f(body);
    const QString other = f.text("other_id", 100).trimmed();
    if (other == buddy) f.refuse("other_id", "must be another buddy");
    requireOwn(c.service, "buddies", other, c.userId);
    c.service.store().exec(QStringLiteral("INSERT OR IGNORE INTO buddy_merge_dismissals (user_id, first_id,"
                                          " second_id) VALUES (?, ?, ?)"),
                           {c.userId, std::min(buddy, other), std::max(buddy, other)});
    return Reply::empty(204);
}

} // namespace

// All these handlers work on c.userId, so no route here is added with options like the ones the
// sign-in routes use.
void addBuddyRoutes(Router &r) {
    r.add("GET", QStringLiteral("/buddies"), list);
    r.add("GET", QStringLiteral("/buddies/merge-candidates"), mergeCandidates);
    r.add("POST", QStringLiteral("/buddies/{buddy}/merge"), merge);
    r.add("POST", QStringLiteral("/buddies/{buddy}/merge-dismiss"), mergeDismiss);
    r.add("POST", QStringLiteral("/buddies"), create);
    r.add("PATCH", QStringLiteral("/buddies/{buddy}"), patch);
    r.add("DELETE", QStringLiteral("/buddies/{buddy}"), remove);
    r.add("POST", QStringLiteral("/buddy-links"), invite);
    r.add("GET", QStringLiteral("/buddy-links"), links);
    r.add("POST", QStringLiteral("/buddy-links/{link}/accept"), accept);
    r.add("POST", QStringLiteral("/buddy-links/{link}/reject"), reject);
    r.add("DELETE", QStringLiteral("/buddy-links/{link}"), unlink);
}

} // namespace localservice
