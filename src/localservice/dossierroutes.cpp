// The personal dossier: personal and medical details, certifications with their card
// photos, emergency contacts and insurance, and the time-limited shares of certifications
// or medical details by e-mail, whose link opens a read-only page of exactly what was shared.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QDateTime>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Caps both the certifications one account may hold and the ids one share may name, so a share can
// still cover a full list.
constexpr int maxListItems = 200;
// The refusal text in createDisclosure spells this limit out as 90, so the two have to change
// together.
constexpr qint64 maxShareDays = 90;
// Instants are kept in milliseconds. The longest share spans 90 * 86'400'000 = 7'776'000'000 ms,
// which no longer fits 32 bits, hence qint64.
constexpr qint64 dayMs = 86'400'000;

// The same spelling serves as the key in the request body and in the stored document, so renaming
// one here would orphan the values already stored under it.
const char *const personalTextKeys[] = {"address", "city",   "region", "country", "phone",
                                        "mobile",  "lenses", "fin_size", "remarks"};
const char *const medicalKeys[] = {"blood_type", "rhesus", "allergies", "medication"};

// Gives the account's stored JSON object, and an empty object when there is no row, when the text
// does not parse or when it holds something other than an object. Parsing runs with exceptions
// off, so broken text yields a discarded value that fails is_object() instead of throwing. The
// table name is spliced into the SQL because identifiers cannot be bound; callers pass literals
// only.
Json storedDoc(Service &s, const char *table, const QString &userId) {
    const auto r = s.store().row(QStringLiteral("SELECT doc FROM %1 WHERE user_id = ?").arg(QLatin1String(table)),
                                 {userId});
    if (!r) return Json::object();
    const Json doc = Json::parse((*r)[0].toString().toStdString(), nullptr, false);
    return doc.is_object() ? doc : Json::object();
}

// Replaces the whole document, so a caller that changes only some keys must start from storedDoc,
// as patchPersonal does. The upsert needs user_id to be unique in the table; it keeps one row per
// account.
void storeDoc(Service &s, const char *table, const QString &userId, const Json &doc) {
    s.store().exec(QStringLiteral("INSERT INTO %1 (user_id, doc) VALUES (?, ?)"
                                  " ON CONFLICT(user_id) DO UPDATE SET doc = excluded.doc")
                       .arg(QLatin1String(table)),
                   {userId, QString::fromStdString(doc.dump())});
}

// A text key: a text (trimmed; empty clears it) or null (clears it); absent leaves it.
void takeText(const Fields &f, const Json &body, Json &doc, const char *key, int maxLength) {
    if (!f.has(key)) return;
    if (f.isNull(key)) {
        doc.erase(key);
        return;
    }
    const QString v = f.optText(key, maxLength).value_or(QString()).trimmed();
    // Text made only of blanks counts as empty after the trim and removes the key, so no empty
    // string is stored from here.
    if (v.isEmpty())
        doc.erase(key);
    else
        doc[key] = v.toStdString();
    (void)body;
}

Reply getPersonal(Call &c) { return Reply::json(200, storedDoc(c.service, "personal_details", c.userId)); }

// Merges the body into the stored document: load, change key by key, store once at the end.
// Because storeDoc comes last, a field check that throws leaves the old document untouched.
Reply patchPersonal(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    Json doc = storedDoc(c.service, "personal_details", c.userId);
    // Comparing with a std::string compares the characters; two const char pointers would compare
    // addresses. Remarks may run to 4000, the other texts to 200.
    for (const char *key : personalTextKeys)
        takeText(f, body, doc, key, key == std::string("remarks") ? 4000 : 200);
    for (const auto &[key, low, high] : {std::tuple{"height_cm", 30.0, 260.0}, std::tuple{"weight_kg", 10.0, 400.0}})
        if (const auto v = f.optNumber(key, low, high)) doc[key] = *v;
    if (const auto sex = f.optWord("sex", {QStringLiteral("male"), QStringLiteral("female"), QStringLiteral("other")}))
        doc["sex"] = sex->toStdString();
    storeDoc(c.service, "personal_details", c.userId, doc);
    return Reply::json(200, doc);
}

