// The account's catalogue: trips and categories that dives are filed under, the dive
// operators it dived with, and the shared directory of dive schools it can take them from.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "servicenotices.h"
#include "statsscan.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Handles the HTTP requests for trips, categories, operators, the operator directory and trip
// sharing, and registers a handler for each route at the end. Trips and categories share one table
// and one set of handlers, told apart by the kind passed in. A dive is tied to a group or an
// operator by an id inside its JSON document, so membership is looked up and changed through the
// dives, not stored on the group. Handlers that take a group or operator id first load its row for
// the caller, which is the ownership check; several later statements rely on it and name only the
// id. Most writes then read the row back to build the reply.
const QString tripKind = QStringLiteral("trip");
const QString categoryKind = QStringLiteral("category");

// The order matters: groupJson, refuseLockedEdit, patchGroup and convertCategory read these
// columns by position, from id at 0 to kind at 8. Anything a query adds must come after them, as
// sharedTrips does with the owner at 9.
const QString groupColumns = QStringLiteral(
    "g.id, g.name, g.locked, g.printable, g.displayed, g.calc_stats, g.started_on, g.ended_on, g.kind");

// The document key of a dive that names a group of this kind.
QString diveKey(const QString &kind) {
    // A kind other than trip falls through to the category key. The result is a JSON path that
    // callers bind as a parameter to json_extract or json_remove.
    return kind == tripKind ? QStringLiteral("$.trip_id") : QStringLiteral("$.category_id");
}

// Finds the members by searching the user's dives for the group's id in their documents, oldest
// dive first. The user id must be the group's owner, since only that account's dives are searched.
QStringList groupDiveIds(Service &s, const QString &userId, const QString &kind, const QString &id) {
    QStringList ids;
    for (const Row &r : s.store().rows(QStringLiteral("SELECT id FROM dives WHERE user_id = ?"
                                                      " AND json_extract(doc, ?) = ? ORDER BY started_at"),
                                       {userId, diveKey(kind), id}))
        ids << r[0].toString();
    return ids;
}

// Builds the reply form of a row selected with groupColumns. The owner is passed separately
// because the row does not carry it at a fixed place; sharedTrips passes the other account here,
// not the caller. Each call runs one more query for the dives.
Json groupJson(Service &s, const QString &userId, const Row &r) {
    const QString id = r[0].toString();
    const QString kind = r[8].toString();
    const QStringList dives = groupDiveIds(s, userId, kind, id);
    Json out = {{"id", id.toStdString()},     {"name", r[1].toString().toStdString()},
                {"locked", r[2].toBool()},    {"printable", r[3].toBool()},
                {"displayed", r[4].toBool()}, {"calc_stats", r[5].toBool()},
                {"dive_count", dives.size()}, {"dive_ids", Json::array()}};
    for (const QString &dive : dives)
        out["dive_ids"].push_back(dive.toStdString());
    // Only trips carry the two day keys, and an unset day is written as null rather than left out.
    // A category has neither key.
    if (kind == tripKind) {
        out["started_on"] = r[6].isNull() ? Json(nullptr) : Json(r[6].toString().toStdString());
        out["ended_on"] = r[7].isNull() ? Json(nullptr) : Json(r[7].toString().toStdString());
    }
    return out;
}

// Loads a group only if id, owner and kind all match, so a category's id used on a trip route is
// answered as not found, just like an id of another account. Handlers call it before writing, even
// where they ignore the row.
Row groupRow(Call &c, const QString &kind, const QString &id) {
    const auto r = c.service.store().row(
        QStringLiteral("SELECT %1 FROM catalog_groups g WHERE g.id = ? AND g.user_id = ? AND g.kind = ?")
            .arg(groupColumns),
        {id, c.userId, kind});
    if (!r) notFound();
    return *r;
}

// The shared handlers serve both route shapes, and the placeholder name in the matched path,
// {trip} or {category}, decides which parameter holds the id.
QString groupId(const Call &c) {
    return c.params.contains(QStringLiteral("trip")) ? c.param("trip") : c.param("category");
}

// A calendar day "yyyy-MM-dd"; none when absent or null.
std::optional<QString> optDay(const Fields &f, const char *key) {
    const auto text = f.optText(key, 32);
    if (!text) return std::nullopt;
    // Only the first ten characters are parsed, so a full timestamp such as 2024-05-03T10:15:00 is
    // accepted and kept as 2024-05-03. Formatting the parsed day again gives one fixed form, which
    // the text comparison in refuseBackwardDays needs.
    const QDate day = QDate::fromString(text->left(10), Qt::ISODate);
    if (!day.isValid()) f.refuse(key, "must be a day as yyyy-MM-dd");
    return day.toString(Qt::ISODate);
}

// The written keys as columns; dates only for trips.
QList<QPair<QString, QVariant>> groupColumnsOf(const Fields &f, const QString &kind, bool create) {
    // Collects column and value pairs for the keys that were sent, so an update leaves the other
    // columns alone. The column names come from the fixed lists here and not from the request,
    // which matters because callers join them straight into SQL.
    QList<QPair<QString, QVariant>> columns;
    // Creating goes through the required text read, while a patch may leave the name out. A name
    // that is sent but blank after trimming is refused in both cases.
    const auto name = create ? std::optional<QString>(f.text("name", 200)) : f.optText("name", 200);
    if (name) {
        if (name->trimmed().isEmpty()) f.refuse("name", "is required");
        columns.append({QStringLiteral("name"), name->trimmed()});
    }
    for (const char *flag : {"locked", "printable", "displayed", "calc_stats"})
        if (const auto v = f.optFlag(flag)) columns.append({QString::fromLatin1(flag), int(*v)});
    if (kind == tripKind) {
        // Testing for the key, not for a value, lets a null day through as a null column, which is
        // how a patch clears a date. An absent key adds no column.
        for (const char *key : {"started_on", "ended_on"})
            if (f.has(key)) columns.append({QString::fromLatin1(key), orNullVariant(optDay(f, key))});
    }
    return columns;
}

