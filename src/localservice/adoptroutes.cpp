// Copies of a dive offered to the linked buddies who dived along: the diver offers,
// resends and withdraws; the buddy lists what was offered and accepts (a copy lands in
// their own logbook) or declines.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The wait between sendings of one offer, 86,400,000 ms. Both the check in resendCopy and the
// resend_available_at shown to the client use it, so the two stay in step.
constexpr qint64 adoptResendAfterMs = 24LL * 3600 * 1000;

// Rows are read by position (r[4] is the status, r[5] the sending time), so a new column belongs
// at the end, or every index after it shifts. The aliases a, d and u are set by the joins in
// adoptRows. The name falls back to first and last name only when display_name is null; an empty
// display_name is taken as it is.
const QString adoptColumns = QStringLiteral(
    "a.id, a.dive_id, a.buddy_id, a.allow_media, a.status, a.sent_at, d.started_at,"
    " COALESCE(u.display_name, TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, ''))),"
    " u.avatar_media_id, a.to_user, a.from_user");

// Takes a row in the order of adoptColumns. The resend time is derived, not stored: an offer sent
// at 1,000,000 can be sent again from 87,400,000.
Json adoptJson(const Row &r) {
    Json out = {{"id", r[0].toString().toStdString()},
                {"source_dive_id", r[1].toString().toStdString()},
                {"buddy_id", r[2].toString().toStdString()},
                {"allow_media", r[3].toBool()},
                {"status", r[4].toString().toStdString()},
                {"sent_at", instantJson(r[5].toLongLong())},
                {"resend_available_at", instantJson(r[5].toLongLong() + adoptResendAfterMs)},
                {"started_at", instantJson(r[6].toLongLong())},
                {"expired", false}};
    const QString from = r[7].toString().trimmed();
    // A sender without a name or avatar leaves the key out instead of sending an empty or null
    // value.
    if (!from.isEmpty()) out["from_name"] = from.toStdString();
    if (!r[8].isNull()) out["from_avatar_media_id"] = r[8].toString().toStdString();
    return out;
}

// The condition is pasted into the SQL text, so it must be fixed text with a ? for each value, and
// the values must come in binds in the same order. Both joins are inner ones: an offer whose dive
// or sender has no row is not returned. The newest sending comes first.
QList<Row> adoptRows(Service &s, const QString &where, const QVariantList &binds) {
    return s.store().rows(
        QStringLiteral("SELECT %1 FROM dive_adopts a JOIN dives d ON d.id = a.dive_id"
                       " JOIN users u ON u.id = a.from_user WHERE %2 ORDER BY a.sent_at DESC")
            .arg(adoptColumns, where),
        binds);
}

// The offer must match the dive in the path and the caller as its sender, otherwise it counts as
// not found. Its status is not looked at, so callers check r[4] themselves; this also lets them
// read the row again after changing it.
Row sentAdopt(Call &c) {
    requireOwn(c.service, "dives", c.param("dive"), c.userId);
    const QList<Row> rows =
        adoptRows(c.service, QStringLiteral("a.id = ? AND a.dive_id = ? AND a.from_user = ?"),
                  {c.param("adopt"), c.param("dive"), c.userId});
    if (rows.isEmpty()) notFound();
    return rows.first();
}

// Another account's offer gets the same answer as an unknown one. An offer that was accepted,
// declined or withdrawn is refused with 409, so accepting and declining start from a pending row.
Row receivedAdopt(Call &c) {
    const QList<Row> rows =
        adoptRows(c.service, QStringLiteral("a.id = ? AND a.to_user = ?"), {c.param("adopt"), c.userId});
    if (rows.isEmpty()) notFound();
    if (rows.first()[4].toString() != QLatin1String("pending"))
        throw HttpError(409, QStringLiteral("The copy was already answered or withdrawn"));
    return rows.first();
}