// Gives all the medical keys every time, with null for those not stored. sharedPage relies on
// this: it indexes a const Json by each key, which nlohmann::json allows only for keys that exist.
// A key added to that page's rows must therefore be in medicalKeys too.
Json medicalOf(Service &s, const QString &userId) {
    const Json stored = storedDoc(s, "medical_details", userId);
    Json out = Json::object();
    for (const char *key : medicalKeys)
        out[key] = stored.contains(key) ? stored[key] : Json(nullptr);
    return out;
}

Reply getMedical(Call &c) { return Reply::json(200, medicalOf(c.service, c.userId)); }

// Unlike patchPersonal this starts from an empty object, so a key that is left out or blank loses
// its stored value. The answer goes through medicalOf, where such keys come back as null.
Reply putMedical(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    Json doc = Json::object();
    for (const char *key : medicalKeys)
        if (const auto v = f.optText(key, 2000); v && !v->trimmed().isEmpty()) doc[key] = v->trimmed().toStdString();
    storeDoc(c.service, "medical_details", c.userId, doc);
    return Reply::json(200, medicalOf(c.service, c.userId));
}

// A certification with its card photos as the media links hold them.
Json certificationJson(Service &s, const QString &userId, const Row &r) {
    // Columns are read by position in the order of certColumns: 0 id, 1 agency, 2 level, 3 number,
    // 4 is_primary.
    const QString id = r[0].toString();
    Json out = {{"id", id.toStdString()}, {"agency", r[1].toString().toStdString()}, {"is_primary", r[4].toBool()}};
    // An unset level or number is left out of the object instead of being written as null;
    // sharedPage tests for the keys with contains().
    if (!r[2].isNull()) out["level"] = r[2].toString().toStdString();
    if (!r[3].isNull()) out["number"] = r[3].toString().toStdString();
    out["media"] = Json::array();
    // Media are joined through their links and must belong to the same account and be in the
    // stored state, so a link to a photo in another state adds nothing here. The link's sort_order
    // decides the order, and its creation time settles ties.
    for (const Row &m : s.store().rows(
             QStringLiteral("SELECT m.id, m.content_type, m.title, l.role FROM media_links l JOIN media m"
                            " ON m.id = l.media_id WHERE l.entity_type = 'certification' AND l.entity_id = ?"
                            " AND m.user_id = ? AND m.state = 'stored' ORDER BY l.sort_order, l.created_at"),
             {id, userId})) {
        Json media = {{"id", m[0].toString().toStdString()},
                      {"content_type", m[1].toString().toStdString()},
                      {"role", m[3].toString().toStdString()}};
        if (!m[2].isNull()) media["title"] = m[2].toString().toStdString();
        out["media"].push_back(media);
    }
    return out;
}

// certificationJson reads these by index, so a new column belongs at the end; inserting one
// earlier shifts the later fields.
const QString certColumns = QStringLiteral("id, agency, level, number, is_primary");

// The filter flag tells "all certifications" apart from "only these". With filter set and an empty
// list the result is empty, so a share whose ids cannot be read shows nothing, not the whole list.
// Ids of certifications deleted since simply match no row. The result follows creation order, not
// the order of the ids in the list.
Json certificationsOf(Service &s, const QString &userId, const QStringList &only = {}, bool filter = false) {
    Json out = Json::array();
    for (const Row &r : s.store().rows(
             QStringLiteral("SELECT %1 FROM certifications WHERE user_id = ? ORDER BY created_at, id").arg(certColumns),
             {userId}))
        if (!filter || only.contains(r[0].toString())) out.push_back(certificationJson(s, userId, r));
    return out;
}

// The account is part of the condition, so another account's id gets the same answer as an id that
// does not exist. The row is dereferenced right after the check, so notFound() must not return.
Json certificationById(Service &s, const QString &userId, const QString &id) {
    const auto r = s.store().row(
        QStringLiteral("SELECT %1 FROM certifications WHERE id = ? AND user_id = ?").arg(certColumns), {id, userId});
    if (!r) notFound();
    return certificationJson(s, userId, *r);
}

// Turns an absent, null or blank text into an invalid QVariant, which Qt binds as SQL NULL, and
// the JSON builders then omit the key. Since absent and null look alike in the result, a caller
// that must leave absent keys alone has to test f.has() first.
QVariant textOrNull(const Fields &f, const char *key, int maxLength) {
    const auto v = f.optText(key, maxLength);
    if (!v || v->trimmed().isEmpty()) return QVariant();
    return v->trimmed();
}