// A trip cannot end before it starts: the days as they will stand after the write.
void refuseBackwardDays(const QList<QPair<QString, QVariant>> &columns, QVariant startedOn,
                        QVariant endedOn) {
    // Starts from the stored days and lets the written ones replace them, so a patch of one day is
    // checked against the other. With a stored trip from 2024-05-01 to 2024-05-10, sending only
    // started_on 2024-05-12 is refused. A new trip passes nulls as the stored days.
    for (const auto &[column, value] : columns) {
        if (column == QLatin1String("started_on")) startedOn = value;
        if (column == QLatin1String("ended_on")) endedOn = value;
    }
    // Days as yyyy-MM-dd sort as text in calendar order, so comparing strings is enough. A missing
    // day on either side passes, and so does a trip that starts and ends on the same day.
    if (!startedOn.isNull() && !endedOn.isNull() && endedOn.toString() < startedOn.toString())
        throw HttpError(422, QStringLiteral("ended_on"),
                        QStringLiteral("A trip cannot end before it starts"));
}

Reply listGroups(Call &c, const QString &kind) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
    Json items = Json::array();
    // An empty q switches the name filter off; otherwise it matches anywhere in the name. Undated
    // groups count as '' and so come after the dated ones in the descending order. Categories are
    // created without days, so they end up sorted by name.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT %1 FROM catalog_groups g WHERE g.user_id = ? AND g.kind = ?"
                            " AND (? = '' OR instr(lower(g.name), lower(?)) > 0)"
                            " ORDER BY COALESCE(g.started_on, '') DESC, g.name COLLATE NOCASE")
                 .arg(groupColumns),
             {c.userId, kind, q, q}))
        items.push_back(groupJson(c.service, c.userId, r));
    return Reply::json(200, Json{{"items", items}});
}

Reply createGroup(Call &c, const QString &kind) {
    const Json body = c.body();
    // The body is read and checked in full before the insert, so a refused field leaves no row
    // behind.
    const auto columns = groupColumnsOf(Fields(body), kind, true);
    refuseBackwardDays(columns, QVariant(), QVariant());
    const QString id = newId();
    // Names and binds must grow in step, since the placeholders are counted from the names and
    // filled by position. Flags that were not sent are left out of the insert, so the table
    // supplies their values.
    QStringList names{QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("kind"),
                      QStringLiteral("created_at")};
    QVariantList binds{id, c.userId, kind, Service::now()};
    for (const auto &[column, value] : columns) {
        names << column;
        binds << value;
    }
    c.service.store().exec(QStringLiteral("INSERT INTO catalog_groups (%1) VALUES (%2)")
                               .arg(names.join(QLatin1Char(',')), placeholders(int(names.size()))),
                           binds);
    // Reading the row back puts those table-supplied values into the reply as well.
    return Reply::json(201, groupJson(c.service, c.userId, groupRow(c, kind, id)));
}

// A locked group keeps its name, days and flags until a write unlocks it; the same
// values written again change nothing and pass.
void refuseLockedEdit(const Row &stored, const QList<QPair<QString, QVariant>> &columns) {
    // Looks at the whole write before deciding, so the place of "locked" among the columns does
    // not matter. On a locked trip, {"name": "New", "locked": false} passes, while {"name": "New"}
    // alone gets 423 unless that is already its name.
    if (!stored[2].toBool()) return;
    bool unlocks = false;
    bool changes = false;
    for (const auto &[column, value] : columns) {
        if (column == QLatin1String("locked")) {
            unlocks = !value.toBool();
            continue;
        }
        // This list repeats the order of groupColumns, so the index found is also the position in
        // the stored row: "calc_stats" is at 5, and stored[5] is its old value. Reordering one
        // list without the other would compare the wrong columns.
        const int at = int(QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("locked"),
                                       QStringLiteral("printable"), QStringLiteral("displayed"),
                                       QStringLiteral("calc_stats"), QStringLiteral("started_on"),
                                       QStringLiteral("ended_on")}
                               .indexOf(column));
        if (at < 0) continue;
        const QVariant was = stored[at];
        // Positions 3 to 5 are the switches and are compared as booleans. The name and days are
        // compared as text, with null equal only to null, so clearing a day that is set counts as
        // a change.
        const bool same = at >= 3 && at <= 5 ? was.toBool() == value.toBool()
                                             : (was.isNull() && value.isNull()) ||
                                                   (!was.isNull() && !value.isNull() && was.toString() == value.toString());
        if (!same) changes = true;
    }
    if (changes && !unlocks)
        throw HttpError(423, QStringLiteral("locked"), QStringLiteral("It is locked; unlock it to change it"));
}