// Buddies, divemaster and instructor all count as having dived along. Entries of the wrong type
// are skipped, and a document that is not an object gives an empty list, since find then returns
// end().
QStringList taggedBuddies(const Json &dive) {
    QStringList ids;
    if (const auto it = dive.find("buddy_ids"); it != dive.end() && it->is_array())
        for (const Json &id : *it)
            if (id.is_string()) ids << QString::fromStdString(id.get<std::string>());
    for (const char *key : {"divemaster_id", "instructor_id"})
        if (const auto it = dive.find(key); it != dive.end() && it->is_string())
            ids << QString::fromStdString(it->get<std::string>());
    return ids;
}

Reply offerCopies(Call &c) {
    const QString diveId = c.param("dive");
    // Asking for the dive and its owner in one query makes another account's dive look missing.
    const auto dive = c.service.store().row(
        QStringLiteral("SELECT doc FROM dives WHERE id = ? AND user_id = ?"), {diveId, c.userId});
    if (!dive) notFound();
    const Json body = c.body();
    const Fields f(body);
    const QStringList buddies = f.optTextList("buddy_ids", 50).value_or(QStringList());
    if (buddies.isEmpty()) f.refuse("buddy_ids", "is required");
    const bool allowMedia = f.optFlag("allow_media").value_or(false);
    // Parsing runs with exceptions off. A document that cannot be read yields no tags, so each
    // buddy is then refused as not tagged.
    const QStringList tagged =
        taggedBuddies(Json::parse((*dive)[0].toString().toStdString(), nullptr, false));
    Store &db = c.service.store();
    db.write([&] {
        for (const QString &buddy : buddies) {
            const auto b =
                db.row(QStringLiteral("SELECT linked_user_id FROM buddies WHERE id = ? AND user_id = ?"),
                       {buddy, c.userId});
            if (!b) notFound();
            if (!tagged.contains(buddy))
                throw HttpError(400, QStringLiteral("The buddy is not tagged on this dive"));
            if ((*b)[0].isNull() || (*b)[0].toString().isEmpty())
                throw HttpError(400, QStringLiteral("The buddy has no linked account"));
            // Declined and withdrawn offers are not matched, so the same buddy can be offered the
            // dive again under a new id.
            const auto existing =
                db.row(QStringLiteral("SELECT status FROM dive_adopts WHERE dive_id = ?"
                                      " AND buddy_id = ? AND status IN ('pending', 'accepted')"),
                       {diveId, buddy});
            if (existing && (*existing)[0].toString() == QLatin1String("accepted"))
                throw HttpError(409, QStringLiteral("The buddy already adopted this dive"));
            // A pending offer stays as it is, with its sending time and media choice, and raises
            // no second notice. This also covers a buddy named twice in the list: the second pass
            // meets the row the first one inserted.
            if (existing) continue;
            const QString adoptId = newId();
            db.exec(QStringLiteral(
                        "INSERT INTO dive_adopts (id, dive_id, from_user, to_user, buddy_id, allow_media,"
                        " status, sent_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?)"),
                    {adoptId, diveId, c.userId, (*b)[0], buddy, int(allowMedia), Service::now()});
            const QString from = personName(c.service, c.userId);
            // The adopt_id in the notice is what answered() later uses to find and settle it.
            raiseNotice(c.service, (*b)[0].toString(), QStringLiteral("dive_adopt_request"),
                        NoticeWords::AdoptRequest, from, QString(),
                        Json{{"adopt_id", adoptId.toStdString()}, {"from_name", from.toStdString()},
                             {"peer_user_id", c.userId.toStdString()}});
        }
    });
    // The answer holds all offers of this dive, including skipped pending ones and earlier
    // declined or withdrawn ones, not just those made now.
    Json items = Json::array();
    for (const Row &r :
         adoptRows(c.service, QStringLiteral("a.dive_id = ? AND a.from_user = ?"), {diveId, c.userId}))
        items.push_back(adoptJson(r));
    return Reply::json(200, Json{{"items", items}});
}