Reply listCertifications(Call &c) { return Reply::json(200, certificationsOf(c.service, c.userId)); }

Reply createCertification(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString agency = f.text("agency", 100).trimmed();
    const qint64 count =
        c.service.store()
            .value(QStringLiteral("SELECT COUNT(*) FROM certifications WHERE user_id = ?"), {c.userId})
            .toLongLong();
    // The count is taken before the insert, so the test is >=: with 199 stored one more is
    // accepted and makes 200, and with 200 stored the request is refused.
    if (count >= maxListItems) throw HttpError(422, QStringLiteral("Too many certifications"));
    const QString id = newId();
    c.service.store().exec(
        QStringLiteral("INSERT INTO certifications (id, user_id, agency, level, number, is_primary, created_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, c.userId, agency, textOrNull(f, "level", 200), textOrNull(f, "number", 100),
         int(f.optFlag("is_primary").value_or(false)), Service::now()});
    return Reply::json(201, certificationById(c.service, c.userId, id));
}

// Ownership is settled first, which is why the updates below can address the row by id alone. Each
// key is written only when the body has it.
Reply patchCertification(Call &c) {
    const QString id = c.param("cert");
    requireOwn(c.service, "certifications", id, c.userId);
    const Json body = c.body();
    const Fields f(body);
    Store &db = c.service.store();
    if (f.has("agency")) {
        const auto agency = f.optText("agency", 100);
        // The agency has no cleared state, so null or blank is refused here, while the same input
        // sets level or number to NULL. The next line dereferences the value and counts on
        // refuse() not returning.
        if (!agency || agency->trimmed().isEmpty()) f.refuse("agency", "must not be empty");
        db.exec(QStringLiteral("UPDATE certifications SET agency = ? WHERE id = ?"), {agency->trimmed(), id});
    }
    // Without the has() test a body that only changes the agency would also wipe the level,
    // because textOrNull gives NULL for an absent key.
    if (f.has("level"))
        db.exec(QStringLiteral("UPDATE certifications SET level = ? WHERE id = ?"), {textOrNull(f, "level", 200), id});
    if (f.has("number"))
        db.exec(QStringLiteral("UPDATE certifications SET number = ? WHERE id = ?"),
                {textOrNull(f, "number", 100), id});
    return Reply::json(200, certificationById(c.service, c.userId, id));
}

// Removes the certification and its media links in one write, so no link is left pointing at a
// missing entity. The media rows themselves are not deleted here. Shares that name this id keep it
// in their list, but certificationsOf no longer finds a row for it, so it drops out of what they
// show.
Reply deleteCertification(Call &c) {
    const QString id = c.param("cert");
    requireOwn(c.service, "certifications", id, c.userId);
    Store &db = c.service.store();
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'certification' AND entity_id = ?"),
                {id});
        db.exec(QStringLiteral("DELETE FROM certifications WHERE id = ?"), {id});
    });
    return Reply::empty(204);
}

// Expects the columns id, name, phone, email in that order; both queries that feed it must select
// them so. An unset phone or e-mail is omitted.
Json contactJson(const Row &r) {
    Json out = {{"id", r[0].toString().toStdString()}, {"name", r[1].toString().toStdString()}};
    if (!r[2].isNull()) out["phone"] = r[2].toString().toStdString();
    if (!r[3].isNull()) out["email"] = r[3].toString().toStdString();
    return out;
}

Reply listContacts(Call &c) {
    Json out = Json::array();
    for (const Row &r : c.service.store().rows(QStringLiteral("SELECT id, name, phone, email FROM emergency_contacts"
                                                              " WHERE user_id = ? ORDER BY created_at, id"),
                                               {c.userId}))
        out.push_back(contactJson(r));
    return Reply::json(200, out);
}

