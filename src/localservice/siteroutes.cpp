// The account's own dive sites: the list with dive counts, one site, creating, changing
// and deleting one, and the dives linked to it.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "servicenotices.h"

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Readers pick these columns by position, so adding or moving one means changing every r[n] that
// reads a row of this list: 0 id, 1 name, 2 to 5 the descriptive texts, 6 and 7 the position, 8
// created_at, 9 the dive count, 10 the latest dive start, 11 copied_from, 12 the status of the
// newest catalogue suggestion. Queries using it must name the table "sites s", because the
// subqueries refer to that alias. Both dive subqueries also match the site's user_id, so another
// account's dives never count.
const QString siteColumns =
    QStringLiteral("s.id, s.name, s.country_code, s.region, s.water_type, s.altitude_class, s.latitude, "
                   "s.longitude, s.created_at,"
                   " (SELECT COUNT(*) FROM dives d WHERE d.site_id = s.id AND d.user_id = s.user_id),"
                   " (SELECT MAX(started_at) FROM dives d WHERE d.site_id = s.id AND d.user_id = s.user_id), s.copied_from,"
                   " (SELECT g.status FROM site_catalog_suggestions g WHERE g.site_id = s.id"
                   " ORDER BY g.created_at DESC LIMIT 1)");

// Fills the part that full site objects and search hits share. It expects a row selected with
// siteColumns; a null column leaves its key out of the object instead of sending a JSON null.
Json place(const Row &r) {
    Json out = {{"id", r[0].toString().toStdString()}, {"name", r[1].toString().toStdString()}};
    const char *keys[] = {"country_code", "region", "water_type", "altitude_class"};
    // The order of keys must follow siteColumns from position 2 on: i = 2 reads r[4] and writes
    // water_type.
    for (int i = 0; i < 4; ++i)
        if (!r[2 + i].isNull()) out[keys[i]] = r[2 + i].toString().toStdString();
    if (!r[6].isNull()) out["latitude"] = r[6].toDouble();
    if (!r[7].isNull()) out["longitude"] = r[7].toDouble();
    return out;
}

Json userSite(const Row &r) {
    Json out = place(r);
    out["dive_count"] = r[9].toLongLong();
    // MAX over no dives is NULL, so a site with dive_count 0 carries no last_dived_at.
    if (!r[10].isNull()) out["last_dived_at"] = instantJson(r[10].toLongLong());
    out["created_at"] = instantJson(r[8].toLongLong());
    // The column holds a JSON object with its own copied_from key, and only that inner value goes
    // out. Parsing runs with exceptions off, so malformed text gives a value that is not an object
    // and the key is simply omitted.
    if (!r[11].isNull()) {
        const Json doc = Json::parse(r[11].toString().toStdString(), nullptr, false);
        if (doc.is_object() && doc.contains("copied_from")) out["copied_from"] = doc["copied_from"];
    }
    if (!r[12].isNull()) out["catalog_suggest_status"] = r[12].toString().toStdString();
    return out;
}

// Loads one site with its computed columns and doubles as the ownership check: handlers for a
// single site call it before they touch anything else, and later statements that name only the
// site id rely on that.
Row siteRow(Call &c, const QString &id) {
    const auto r = c.service.store().row(
        QStringLiteral("SELECT %1 FROM sites s WHERE s.id = ? AND s.user_id = ?").arg(siteColumns),
        {id, c.userId});
    // A site that siteSeenNotOwned recognises answers 403; any other id without a row falls
    // through to notFound.
    if (!r && siteSeenNotOwned(c, id)) throw HttpError(403, QStringLiteral("This site is not yours to change"));
    // notFound must not return, since the next line dereferences the empty optional.
    if (!r) notFound();
    return *r;
}

// Pairs of column name and value, ready to be joined into an INSERT or UPDATE. The names come from
// the literals in readSite, never from the request, which is why callers can put them straight
// into the SQL text while the values are bound.
struct SiteValues {
    QList<QPair<QString, QVariant>> columns;
};