// Lists offers of every status, as a bare array, unlike offerCopies, which wraps them in "items".
Reply sentCopies(Call &c) {
    const QString diveId = c.param("dive");
    requireOwn(c.service, "dives", diveId, c.userId);
    Json items = Json::array();
    for (const Row &r :
         adoptRows(c.service, QStringLiteral("a.dive_id = ? AND a.from_user = ?"), {diveId, c.userId}))
        items.push_back(adoptJson(r));
    return Reply::json(200, items);
}

Reply resendCopy(Call &c) {
    const Row r = sentAdopt(c);
    if (r[4].toString() != QLatin1String("pending"))
        throw HttpError(409, QStringLiteral("The buddy already adopted this dive"));
    // The comparison is strict, so the offer may go out again at exactly 24 hours.
    if (Service::now() < r[5].toLongLong() + adoptResendAfterMs)
        throw HttpError(429, QStringLiteral("The offer can be sent again later"));
    // Moving sent_at starts a new wait and lifts the offer in lists sorted by sending time.
    c.service.store().exec(QStringLiteral("UPDATE dive_adopts SET sent_at = ? WHERE id = ?"),
                           {Service::now(), r[0]});
    // Read again, because r still holds the old sending time.
    return Reply::json(200, adoptJson(sentAdopt(c)));
}

// Only an accepted offer is refused, as the buddy then has a copy already. Afterwards
// receivedAdopt turns the buddy away with 409, while offerCopies can make a new offer.
Reply withdrawCopy(Call &c) {
    const Row r = sentAdopt(c);
    if (r[4].toString() == QLatin1String("accepted"))
        throw HttpError(409, QStringLiteral("The buddy already adopted this dive"));
    c.service.store().exec(QStringLiteral("UPDATE dive_adopts SET status = 'withdrawn' WHERE id = ?"),
                           {r[0]});
    return Reply::json(200, adoptJson(sentAdopt(c)));
}

Reply offeredCopies(Call &c) {
    Json items = Json::array();
    for (const Row &r :
         adoptRows(c.service, QStringLiteral("a.to_user = ? AND a.status = 'pending'"), {c.userId}))
        items.push_back(adoptJson(r));
    return Reply::json(200, items);
}

// The offer's notice is settled, and its sender told the answer.
void answered(Call &c, const Row &adopt, bool accepted) {
    settleNotices(c.service, c.userId, QStringLiteral("dive_adopt_request"), "adopt_id", adopt[0].toString());
    const auto from = c.service.store().value(QStringLiteral("SELECT from_user FROM dive_adopts WHERE id = ?"),
                                              {adopt[0]});
    const QString name = personName(c.service, c.userId);
    // The row was read before the update and still says pending, so the outcome comes from the
    // accepted argument.
    raiseNotice(c.service, from.toString(),
                accepted ? QStringLiteral("dive_adopt_accepted") : QStringLiteral("dive_adopt_declined"),
                accepted ? NoticeWords::AdoptAccepted : NoticeWords::AdoptDeclined, name, QString(),
                Json{{"dive_id", adopt[1].toString().toStdString()}, {"adopt_id", adopt[0].toString().toStdString()},
                     {"peer_name", name.toStdString()}});
}

