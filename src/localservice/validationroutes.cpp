// Signing of dives. The diver asks a member of the dive's party to sign; the service hands
// out a short-lived live code with a PIN (shown as a QR code), mails a code, or, for a
// buddy card tied to a linked account, puts the request in that account's open requests.
// The signer enters the code on their own account (or answers from that list), sees the
// dive's facts and confirms or declines; the diver then sees the dive signed.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Ten minutes in milliseconds, added to the present time in liveCode; scanCode finds the code only
// while that instant still lies ahead.
constexpr qint64 liveCodeTtlMs = 10 * 60 * 1000;
// Seven days, 604,800,000 ms. The mailed code has no PIN and waits in a mailbox, so it lives far
// longer than the live one.
constexpr qint64 mailedCodeTtlMs = 7LL * 24 * 3600 * 1000;
// Wrong PINs a live code survives; after that the diver renews it.
constexpr int pinAttempts = 5;

// The role words a request may carry. A missing role counts as buddy; the other two must give an
// organisation and a member id when they confirm.
const QStringList validationRoles{QStringLiteral("buddy"), QStringLiteral("divemaster"),
                                  QStringLiteral("instructor")};

// Rows are read by position throughout: r[0] id, r[1] dive, r[3] role, r[4] status, r[5] day, r[7]
// signer, r[12] owner, r[14] PIN hash, r[15] wrong PINs. Add new columns at the end, since one put
// in between shifts every index after it without a compile error. The v prefix is the alias set in
// validationRows.
const QString validationColumns = QStringLiteral(
    "v.id, v.dive_id, v.buddy_id, v.role, v.status, v.started_on, v.facts_hash, v.validator_user_id,"
    " v.agency, v.member_id, v.email_expires_at, v.email_masked, v.user_id, v.live_expires_at,"
    " v.pin_hash, v.pin_failures, v.remark");

// What the signer confirms: when, how long, how deep and where.
struct DiveFacts {
    // Milliseconds since the epoch, read as UTC in dayOf.
    qint64 startedAt = 0;
    std::optional<qint64> durationS;
    std::optional<double> maxDepthM;
    QString siteName;
    QString operatorName;
    // Fingerprint of start, duration, depth and site name as factsOf found them. The signer sends
    // it back when confirming, and answerValidation compares it with a fresh one.
    QString hash;
};