Reply createContact(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString name = f.text("name", 200).trimmed();
    if (name.isEmpty()) f.refuse("name", "must not be empty");
    const QVariant email = textOrNull(f, "email", 254);
    static const QRegularExpression mail(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"));
    // The address is optional, so the pattern is applied only when textOrNull found one.
    if (!email.isNull() && !mail.match(email.toString()).hasMatch()) f.refuse("email", "is not an e-mail address");
    const QString id = newId();
    c.service.store().exec(QStringLiteral("INSERT INTO emergency_contacts (id, user_id, name, phone, email, created_at)"
                                          " VALUES (?, ?, ?, ?, ?, ?)"),
                           {id, c.userId, name, textOrNull(f, "phone", 60), email, Service::now()});
    const auto r = c.service.store().row(
        QStringLiteral("SELECT id, name, phone, email FROM emergency_contacts WHERE id = ?"), {id});
    return Reply::json(201, contactJson(*r));
}

// The ownership check has to come before the delete, whose condition names only the id.
Reply deleteContact(Call &c) {
    const QString id = c.param("contact");
    requireOwn(c.service, "emergency_contacts", id, c.userId);
    c.service.store().exec(QStringLiteral("DELETE FROM emergency_contacts WHERE id = ?"), {id});
    return Reply::empty(204);
}

// Reads id, company, number, phone by position, the order both insurance queries select.
Json insuranceJson(const Row &r) {
    Json out = {{"id", r[0].toString().toStdString()}};
    if (!r[1].isNull()) out["company"] = r[1].toString().toStdString();
    if (!r[2].isNull()) out["number"] = r[2].toString().toStdString();
    if (!r[3].isNull()) out["phone"] = r[3].toString().toStdString();
    return out;
}

Reply listInsurance(Call &c) {
    Json out = Json::array();
    for (const Row &r : c.service.store().rows(QStringLiteral("SELECT id, company, number, phone FROM insurances"
                                                              " WHERE user_id = ? ORDER BY created_at, id"),
                                               {c.userId}))
        out.push_back(insuranceJson(r));
    return Reply::json(200, out);
}

// None of the three texts is required here; those absent or blank are stored as NULL and left out
// of the answer, which always has the id.
Reply createInsurance(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString id = newId();
    c.service.store().exec(QStringLiteral("INSERT INTO insurances (id, user_id, company, number, phone, created_at)"
                                          " VALUES (?, ?, ?, ?, ?, ?)"),
                           {id, c.userId, textOrNull(f, "company", 200), textOrNull(f, "number", 100),
                            textOrNull(f, "phone", 60), Service::now()});
    const auto r =
        c.service.store().row(QStringLiteral("SELECT id, company, number, phone FROM insurances WHERE id = ?"), {id});
    return Reply::json(201, insuranceJson(*r));
}

Reply deleteInsurance(Call &c) {
    const QString id = c.param("insurance");
    requireOwn(c.service, "insurances", id, c.userId);
    c.service.store().exec(QStringLiteral("DELETE FROM insurances WHERE id = ?"), {id});
    return Reply::empty(204);
}

QString masked(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at <= 0) return QStringLiteral("***");
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

// Read by position in disclosureJson, listIncoming and sharedPage: 3 is the address, 4 the id
// list, 5 the expiry, 6 the revocation, 8 the owner, 9 the first sight. Add new columns at the
// end. The token's hash is not selected, so it cannot slip into an answer.
const QString disclosureColumns = QStringLiteral(
    "id, kind, audience, grantee_email, certification_ids, expires_at, revoked_at, created_at, user_id, seen_at");

// Reads the JSON array text that createDisclosure stored. Text that is not an array gives an empty
// list, and entries that are not strings are skipped.
QStringList idsOf(const QString &text) {
    QStringList ids;
    const Json list = Json::parse(text.toStdString(), nullptr, false);
    if (list.is_array())
        for (const Json &e : list)
            if (e.is_string()) ids << QString::fromStdString(e.get<std::string>());
    return ids;
}

// The form used for both the sender and the addressee. The address is shown masked even to the
// sender, and the owner's id in column 8 is left for listIncoming to add.
Json disclosureJson(const Row &r) {
    Json out = {{"id", r[0].toString().toStdString()},
                {"kind", r[1].toString().toStdString()},
                {"audience", r[2].toString().toStdString()},
                {"grantee_email_masked", masked(r[3].toString()).toStdString()},
                {"certification_ids", Json::array()},
                {"expires_at", instantJson(r[5].toLongLong())},
                {"revoked_at", r[6].isNull() ? Json(nullptr) : Json(instantJson(r[6].toLongLong()))},
                {"created_at", instantJson(r[7].toLongLong())},
                {"seen_at", r[9].isNull() ? Json(nullptr) : Json(instantJson(r[9].toLongLong()))}};
    for (const QString &id : idsOf(r[4].toString()))
        out["certification_ids"].push_back(id.toStdString());
    return out;
}

// Revoked and expired shares are listed too; the client tells them apart by revoked_at and
// expires_at.
Reply listDisclosures(Call &c) {
    Json out = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT %1 FROM personal_disclosures WHERE user_id = ? ORDER BY created_at DESC, id")
                 .arg(disclosureColumns),
             {c.userId}))
        out.push_back(disclosureJson(r));
    return Reply::json(200, out);
}