// The given keys as columns; an empty text clears a descriptive field.
SiteValues readSite(const Fields &f, bool create) {
    SiteValues v;
    // Creating reads the name as a required field, while a change may leave it out and so keep the
    // stored one. A name made only of spaces is refused in both cases.
    const auto name = create ? std::optional<QString>(f.text("name", 200)) : f.optText("name", 200);
    if (name) {
        if (name->trimmed().isEmpty()) f.refuse("name", "is required");
        v.columns.append({QStringLiteral("name"), name->trimmed()});
    }
    for (const char *key : {"country_code", "region", "water_type", "altitude_class"}) {
        // An absent key adds no column, so a change leaves that field as it is. A key that is
        // present but blank adds the column with a null, which is what clears it.
        if (!f.has(key)) continue;
        const auto text = f.optText(key, 100);
        v.columns.append(
            {QString::fromLatin1(key),
             orNullVariant(text && !text->trimmed().isEmpty() ? std::optional<QString>(text->trimmed())
                                                              : std::nullopt)});
    }
    // The condition tests whether a value was given, not whether it is nonzero, so latitude 0 on
    // the equator is stored.
    if (const auto lat = f.optNumber("latitude", -90, 90))
        v.columns.append({QStringLiteral("latitude"), *lat});
    if (const auto lon = f.optNumber("longitude", -180, 180))
        v.columns.append({QStringLiteral("longitude"), *lon});
    return v;
}

// An account without sites gets an empty array, because items starts as one and not as null.
Reply mine(Call &c) {
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT %1 FROM sites s WHERE s.user_id = ? ORDER BY s.name COLLATE NOCASE")
                 .arg(siteColumns),
             {c.userId}))
        items.push_back(userSite(r));
    return Reply::json(200, Json{{"items", items}});
}

Reply createSite(Call &c) {
    const Json body = c.body();
    const SiteValues v = readSite(Fields(body), true);
    const QString id = newId();
    // columns and binds grow in step, since each placeholder takes the value at its own position.
    // A body with only a name gives id, user_id, created_at, name and four placeholders.
    QStringList columns{QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("created_at")};
    QVariantList binds{id, c.userId, Service::now()};
    for (const auto &[column, value] : v.columns) {
        columns << column;
        binds << value;
    }
    c.service.store().exec(QStringLiteral("INSERT INTO sites (%1) VALUES (%2)")
                               .arg(columns.join(QLatin1Char(',')), placeholders(int(columns.size()))),
                           binds);
    // The new row is read back so that the reply has the same shape as the list, including the
    // computed dive count.
    return Reply::json(201, userSite(siteRow(c, id)));
}

Reply patchSite(Call &c) {
    const QString id = c.param("site");
    // Called for its refusal alone; the UPDATE below filters by id and not by user.
    siteRow(c, id);
    const Json body = c.body();
    const SiteValues v = readSite(Fields(body), false);
    // With no columns the statement would read "SET  WHERE", which is not valid SQL, so an empty
    // change skips it and returns the site as it stands.
    if (!v.columns.isEmpty()) {
        QStringList sets;
        QVariantList binds;
        for (const auto &[column, value] : v.columns) {
            sets << column + QStringLiteral(" = ?");
            binds << value;
        }
        // The id goes last because its placeholder follows all those of the SET list.
        binds << id;
        c.service.store().exec(
            QStringLiteral("UPDATE sites SET %1 WHERE id = ?").arg(sets.join(QLatin1Char(','))), binds);
    }
    return Reply::json(200, userSite(siteRow(c, id)));
}

Reply deleteSite(Call &c) {
    const QString id = c.param("site");
    siteRow(c, id);
    Store &db = c.service.store();
    db.write([&] {
        // The dives stay, without a site.
        for (const Row &r :
             db.rows(QStringLiteral("SELECT id, doc FROM dives WHERE site_id = ? AND user_id = ?"),
                     {id, c.userId})) {
            Json doc = Json::parse(r[1].toString().toStdString(), nullptr, false);
            // A dive keeps its site both in the site_id column and inside its JSON document, so
            // both are cleared together.
            if (doc.is_object()) doc.erase("site_id");
            db.exec(QStringLiteral("UPDATE dives SET site_id = NULL, doc = ?, updated_at = ? WHERE id = ?"),
                    {QString::fromStdString(doc.dump()), Service::now(), r[0]});
        }
        // Links are found by entity type and id, so they are removed along with the site they
        // point to.
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'site' AND entity_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM sites WHERE id = ?"), {id});
    });
    return Reply::empty(204);
}