// Reads the dive as it stands now, which is why callers ask again at each step rather than rely on
// the stored hash. The left joins keep a dive that has no site or operator; its names then come
// out empty. A dive that is gone ends in notFound.
DiveFacts factsOf(Service &s, const QString &diveId) {
    const auto r = s.store().row(
        QStringLiteral(
            "SELECT d.started_at, json_extract(d.doc, '$.duration_s'), json_extract(d.doc, '$.max_depth_m'),"
            " s.name, o.name FROM dives d LEFT JOIN sites s ON s.id = d.site_id"
            " LEFT JOIN operators o ON o.id = json_extract(d.doc, '$.operator_id') WHERE d.id = ?"),
        {diveId});
    if (!r) notFound();
    DiveFacts f;
    f.startedAt = (*r)[0].toLongLong();
    // An absent value stays unset rather than becoming 0, so an unknown duration and a duration of
    // zero give different fingerprints.
    if (!(*r)[1].isNull()) f.durationS = (*r)[1].toLongLong();
    if (!(*r)[2].isNull()) f.maxDepthM = (*r)[2].toDouble();
    f.siteName = (*r)[3].toString();
    f.operatorName = (*r)[4].toString();
    // A dive of 2700 s to 18.5 m at Blue Hole gives "1700000000000|2700|18.50|Blue Hole"; an
    // unknown depth leaves its place empty but keeps the bars. Depth is fixed at two decimals so
    // that equal values print alike. The operator is shown to the signer but is not part of this
    // text. Changing the format changes every fingerprint, so a signer holding an earlier one is
    // refused on confirm.
    const QString joined =
        QStringLiteral("%1|%2|%3|%4")
            .arg(f.startedAt)
            .arg(f.durationS ? QString::number(*f.durationS) : QString())
            .arg(f.maxDepthM ? QString::number(*f.maxDepthM, 'f', 2) : QString(), f.siteName);
    // The first 32 hex digits, that is 16 of the 32 bytes of the SHA-256.
    f.hash = QString::fromLatin1(
        QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return f;
}

// The day the diver sent with the request wins, as it can be the local day at the site. Otherwise
// the UTC date of the start is used: a dive begun at 23:30 UTC on 1 May shows 1 May, even where
// the local calendar already said 2 May.
QString dayOf(const Row &r, const DiveFacts &facts) {
    if (!r[5].isNull() && !r[5].toString().isEmpty()) return r[5].toString();
    return QDateTime::fromMSecsSinceEpoch(facts.startedAt, QTimeZone::utc()).date().toString(Qt::ISODate);
}

// Shared by the full validation and the shorter answer of scanCode, so both show the dive alike.
// Unknown facts are left out instead of being sent as null or empty.
void putFacts(Json &out, const Row &r, const DiveFacts &facts) {
    out["started_on"] = dayOf(r, facts).toStdString();
    if (!facts.siteName.isEmpty()) out["site_name"] = facts.siteName.toStdString();
    if (facts.maxDepthM) out["max_depth_m"] = *facts.maxDepthM;
    // Rounds to the nearest minute: 2729 s gives 2759 / 60 = 45, while 2730 s gives 2760 / 60 =
    // 46.
    if (facts.durationS) out["duration_min"] = (*facts.durationS + 30) / 60;
    if (!facts.operatorName.isEmpty()) out["operator_name"] = facts.operatorName.toStdString();
}

struct Owner {
    QString name;
    QVariant avatar;
};

Owner ownerOf(Service &s, const QString &userId) {
    const auto r =
        s.store().row(QStringLiteral("SELECT COALESCE(display_name, TRIM(COALESCE(first_name, '') || ' ' ||"
                                     " COALESCE(last_name, ''))), avatar_media_id FROM users WHERE id = ?"),
                      {userId});
    // An unknown user gives an empty name and a null avatar, and the callers then leave those keys
    // out.
    if (!r) return {};
    return {(*r)[0].toString().trimmed(), (*r)[1]};
}

// The row must come from validationRows, as the indexes follow its column list. The dive and the
// owner are looked up anew for each row, and notFound from factsOf passes through to the caller.
Json validationJson(Service &s, const Row &r) {
    const DiveFacts facts = factsOf(s, r[1].toString());
    // The signer is handed the dive as it is now, with the fingerprint of exactly that:
    // one stored when the request was made would refuse every confirm after an edit.
    Json out = {{"id", r[0].toString().toStdString()},
                {"buddy_id", r[2].toString().toStdString()},
                {"role", r[3].toString().toStdString()},
                {"status", r[4].toString().toStdString()},
                {"facts_hash", facts.hash.toStdString()}};
    // From here on a null column means the key is missing: no signer yet, no credentials given, or
    // no code mailed.
    if (!r[7].isNull()) out["validator_user_id"] = r[7].toString().toStdString();
    if (!r[8].isNull()) out["agency"] = r[8].toString().toStdString();
    if (!r[9].isNull()) out["member_id"] = r[9].toString().toStdString();
    if (!r[10].isNull()) out["email_expires_at"] = instantJson(r[10].toLongLong());
    if (!r[11].isNull()) out["email_masked"] = r[11].toString().toStdString();
    putFacts(out, r, facts);
    const Owner owner = ownerOf(s, r[12].toString());
    if (!owner.name.isEmpty()) out["owner_display_name"] = owner.name.toStdString();
    if (!owner.avatar.isNull()) out["owner_avatar_media_id"] = owner.avatar.toString().toStdString();
    return out;
}

// The condition is pasted into the SQL as text, so it must be fixed wording that uses the v alias,
// with values passed through binds. Newest requests come first, and the id settles ties so that
// the order stays the same between calls.
QList<Row> validationRows(Service &s, const QString &where, const QVariantList &binds) {
    return s.store().rows(
        QStringLiteral("SELECT %1 FROM dive_validations v WHERE %2 ORDER BY v.created_at DESC, v.id")
            .arg(validationColumns, where),
        binds);
}

// A validation of a dive of the caller's own.
Row ownValidation(Call &c) {
    requireOwn(c.service, "dives", c.param("dive"), c.userId);
    // The id alone is not enough: the validation must also belong to the dive in the path and to
    // the caller, or it counts as not found.
    const QList<Row> rows =
        validationRows(c.service, QStringLiteral("v.id = ? AND v.dive_id = ? AND v.user_id = ?"),
                       {c.param("validation"), c.param("dive"), c.userId});
    if (rows.isEmpty()) notFound();
    return rows.first();
}

// A validation the caller was asked to sign, by a code entered or by their linked buddy card.
Row signerValidation(Call &c) {
    // validator_user_id is set when the request is made for a linked card, or by scanCode. Someone
    // who has not entered the code therefore gets notFound here, even with the right id.
    const QList<Row> rows = validationRows(c.service, QStringLiteral("v.id = ? AND v.validator_user_id = ?"),
                                           {c.param("validation"), c.userId});
    if (rows.isEmpty()) notFound();
    // An answer is final. A second confirm or decline stops here with 409 before its body is
    // looked at.
    if (rows.first()[4].toString() != QLatin1String("requested"))
        throw HttpError(409, QStringLiteral("already_answered"),
                        QStringLiteral("The request was already answered"));
    return rows.first();
}

// Which party member with which role the dive names.
bool inParty(const Json &doc, const QString &buddyId, const QString &role) {
    const std::string id = buddyId.toStdString();
    if (role == QLatin1String("buddy")) {
        const auto it = doc.find("buddy_ids");
        // A missing or malformed list means nobody is in the party; it is not an error.
        if (it == doc.end() || !it->is_array()) return false;
        for (const Json &b : *it)
            if (b.is_string() && b.get<std::string>() == id) return true;
        return false;
    }
    // The two leading roles are single ids in the dive, unlike the list of buddies.
    const auto it = doc.find(role == QLatin1String("divemaster") ? "divemaster_id" : "instructor_id");
    return it != doc.end() && it->is_string() && it->get<std::string>() == id;
}

QString maskedAddress(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at <= 1) return email;
    return email.left(1) + QString(int(at) - 1, QLatin1Char('*')) + email.mid(at);
}