Reply patchGroup(Call &c, const QString &kind) {
    const QString id = groupId(c);
    // The stored row is needed for more than the ownership check: its days complete a partial
    // write, and its lock flag decides whether the write may go on.
    const Row stored = groupRow(c, kind, id);
    const Json body = c.body();
    const auto columns = groupColumnsOf(Fields(body), kind, false);
    refuseBackwardDays(columns, stored[6], stored[7]);
    refuseLockedEdit(stored, columns);
    // With no known key in the body there is nothing to set, and an UPDATE with an empty SET list
    // would not be valid SQL. The group is then returned as it stands.
    if (!columns.isEmpty()) {
        QStringList sets;
        QVariantList binds;
        for (const auto &[column, value] : columns) {
            sets << column + QStringLiteral(" = ?");
            binds << value;
        }
        // The id is bound last because its placeholder follows those of the SET list. The owner
        // need not be named again, as groupRow has already matched it.
        binds << id;
        c.service.store().exec(
            QStringLiteral("UPDATE catalog_groups SET %1 WHERE id = ?").arg(sets.join(QLatin1Char(','))),
            binds);
    }
    return Reply::json(200, groupJson(c.service, c.userId, groupRow(c, kind, id)));
}

// Dives keep everything but the reference to the group.
void detachDives(Service &s, const QString &userId, const QString &kind, const QString &id,
                 const QStringList &only = {}) {
    // The ids are collected into a list before the first update, so removing the reference does
    // not disturb the walk. Since only dives filed under this group are visited, a dive in `only`
    // that belongs to another group keeps its reference.
    for (const QString &dive : groupDiveIds(s, userId, kind, id)) {
        if (!only.isEmpty() && !only.contains(dive)) continue;
        s.store().exec(
            QStringLiteral("UPDATE dives SET doc = json_remove(doc, ?), updated_at = ? WHERE id = ?"),
            {diveKey(kind), Service::now(), dive});
    }
}

Reply deleteGroup(Call &c, const QString &kind) {
    const QString id = groupId(c);
    groupRow(c, kind, id);
    // Only the exact value 1 asks for the cascade. Without it, a group that still has dives is
    // refused with 409 and nothing changes.
    const bool cascade = c.request.queryValue(QStringLiteral("cascade")) == QLatin1String("1");
    Store &db = c.service.store();
    if (!cascade && !groupDiveIds(c.service, c.userId, kind, id).isEmpty())
        throw HttpError(409, QStringLiteral("dives_attached"),
                        QStringLiteral("Dives are still filed under it"));
    // The dives lose their reference before the group goes, and both steps share one write,
    // because nothing else here clears an id left behind in a dive's document.
    db.write([&] {
        detachDives(c.service, c.userId, kind, id);
        db.exec(QStringLiteral("DELETE FROM catalog_groups WHERE id = ?"), {id});
    });
    return Reply::empty(204);
}

// Reads the dive ids from the body and puts each through the ownership check before the caller
// begins its write. A missing list counts as an empty one.
QStringList ownDiveIds(Call &c, const Json &body) {
    const QStringList ids = Fields(body).optTextList("dive_ids", 5000).value_or(QStringList());
    for (const QString &dive : ids)
        requireOwn(c.service, "dives", dive, c.userId);
    return ids;
}

Reply assignToTrip(Call &c) {
    const QString id = c.param("trip");
    groupRow(c, tripKind, id);
    const Json body = c.body();
    const QStringList dives = ownDiveIds(c, body);
    Store &db = c.service.store();
    int updated = 0;
    db.write([&] {
        // Setting the key overwrites an earlier trip id, so a dive already filed elsewhere moves
        // to this trip; a dive names one trip at a time. The count adds up the rows changed by
        // each update.
        for (const QString &dive : dives)
            updated +=
                db.exec(QStringLiteral("UPDATE dives SET doc = json_set(doc, '$.trip_id', ?), updated_at = ?"
                                       " WHERE id = ? AND user_id = ?"),
                        {id, Service::now(), dive, c.userId});
    });
    return Reply::json(200, Json{{"updated", updated}});
}

Reply detachFromTrip(Call &c) {
    const QString id = c.param("trip");
    groupRow(c, tripKind, id);
    const Json body = c.body();
    const QStringList dives = ownDiveIds(c, body);
    // Membership has to be read before the write, because afterwards the removed dives no longer
    // name the trip. The count covers only listed dives that were really in it: of three ids sent,
    // with one filed elsewhere, it reports 2.
    const QStringList filed = groupDiveIds(c.service, c.userId, tripKind, id);
    int updated = 0;
    for (const QString &dive : dives)
        updated += filed.contains(dive) ? 1 : 0;
    c.service.store().write([&] { detachDives(c.service, c.userId, tripKind, id, dives); });
    return Reply::json(200, Json{{"updated", updated}});
}

// Operators: the descriptive texts of a dive-centre card.
const char *const operatorTexts[] = {
    "address",        "city",          "country",         "phone",      "email",         "website",
    "notes",          "agency_number", "parties",         "video",      "main_language", "shop_type",
    "tank_filling",   "camera_rental", "second_language", "group_size", "gear_rental",   "education",
    "third_language", "shop_url",      "opening_hours"};

// The keys of an operator in the order the record has them.
const char *const operatorKeysInOrder[] = {
    "address",       "city",          "country",         "phone",      "email",       "website",
    "notes",         "rating",        "agency_number",   "parties",    "video",       "main_language",
    "shop_type",     "tank_filling",  "camera_rental",   "second_language", "group_size", "gear_rental",
    "education",     "third_language", "shop_url"};