Reply linkedDives(Call &c) {
    const QString id = c.param("site");
    siteRow(c, id);
    Json items = Json::array();
    const QList<Row> rows = c.service.store().rows(
        QStringLiteral(
            "SELECT id, started_at FROM dives WHERE site_id = ? AND user_id = ? ORDER BY started_at DESC"),
        {id, c.userId});
    // diveNumbers takes pairs of start time and dive id, the reverse of the order the query
    // selects them in, and its result is looked up by dive id.
    QList<QPair<qint64, QString>> places;
    for (const Row &r : rows)
        places.append({r[1].toLongLong(), r[0].toString()});
    const QHash<QString, qint64> numbers = diveNumbers(c.service, c.userId, places);
    for (const Row &r : rows)
        items.push_back({{"id", r[0].toString().toStdString()},
                         {"started_at", instantJson(r[1].toLongLong())},
                         {"number", numbers.value(r[0].toString())}});
    // The query covers the caller's own dives only, and the two counts about other users are fixed
    // at 0.
    return Reply::json(200, Json{{"items", items}, {"other_users_dive_count", 0}, {"other_users_count", 0}});
}

// Offers the site to the catalogue's editors once: it must be complete enough to be
// found there, and its owner's address known.
Reply suggestForCatalog(Call &c) {
    const QString id = c.param("site");
    const Row r = siteRow(c, id);
    const auto verified = c.service.store().row(QStringLiteral("SELECT email_verified FROM users WHERE id = ?"),
                                                {c.userId});
    if (!verified || !(*verified)[0].toBool())
        throw HttpError(403, QStringLiteral("Confirm your e-mail address before suggesting a site"));
    // Any earlier suggestion blocks a new one, whatever its status, since r[12] is null only while
    // the site has none.
    if (!r[12].isNull())
        throw HttpError(409, QStringLiteral("This site was already suggested"));
    // Null and blank columns both become an empty string, so one isEmpty test covers both.
    const auto text = [&](int i) { return r[i].isNull() ? QString() : r[i].toString().trimmed(); };
    // The country must be a two-character code. Latitude and longitude are tested for null only,
    // so a position at 0, 0 passes.
    if (text(1).isEmpty() || text(2).size() != 2 || text(3).isEmpty() || text(4).isEmpty() || r[6].isNull() ||
        r[7].isNull())
        throw HttpError(422, QStringLiteral("The site lacks its country, region, water or position"));
    const QString suggestion = newId();
    c.service.store().exec(QStringLiteral("INSERT INTO site_catalog_suggestions (id, user_id, site_id, status,"
                                          " created_at) VALUES (?, ?, ?, 'pending', ?)"),
                           {suggestion, c.userId, id, Service::now()});
    // catalog_site_id is null because the catalogue entry gets its id only on approval, in
    // approveCatalogSuggestions.
    return Reply::json(201, Json{{"id", suggestion.toStdString()},
                                 {"status", "pending"},
                                 {"site_id", id.toStdString()},
                                 {"name", text(1).toStdString()},
                                 {"catalog_site_id", nullptr}});
}

// The site picker's search: the account's own sites whose name holds the text, most
// dived first. An empty text lists them all.
Reply searchSites(Call &c) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed().left(200);
    Json items = Json::array();
    // ORDER BY 10 counts columns from 1, so it means the dive count that the code reads as r[9];
    // inserting a column before it in siteColumns would change the sort. The text is bound twice,
    // once for the empty test and once for the match. instr compares literally, so % and _ in the
    // text are ordinary characters.
    for (const Row &r :
         c.service.store().rows(QStringLiteral("SELECT %1 FROM sites s WHERE s.user_id = ?"
                                               " AND (? = '' OR instr(lower(s.name), lower(?)) > 0)"
                                               " ORDER BY 10 DESC, s.name COLLATE NOCASE LIMIT 50")
                                    .arg(siteColumns),
                                {c.userId, q, q})) {
        Json hit = place(r);
        hit["source"] = "own";
        hit["own_dive_count"] = r[9].toLongLong();
        if (!r[10].isNull()) hit["last_dived_at"] = instantJson(r[10].toLongLong());
        items.push_back(std::move(hit));
    }
    // The catalogue's sites follow the own ones, for a typed name only.
    if (!q.isEmpty())
        for (const Row &r : c.service.store().rows(
                 QStringLiteral("SELECT id, name, country_code, region, latitude, longitude FROM catalog_sites"
                                " WHERE instr(lower(name), lower(?)) > 0 ORDER BY name COLLATE NOCASE LIMIT 25"),
                 {q})) {
            Json hit = {{"id", r[0].toString().toStdString()}, {"name", r[1].toString().toStdString()}, {"source", "catalog"}};
            if (!r[2].isNull()) hit["country_code"] = r[2].toString().toStdString();
            if (!r[3].isNull()) hit["region"] = r[3].toString().toStdString();
            if (!r[4].isNull()) hit["latitude"] = r[4].toDouble();
            if (!r[5].isNull()) hit["longitude"] = r[5].toDouble();
            items.push_back(std::move(hit));
        }
    return Reply::json(200, Json{{"items", items}});
}

} // namespace