// Every refusal comes before the write, so a refused request changes nothing. The write then
// reuses the open request for the same dive, buddy and role, or inserts one, and adds what the
// chosen channels need. The answer is 201 for a new request and 200 for a reused one.
Reply requestValidation(Call &c) {
    const QString diveId = c.param("dive");
    Store &db = c.service.store();
    const auto dive =
        db.row(QStringLiteral("SELECT doc FROM dives WHERE id = ? AND user_id = ?"), {diveId, c.userId});
    if (!dive) notFound();
    const Json body = c.body();
    const Fields f(body);
    const QString buddyId = f.text("buddy_id", 100);
    const QString role = f.optWord("role", validationRoles).value_or(QStringLiteral("buddy"));
    // Without channels the request is for a QR code. That channel has no step of its own below,
    // because the live code is made later, when the diver calls liveCode.
    const QStringList channels = f.optTextList("channels", 5).value_or(QStringList{QStringLiteral("qr")});
    for (const QString &channel : channels)
        if (channel != QLatin1String("qr") && channel != QLatin1String("email") &&
            channel != QLatin1String("in_app"))
            f.refuse("channels", "has an unknown channel");
    std::optional<QString> day;
    if (const auto text = f.optText("started_on", 32)) {
        const QDate d = QDate::fromString(*text, Qt::ISODate);
        if (!d.isValid()) f.refuse("started_on", "must be a day as yyyy-MM-dd");
        // Written out again from the parsed date, so what is stored has one form.
        day = d.toString(Qt::ISODate);
    }
    const auto buddy =
        db.row(QStringLiteral("SELECT fields, linked_user_id FROM buddies WHERE id = ? AND user_id = ?"),
               {buddyId, c.userId});
    if (!buddy) notFound();
    // Parsing without exceptions turns broken JSON into a discarded value, in which inParty finds
    // no key; such a dive is refused with 422 like one that does not name the buddy.
    if (!inParty(Json::parse((*dive)[0].toString().toStdString(), nullptr, false), buddyId, role))
        throw HttpError(422, QStringLiteral("not_in_party"),
                        QStringLiteral("The buddy is not in the dive's party in that role"));
    // A card that does not parse is not an object, so its address is empty. That matters only when
    // mail was asked for.
    const Json card = Json::parse((*buddy)[0].toString().toStdString(), nullptr, false);
    const QString email = card.is_object() && card.contains("email") && card["email"].is_string()
                              ? QString::fromStdString(card["email"].get<std::string>()).trimmed()
                              : QString();
    const bool mail = channels.contains(QLatin1String("email"));
    if (mail && !looksLikeEmail(email))
        throw HttpError(422, QStringLiteral("no_email"), QStringLiteral("The buddy has no e-mail address"));
    // In the app only to the account the card is tied to, while the two are still linked.
    if (channels.contains(QLatin1String("in_app")) &&
        ((*buddy)[1].isNull() || !linkedAccounts(c.service, c.userId, (*buddy)[1].toString())))
        throw HttpError(422, QStringLiteral("not_linked"),
                        QStringLiteral("The buddy has no linked Pelarvinde account"));

    QString id;
    int status = 200;
    db.write([&] {
        // Only a request still waiting is reused. After a decline or a confirmation the diver can
        // ask again and gets a new row, and the answered one stays as it was.
        const auto open =
            db.row(QStringLiteral("SELECT id FROM dive_validations WHERE dive_id = ? AND buddy_id = ?"
                                  " AND role = ? AND status = 'requested' ORDER BY created_at DESC LIMIT 1"),
                   {diveId, buddyId, role});
        const DiveFacts facts = factsOf(c.service, diveId);
        if (open) {
            id = (*open)[0].toString();
            // Asking again without a day keeps the day given before; a new day replaces it.
            db.exec(QStringLiteral(
                        "UPDATE dive_validations SET facts_hash = ?, started_on = COALESCE(?, started_on)"
                        " WHERE id = ?"),
                    {facts.hash, orNullVariant(day), id});
        } else {
            // A null linked account leaves the signer open: whoever enters the code first on
            // another account takes the request. With a linked account, scanCode accepts that
            // account alone.
            id = newId();
            status = 201;
            // A buddy card linked to an account is signed from that account's own list.
            db.exec(
                QStringLiteral("INSERT INTO dive_validations (id, dive_id, user_id, buddy_id, role, status,"
                               " started_on, facts_hash, validator_user_id, created_at)"
                               " VALUES (?, ?, ?, ?, ?, 'requested', ?, ?, ?, ?)"),
                {id, diveId, c.userId, buddyId, role, orNullVariant(day), facts.hash, (*buddy)[1],
                 Service::now()});
        }
        // Matters for a reused request that was made before the card was linked. COALESCE keeps a
        // signer already recorded, for instance one who has entered the code.
        if (channels.contains(QLatin1String("in_app")))
            db.exec(QStringLiteral(
                        "UPDATE dive_validations SET validator_user_id = COALESCE(validator_user_id, ?)"
                        " WHERE id = ?"),
                    {(*buddy)[1], id});
        // The signer hears of a new request once, in the app, when the card names an account.
        if (status == 201 && !(*buddy)[1].isNull()) {
            const QString owner = personName(c.service, c.userId);
            // The inner join gives nothing for a dive without a site, and the notice then goes
            // without its name.
            const auto site = db.value(QStringLiteral("SELECT s.name FROM dives d JOIN sites s ON s.id = d.site_id"
                                                      " WHERE d.id = ?"),
                                       {diveId});
            // Reads "Blue Hole · 2024-05-01" with both parts, or just one of them, or stays empty.
            // The day appears only if it came with this request; no UTC day is put in its place.
            QStringList about;
            if (!site.toString().isEmpty()) about << site.toString();
            if (day) about << *day;
            // answerValidation settles this notice by the same kind and validation_id, so the two
            // places must keep to the same words.
            raiseNotice(c.service, (*buddy)[1].toString(), QStringLiteral("dive_validation_request"),
                        NoticeWords::ValidationRequest, owner, about.join(QStringLiteral(" · ")),
                        Json{{"validation_id", id.toStdString()}, {"dive_id", diveId.toStdString()},
                             {"peer_name", owner.toStdString()}, {"peer_user_id", c.userId.toStdString()}});
        }
        if (mail) {
            const QString code = mailToken(24);
            // The row holds one mailed code. Asking for mail again overwrites the hash and starts
            // seven new days, and the code mailed before no longer matches. The plain code goes
            // into the mail alone; the row keeps its hash and the masked address.
            db.exec(QStringLiteral("UPDATE dive_validations SET email_token_hash = ?, email_expires_at = ?,"
                                   " email_masked = ? WHERE id = ?"),
                    {tokenHash(code), Service::now() + mailedCodeTtlMs, maskedAddress(email), id});
            c.service.mailbox().send(email, QStringLiteral("validate"), code);
        }
    });
    // Read again after the write, so the answer shows the signer and mail fields as they were
    // stored.
    const QList<Row> rows = validationRows(c.service, QStringLiteral("v.id = ?"), {id});
    return Reply::json(status, validationJson(c.service, rows.first()));
}

