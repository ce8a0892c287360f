/*
 * Turns a dive's JSON body into a checked document, stores it, and builds the JSON rows that lists
 * and single dives are served from. On writing, a body is read against a table of keys, its
 * references are checked against the account, and the result goes to the insert. A dive's number
 * is not stored in the document: it is the account's first number plus the count of dives before
 * it by start and id, worked out at reading. List rows are kept as text between requests without
 * that number, and a kept row is used while its dive mark and account mark both still match.
 */
#include "dives.h"

#include "accounts.h"
#include "fields.h"
#include "service.h"
#include "store.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The form a value must have, which also decides how `readKey` uses the range of its key. A `word`
// is one of a fixed list, while a `text` is free and limited in length.
enum class Kind { text, word, integer, number, flag, ids, objects, object };

// For `integer` and `number`, `min` and `max` bound the value itself. For `text`, `max` is the
// length limit, and for `ids` and `objects` it is the greatest count of entries. `words` matters
// to `word` alone, and `flag` and `object` use neither bound.
struct Key {
    const char *name;
    Kind kind;
    double min = 0;
    double max = 0;
    QStringList words = {};
};

// Every key of the dive document with its form and range; unknown keys are ignored.
const QList<Key> &diveKeys() {
    // Built once, on the first call. The upper bound of `duration_s` is also relied on by
    // `overlappingDive`, which looks back no further than `longestDiveS` for dives that could
    // still be running.
    static const QList<Key> keys{
        {"duration_s", Kind::integer, 0, double(longestDiveS)},
        {"site_id", Kind::text, 0, 100},
        {"max_depth_m", Kind::number, 0, 400},
        {"mean_depth_m", Kind::number, 0, 400},
        {"log_level",
         Kind::word,
         0,
         0,
         {QStringLiteral("basic"), QStringLiteral("advanced"), QStringLiteral("professional")}},
        {"visibility", Kind::word, 0, 0, {QStringLiteral("private"), QStringLiteral("buddies")}},
        {"notes", Kind::text, 0, 20'000},
        {"rating", Kind::integer, 0, 10},
        {"water_temp_c", Kind::number, -5, 50},
        {"air_temp_c", Kind::number, -70, 70},
        {"surface_temp_c", Kind::number, -70, 70},
        {"suit", Kind::text, 0, 200},
        {"current", Kind::integer, 0, 10},
        {"weather", Kind::text, 0, 100},
        {"sea_state", Kind::text, 0, 100},
        {"wavesize", Kind::integer, 0, 10},
        {"visibility_hor_m", Kind::number, 0, 1000},
        {"visibility_ver_m", Kind::number, 0, 1000},
        {"number", Kind::integer, 0, 10'000'000},
        {"repetitive", Kind::flag},
        {"weights", Kind::objects, 0, 10},
        {"buddy_ids", Kind::ids, 0, 50},
        {"divemaster_id", Kind::text, 0, 100},
        {"instructor_id", Kind::text, 0, 100},
        {"category_id", Kind::text, 0, 100},
        {"trip_id", Kind::text, 0, 100},
        {"operator_id", Kind::text, 0, 100},
        {"surface_interval_s", Kind::integer, 0, 100'000'000},
        {"stop_time_s", Kind::integer, 0, 86'400},
        {"price_amount", Kind::number, 0, 1e9},
        {"price_currency", Kind::text, 0, 10},
        {"cylinders", Kind::objects, 0, 20},
        {"gear_items", Kind::objects, 0, 200},
        {"computers", Kind::objects, 0, 10},
        {"equipment_ids", Kind::ids, 0, 200},
        {"tissue_model", Kind::text, 0, 50},
        {"sac_ml_min", Kind::integer, 0, 1'000'000},
        {"extras", Kind::object},
    };
    return keys;
}

// The key must be present and not null, since the optional results are dereferenced without a
// test; `readDiveBody` skips both cases before calling. Bounds are held as doubles in the table,
// so they are cast to the type each reader takes.
Json readKey(const Fields &f, const Key &k) {
    switch (k.kind) {
    case Kind::text:
        return f.optText(k.name, int(k.max))->toStdString();
    case Kind::word:
        return f.optWord(k.name, k.words)->toStdString();
    case Kind::integer:
        return *f.optInteger(k.name, qint64(k.min), qint64(k.max));
    case Kind::number:
        return *f.optNumber(k.name, k.min, k.max);
    case Kind::flag:
        return *f.optFlag(k.name);
    case Kind::ids: {
        Json out = Json::array();
        const QStringList ids = *f.optTextList(k.name, int(k.max));
        for (const QString &id : ids)
            out.push_back(id.toStdString());
        return out;
    }
    case Kind::objects: {
        // The reader bounds the length of the list, and the loop then looks at the entries, which
        // must all be objects. What is inside those objects is stored as it came.
        const Json *list = f.optArray(k.name, int(k.max));
        for (const Json &e : *list)
            if (!e.is_object()) f.refuse(k.name, "must be a list of objects");
        return *list;
    }
    case Kind::object:
        return *f.optObject(k.name);
    }
    return nullptr;
}

// A missing key and a value that is not a string both give an empty string, so callers need a
// single `isEmpty` test for "no reference".
QString text(const Json &doc, const char *key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Swaps a null that still carries a type for a plain empty variant, so that copied columns are
// bound in one form of null.
QVariant orNull(const QVariant &v) {
    return v.isNull() ? QVariant() : v;
}

// A dive logged at a site that is not the diver's own (a catalogue site, or a buddy's
// the diver sees) is filed under the diver's own copy of it: the one made before, else a
// new one that tells where it comes from. None when the diver cannot see the site.
std::optional<QString> ownCopyOf(Service &s, const QString &userId, const QString &siteId) {
    Store &db = s.store();
    // Looks for an earlier copy first, so that a second dive at the same foreign site reuses it
    // rather than adding another. The JSON path must match the nesting written by the insert
    // below, and the order by creation and id makes the choice stable when several copies exist.
    if (const auto copy = db.row(QStringLiteral("SELECT id FROM sites WHERE user_id = ? AND"
                                                " json_extract(copied_from, '$.copied_from.site_id') = ?"
                                                " ORDER BY created_at, id LIMIT 1"),
                                 {userId, siteId}))
        return (*copy)[0].toString();
    // name, country, region, water, altitude, latitude, longitude; then the origin's kind and owner.
    std::optional<Row> source;
    // Holds for both catalogue lookups; the buddy lookup changes it when it is the one that finds
    // the site.
    QString kind = QStringLiteral("catalog");
    QString ownerName;
    // The three lookups run from the catalogue to the globe's catalogue to other users' sites, and
    // the first hit wins. They return their first seven columns in the same order, because the
    // insert reads them by position. Catalogue sites supply the fixed water type 'salt' and no
    // altitude class.
    source = db.row(QStringLiteral("SELECT name, country_code, region, 'salt', NULL, latitude, longitude"
                                   " FROM catalog_sites WHERE id = ?"),
                    {siteId});
    if (!source)
        source = db.row(QStringLiteral("SELECT name, country_code, region, 'salt', NULL, latitude, longitude"
                                       " FROM globe_catalog_sites WHERE id = ?"),
                        {siteId});
    if (!source) {
        // A site of another user counts only if it was shared with this diver, or if its owner has
        // dived there and the two are linked by an accepted link in either direction. The bound
        // values are the site, then the diver four times: as not the owner, as grantee, and as
        // either end of the link. The eighth column is the owner's display name, or first and last
        // name when that is blank.
        source = db.row(
            QStringLiteral(
                "SELECT s.name, s.country_code, s.region, s.water_type, s.altitude_class, s.latitude, s.longitude,"
                " COALESCE(NULLIF(TRIM(u.display_name), ''), TRIM(COALESCE(u.first_name, '') || ' ' ||"
                " COALESCE(u.last_name, ''))) FROM sites s JOIN users u ON u.id = s.user_id WHERE s.id = ?"
                " AND s.user_id <> ? AND (EXISTS (SELECT 1 FROM shares x WHERE x.kind = 'site'"
                " AND x.target_id = s.id AND x.owner_id = s.user_id AND x.grantee_id = ?)"
                // A linked buddy's site shows on the globe once the buddy dived there.
                " OR (EXISTS (SELECT 1 FROM dives d WHERE d.site_id = s.id AND d.user_id = s.user_id)"
                " AND EXISTS (SELECT 1 FROM buddy_links l WHERE l.status = 'accepted' AND"
                " ((l.from_user = ? AND l.to_user = s.user_id) OR (l.to_user = ? AND l.from_user = s.user_id)))))"),
            {siteId, userId, userId, userId, userId});
        // Nothing has been written by this point, so a site the diver cannot see leaves no trace
        // and the caller can refuse it.
        if (!source) return std::nullopt;
        kind = QStringLiteral("buddy");
        // Column 7 exists in the buddy query alone, so it must be read inside this branch. The
        // trim also covers an owner with just one of the two names, where the joining space would
        // be left over.
        ownerName = (*source)[7].toString().trimmed();
    }
    const Row &r = *source;
    // Records the origin at the time of copying. The `site_id` in here is what the lookup at the
    // top finds again for the next dive at the same site.
    Json from = {{"kind", kind.toStdString()},
                 {"site_id", siteId.toStdString()},
                 {"name", r[0].toString().toStdString()},
                 {"precise", true},
                 {"at", instantJson(Service::now())}};
    if (!ownerName.isEmpty()) from["owner_name"] = ownerName.toStdString();
    const QString id = newId();
    db.exec(QStringLiteral("INSERT INTO sites (id, user_id, name, country_code, region, water_type, altitude_class,"
                           " latitude, longitude, created_at, copied_from) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, userId, r[0], orNull(r[1]), orNull(r[2]), orNull(r[3]), orNull(r[4]), orNull(r[5]), orNull(r[6]),
             Service::now(), QString::fromStdString(Json{{"copied_from", from}}.dump())});
    return id;
}

// Makes sure that what the document points to belongs to the account, and throws at the first
// reference that does not. It can change the document: a site of someone else is replaced by the
// diver's own copy. Empty references are skipped, not refused.
void checkReferences(Service &s, const QString &userId, Json &doc) {
    Store &db = s.store();
    const QString site = text(doc, "site_id");
    if (!site.isEmpty() &&
        !db.row(QStringLiteral("SELECT 1 FROM sites WHERE id = ? AND user_id = ?"), {site, userId})) {
        // A site that is not the diver's own is not an error yet; it becomes one only when no copy
        // can be found or made. The document then has to carry the id of the copy, because rows
        // join sites by the dive's own user.
        const std::optional<QString> copy = ownCopyOf(s, userId, site);
        if (!copy) throw HttpError(422, QStringLiteral("site_id"), QStringLiteral("Unknown site"));
        doc["site_id"] = copy->toStdString();
    }
    // Buddies, divemaster and instructor are all entries of the same `buddies` table, so they are
    // gathered into one list and checked by one query.
    QStringList buddies;
    if (const auto it = doc.find("buddy_ids"); it != doc.end())
        for (const Json &id : *it)
            buddies << QString::fromStdString(id.get<std::string>());
    for (const char *key : {"divemaster_id", "instructor_id"})
        if (!text(doc, key).isEmpty()) buddies << text(doc, key);
    for (const QString &id : buddies)
        if (!db.row(QStringLiteral("SELECT 1 FROM buddies WHERE id = ? AND user_id = ?"), {id, userId}))
            throw HttpError(400, QStringLiteral("unknown_buddy_ids"),
                            QStringLiteral("A buddy of the dive is unknown"));
    // The catalogue the dive is filed under must be the account's own too.
    const struct {
        const char *key;
        const char *sql;
    } catalogue[] = {
        {"trip_id", "SELECT 1 FROM catalog_groups WHERE id = ? AND user_id = ? AND kind = 'trip'"},
        {"category_id", "SELECT 1 FROM catalog_groups WHERE id = ? AND user_id = ? AND kind = 'category'"},
        {"operator_id", "SELECT 1 FROM operators WHERE id = ? AND user_id = ?"},
    };
    // `key` serves as the document key, the error code and the end of the message, so an unknown
    // trip is answered with `trip_id` and "Unknown trip_id". The kind in the SQL keeps a category
    // from passing as a trip.
    for (const auto &ref : catalogue) {
        const QString id = text(doc, ref.key);
        if (!id.isEmpty() && !db.row(QString::fromLatin1(ref.sql), {id, userId}))
            throw HttpError(422, QString::fromLatin1(ref.key),
                            QStringLiteral("Unknown ") + QString::fromLatin1(ref.key));
    }
    if (const auto it = doc.find("equipment_ids"); it != doc.end())
        for (const Json &id : *it)
            if (!db.row(QStringLiteral("SELECT 1 FROM equipment WHERE id = ? AND user_id = ?"),
                        {QString::fromStdString(id.get<std::string>()), userId}))
                throw HttpError(422, QStringLiteral("equipment_ids"),
                                QStringLiteral("Unknown equipment item"));
}

// Accepts 1 to 64 ASCII letters, digits, hyphens and underscores. The test below 128 is needed
// because `isLetterOrNumber` also accepts letters such as é (233). A newline cannot pass either,
// which matters because ids are joined by newlines into lookup keys further down.
bool validId(const QString &id) {
    if (id.isEmpty() || id.size() > 64) return false;
    for (const QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    return true;
}

Json nullable(const QVariant &v) {
    if (v.isNull()) return nullptr;
    return v.toString().toStdString();
}

} // namespace

// For a count of 3 this gives "?,?,?", to be set inside an SQL `IN (...)`. A count of zero gives
// an empty string, so `diveRows` returns before asking for it.
QString placeholders(int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// A missing text becomes a null of string type, which is stored as SQL NULL and not as an empty
// string.
QVariant orNullVariant(const std::optional<QString> &text) {
    return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
}

// Splits the body in two: values to set go into `doc`, and keys given as null or blank go into
// `cleared`. A key that is absent lands in neither, so an update can tell "leave it" from "remove
// it".
DiveInput readDiveBody(Service &service, const QString &userId, const Json &body, bool create) {
    const Fields f(body);
    DiveInput in;
    in.doc = std::make_shared<Json>(Json::object());
    Json &doc = *in.doc;
    // A new dive needs its start and may bring its own id. On an update the start is read only if
    // it was sent, and an `id` in the body is not looked at.
    if (create) {
        in.startedAt = f.instant("started_at");
        if (const auto id = f.optText("id", 64)) {
            if (!validId(*id)) f.refuse("id", "is not a valid id");
            in.id = *id;
        }
    } else if (f.has("started_at")) {
        in.startedAt = f.instant("started_at");
    }
    for (const Key &k : diveKeys()) {
        // This skip and the null test after it are what allow `readKey` to dereference its
        // results.
        if (!f.has(k.name)) continue;
        if (f.isNull(k.name)) {
            in.cleared << QString::fromLatin1(k.name);
            continue;
        }
        Json value = readKey(f, k);
        // An empty text or list says "none", as an absent key does; kept, it would read back as a value.
        const bool blank =
            (k.kind == Kind::text && QString::fromStdString(value.get<std::string>()).trimmed().isEmpty()) ||
            (k.kind == Kind::objects && value.empty());
        if (blank) {
            in.cleared << QString::fromLatin1(k.name);
            continue;
        }
        doc[k.name] = std::move(value);
    }
    // A number is checked as any key is, then left to the dive's place in the logbook.
    doc.erase("number");
    // Taken out of `cleared` as well, so that a null number is not handed on as a change to the
    // dive.
    in.cleared.removeAll(QStringLiteral("number"));
    // Defaults belong to a new dive alone. Filled in on an update, they would overwrite a stored
    // level or visibility that the body did not mention.
    if (create) {
        if (!doc.contains("log_level")) doc["log_level"] = "basic";
        if (!doc.contains("visibility")) doc["visibility"] = "private";
    }
    // Comes last because it takes the values as already read to their right form, and because it
    // may put the id of a copied site into `doc`.
    checkReferences(service, userId, doc);
    return in;
}

// Returns the earliest dive whose time crosses the given one, leaving out `excludeId` so that a
// dive being changed is not compared with itself. Ends are exclusive: a dive of 1,800 s from time
// 0 ends at 1,800,000 ms, and another starting at exactly that moment does not overlap it.
std::optional<QString> overlappingDive(Service &service, const QString &userId, qint64 startedAt,
                                       std::optional<qint64> durationS, const QString &excludeId) {
    // A dive without a duration takes its start minute.
    const qint64 end = startedAt + std::max<qint64>(durationS.value_or(60), 60) * 1000;
    // Two spans cross when each starts before the other ends. The bound `started_at > startedAt -
    // longestDiveS * 1000` loses nothing as long as stored durations keep to `longestDiveS`: a
    // dive starting exactly that much earlier is over when this one begins.
    const auto r = service.store().row(
        QStringLiteral(
            "SELECT id FROM dives WHERE user_id = ? AND id <> ? AND started_at < ? AND started_at > ?"
            " AND started_at + MAX(COALESCE(duration_s, 60), 60) * 1000 > ? ORDER BY started_at LIMIT 1"),
        // The lower bound keeps the index scan to the dives that could reach this one.
        {userId, excludeId, end, startedAt - longestDiveS * 1000, startedAt});
    if (!r) return std::nullopt;
    return (*r)[0].toString();
}

// Ends in a throw whatever it finds. `diveId` is the dive already in the logbook, named by its
// number in the message; if its row cannot be read, the message does without the number.
void refuseOverlap(Service &service, const QString &diveId) {
    const auto r =
        service.store().row(QStringLiteral("SELECT user_id, started_at FROM dives WHERE id = ?"), {diveId});
    QString number;
    if (r) number = QString::number(diveNumberAt(service, (*r)[0].toString(), (*r)[1].toLongLong(), diveId));
    throw HttpError(409, QStringLiteral("dive_overlap"),
                    number.isEmpty() ? QStringLiteral("The dive overlaps another dive")
                                     : QStringLiteral("The dive overlaps dive %1").arg(number));
}

namespace {

// A null, zero or negative setting counts as 1. `diveNumberAt` applies the same rule in SQL, and
// the two must stay alike or a dive would change its number with the way it was listed.
qint64 firstDiveNumber(Service &service, const QString &userId) {
    return std::max<qint64>(
        1, service.store()
               .value(QStringLiteral("SELECT first_dive_number FROM users WHERE id = ?"), {userId})
               .toLongLong());
}

} // namespace

namespace {

// The stretches of time the account's dives are counted by (see the schema): 2^28 ms and 2^35 ms.
constexpr int fineSpanShift = 28;
// One coarse span holds 2^(35 - 28) = 128 fine ones. A fine span is about 3.1 days and a coarse
// one about 398 days, so the sum reads few rows even for a long logbook.
constexpr int coarseSpanShift = 35;
// Up to this many dives between two listed ones are counted one by one.
constexpr int nearbyCount = 64;

} // namespace

namespace {

// The dives before one, counted by spans of time and then one by one in its own fine span.
const QString divesBeforeSql = QStringLiteral(
    "(SELECT COALESCE(SUM(dives), 0) FROM dive_spans WHERE user_id = ? AND level = 1 AND span < ?)"
    " + (SELECT COALESCE(SUM(dives), 0) FROM dive_spans WHERE user_id = ? AND level = 0"
    " AND span >= ? AND span < ?)"
    " + (SELECT COUNT(*) FROM dives WHERE user_id = ? AND started_at >= ? AND started_at <= ?"
    " AND (started_at < ? OR id < ?))");

// The values follow the question marks of `divesBeforeSql` one by one, so the two must be changed
// together. For a start of 1,700,000,000,000 the coarse span is 49 and the fine one 6332. Level 1
// is summed below 49, level 0 from 49 * 128 = 6272 up to 6331, and single dives are counted from
// 6332 * 2^28 = 1,699,733,307,392.
QVariantList divesBeforeBinds(const QString &userId, qint64 startedAt, const QString &id) {
    const qint64 coarse = startedAt >> coarseSpanShift;
    const qint64 fine = startedAt >> fineSpanShift;
    return {userId,
            coarse,
            userId,
            coarse << (coarseSpanShift - fineSpanShift),
            fine,
            userId,
            fine << fineSpanShift,
            startedAt,
            startedAt,
            id};
}

} // namespace

// Counts the dives of the account that sort before this start and id. The dive itself is not
// counted, and it need not be stored.
qint64 divesBefore(Service &service, const QString &userId, qint64 startedAt, const QString &id) {
    return service.store()
        .value(QStringLiteral("SELECT ") + divesBeforeSql, divesBeforeBinds(userId, startedAt, id))
        .toLongLong();
}

qint64 diveNumberAt(Service &service, const QString &userId, qint64 startedAt, const QString &id) {
    // The first number and the count in one statement (see firstDiveNumber).
    static const QString sql =
        QStringLiteral("SELECT MAX(1, COALESCE((SELECT first_dive_number FROM users WHERE id = ?), 0)) + ") +
        divesBeforeSql;
    return service.store()
        .value(sql, QVariantList{userId} + divesBeforeBinds(userId, startedAt, id))
        .toLongLong();
}

// Numbers a set of dives with as few queries as their spread allows: one count and one number when
// they follow each other without a gap, otherwise a step from each dive to the next. `dives` is
// taken by value because it is sorted here. The pairs must be the stored starts and ids, as they
// are compared with the table.
QHash<QString, qint64> diveNumbers(Service &service, const QString &userId,
                                   QList<QPair<qint64, QString>> dives) {
    QHash<QString, qint64> out;
    if (dives.isEmpty()) return out;
    // Sorting pairs orders by start and then id, the order the SQL counts in. Duplicates have to
    // go, since the size of the list is compared with a count of rows.
    std::sort(dives.begin(), dives.end());
    dives.erase(std::unique(dives.begin(), dives.end()), dives.end());
    // A page of the list holds every dive from its first to its last: one count says so, and
    // then each is one further than the one before.
    if (dives.size() > 1) {
        // Counts the dives from the first to the last, both included, with the id deciding at
        // equal starts. Three dives given and three counted means nothing lies between them, so if
        // the first is number 41 the others are 42 and 43.
        const qint64 inRange =
            service.store()
                .value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ? AND started_at >= ?"
                                      " AND started_at <= ? AND (started_at > ? OR id >= ?)"
                                      " AND (started_at < ? OR id <= ?)"),
                       {userId, dives.first().first, dives.last().first, dives.first().first, dives.first().second,
                        dives.last().first, dives.last().second})
                .toLongLong();
        if (inRange == dives.size()) {
            const qint64 start = diveNumberAt(service, userId, dives.first().first, dives.first().second);
            for (qsizetype i = 0; i < dives.size(); ++i)
                out.insert(dives[i].second, start + i);
            return out;
        }
    }
    if (dives.size() == 1) {
        out.insert(dives.first().second,
                   diveNumberAt(service, userId, dives.first().first, dives.first().second));
        return out;
    }
    const qint64 first = firstDiveNumber(service, userId);
    // From here the list has gaps. `before` carries the count of dives ahead of the last one
    // handled, and `previous` says where that count was taken.
    std::optional<QPair<qint64, QString>> previous;
    qint64 before = 0;
    for (const auto &dive : std::as_const(dives)) {
        // Otherwise the dives between each and the one before are counted, when they are few.
        qint64 between = nearbyCount;
        if (previous)
            between =
                service.store()
                    .value(QStringLiteral(
                               "SELECT COUNT(*) FROM (SELECT 1 FROM dives WHERE user_id = ?"
                               " AND started_at >= ? AND started_at <= ? AND (started_at > ? OR id >= ?)"
                               " AND (started_at < ? OR id < ?) LIMIT ?)"),
                           {userId, previous->first, dive.first, previous->first, previous->second,
                            dive.first, dive.second, nearbyCount})
                    .toLongLong();
        before =
            between < nearbyCount ? before + between : divesBefore(service, userId, dive.first, dive.second);
        out.insert(dive.second, first + before);
        previous = dive;
    }
    return out;
}

// Writes the dive as given: references and overlaps are not checked here, so that must have been
// done before. The returned dive carries the same document that was stored, which lets `newDiveOf`
// build its row without reading it back.
WrittenDive insertDive(Service &service, const QString &userId, const QString &id, qint64 startedAt,
                       Json doc) {
    // The place by start decides, whatever number the writer supposed.
    doc.erase("number");
    const qint64 now = Service::now();
    // Duration and site are kept in columns beside the document, because the overlap check and the
    // join with sites query them. They are taken from `doc` so that both agree, and are null where
    // the key is absent.
    const QVariant duration = doc.contains("duration_s") ? QVariant(doc["duration_s"].get<qint64>())
                                                         : QVariant(QMetaType(QMetaType::LongLong));
    const std::optional<QString> site =
        doc.contains("site_id") ? std::optional<QString>(text(doc, "site_id")) : std::nullopt;
    service.store().exec(
        QStringLiteral("INSERT INTO dives (id, user_id, started_at, duration_s, site_id, doc,"
                       " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, userId, startedAt, duration, orNullVariant(site), QString::fromStdString(doc.dump()), now, now});
    // The document is moved only now, after its text has been dumped for the insert.
    return {id, startedAt, std::make_shared<Json>(std::move(doc)), now};
}

// The table name cannot be bound as a value and is set into the SQL as text, so it must be a name
// fixed in the code. A row of another user gets the same answer as one that does not exist.
void requireOwn(Service &service, const char *table, const QString &id, const QString &userId) {
    if (!service.store().row(
            QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND user_id = ?").arg(QLatin1String(table)),
            {id, userId}))
        notFound();
}

namespace {

// What the rows of a page share: the account's names and the satellites of its dives.
struct DiveRowLookups {
    QHash<QString, QString> buddyNames;
    struct Signing {
        QString status;
        QVariant agency;
        QVariant memberId;
        QVariant answeredAt;
    };
    // The newest request per dive, party member and role.
    QHash<QString, Signing> signings;
    QHash<QString, QString> catalogueNames;
    // The trips and categories whose dives stay out of a printed logbook.
    QSet<QString> unprintable;
    // The count of hearts on a dive, and whether one of them is the user's own.
    QHash<QString, QPair<qint64, bool>> hearts;
    QSet<QString> profiled;
    // From the dive to the one media item shown on its row.
    QHash<QString, QString> photos;
};

// One dive as stored, with its site's columns (null without a site of the account).
struct DiveRowSource {
    QString id;
    qint64 startedAt = 0;
    const Json *doc = nullptr;
    qint64 createdAt = 0;
    QVariant siteName, siteCountry, siteLatitude, siteLongitude;
    std::optional<qint64> number;
};

void readBuddyNames(Store &db, const QString &userId, DiveRowLookups &look) {
    for (const Row &r : db.rows(QStringLiteral("SELECT id, name FROM buddies WHERE user_id = ?"), {userId}))
        look.buddyNames.insert(r[0].toString(), r[1].toString());
}

// Groups and operators share one map by id. Operators are read with a fixed 1, so they cannot make
// a dive unprintable.
void readCatalogueNames(Store &db, const QString &userId, DiveRowLookups &look) {
    for (const Row &r :
         db.rows(QStringLiteral("SELECT id, name, printable FROM catalog_groups WHERE user_id = ?"
                                " UNION ALL SELECT id, name, 1 FROM operators WHERE user_id = ?"),
                 {userId, userId})) {
        look.catalogueNames.insert(r[0].toString(), r[1].toString());
        // A null reads as 0 here, so a group without a value for `printable` is treated as
        // unprintable.
        if (r[2].toInt() == 0) look.unprintable.insert(r[0].toString());
    }
}

// Builds both forms of a row: the list form, and with `detail` a longer one that adds the
// remaining keys, the operator and the heart names. Keys missing from the document are mostly left
// out of the row, while level, visibility, buddies and hearts get a default.
Json buildDiveRowJson(Service &service, const QString &userId, const DiveRowLookups &look,
                      const DiveRowSource &src, bool detail, const Request *request) {
    Store &db = service.store();
    const QString &id = src.id;
    const Json &doc = *src.doc;
    const auto get = [&](const char *key) -> Json {
        const auto it = doc.find(key);
        return it == doc.end() ? Json(nullptr) : *it;
    };
    const auto nameOf = [&](const Json &buddyId) -> Json {
        if (!buddyId.is_string()) return nullptr;
        const auto it = look.buddyNames.find(QString::fromStdString(buddyId.get<std::string>()));
        return it == look.buddyNames.end() ? Json(nullptr) : Json(it->toStdString());
    };
    Json row = Json::object();
    row["id"] = id.toStdString();
    row["started_at"] = instantJson(src.startedAt);
    if (src.number) row["number"] = *src.number;
    for (const char *key : {"duration_s", "site_id"})
        if (doc.contains(key)) row[key] = doc[key];
    if (!src.siteName.isNull()) {
        row["site_name"] = src.siteName.toString().toStdString();
        if (!src.siteCountry.isNull()) row["site_country_code"] = src.siteCountry.toString().toStdString();
        if (!src.siteLatitude.isNull()) row["site_latitude"] = src.siteLatitude.toDouble();
        if (!src.siteLongitude.isNull()) row["site_longitude"] = src.siteLongitude.toDouble();
    }
    // The address is built on the one the client used, so without a request there is no photo even
    // if one is known.
    if (const auto photo = look.photos.constFind(id); photo != look.photos.constEnd() && request)
        row["photo_url"] = (Service::baseUrl(*request) + QStringLiteral("/media/") + *photo +
                            QStringLiteral("/content?variant=card"))
                               .toStdString();
    if (doc.contains("max_depth_m")) row["max_depth_m"] = doc["max_depth_m"];
    row["has_profile"] = look.profiled.contains(id);
    row["log_level"] = get("log_level").is_string() ? get("log_level") : Json("basic");
    if (doc.contains("notes")) row["notes"] = doc["notes"];
    if (doc.contains("sac_ml_min")) row["sac_ml_min"] = doc["sac_ml_min"];
    row["visibility"] = get("visibility").is_string() ? get("visibility") : Json("private");
    row["created_at"] = instantJson(src.createdAt);
    row["owner_id"] = userId.toStdString();
    // `buddy_names` runs parallel to `buddy_ids`, so an unknown buddy must still take a place and
    // gets an empty text. In `party`, where id and name stand together, the name is null instead.
    const Json buddyIds = doc.contains("buddy_ids") ? doc["buddy_ids"] : Json::array();
    Json names = Json::array();
    Json party = Json::array();
    for (const Json &b : buddyIds) {
        const Json name = nameOf(b);
        names.push_back(name.is_null() ? Json("") : name);
        party.push_back({{"buddy_id", b}, {"role", "buddy"}, {"name", name}, {"validation_status", "none"}});
    }
    row["buddy_ids"] = buddyIds;
    row["buddy_names"] = names;
    // Either role adds a party member beside the buddies. A person who is both buddy and
    // instructor is therefore listed twice, and each entry looks up its own signing by role.
    for (const auto &[key, nameKey, role] : {std::tuple{"instructor_id", "instructor_name", "instructor"},
                                             std::tuple{"divemaster_id", "divemaster_name", "divemaster"}}) {
        if (!doc.contains(key)) continue;
        row[key] = doc[key];
        row[nameKey] = nameOf(doc[key]);
        party.push_back({{"buddy_id", doc[key]},
                         {"role", role},
                         {"name", nameOf(doc[key])},
                         {"validation_status", "none"}});
    }
    row["locked"] = false;
    row["printable"] = !look.unprintable.contains(localservice::text(doc, "trip_id")) &&
                       !look.unprintable.contains(localservice::text(doc, "category_id"));
    Json confirmedRoles = Json::array();
    // Changes the members in place, which is why `party` is put into the row only after this loop.
    // A member without a request keeps the status "none".
    for (Json &member : party) {
        const QString key = id + QLatin1Char('\n') +
                            QString::fromStdString(member["buddy_id"].get<std::string>()) +
                            QLatin1Char('\n') + QString::fromStdString(member["role"].get<std::string>());
        const auto signing = look.signings.constFind(key);
        if (signing == look.signings.constEnd()) continue;
        member["validation_status"] = signing->status.toStdString();
        // Any status is shown, but agency, member id and time only once the signing is confirmed.
        // A role is listed once in `confirmed_roles`, so two confirmed buddies give a single
        // "buddy".
        if (signing->status != QLatin1String("confirmed")) continue;
        if (!signing->agency.isNull()) member["agency"] = signing->agency.toString().toStdString();
        if (!signing->memberId.isNull()) member["member_id"] = signing->memberId.toString().toStdString();
        if (!signing->answeredAt.isNull())
            member["validated_at"] = instantJson(signing->answeredAt.toLongLong());
        if (!confirmedRoles.contains(member["role"])) confirmedRoles.push_back(member["role"]);
    }
    row["party"] = party;
    row["confirmed_roles"] = confirmedRoles;
    for (const auto &[key, nameKey] :
         {std::pair{"category_id", "category_name"}, std::pair{"trip_id", "trip_name"},
          std::pair{"operator_id", "operator_name"}}) {
        if (!doc.contains(key)) continue;
        // The operator and its name belong to the detailed row only, while category and trip
        // appear in both.
        if (detail || std::string_view(key) != "operator_id") row[key] = doc[key];
        const auto name = look.catalogueNames.constFind(localservice::text(doc, key));
        if (name != look.catalogueNames.constEnd() && (detail || std::string_view(key) != "operator_id"))
            row[nameKey] = name->toStdString();
    }
    const auto heart = look.hearts.value(id, {0, false});
    row["heart_count"] = heart.first;
    row["hearted"] = heart.second;
    if (detail) {
        static const char *detailKeys[] = {
            "mean_depth_m",   "rating",           "water_temp_c",     "air_temp_c",
            "surface_temp_c", "visibility_hor_m", "visibility_ver_m", "current",
            "weather",        "sea_state",        "wavesize",         "suit",
            "repetitive",     "weights",          "cylinders",        "gear_items",
            "computers",      "equipment_ids",    "operator_id",      "surface_interval_s",
            "stop_time_s",    "price_amount",     "price_currency",   "tissue_model"};
        for (const char *key : detailKeys)
            if (doc.contains(key)) row[key] = doc[key];
        row["extras"] = doc.contains("extras") ? doc["extras"] : Json::object();
        Json heartNames = Json::array();
        // Names nobody but the user, and only when the user's own heart is among those counted.
        // `heart_names` can thus be shorter than `heart_count`.
        if (heart.second) {
            const auto me =
                db.row(QStringLiteral("SELECT COALESCE(display_name, first_name, email) FROM users"
                                      " WHERE id = ?"),
                       {userId});
            if (me) heartNames.push_back(nullable((*me)[0]).is_null() ? Json("") : nullable((*me)[0]));
        }
        row["heart_names"] = heartNames;
    }
    return row;
}

} // namespace

// Reads the dives and what belongs to them in one query per table, then builds each row from
// memory. Rows come out in the order of `ids`, and ids that are not dives of this user are left
// out without an error. An id should be given once, as its row is moved out when it is reached.
Json diveRows(Service &service, const QString &userId, const QStringList &ids, bool detail,
              const Request *request) {
    Json out = Json::array();
    if (ids.isEmpty()) return out;
    Store &db = service.store();
    const QString marks = placeholders(int(ids.size()));
    // Two sets of values: `binds` begins with the user for queries that have a question mark ahead
    // of the list, and `idBinds` holds the ids alone.
    QVariantList binds{userId};
    for (const QString &id : ids)
        binds << id;
    const QVariantList idBinds(binds.begin() + 1, binds.end());

    // The owner of the site is tested in the join, not in `WHERE`, so a dive whose site is missing
    // or belongs to another user still gives a row, with null site columns.
    const QList<Row> rows = db.rows(
        QStringLiteral(
            "SELECT d.id, d.started_at, d.doc, d.created_at, s.name, s.country_code, s.latitude,"
            " s.longitude FROM dives d LEFT JOIN sites s ON s.id = d.site_id AND s.user_id = d.user_id"
            " WHERE d.user_id = ? AND d.id IN (%1)")
            .arg(marks),
        binds);
    std::vector<Json> docs;
    docs.reserve(size_t(rows.size()));
    // Names and signings are read only when a dive names a buddy or an entry of the catalogue.
    bool party = false, catalogued = false;
    for (const Row &r : std::as_const(rows)) {
        const QByteArray text = r[2].toByteArray();
        // Parsing is told not to throw. A text that is not valid JSON becomes a value without
        // keys, so that dive still appears with its columns and defaults and the rest of the page
        // is unaffected.
        docs.push_back(Json::parse(text.constBegin(), text.constEnd(), nullptr, false));
        const Json &doc = docs.back();
        party = party || doc.contains("buddy_ids") || doc.contains("instructor_id") ||
                doc.contains("divemaster_id");
        catalogued = catalogued || doc.contains("category_id") || doc.contains("trip_id") ||
                     doc.contains("operator_id");
    }

    DiveRowLookups look;
    if (party) {
        readBuddyNames(db, userId, look);
        // Read from oldest to newest, and a later insert replaces an earlier one under the same
        // key. Without the order, an old request could hide the newest answer.
        for (const Row &r :
             db.rows(QStringLiteral("SELECT dive_id, buddy_id, role, status, agency, member_id, answered_at"
                                    " FROM dive_validations WHERE dive_id IN (%1) ORDER BY created_at")
                         .arg(marks),
                     idBinds))
            look.signings.insert(r[0].toString() + QLatin1Char('\n') + r[1].toString() + QLatin1Char('\n') +
                                     r[2].toString(),
                                 {r[3].toString(), r[4], r[5], r[6]});
    }
    if (catalogued) readCatalogueNames(db, userId, look);
    // The user is bound to the question mark inside `SUM`, which counts that user's own hearts;
    // more than zero means hearted.
    for (const Row &r : db.rows(QStringLiteral("SELECT dive_id, COUNT(*), SUM(user_id = ?) FROM dive_hearts"
                                               " WHERE dive_id IN (%1) GROUP BY dive_id")
                                    .arg(marks),
                                binds))
        look.hearts.insert(r[0].toString(), {r[1].toLongLong(), r[2].toLongLong() > 0});
    for (const Row &r : db.rows(
             QStringLiteral("SELECT DISTINCT dive_id FROM dive_profiles WHERE dive_id IN (%1)").arg(marks),
             idBinds))
        look.profiled.insert(r[0].toString());
    // The order runs backwards on purpose, because the last insert wins: of links with sort orders
    // 2, 1 and 0 the one with 0 stays, and among equals the one created first.
    for (const Row &r : db.rows(QStringLiteral("SELECT l.entity_id, l.media_id FROM media_links l"
                                               " JOIN media m ON m.id = l.media_id WHERE m.user_id = ?"
                                               " AND l.entity_type = 'dive' AND l.entity_id IN (%1)"
                                               " AND m.content_type LIKE 'image/%' AND m.state = 'stored'"
                                               " ORDER BY l.sort_order DESC, l.created_at DESC")
                                    .arg(marks),
                                binds))
        look.photos.insert(r[0].toString(), r[1].toString());

    QHash<QString, Json> byId;
    QList<QPair<qint64, QString>> places;
    places.reserve(rows.size());
    for (const Row &r : std::as_const(rows))
        places.append({r[1].toLongLong(), r[0].toString()});
    // Asked for all dives at once, so that a page without gaps is numbered by a single count and
    // one number.
    const QHash<QString, qint64> numbers = diveNumbers(service, userId, places);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        const QString id = r[0].toString();
        // `docs` is complete by now and no longer grows, so pointers into it stay valid.
        const DiveRowSource src{
            id,   r[1].toLongLong(), &docs[size_t(i)], r[3].toLongLong(), r[4], r[5], r[6],
            r[7], numbers.value(id)};
        byId.insert(src.id, buildDiveRowJson(service, userId, look, src, detail, request));
    }
    // SQL gives no order for `IN`, so the order asked for is restored here.
    for (const QString &id : ids)
        if (byId.contains(id)) out.push_back(std::move(byId[id]));
    return out;
}

namespace {

// A row names its photo by the address the client used, so that address is part of the key.
QString rowKeyPrefix(const QString &userId, const Request *request) {
    return userId + QLatin1Char('\n') + (request ? Service::baseUrl(*request) : QString()) +
           QLatin1Char('\n');
}

// Rows kept beyond this many are dropped, all at once, before more are kept.
void boundKeptRows(Service &service) {
    if (service.keptDiveRows().size() > 50'000) service.keptDiveRows().clear();
}

// Keeps a list row without its number: numbers move with every dive added before them, so
// they are put in when served, right after the start.
void keepListRow(Service &service, const QString &key, qint64 diveMark, qint64 accountMark, Json row) {
    const QByteArray text = QByteArray::fromStdString(row.dump());
    const QByteArray start = "\"started_at\":\"";
    const qsizetype cut = text.indexOf('"', text.indexOf(start) + start.size()) + 1;
    service.keptDiveRows().insert(key, {diveMark, accountMark, text.left(cut), text.mid(cut)});
}

} // namespace

// Builds the detailed row from the dive just written, without reading its document back. Signings,
// hearts, profiles and photos are left empty, so it fits only a dive that has none of them yet.
Json newDiveOf(Service &service, const QString &userId, const WrittenDive &dive, const Request *request) {
    Store &db = service.store();
    const Json &doc = *dive.doc;
    DiveRowLookups look;
    if (doc.contains("buddy_ids") || doc.contains("instructor_id") || doc.contains("divemaster_id"))
        readBuddyNames(db, userId, look);
    if (doc.contains("category_id") || doc.contains("trip_id") || doc.contains("operator_id"))
        readCatalogueNames(db, userId, look);
    DiveRowSource src{dive.id,
                      dive.startedAt,
                      &doc,
                      dive.createdAt,
                      {},
                      {},
                      {},
                      {},
                      diveNumberAt(service, userId, dive.startedAt, dive.id)};
    if (const QString site = text(doc, "site_id"); !site.isEmpty()) {
        if (const auto r = db.row(QStringLiteral("SELECT name, country_code, latitude, longitude FROM sites"
                                                 " WHERE id = ? AND user_id = ?"),
                                  {site, userId})) {
            src.siteName = (*r)[0];
            src.siteCountry = (*r)[1];
            src.siteLatitude = (*r)[2];
            src.siteLongitude = (*r)[3];
        }
    }
    Json detail = buildDiveRowJson(service, userId, look, src, true, request);
    // The list that follows a create finds the new dive's row kept, not read back: its marks
    // as the insert set them, read after it.
    src.number.reset();
    boundKeptRows(service);
    if (const auto marks = db.row(QStringLiteral("SELECT (SELECT mark FROM dive_row_marks WHERE dive_id = ?),"
                                                 " (SELECT mark FROM account_row_marks WHERE user_id = ?)"),
                                  {dive.id, userId}))
        keepListRow(service, rowKeyPrefix(userId, request) + dive.id, (*marks)[0].toLongLong(),
                    (*marks)[1].toLongLong(), buildDiveRowJson(service, userId, look, src, false, request));
    return detail;
}

qint64 accountRowMark(Service &service, const QString &userId) {
    return service.store()
        .value(QStringLiteral("SELECT mark FROM account_row_marks WHERE user_id = ?"), {userId})
        .toLongLong();
}

// Appends the page as a JSON array to `out`, which may already hold text. Rows whose marks still
// match are taken from the kept ones, the others are rebuilt and kept first, and the numbers are
// worked out anew each time. `page` must carry the current mark of each dive.
void appendDiveRowsText(Service &service, const QString &userId, const QList<ListedDive> &page,
                        const Request *request, QByteArray &out) {
    boundKeptRows(service);
    QHash<QString, Service::KeptRow> &kept = service.keptDiveRows();
    const qint64 accountMark = accountRowMark(service, userId);
    const QString prefix = rowKeyPrefix(userId, request);
    QStringList missing;
    QList<QPair<qint64, QString>> places;
    places.reserve(page.size());
    for (const ListedDive &d : page) {
        places.append({d.startedAt, d.id});
        const auto it = kept.constFind(prefix + d.id);
        // Both marks have to match: the one of the dive and the one of the account. A difference
        // in either means the row is built again and replaces the kept one.
        if (it == kept.constEnd() || it->diveMark != d.mark || it->accountMark != accountMark) missing << d.id;
    }
    if (!missing.isEmpty()) {
        QHash<QString, qint64> marks;
        for (const ListedDive &d : page)
            marks.insert(d.id, d.mark);
        for (Json &row : diveRows(service, userId, missing, false, request)) {
            const QString id = QString::fromStdString(row["id"].get<std::string>());
            row.erase("number");
            keepListRow(service, prefix + id, marks.value(id), accountMark, std::move(row));
        }
    }
    // Numbers the whole page, not only the rebuilt rows, since a row can be unchanged while its
    // place in the logbook has moved.
    const QHash<QString, qint64> numbers = diveNumbers(service, userId, places);
    // Sized once: growing a page of a few hundred kilobytes step by step copies it over and over.
    QList<std::pair<const Service::KeptRow *, qint64>> found;
    found.reserve(page.size());
    qsizetype size = 2;
    for (const ListedDive &d : page) {
        const auto it = kept.constFind(prefix + d.id);
        // A dive that gave no row, for instance one that is gone, is skipped, so the array can be
        // shorter than the page.
        if (it == kept.constEnd()) continue;
        found.append({&*it, numbers.value(d.id, -1)});
        // The 32 cover what is set between the parts: 1 for the comma between rows, 10 for
        // `,"number":` and up to 19 digits make 30.
        size += it->head.size() + it->tail.size() + 32;
    }
    out.reserve(out.size() + size + 64);
    out += '[';
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (i) out += ',';
        out += found[i].first->head;
        // The default of -1 above marks a dive without a number, and the key is then left out.
        if (found[i].second >= 0) out += ",\"number\":" + QByteArray::number(found[i].second);
        out += found[i].first->tail;
    }
    out += ']';
}

// Goes through the list function with a single id, so one dive and a page are built alike.
// `notFound` must not return, because the first row is read right after it.
Json diveOf(Service &service, const QString &userId, const QString &id, bool detail, const Request *request) {
    Json rows = diveRows(service, userId, {id}, detail, request);
    if (rows.empty()) notFound();
    return std::move(rows[0]);
}

} // namespace localservice