// Turns the user's pending suggestions, oldest first, into catalogue entries and raises one notice
// for each. Names and positions come from the sites table as it stands at approval. An approved
// suggestion no longer matches the query, so a further call passes it over.
void approveCatalogSuggestions(Service &service, const QString &userId) {
    Store &db = service.store();
    for (const Row &r :
         db.rows(QStringLiteral("SELECT g.id, s.id, s.name, s.country_code, s.region, s.latitude,"
                                " s.longitude FROM site_catalog_suggestions g JOIN sites s"
                                " ON s.id = g.site_id AND s.user_id = g.user_id"
                                " WHERE g.user_id = ? AND g.status = 'pending' ORDER BY g.created_at"),
                 {userId})) {
        // The suggestion was checked for completeness when it was made.
        const QString catalogId = QStringLiteral("cat-sg-") + r[0].toString();
        // The catalogue id is derived from the suggestion's id, so a repeated run produces the
        // same id and INSERT OR IGNORE leaves the existing entries alone.
        const QString name = r[2].toString().trimmed();
        db.exec(
            QStringLiteral("INSERT OR IGNORE INTO catalog_sites (id, name, country_code, region, latitude,"
                           " longitude, doc) VALUES (?, ?, UPPER(?), ?, ?, ?, '{}')"),
            {catalogId, name, r[3], r[4], r[5], r[6]});
        // The globe's catalogue layer shows it after the catalogue's own.
        db.exec(QStringLiteral(
                    "INSERT OR IGNORE INTO globe_catalog_sites (id, name, country_code, region, latitude,"
                    " longitude, source, rank) SELECT ?, ?, UPPER(?), ?, ?, ?, 'catalog',"
                    " COALESCE(MAX(rank), 0) + 1 FROM globe_catalog_sites"),
                {catalogId, name, r[3], r[4], r[5], r[6]});
        db.exec(QStringLiteral("UPDATE site_catalog_suggestions SET status = 'approved' WHERE id = ?"),
                {r[0]});
        raiseNotice(service, userId, QStringLiteral("site_suggestion_approved"),
                    serviceNoticeWords(service, userId, ServiceNoticeWords::SuggestionApproved, name),
                    serviceNoticeWords(service, userId, ServiceNoticeWords::SuggestionApprovedBody),
                    Json{{"catalog_site_id", catalogId.toStdString()},
                         {"site_id", r[1].toString().toStdString()},
                         {"name", name.toStdString()},
                         {"latitude", r[5].toDouble()},
                         {"longitude", r[6].toDouble()}});
    }
}

// The handlers are local to this source file, so these registrations are how requests reach them.
// GET /sites is the picker's search, limited and mixed with catalogue sites, while GET /sites/mine
// returns the account's full list.
void addSiteRoutes(Router &r) {
    r.add("GET", QStringLiteral("/sites/mine"), mine);
    r.add("POST", QStringLiteral("/sites"), createSite);
    r.add("PATCH", QStringLiteral("/sites/{site}"), patchSite);
    r.add("DELETE", QStringLiteral("/sites/{site}"), deleteSite);
    r.add("GET", QStringLiteral("/sites/{site}/dives"), linkedDives);
    r.add("POST", QStringLiteral("/sites/{site}/catalog-suggest"), suggestForCatalog);
    r.add("GET", QStringLiteral("/sites"), searchSites);
}

} // namespace localservice