Reply diveValidations(Call &c) {
    const QString diveId = c.param("dive");
    // Checked first, because the query by itself would answer a dive of someone else with an empty
    // list.
    requireOwn(c.service, "dives", diveId, c.userId);
    Json out = Json::array();
    for (const Row &r :
         validationRows(c.service, QStringLiteral("v.dive_id = ? AND v.user_id = ?"), {diveId, c.userId}))
        out.push_back(validationJson(c.service, r));
    return Reply::json(200, out);
}

// Ten characters drawn from 32, all in upper case. scanCode relies on that when it raises typed
// input to upper case before hashing.
QString liveCodeText() {
    // Letters and digits that are not mistaken for one another when typed over.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    // Some bytes are dropped below, so one batch of 16 may fall short of ten characters; the loop
    // then fetches another.
    while (out.size() < 10)
        for (const char b : randomBytes(16)) {
            const auto v = quint8(b);
            // 224 is 7 times 32, so each character is reached by exactly seven byte values and
            // none is favoured. Byte 37 gives 37 % 32 = 5, the letter F. Keep the limit a multiple
            // of the alphabet's length if that changes. The size check stops the output at ten in
            // the middle of a batch.
            if (v < 224 && out.size() < 10) out += QLatin1Char(alphabet[v % 32]);
        }
    return out;
}