// Shares made with this account's address, with what they show.
Reply listIncoming(Call &c) {
    // Shares are tied to an address, not to an account id, so the caller's present address decides
    // what is listed.
    const QString email =
        c.service.store().value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {c.userId}).toString();
    Json out = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT %1 FROM personal_disclosures WHERE grantee_email = ? COLLATE NOCASE"
                            " AND revoked_at IS NULL AND expires_at > ? ORDER BY created_at DESC")
                 .arg(disclosureColumns),
             {email, Service::now()})) {
        Json d = disclosureJson(r);
        const QString owner = r[8].toString();
        // The content is read from the owner's dossier at this moment, not from a copy made when
        // sharing. Later changes to the medical details therefore show up in a running share.
        if (r[1].toString() == QLatin1String("medical"))
            d["medical"] = medicalOf(c.service, owner);
        else
            d["certifications"] = certificationsOf(c.service, owner, idsOf(r[4].toString()), true);
        d["owner_user_id"] = owner.toStdString();
        out.push_back(d);
    }
    return Reply::json(200, out);
}

Reply createDisclosure(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString kind = f.optWord("kind", {QStringLiteral("certification"), QStringLiteral("medical")})
                             .value_or(QStringLiteral("certification"));
    const QString audience = f.optWord("audience", {QStringLiteral("divemaster"), QStringLiteral("instructor"),
                                                    QStringLiteral("school"), QStringLiteral("doctor")})
                                 .value_or(QString());
    if (audience.isEmpty()) f.refuse("audience", "is required");
    const QString email = f.text("grantee_email", 254).trimmed();
    static const QRegularExpression mail(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"));
    if (!mail.match(email).hasMatch()) f.refuse("grantee_email", "is not an e-mail address");
    // 0 lies outside the allowed range, so it can stand for a missing number of days.
    const qint64 days = f.optInteger("expires_in_days", 1, maxShareDays).value_or(0);
    if (!days) f.refuse("expires_in_days", "must lie between 1 and 90");
    QStringList ids;
    // Only a certification share carries ids; a medical one stores an empty array. Each id must
    // belong to the caller, and all are checked before anything is inserted, so one foreign id
    // refuses the whole share.
    if (kind == QLatin1String("certification")) {
        ids = f.optTextList("certification_ids", maxListItems).value_or(QStringList());
        ids.removeDuplicates();
        if (ids.isEmpty()) f.refuse("certification_ids", "must name at least one certification");
        for (const QString &id : ids)
            requireOwn(c.service, "certifications", id, c.userId);
    }
    Json idList = Json::array();
    for (const QString &id : ids)
        idList.push_back(id.toStdString());
    const QString id = newId();
    // The plain token goes into the mailed link only, while the row keeps its hash. sharedPage
    // hashes the token from the link the same way to find the row, so the link cannot be rebuilt
    // from the database later.
    const QString token = randomToken();
    const qint64 now = Service::now();
    // The expiry is fixed here from the same instant as created_at: 7 days give now + 604'800'000
    // ms.
    c.service.store().exec(
        QStringLiteral("INSERT INTO personal_disclosures (id, user_id, kind, audience, grantee_email,"
                       " certification_ids, token_hash, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, c.userId, kind, audience, email, QString::fromStdString(idList.dump()), tokenHash(token),
         now + days * dayMs, now});
    // An addressee with an account also finds the share in the app.
    if (const auto grantee =
            c.service.store().value(QStringLiteral("SELECT id FROM users WHERE email = ? AND email_verified = 1"
                                                   " AND id <> ?"),
                                    {email, c.userId});
        !grantee.toString().isEmpty()) {
        // Reached only when another account with a verified address matches; the id <> ? condition
        // keeps someone who shares with their own address from getting a notice. Others still get
        // the mail below.
        const QString owner = personName(c.service, c.userId);
        const bool medical = kind == QLatin1String("medical");
        raiseNotice(c.service, grantee.toString(),
                    medical ? QStringLiteral("medical_shared") : QStringLiteral("certification_shared"),
                    medical ? NoticeWords::MedicalShared : NoticeWords::CertificationsShared, owner, QString(),
                    Json{{"disclosure_id", id.toStdString()}, {"peer_name", owner.toStdString()},
                         {"peer_user_id", c.userId.toStdString()}});
    }
    // Sent after the insert, so the link already resolves when it arrives. Its path must stay in
    // step with the shared page's route in addDossierRoutes.
    c.service.mailbox().sendLink(email, QStringLiteral("share"),
                                 Service::baseUrl(c.request) + QStringLiteral("/shared/personal/") + token);
    const auto r = c.service.store().row(
        QStringLiteral("SELECT %1 FROM personal_disclosures WHERE id = ?").arg(disclosureColumns), {id});
    return Reply::json(201, disclosureJson(*r));
}

// Marks the row instead of deleting it, so the link can still be answered with the page for an
// ended share. COALESCE keeps the first revocation time, and revoking again also gives 204.
Reply revokeDisclosure(Call &c) {
    const QString id = c.param("disclosure");
    requireOwn(c.service, "personal_disclosures", id, c.userId);
    c.service.store().exec(
        QStringLiteral("UPDATE personal_disclosures SET revoked_at = COALESCE(revoked_at, ?) WHERE id = ?"),
        {Service::now(), id});
    return Reply::empty(204);
}

// Only a share addressed to the caller can be marked seen; the first mark is kept.
Reply markSeen(Call &c) {
    // The row belongs to the sender, so requireOwn would refuse the addressee; the match on the
    // caller's address takes its place.
    const QString email =
        c.service.store().value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {c.userId}).toString();
    const QVariant found = c.service.store().value(
        QStringLiteral("SELECT id FROM personal_disclosures WHERE id = ? AND grantee_email = ? COLLATE NOCASE"),
        {c.param("disclosure"), email});
    if (!found.isValid() || found.isNull()) notFound();
    c.service.store().exec(QStringLiteral("UPDATE personal_disclosures SET seen_at = COALESCE(seen_at, ?) WHERE id = ?"),
                           {Service::now(), found.toString()});
    return Reply::empty(204);
}