// Expects the columns in the order operatorRow and listOperators select them: id, name, fields,
// directory_id. The dive count and last price are not stored with the operator but worked out from
// the dives on each call.
Json operatorJson(Service &s, const QString &userId, const Row &r) {
    // Parsing with exceptions turned off yields a discarded value for malformed text. That is not
    // an object, so such a record is shown with no details instead of failing the whole list.
    Json fields = Json::parse(r[2].toString().toStdString(), nullptr, false);
    if (!fields.is_object()) fields = Json::object();
    Json out = Json::object();
    out["id"] = r[0].toString().toStdString();
    out["name"] = r[1].toString().toStdString();
    // Every key, null when not set, so a reader sees the same shape for every operator.
    for (const char *key : operatorKeysInOrder)
        out[key] = fields.contains(key) ? fields[key] : Json(nullptr);
    // Stored keys outside the ordered list, such as opening_hours, are added only when they are
    // set. The contains test keeps them from replacing the id, name or a key already written.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
    const QString id = r[0].toString();
    out["dive_count"] = s.store()
                            .value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ?"
                                                  " AND json_extract(doc, '$.operator_id') = ?"),
                                   {userId, id})
                            .toLongLong();
    // Takes the price from the latest dive with this operator that has one, skipping later dives
    // without a price. If none has a price, both price keys are left out; if that dive has no
    // currency, only the amount is given.
    const auto price = s.store().row(
        QStringLiteral(
            "SELECT json_extract(doc, '$.price_amount'), json_extract(doc, '$.price_currency')"
            " FROM dives WHERE user_id = ? AND json_extract(doc, '$.operator_id') = ?"
            " AND json_extract(doc, '$.price_amount') IS NOT NULL ORDER BY started_at DESC LIMIT 1"),
        {userId, id});
    if (price) {
        out["last_price_amount"] = (*price)[0].toDouble();
        if (!(*price)[1].isNull()) out["last_price_currency"] = (*price)[1].toString().toStdString();
    }
    return out;
}

// The operators' counterpart of groupRow: a row of another account is treated as not found, so
// later statements can go by id alone.
Row operatorRow(Call &c, const QString &id) {
    const auto r = c.service.store().row(
        QStringLiteral("SELECT id, name, fields, directory_id FROM operators WHERE id = ? AND user_id = ?"),
        {id, c.userId});
    if (!r) notFound();
    return *r;
}

// The written texts over the stored ones; a null or empty text clears one.
Json operatorFields(const Fields &f, Json stored) {
    // The stored value may be a discarded parse result when it comes from patchOperator; starting
    // from an empty object makes the key writes below valid.
    if (!stored.is_object()) stored = Json::object();
    for (const char *key : operatorTexts) {
        // An absent key keeps its stored text, which is what makes a patch partial. Only a key
        // that is present can replace or clear.
        if (!f.has(key)) continue;
        const auto text = f.optText(key, 2000);
        if (text && !text->trimmed().isEmpty())
            stored[key] = text->trimmed().toStdString();
        else
            stored.erase(key);
    }
    if (f.has("rating")) {
        // The test is on whether a rating was given and not on its number, so 0 is stored as a
        // real rating. A present key without a value removes the rating.
        if (const auto rating = f.optInteger("rating", 0, 10))
            stored["rating"] = *rating;
        else
            stored.erase("rating");
    }
    return stored;
}

Reply listOperators(Call &c) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id, name, fields, directory_id FROM operators WHERE user_id = ?"
                            " AND (? = '' OR instr(lower(name), lower(?)) > 0) ORDER BY name COLLATE NOCASE"),
             {c.userId, q, q}))
        items.push_back(operatorJson(c.service, c.userId, r));
    return Reply::json(200, Json{{"items", items}});
}

// Shared by createOperator and adoptOperator. The directory id is null for an operator entered by
// hand; for an adopted one it is the link by which a later adoption or a directory hit recognises
// it.
QString insertOperator(Service &s, const QString &userId, const QString &name, const Json &fields,
                       const QVariant &directoryId) {
    const QString id = newId();
    s.store().exec(
        QStringLiteral("INSERT INTO operators (id, user_id, name, fields, directory_id, created_at)"
                       " VALUES (?, ?, ?, ?, ?, ?)"),
        {id, userId, name, QString::fromStdString(fields.dump()), directoryId, Service::now()});
    return id;
}

Reply createOperator(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString name = f.text("name", 200).trimmed();
    if (name.isEmpty()) f.refuse("name", "is required");
    // The typed but valueless variant binds as SQL NULL, marking the operator as not taken from
    // the directory.
    const QString id = insertOperator(c.service, c.userId, name, operatorFields(f, Json::object()),
                                      QVariant(QMetaType(QMetaType::QString)));
    return Reply::json(201, operatorJson(c.service, c.userId, operatorRow(c, id)));
}

Reply patchOperator(Call &c) {
    const QString id = c.param("operator");
    const Row r = operatorRow(c, id);
    const Json body = c.body();
    const Fields f(body);
    const auto name = f.optText("name", 200);
    // Leaving the name out is fine and keeps the stored one, but a name that is sent as null or
    // blank is refused, so a patch cannot leave an operator nameless.
    if (f.has("name") && (!name || name->trimmed().isEmpty())) f.refuse("name", "is required");
    const Json fields = operatorFields(f, Json::parse(r[2].toString().toStdString(), nullptr, false));
    c.service.store().exec(
        QStringLiteral("UPDATE operators SET name = ?, fields = ? WHERE id = ?"),
        {name ? name->trimmed() : r[1].toString(), QString::fromStdString(fields.dump()), id});
    return Reply::json(200, operatorJson(c.service, c.userId, operatorRow(c, id)));
}