// Six digits kept as text, so that leading zeros survive.
QString pinText() {
    QString out;
    while (out.size() < 6)
        for (const char b : randomBytes(8)) {
            const auto v = quint8(b);
            // Bytes 250 to 255 are dropped, since they would make the digits 0 to 5 likelier than
            // the rest. Byte 137 gives the digit 7.
            if (v < 250 && out.size() < 6) out += QLatin1Char(char('0' + v % 10));
        }
    return out;
}

// A new live code replaces the one before: only hashes are kept, so a code is shown once.
Reply liveCode(Call &c) {
    // Ownership is settled before the status, so a stranger gets no hint that the request exists
    // or was answered.
    const Row r = ownValidation(c);
    if (r[4].toString() != QLatin1String("requested"))
        throw HttpError(409, QStringLiteral("live_token_unavailable"),
                        QStringLiteral("The request was already answered"));
    const QString code = liveCodeText();
    const QString pin = pinText();
    const qint64 expires = Service::now() + liveCodeTtlMs;
    // Code, PIN, expiry and failure count change together: a renewed code starts with all its PIN
    // attempts, and this is also how a code dropped after too many wrong PINs is replaced. A
    // mailed code is left as it is.
    c.service.store().exec(QStringLiteral("UPDATE dive_validations SET live_token_hash = ?, pin_hash = ?,"
                                          " live_expires_at = ?, pin_failures = 0 WHERE id = ?"),
                           {tokenHash(code), tokenHash(pin), expires, r[0]});
    return Reply::json(
        200, Json{{"url", (Service::baseUrl(c.request) + QStringLiteral("/v/") + code).toStdString()},
                  {"pin", pin.toStdString()},
                  {"live_expires_at", instantJson(expires)}});
}