// Null, as medicalOf gives for unset details, becomes an empty text, and strings are escaped for
// HTML. Values from the dossier must pass through here before they are joined into the page.
QString escaped(const Json &v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>()).toHtmlEscaped() : QString();
}

// The recipient's page: only what the share names, nothing of the rest of the dossier.
Reply sharedPage(Call &c) {
    const QString token = c.param("token");
    // Anything that cannot be a token by its characters or length is turned away before a hash or
    // a query is spent on it.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_\\-]{8,256}$"));
    const auto notShared = [] {
        Reply gone = Reply::bytes(QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\">"
                                                    "<title>Pelarvinde</title></head><body><p>This share has"
                                                    " ended.</p></body></html>"),
                                  "text/html; charset=utf-8");
        return gone;
    };
    // A link that was never handed out is not a share that ended.
    const auto unknown = [] { return Reply::detail(404, QStringLiteral("Not found")); };
    if (!shape.match(token).hasMatch()) return unknown();
    const auto r = c.service.store().row(
        QStringLiteral("SELECT %1 FROM personal_disclosures WHERE token_hash = ?").arg(disclosureColumns),
        {tokenHash(token)});
    if (!r) return unknown();
    // A share ends at the very millisecond of its expiry, in line with listIncoming, which lists
    // only those with expires_at greater than now.
    if (!(*r)[6].isNull() || (*r)[5].toLongLong() <= Service::now()) return notShared();
    const QString owner = (*r)[8].toString();
    // A display name wins when it is not NULL; otherwise first and last name are joined, and the
    // trim removes the blank left when one is missing. If nothing remains, the heading falls back
    // to "a diver".
    const QString name =
        c.service.store()
            .value(QStringLiteral("SELECT COALESCE(display_name, TRIM(COALESCE(first_name, '') || ' ' ||"
                                  " COALESCE(last_name, ''))) FROM users WHERE id = ?"),
                   {owner})
            .toString();
    QString body;
    if ((*r)[1].toString() == QLatin1String("medical")) {
        const Json m = medicalOf(c.service, owner);
        body += QStringLiteral("<h2>Medical details</h2><dl>");
        const QList<QPair<const char *, QString>> rows = {{"blood_type", QStringLiteral("Blood type")},
                                                          {"rhesus", QStringLiteral("Rhesus")},
                                                          {"allergies", QStringLiteral("Allergies")},
                                                          {"medication", QStringLiteral("Medication")}};
        for (const auto &[key, label] : rows)
            body += QStringLiteral("<dt>%1</dt><dd class=\"%2\">%3</dd>")
                        .arg(label, QString::fromLatin1(key), escaped(m[key]));
        body += QStringLiteral("</dl>");
    } else {
        body += QStringLiteral("<h2>Certifications</h2><ul>");
        // The ids are looked up among the owner's certifications only. The agency is always in the
        // object, but level and number may be absent and must be tested before the const object is
        // indexed.
        for (const Json &cert : certificationsOf(c.service, owner, idsOf((*r)[4].toString()), true)) {
            QStringList parts{escaped(cert["agency"])};
            if (cert.contains("level")) parts << escaped(cert["level"]);
            if (cert.contains("number")) parts << QStringLiteral("No. ") + escaped(cert["number"]);
            body += QStringLiteral("<li class=\"certification\">") + parts.join(QStringLiteral(" · ")) +
                    QStringLiteral("</li>");
        }
        body += QStringLiteral("</ul>");
    }
    // The day is taken in UTC and the time is dropped: a share that ends at 01:30 UTC on 10 May
    // prints 10 May, although it closes early that day.
    const QString until = QDateTime::fromMSecsSinceEpoch((*r)[5].toLongLong(), Qt::UTC).date().toString(Qt::ISODate);
    // The three values go into one arg() call, which fills the places in a single pass. With
    // chained calls, a name containing "%2" would be taken for a place to fill. The body is
    // inserted as finished HTML, its values already escaped.
    const QString html =
        QStringLiteral("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Shared by %1</title>"
                       "</head><body><h1>Shared by %1</h1>%2<p>Shared until %3.</p></body></html>")
            .arg(name.trimmed().isEmpty() ? QStringLiteral("a diver") : name.trimmed().toHtmlEscaped(), body, until);
    return Reply::bytes(html.toUtf8(), "text/html; charset=utf-8");
}

} // namespace

void addDossierRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/personal"), getPersonal);
    r.add("PATCH", QStringLiteral("/me/personal"), patchPersonal);
    r.add("GET", QStringLiteral("/me/medical"), getMedical);
    r.add("PUT", QStringLiteral("/me/medical"), putMedical);
    r.add("GET", QStringLiteral("/me/certifications"), listCertifications);
    r.add("POST", QStringLiteral("/me/certifications"), createCertification);
    r.add("PATCH", QStringLiteral("/me/certifications/{cert}"), patchCertification);
    r.add("DELETE", QStringLiteral("/me/certifications/{cert}"), deleteCertification);
    r.add("GET", QStringLiteral("/me/emergency-contacts"), listContacts);
    r.add("POST", QStringLiteral("/me/emergency-contacts"), createContact);
    r.add("DELETE", QStringLiteral("/me/emergency-contacts/{contact}"), deleteContact);
    r.add("GET", QStringLiteral("/me/insurance"), listInsurance);
    r.add("POST", QStringLiteral("/me/insurance"), createInsurance);
    r.add("DELETE", QStringLiteral("/me/insurance/{insurance}"), deleteInsurance);
    r.add("GET", QStringLiteral("/me/personal/disclosures"), listDisclosures);
    r.add("GET", QStringLiteral("/me/personal/disclosures/incoming"), listIncoming);
    r.add("POST", QStringLiteral("/me/personal/disclosures"), createDisclosure);
    r.add("POST", QStringLiteral("/me/personal/disclosures/{disclosure}/revoke"), revokeDisclosure);
    r.add("POST", QStringLiteral("/me/personal/disclosures/{disclosure}/seen"), markSeen);
    // The shared page is the one route here that needs no sign-in. The token alone selects the
    // share, so its handler takes the owner from the row and must not rely on c.userId.
    RouteOptions open;
    open.signedIn = false;
    r.add("GET", QStringLiteral("/shared/personal/{token}"), sharedPage, open);
}

} // namespace localservice