Reply deleteOperator(Call &c) {
    const QString id = c.param("operator");
    operatorRow(c, id);
    // Unlike a group, an operator cannot be deleted with a cascade: while a dive names it, the
    // request ends in 409 and the dives must be changed first.
    const qint64 dives = c.service.store()
                             .value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ?"
                                                   " AND json_extract(doc, '$.operator_id') = ?"),
                                    {c.userId, id})
                             .toLongLong();
    if (dives > 0)
        throw HttpError(409, QStringLiteral("dives_attached"), QStringLiteral("Dives name this operator"));
    c.service.store().exec(QStringLiteral("DELETE FROM operators WHERE id = ?"), {id});
    return Reply::empty(204);
}

// The directory.
const char *const attribution = "Pelarvinde directory";

// Great-circle distance in metres by the haversine formula, on a sphere with a radius of 6,371 km.
// One degree of latitude gives about 111,195 m. Longitudes either side of the 180 degree line work
// too: 179 and -179 on the equator come out two degrees apart.
double distanceM(double lat1, double lon1, double lat2, double lon2) {
    constexpr double radius = 6'371'000.0;
    constexpr double rad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLon = (lon2 - lon1) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root slightly above 1 for points on opposite sides of the globe, and
    // asin would then return NaN, which breaks sorting and radius tests. The cap prevents that.
    return 2 * radius * std::asin(std::min(1.0, std::sqrt(a)));
}

// Read by position: directoryHit and the distance code take the coordinates from 3 and 4, and the
// five texts from 5 onwards. adoptOperator copies from the same positions, so new columns belong
// at the end.
const QString directoryColumns =
    QStringLiteral("id, name, kind, latitude, longitude, address, city, country_code, phone, website");

Json directoryHit(Service &s, const QString &userId, const Row &r, std::optional<double> distance) {
    Json hit = {{"id", r[0].toString().toStdString()},
                {"name", r[1].toString().toStdString()},
                {"kind", r[2].toString().toStdString()},
                {"lat", r[3].toDouble()},
                {"lon", r[4].toDouble()}};
    const char *texts[] = {"address", "city", "country_code", "phone", "website"};
    // The names line up with columns 5 to 9, so i = 2 reads column 7, the country code. A null
    // column leaves its key out of the hit.
    for (int i = 0; i < 5; ++i)
        if (!r[5 + i].isNull()) hit[texts[i]] = r[5 + i].toString().toStdString();
    if (distance) hit["distance_m"] = std::round(*distance);
    // Looks for an operator of this user that was adopted from the entry. One entered by hand
    // under the same name has no directory id and does not count.
    const auto own = s.store().row(
        QStringLiteral("SELECT id FROM operators WHERE user_id = ? AND directory_id = ? LIMIT 1"),
        {userId, r[0]});
    hit["suggested"] = false;
    hit["already_in_logbook"] = own.has_value();
    if (own) hit["operator_id"] = (*own)[0].toString().toStdString();
    hit["attribution"] = attribution;
    hit["sources"] = Json::array({Json{{"provider", "pelarvinde"}, {"id", r[0].toString().toStdString()}}});
    return hit;
}

// Tells a missing parameter from a bad one: absent gives no value and lets the caller choose,
// while present but unreadable or out of range ends in 422.
std::optional<double> queryNumber(const Request &request, const char *key, double min, double max) {
    const QString k = QString::fromLatin1(key);
    if (!request.hasQuery(k)) return std::nullopt;
    bool ok = false;
    const double v = request.queryValue(k).toDouble(&ok);
    // The finite test is needed because a parsed NaN would slip past both range comparisons, which
    // are false for it.
    if (!ok || !std::isfinite(v) || v < min || v > max)
        throw HttpError(422,
                        QStringLiteral("\"%1\" must be a number from %2 to %3").arg(k).arg(min).arg(max));
    return v;
}

// The common envelope for search and nearby results, so both reply with the same keys around the
// hits.
Reply directoryList(Json items) {
    return Reply::json(200, Json{{"items", std::move(items)},
                                 {"stale", false},
                                 {"attribution", attribution},
                                 {"disabled", false}});
}

Reply directorySearch(Call &c) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
    // The length is measured after trimming, so spaces around a single letter do not make it long
    // enough.
    if (q.size() < 2 || q.size() > 200)
        throw HttpError(422, QStringLiteral("\"q\" must hold 2 to 200 characters"));
    const QString country = c.request.queryValue(QStringLiteral("country_code")).trimmed().toUpper();
    const auto lat = queryNumber(c.request, "lat", -90, 90);
    const auto lon = queryNumber(c.request, "lon", -180, 180);
    struct Hit {
        Row row;
        std::optional<double> distance;
    };
    QList<Hit> hits;
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT %1 FROM directory_operators WHERE (instr(lower(name), lower(?)) > 0"
                            " OR instr(lower(COALESCE(city, '')), lower(?)) > 0)"
                            " AND (? = '' OR country_code = ?)")
                 .arg(directoryColumns),
             {q, q, country, country})) {
        std::optional<double> d;
        // A distance needs both coordinates; with only one of them the search runs as if neither
        // was sent. So either each hit has a distance or none has.
        if (lat && lon) d = distanceM(*lat, *lon, r[3].toDouble(), r[4].toDouble());
        hits.append({r, d});
    }
    // Without distances, the hits all compare as equal and the stable sort leaves them in the
    // order the query returned. With distances, the nearest comes first.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return a.distance.value_or(0) < b.distance.value_or(0);
    });
    Json items = Json::array();
    for (const Hit &h : hits)
        items.push_back(directoryHit(c.service, c.userId, h.row, h.distance));
    return directoryList(items);
}