// Finds the request by live code or mailed code, checks who is asking, then the PIN for a live
// code, and only then ties the request to the caller. The status stays requested; the answer
// itself comes through answerValidation.
Reply scanCode(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString code = f.text("token", 200).trimmed();
    const std::optional<QString> pin = f.optText("pin", 32);
    Store &db = c.service.store();
    const qint64 now = Service::now();
    bool live = true;
    // Live codes are upper case, so lower-case typing is forgiven. An expired code or an answered
    // request looks the same as an unknown code.
    QList<Row> rows = validationRows(
        c.service,
        QStringLiteral("v.live_token_hash = ? AND v.live_expires_at > ? AND v.status = 'requested'"),
        {tokenHash(code.toUpper()), now});
    // The mailed code is tried second and exactly as typed, as its case may matter. Finding it
    // here clears the live flag, which skips the PIN.
    if (rows.isEmpty()) {
        live = false;
        rows = validationRows(
            c.service,
            QStringLiteral("v.email_token_hash = ? AND v.email_expires_at > ? AND v.status = 'requested'"),
            {tokenHash(code), now});
    }
    if (rows.isEmpty()) notFound();
    const Row r = rows.first();
    if (r[12].toString() == c.userId)
        throw HttpError(403, QStringLiteral("own_dive"), QStringLiteral("You cannot sign your own dive"));
    // A request meant for another account answers like an unknown code, so the caller does not
    // learn that the code was right.
    if (!r[7].isNull() && r[7].toString() != c.userId) notFound();
    if (live) {
        // A missing PIN is refused without counting as a failed attempt.
        if (!pin || pin->trimmed().isEmpty()) throw HttpError(400, QStringLiteral("PIN required"));
        if (tokenHash(pin->trimmed()) != r[14].toString()) {
            // The failure is stored before the exception is thrown outside the write, so the
            // refusal does not undo the count.
            db.write([&] {
                db.exec(QStringLiteral(
                            "UPDATE dive_validations SET pin_failures = pin_failures + 1 WHERE id = ?"),
                        {r[0]});
                // r[15] was read before the increment, hence the + 1: with four failures stored,
                // this fifth one gives 4 + 1 >= 5 and drops the code. The next scan then finds no
                // live code until the diver renews it.
                if (r[15].toInt() + 1 >= pinAttempts)
                    db.exec(
                        QStringLiteral("UPDATE dive_validations SET live_token_hash = NULL, pin_hash = NULL"
                                       " WHERE id = ?"),
                        {r[0]});
            });
            throw HttpError(400, QStringLiteral("wrong_pin"), QStringLiteral("The PIN is wrong"));
        }
    }
    const DiveFacts facts = factsOf(c.service, r[1].toString());
    // The code is used up: the request now belongs to this signer.
    db.exec(QStringLiteral(
                "UPDATE dive_validations SET validator_user_id = ?, facts_hash = ?, live_token_hash = NULL,"
                " pin_hash = NULL, email_token_hash = CASE WHEN ? THEN email_token_hash ELSE NULL END"
                " WHERE id = ?"),
            {c.userId, facts.hash, int(live), r[0]});
    Json out = {{"id", r[0].toString().toStdString()},
                {"role", r[3].toString().toStdString()},
                {"facts_hash", facts.hash.toStdString()}};
    putFacts(out, r, facts);
    const Owner owner = ownerOf(c.service, r[12].toString());
    if (!owner.name.isEmpty()) out["owner_name"] = owner.name.toStdString();
    return Reply::json(200, out);
}