// The facts of the dive travel; the owner's references (site, buddies, trip, kit) do not,
// except the site, of which the buddy gets a copy of their own.
Reply acceptCopy(Call &c) {
    const Row r = receivedAdopt(c);
    Store &db = c.service.store();
    // No owner is asked for here, as the dive belongs to the sender; receivedAdopt has already
    // shown that it was offered to the caller.
    const auto source =
        db.row(QStringLiteral("SELECT started_at, doc, site_id FROM dives WHERE id = ?"), {r[1]});
    if (!source) notFound();
    Json doc = Json::parse((*source)[1].toString().toStdString(), nullptr, false);
    // Erasing or setting a key on a value that is not an object would throw. With an empty object
    // the copy still gets its start time and profiles.
    if (!doc.is_object()) doc = Json::object();
    // Whatever is not listed here travels to the buddy, so a new field that is private or points
    // to the owner's rows must be added. Erasing an absent key does nothing.
    for (const char *key :
         {"site_id", "buddy_ids", "divemaster_id", "instructor_id", "category_id", "trip_id", "operator_id",
          "equipment_ids", "gear_items", "number", "price_amount", "price_currency", "notes", "rating"})
        doc.erase(key);
    const QString newDive = newId();
    db.write([&] {
        if (!(*source)[2].isNull()) {
            const auto site =
                db.row(QStringLiteral("SELECT name, country_code, region, water_type, altitude_class,"
                                      " latitude, longitude FROM sites WHERE id = ?"),
                       {(*source)[2]});
            // If the site row is gone, the copy is made without a site, since site_id was erased
            // above.
            if (site) {
                const QString siteId = newId();
                db.exec(
                    QStringLiteral("INSERT INTO sites (id, user_id, name, country_code, region, water_type,"
                                   " altitude_class, latitude, longitude, created_at)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {siteId, c.userId, (*site)[0], (*site)[1], (*site)[2], (*site)[3], (*site)[4], (*site)[5],
                     (*site)[6], Service::now()});
                doc["site_id"] = siteId.toStdString();
            }
        }
        // Comes after the site step, because doc must already carry the new site_id, and before
        // the statements that refer to the new dive.
        insertDive(c.service, c.userId, newDive, (*source)[0].toLongLong(), doc);
        // The profiles are copied inside the database with only dive_id changed. A dive without
        // profiles simply copies no rows.
        db.exec(QStringLiteral(
                    "INSERT INTO dive_profiles (dive_id, position, computer_id, label, points, events,"
                    " sample_count) SELECT ?, position, computer_id, label, points, events, sample_count"
                    " FROM dive_profiles WHERE dive_id = ?"),
                {newDive, r[1]});
        // The accepted status is what makes later offers, resends and withdrawals for this buddy
        // and dive end in 409.
        db.exec(
            QStringLiteral("UPDATE dive_adopts SET status = 'accepted', adopted_dive_id = ? WHERE id = ?"),
            {newDive, r[0]});
        answered(c, r, true);
    });
    return Reply::json(200, Json{{"adopted_dive_id", newDive.toStdString()}});
}

// The row is kept as declined, so the diver still sees the answer in sentCopies and may offer the
// dive again.
Reply declineCopy(Call &c) {
    const Row r = receivedAdopt(c);
    c.service.store().write([&] {
        c.service.store().exec(QStringLiteral("UPDATE dive_adopts SET status = 'declined' WHERE id = ?"), {r[0]});
        answered(c, r, false);
    });
    return Reply::json(200, Json{{"status", "declined"}});
}

} // namespace

// The names in braces must match those the handlers pass to c.param(). The diver's routes carry
// the dive as well, because sentAdopt checks it; the buddy's routes need only the offer.
void addAdoptRoutes(Router &r) {
    r.add("POST", QStringLiteral("/dives/{dive}/adopts"), offerCopies);
    r.add("GET", QStringLiteral("/dives/{dive}/adopts"), sentCopies);
    r.add("POST", QStringLiteral("/dives/{dive}/adopts/{adopt}/resend"), resendCopy);
    r.add("POST", QStringLiteral("/dives/{dive}/adopts/{adopt}/withdraw"), withdrawCopy);
    r.add("GET", QStringLiteral("/me/dive-adopts"), offeredCopies);
    r.add("POST", QStringLiteral("/me/dive-adopts/{adopt}/accept"), acceptCopy);
    r.add("POST", QStringLiteral("/me/dive-adopts/{adopt}/decline"), declineCopy);
}

} // namespace localservice