Reply directoryNearby(Call &c) {
    const auto lat = queryNumber(c.request, "lat", -90, 90);
    const auto lon = queryNumber(c.request, "lon", -180, 180);
    if (!lat || !lon) throw HttpError(422, QStringLiteral("\"lat\" and \"lon\" are required"));
    // The radius is in metres, from 1 m to 500 km, and 40 km when not given.
    const double radius = queryNumber(c.request, "radius_m", 1, 500'000).value_or(40'000);
    QList<QPair<double, Row>> hits;
    // The query has no condition on position: it fetches the whole directory, and the distance is
    // worked out here for each row. An entry exactly on the radius is kept.
    for (const Row &r :
         c.service.store().rows(QStringLiteral("SELECT %1 FROM directory_operators").arg(directoryColumns))) {
        const double d = distanceM(*lat, *lon, r[3].toDouble(), r[4].toDouble());
        if (d <= radius) hits.append({d, r});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Json items = Json::array();
    for (const auto &[d, r] : hits)
        items.push_back(directoryHit(c.service, c.userId, r, d));
    return directoryList(items);
}

Reply adoptOperator(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString directoryId = f.text("directory_id", 100);
    const bool nameOnly = f.optFlag("name_only").value_or(false);
    const auto entry = c.service.store().row(
        QStringLiteral("SELECT %1 FROM directory_operators WHERE id = ?").arg(directoryColumns),
        {directoryId});
    if (!entry) notFound();
    QString id;
    // The look for an earlier adoption and the insert share one write, and a second request for
    // the same entry finds the first operator instead of adding another. That operator is returned
    // unchanged, even if the directory entry or name_only differs now.
    c.service.store().write([&] {
        const auto own = c.service.store().row(
            QStringLiteral("SELECT id FROM operators WHERE user_id = ? AND directory_id = ? LIMIT 1"),
            {c.userId, directoryId});
        if (own) {
            id = (*own)[0].toString();
            // Leaves only the lambda; the handler goes on to build its reply from the id just
            // found.
            return;
        }
        Json fields = Json::object();
        if (!nameOnly) {
            // Matches directory columns 5 to 9, but under the operator's own key names: the
            // country code in column 7 is stored as "country".
            const char *texts[] = {"address", "city", "country", "phone", "website"};
            for (int i = 0; i < 5; ++i)
                if (!(*entry)[5 + i].isNull()) fields[texts[i]] = (*entry)[5 + i].toString().toStdString();
        }
        id = insertOperator(c.service, c.userId, (*entry)[1].toString(), fields, directoryId);
    });
    Json op = operatorJson(c.service, c.userId, operatorRow(c, id));
    return Reply::json(200, Json{{"operator", op}});
}

// Trips shared with linked buddies: who may view one of the account's trips, the trips
// others share with it, and a journal link anyone holding it may open.
Json viewerJson(Service &s, const QString &ownerId, const QString &userId) {
    // Picks the name by which the first account knows the second: its own earliest buddy entry
    // linked to that user, then the user's display name, then first and last name. The final trim
    // drops the joining space when one of those two is missing. If nothing is found the name is
    // empty.
    QString name =
        s.store()
            .value(QStringLiteral("SELECT name FROM buddies WHERE user_id = ? AND linked_user_id = ?"
                                  " ORDER BY created_at LIMIT 1"),
                   {ownerId, userId})
            .toString();
    if (name.isEmpty()) {
        const auto u = s.store().row(
            QStringLiteral("SELECT display_name, first_name, last_name FROM users WHERE id = ?"), {userId});
        if (u) {
            name = (*u)[0].toString().trimmed();
            if (name.isEmpty())
                name = QStringList{(*u)[1].toString(), (*u)[2].toString()}.join(QLatin1Char(' ')).trimmed();
        }
    }
    return Json{{"user_id", userId.toStdString()}, {"name", name.toStdString()}};
}

Reply listTripViewers(Call &c) {
    const QString trip = c.param("trip");
    // The viewer query below names only the trip, so this call is what keeps other accounts from
    // listing its viewers.
    groupRow(c, tripKind, trip);
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral(
                 "SELECT user_id FROM trip_viewers WHERE trip_id = ? ORDER BY created_at, user_id"),
             {trip}))
        items.push_back(viewerJson(c.service, c.userId, r[0].toString()));
    return Reply::json(200, Json{{"items", items}});
}

// Tells a buddy that a trip of the caller's is now shared with them, or no longer.
void noticeTripShare(Call &c, const QString &trip, const QString &name, const QString &viewer, bool shared) {
    // The notice goes to the viewer, while its data names the caller as the peer. Callers invoke
    // this inside their own write, and only after a row has really been added or removed.
    const QString owner = personName(c.service, c.userId);
    const QString title = serviceNoticeWords(
        c.service, viewer, shared ? ServiceNoticeWords::TripShared : ServiceNoticeWords::TripUnshared, owner,
        name);
    raiseNotice(c.service, viewer, shared ? QStringLiteral("trip_shared") : QStringLiteral("trip_unshared"),
                title, QString(),
                Json{{"trip_id", trip.toStdString()},
                     {"trip_name", name.toStdString()},
                     {"owner_name", owner.toStdString()},
                     {"peer_user_id", c.userId.toStdString()}});
}