// Confirm and decline share this path. They differ in the fingerprint check, the credentials, the
// status stored and the words of the notice.
Reply answerValidation(Call &c, bool confirm) {
    const Row r = signerValidation(c);
    const Json body = c.body();
    const Fields f(body);
    const DiveFacts facts = factsOf(c.service, r[1].toString());
    const auto hash = f.optText("facts_hash", 100);
    // Declining stands whatever the dive says now.
    if (confirm && hash.value_or(QString()) != facts.hash)
        throw HttpError(409, QStringLiteral("facts_changed"),
                        QStringLiteral("The dive changed since the code was entered"));
    // Text of blanks alone counts as absent, so spaces cannot stand in for the organisation or
    // member id.
    const auto trimmed = [&](const char *key, int max) -> std::optional<QString> {
        const auto v = f.optText(key, max);
        if (!v || v->trimmed().isEmpty()) return std::nullopt;
        return v->trimmed();
    };
    const auto remark = trimmed("remark", 200);
    std::optional<QString> agency;
    std::optional<QString> member;
    // A buddy signs without credentials, and a decline needs none in any role; both columns are
    // then stored as null, even if the body carried values.
    if (confirm && r[3].toString() != QLatin1String("buddy")) {
        agency = trimmed("agency", 100);
        member = trimmed("member_id", 100);
        if (!agency || !member)
            throw HttpError(
                422, QStringLiteral("credentials_required"),
                QStringLiteral("A divemaster or instructor signs with organisation and member id"));
    }
    c.service.store().write([&] {
        // The status is tested again in the update itself, so an answer stored since
        // signerValidation looked is not overwritten.
        c.service.store().exec(
            QStringLiteral(
                "UPDATE dive_validations SET status = ?, agency = ?, member_id = ?, remark = ?, answered_at = ?"
                " WHERE id = ? AND status = 'requested'"),
            {confirm ? QStringLiteral("confirmed") : QStringLiteral("declined"), orNullVariant(agency),
             orNullVariant(member), orNullVariant(remark), Service::now(), r[0]});
        // The request is answered wherever it was asked; its owner is told.
        settleNotices(c.service, c.userId, QStringLiteral("dive_validation_request"), "validation_id",
                      r[0].toString());
        const QString name = personName(c.service, c.userId);
        // Goes to the diver who asked, with the signer's remark as its text, or an empty text
        // without one.
        raiseNotice(c.service, r[12].toString(),
                    confirm ? QStringLiteral("dive_validated") : QStringLiteral("dive_validation_declined"),
                    confirm ? NoticeWords::ValidationSigned : NoticeWords::ValidationDeclined, name,
                    remark.value_or(QString()),
                    Json{{"dive_id", r[1].toString().toStdString()}, {"validation_id", r[0].toString().toStdString()},
                         {"peer_name", name.toStdString()}});
    });
    const QList<Row> rows = validationRows(c.service, QStringLiteral("v.id = ?"), {r[0]});
    return Reply::json(200, validationJson(c.service, rows.first()));
}

// Lists what the caller was asked to sign, in any state unless a status is given.
Reply myValidations(Call &c) {
    QString status = c.request.queryValue(QStringLiteral("status")).trimmed();
    // The signer's open requests are asked for as "pending"; they are stored as requested.
    if (status == QLatin1String("pending")) status = QStringLiteral("requested");
    // The status is bound twice: the first turns the filter off when it is empty, the second
    // compares. An unknown word gives an empty list, not an error.
    Json out = Json::array();
    for (const Row &r :
         validationRows(c.service, QStringLiteral("v.validator_user_id = ? AND (? = '' OR v.status = ?)"),
                        {c.userId, status, status}))
        out.push_back(validationJson(c.service, r));
    return Reply::json(200, out);
}

} // namespace

// The qr and refresh routes run the same handler, so fetching the QR code also replaces the code
// and PIN given out before. The two lambdas fix the flag that tells confirm from decline.
void addValidationRoutes(Router &r) {
    r.add("POST", QStringLiteral("/dives/{dive}/validations"), requestValidation);
    r.add("GET", QStringLiteral("/dives/{dive}/validations"), diveValidations);
    r.add("GET", QStringLiteral("/dives/{dive}/validations/{validation}/qr"), liveCode);
    r.add("POST", QStringLiteral("/dives/{dive}/validations/{validation}/refresh"), liveCode);
    r.add("POST", QStringLiteral("/validations/scan"), scanCode);
    r.add("POST", QStringLiteral("/validations/{validation}/confirm"),
          [](Call &c) { return answerValidation(c, true); });
    r.add("POST", QStringLiteral("/validations/{validation}/decline"),
          [](Call &c) { return answerValidation(c, false); });
    r.add("GET", QStringLiteral("/me/validations"), myValidations);
}

} // namespace localservice