Reply addTripViewer(Call &c) {
    const QString trip = c.param("trip");
    const QString name = groupRow(c, tripKind, trip)[1].toString();
    const Json body = c.body();
    const QString viewer = Fields(body).text("user_id", 200);
    // Only a buddy whose link was accepted may see the trip.
    if (!linkedAccounts(c.service, c.userId, viewer))
        throw HttpError(403, QStringLiteral("not_linked"),
                        QStringLiteral("Only a linked buddy can view a trip"));
    c.service.store().write([&] {
        // If the viewer is already on the trip, the insert is ignored and no row is counted, so
        // sharing twice sends one notice. The reply is the same 201 either way.
        if (c.service.store().exec(
                QStringLiteral(
                    "INSERT OR IGNORE INTO trip_viewers (trip_id, user_id, created_at) VALUES (?, ?, ?)"),
                {trip, viewer, Service::now()}) > 0)
            noticeTripShare(c, trip, name, viewer, true);
    });
    return Reply::json(201, viewerJson(c.service, c.userId, viewer));
}

Reply removeTripViewer(Call &c) {
    const QString trip = c.param("trip");
    const QString name = groupRow(c, tripKind, trip)[1].toString();
    c.service.store().write([&] {
        // With no row deleted the user was not a viewer, and the request ends as not found before
        // a notice is raised. The buddy link is not checked here, so access can be withdrawn after
        // the link has ended.
        if (c.service.store().exec(
                QStringLiteral("DELETE FROM trip_viewers WHERE trip_id = ? AND user_id = ?"),
                {trip, c.param("viewer")}) == 0)
            notFound();
        noticeTripShare(c, trip, name, c.param("viewer"), false);
    });
    return Reply::empty(204);
}

Reply sharedTrips(Call &c) {
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral(
                 "SELECT %1, g.user_id FROM catalog_groups g JOIN trip_viewers v ON v.trip_id = g.id"
                 " WHERE v.user_id = ? AND g.kind = 'trip'"
                 " ORDER BY COALESCE(g.started_on, '') DESC, g.name COLLATE NOCASE")
                 .arg(groupColumns),
             {c.userId})) {
        // Shared only while the two accounts are still linked.
        const QString owner = r[9].toString();
        // The viewer row is not removed when the link is missing, only passed over, so the trip
        // shows up again if the accounts are linked once more.
        if (!linkedAccounts(c.service, c.userId, owner)) continue;
        // The owner and not the caller is passed, because the trip's dives belong to the owner;
        // with the caller's id the dive list would miss them.
        Json trip = groupJson(c.service, owner, r);
        // The arguments are swapped compared with the viewer lists: here the caller is the one
        // whose buddy entries supply the name for the owner.
        trip["owner_name"] = viewerJson(c.service, c.userId, owner)["name"];
        items.push_back(std::move(trip));
    }
    return Reply::json(200, Json{{"items", items}});
}

// A trip without a link gives only active = false. The title is the trip's current name handed in
// by the caller, so renaming the trip changes it without a new link.
Json journalLinkJson(Service &s, const QString &trip, const QString &title) {
    const auto r =
        s.store().row(QStringLiteral("SELECT id, url FROM trip_journal_links WHERE trip_id = ?"), {trip});
    if (!r) return Json{{"active", false}};
    return Json{{"active", true},
                {"id", (*r)[0].toString().toStdString()},
                {"url", (*r)[1].toString().toStdString()},
                {"title", title.toStdString()}};
}

Reply getJournalLink(Call &c) {
    const Row trip = groupRow(c, tripKind, c.param("trip"));
    return Reply::json(200, journalLinkJson(c.service, c.param("trip"), trip[1].toString()));
}

// A new link replaces the old one, so a link handed out earlier stops working.
Reply mintJournalLink(Call &c) {
    const QString id = c.param("trip");
    const Row trip = groupRow(c, tripKind, id);
    // The full address is stored, including the base taken from this request, and later reads
    // return it as it was made.
    const QString url = Service::baseUrl(c.request) + QStringLiteral("/journal/") + randomToken(24);
    // Replacing removes the old row whole. The new row does not name shared_at, so a mark set by
    // journalShared does not carry over to the new link.
    c.service.store().exec(
        QStringLiteral("INSERT OR REPLACE INTO trip_journal_links (trip_id, id, url, created_at)"
                       " VALUES (?, ?, ?, ?)"),
        {id, newId(), url, Service::now()});
    return Reply::json(201, journalLinkJson(c.service, id, trip[1].toString()));
}

Reply revokeJournalLink(Call &c) {
    const QString id = c.param("trip");
    groupRow(c, tripKind, id);
    // Revoking when there is no link deletes nothing and still answers 204, so repeating the
    // request does no harm.
    c.service.store().exec(QStringLiteral("DELETE FROM trip_journal_links WHERE trip_id = ?"), {id});
    return Reply::empty(204);
}

Reply journalShared(Call &c) {
    const QString id = c.param("trip");
    groupRow(c, tripKind, id);
    // Records when the link was last shared; a repeat overwrites the time. Without a link the
    // update matches no row and the answer is still 204.
    c.service.store().exec(QStringLiteral("UPDATE trip_journal_links SET shared_at = ? WHERE trip_id = ?"),
                           {Service::now(), id});
    return Reply::empty(204);
}

// A category becomes a trip of the same name and switches: its dives without a trip are
// filed under the new trip, which runs from the first of them to the last, and, when asked,
// leave the category. Dives already in another trip stay there and are counted as skipped.
Reply convertCategory(Call &c) {
    const QString categoryId = c.param("category");
    const Row category = groupRow(c, categoryKind, categoryId);
    const Json body = c.body();
    const bool clear = Fields(body).optFlag("clear_category").value_or(false);
    Store &db = c.service.store();
    // Made before the write because the reply needs the id after the lambda has ended.
    const QString tripId = newId();
    int converted = 0;
    int skipped = 0;
    db.write([&] {
        std::optional<qint64> first, last;
        // The dives are read once, before any update, so both loops see the trip ids as they were.
        // They must apply the same test, or the trip's days would not match the dives filed under
        // it.
        const QList<Row> dives =
            db.rows(QStringLiteral("SELECT id, json_extract(doc, '$.trip_id'), started_at FROM dives"
                                   " WHERE user_id = ? AND json_extract(doc, '$.category_id') = ?"),
                    {c.userId, categoryId});
        for (const Row &r : dives) {
            if (!r[1].isNull() && !r[1].toString().isEmpty()) continue;
            const qint64 at = r[2].toLongLong();
            // For the first dive the fallback is its own time, so it becomes both ends. Times 100,
            // 50 and 70 then lead to first = 50 and last = 100, whatever order the rows come in.
            first = std::min(first.value_or(at), at);
            last = std::max(last.value_or(at), at);
        }
        LocalCalendar calendar;
        // With no dive to convert, first and last stay empty and both days are stored as null; the
        // trip is still created.
        const auto day = [&](const std::optional<qint64> &at) {
            return at ? QVariant(calendar.dateOf(*at).toString(Qt::ISODate))
                      : QVariant(QMetaType(QMetaType::QString));
        };
        // The name and the four switches are copied, so a locked category yields a locked trip.
        // The category row itself is not changed or deleted.
        db.exec(
            QStringLiteral(
                "INSERT INTO catalog_groups (id, user_id, kind, name, locked, printable, displayed,"
                " calc_stats, started_on, ended_on, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {tripId, c.userId, tripKind, category[1].toString(), category[2].toInt(), category[3].toInt(),
             category[4].toInt(), category[5].toInt(), day(first), day(last), Service::now()});
        for (const Row &r : dives) {
            // A skipped dive keeps its category too, even when clearing was asked for. With five
            // dives, two of them already in trips, the reply says converted 3 and skipped 2.
            if (!r[1].isNull() && !r[1].toString().isEmpty()) {
                ++skipped;
                continue;
            }
            db.exec(QStringLiteral(
                        "UPDATE dives SET doc = json_set(doc, '$.trip_id', ?), updated_at = ? WHERE id = ?"),
                    {tripId, Service::now(), r[0]});
            if (clear)
                db.exec(
                    QStringLiteral("UPDATE dives SET doc = json_remove(doc, '$.category_id') WHERE id = ?"),
                    {r[0]});
            ++converted;
        }
    });
    return Reply::json(200, Json{{"trip", groupJson(c.service, c.userId, groupRow(c, tripKind, tripId))},
                                 {"converted", converted},
                                 {"skipped", skipped},
                                 {"category_id", categoryId.toStdString()},
                                 {"category_name", category[1].toString().toStdString()},
                                 {"clear_category", clear}});
}

} // namespace

// Called with the router to attach the handlers above; the path placeholders must keep the names
// the handlers read through param().
void addCatalogRoutes(Router &r) {
    // Registers the same four handlers once for each kind. The lambdas copy the kind because they
    // run long after the loop variable is gone.
    for (const QString &kind : {tripKind, categoryKind}) {
        const QString base = kind == tripKind ? QStringLiteral("/trips") : QStringLiteral("/categories");
        // The placeholder is named after the kind, and groupId depends on that to find the id.
        const QString one =
            base + (kind == tripKind ? QStringLiteral("/{trip}") : QStringLiteral("/{category}"));
        r.add("GET", base, [kind](Call &c) { return listGroups(c, kind); });
        r.add("POST", base, [kind](Call &c) { return createGroup(c, kind); });
        r.add("PATCH", one, [kind](Call &c) { return patchGroup(c, kind); });
        r.add("DELETE", one, [kind](Call &c) { return deleteGroup(c, kind); });
    }
    r.add("POST", QStringLiteral("/trips/{trip}/dives"), assignToTrip, {true, 1024 * 1024});
    r.add("POST", QStringLiteral("/trips/{trip}/dives/detach"), detachFromTrip, {true, 1024 * 1024});
    // This fixed path has the same shape as /trips/{trip}, but that one is registered only for
    // PATCH and DELETE, so a GET cannot mean both.
    r.add("GET", QStringLiteral("/trips/shared"), sharedTrips);
    r.add("GET", QStringLiteral("/trips/{trip}/viewers"), listTripViewers);
    r.add("POST", QStringLiteral("/trips/{trip}/viewers"), addTripViewer);
    r.add("DELETE", QStringLiteral("/trips/{trip}/viewers/{viewer}"), removeTripViewer);
    r.add("GET", QStringLiteral("/trips/{trip}/journal-link"), getJournalLink);
    r.add("POST", QStringLiteral("/trips/{trip}/journal-link"), mintJournalLink, {true, 1024});
    r.add("DELETE", QStringLiteral("/trips/{trip}/journal-link"), revokeJournalLink);
    r.add("POST", QStringLiteral("/trips/{trip}/journal-link/shared"), journalShared, {true, 1024});
    r.add("POST", QStringLiteral("/categories/{category}/convert-to-trip"), convertCategory);

    r.add("GET", QStringLiteral("/operators"), listOperators);
    r.add("POST", QStringLiteral("/operators"), createOperator);
    r.add("PATCH", QStringLiteral("/operators/{operator}"), patchOperator);
    r.add("DELETE", QStringLiteral("/operators/{operator}"), deleteOperator);
    r.add("GET", QStringLiteral("/operators/directory/search"), directorySearch);
    r.add("GET", QStringLiteral("/operators/directory/nearby"), directoryNearby);
    r.add("POST", QStringLiteral("/operators/adopt"), adoptOperator);
}

} // namespace localservice
