// The species search: taxa whose scientific or common names contain the query; one
// species with its article; the account's collection of species seen on its dives.
#include "dives.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The query as a LIKE pattern that matches its characters literally.
QString likeContaining(const QString &text) {
    // The backslash is escaped along with the two wildcards because the statement names it as its
    // ESCAPE character. A query of 50%_a becomes %50\%\_a%.
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Reply searchTaxa(Call &c) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed().left(100);
    bool ok = false;
    // A missing or unreadable limit parses as 0 and clamps to 1, but ok is then false and the
    // statement is bound with 12 instead. A limit of 500 gives 50, and 0 gives 1.
    const int limit = std::clamp(c.request.queryValue(QStringLiteral("limit")).toInt(&ok), 1, 50);
    Json items = Json::array();
    // Shorter queries answer 200 with an empty list and do not reach the database. The length is
    // counted after trimming, so spaces do not help to reach two.
    if (q.size() >= 2) {
        const QString pattern = likeContaining(q);
        const QList<Row> rows = c.service.store().rows(
            QStringLiteral("SELECT id, scientific_name, vernacular_en, vernacular_nl, kingdom, worms_aphia_id"
                           " FROM taxa WHERE scientific_name LIKE ? ESCAPE '\\'"
                           " OR vernacular_en LIKE ? ESCAPE '\\' OR vernacular_nl LIKE ? ESCAPE '\\'"
                           " ORDER BY scientific_name LIMIT ?"),
            {pattern, pattern, pattern, ok ? limit : 12});
        for (const Row &r : rows) {
            Json t = {{"id", r[0].toString().toStdString()},
                      {"scientific_name", r[1].toString().toStdString()},
                      {"kingdom", r[4].toString().toStdString()}};
            if (!r[2].isNull()) t["vernacular_en"] = r[2].toString().toStdString();
            if (!r[3].isNull()) t["vernacular_nl"] = r[3].toString().toStdString();
            if (!r[5].isNull()) t["worms_aphia_id"] = r[5].toLongLong();
            items.push_back(std::move(t));
        }
    }
    return Reply::json(200, Json{{"items", items}});
}

// taxonRecord reads these ten columns by position, so their order is a contract with it. A query
// that needs more appends its columns after them, as lifeSeenRows does with its count at index 10.
const QString taxonColumns = QStringLiteral(
    "t.id, t.scientific_name, t.vernacular_en, t.vernacular_nl, t.kingdom, t.worms_aphia_id,"
    " a.title, a.extract, a.url, a.thumbnail_url");
// The left join keeps species that have no article; their four article columns come back as NULL.
// Callers append further joins and the WHERE after this text, using the aliases t and a.
const QString taxonJoin = QStringLiteral(" FROM taxa t LEFT JOIN taxon_articles a ON a.taxon_id = t.id");

Json taxonRecord(const Row &r) {
    Json t = {{"id", r[0].toString().toStdString()},
              {"scientific_name", r[1].toString().toStdString()},
              {"kingdom", r[4].toString().toStdString()}};
    // Each slot names the JSON key for the column at the same index. A null slot marks a column
    // handled apart: 0, 1 and 4 are set above, and 5 is a number instead of a text.
    const char *optional[] = {nullptr, nullptr, "vernacular_en", "vernacular_nl", nullptr, nullptr,
                              "about_title", "about_extract", "about_url", "thumbnail_url"};
    for (int i = 0; i < 10; ++i)
        if (optional[i] && !r[i].isNull()) t[optional[i]] = r[i].toString().toStdString();
    if (!r[5].isNull()) t["worms_aphia_id"] = r[5].toLongLong();
    return t;
}

Reply getTaxon(Call &c) {
    const auto r = c.service.store().row(QStringLiteral("SELECT ") + taxonColumns + taxonJoin +
                                             QStringLiteral(" WHERE t.id = ?"),
                                         {c.param("id")});
    if (!r) notFound();
    return Reply::json(200, taxonRecord(*r));
}

// The species a diver saw, most often seen first, with the number of dives.
QList<Row> lifeSeenRows(Service &s, const QString &userId) {
    // Counting distinct dives keeps two sightings of a species on one dive from counting twice.
    // Equal counts fall back to the scientific name, which keeps the order steady.
    return s.store().rows(QStringLiteral("SELECT ") + taxonColumns +
                              QStringLiteral(", COUNT(DISTINCT d.id)") + taxonJoin +
                              QStringLiteral(" JOIN dive_sightings x ON x.taxon_id = t.id"
                                             " JOIN dives d ON d.id = x.dive_id WHERE d.user_id = ?"
                                             " GROUP BY t.id ORDER BY COUNT(DISTINCT d.id) DESC, t.scientific_name"),
                          {userId});
}

// The place a site stands for: the site it was copied from (else the site itself) and
// every copy made of that; its ids appended to the binds, as an SQL list.
QString lifePlace(Service &s, const QString &siteId, QVariantList &binds) {
    QString root = siteId;
    // The value is NULL when the site has no such entry and invalid when sites has no row with
    // this id; in both cases the site stays its own root.
    const QVariant from = s.store().value(
        QStringLiteral("SELECT json_extract(copied_from, '$.copied_from.site_id') FROM sites WHERE id = ?"), {siteId});
    if (from.isValid() && !from.isNull() && !from.toString().isEmpty()) root = from.toString();
    QStringList ids = siteFamily(s, root);
    // Each id must appear once in the list and once in the binds, since the placeholders are
    // counted from this list. The site itself is added if its family does not include it, so the
    // place covers at least the site asked about.
    ids.removeDuplicates();
    if (!ids.contains(siteId)) ids << siteId;
    for (const QString &id : std::as_const(ids)) binds << id;
    return QStringLiteral("(%1)").arg(placeholders(int(ids.size())));
}

Json lifeSites(Service &s, const QString &userId) {
    Json out = Json::array();
    // Only sites where this account logged a sighting are listed, each one once however many dives
    // it had there.
    const QList<Row> sites = s.store().rows(
        QStringLiteral("SELECT DISTINCT d.site_id FROM dives d JOIN dive_sightings x ON x.dive_id = d.id"
                       " WHERE d.user_id = ? AND d.site_id IS NOT NULL AND d.site_id <> '' ORDER BY d.site_id"),
        {userId});
    for (const Row &site : sites) {
        const QString siteId = site[0].toString();
        // The empty name stays if neither table below knows the id, so the key is present in every
        // entry.
        Json entry = {{"site_id", siteId.toStdString()}, {"site_name", ""}};
        std::optional<Row> named = s.store().row(
            QStringLiteral("SELECT name, country_code, region FROM sites WHERE id = ?"), {siteId});
        // The account's sites are tried first and the catalogue second, so a row in sites wins
        // when both hold the id.
        if (!named)
            named = s.store().row(
                QStringLiteral("SELECT name, country_code, region FROM catalog_sites WHERE id = ?"), {siteId});
        if (named) {
            entry["site_name"] = (*named)[0].toString().toStdString();
            if (!(*named)[1].isNull()) entry["country_code"] = (*named)[1].toString().toStdString();
            if (!(*named)[2].isNull()) entry["region"] = (*named)[2].toString().toStdString();
        }
        const QString atSite = QStringLiteral(" JOIN dive_sightings x ON x.taxon_id = t.id"
                                              " JOIN dives d ON d.id = x.dive_id WHERE d.site_id = ?");
        Json seen = Json::array();
        // Seen covers this exact site id, while missing below leaves out what the diver saw at any
        // copy of the place. A species logged at another copy can therefore be in neither list.
        for (const Row &r : s.store().rows(QStringLiteral("SELECT DISTINCT ") + taxonColumns + taxonJoin + atSite +
                                               QStringLiteral(" AND d.user_id = ? ORDER BY t.scientific_name"),
                                           {siteId, userId}))
            seen.push_back(taxonRecord(r));
        // What other divers logged at the same place that this one has not seen there yet.
        // Each diver's sites are their own, so the place is the site it was copied from
        // with every copy of that, whoever made it.
        QVariantList ids;
        const QString place = lifePlace(s, siteId, ids);
        // The binds follow the question marks in the text: place ids, the user to leave out, the
        // user whose sightings are subtracted, then the place ids again. A place of two ids takes
        // six values. The call to arg puts the same list in both %1 spots, so a change to one half
        // needs the same change in the binds.
        QVariantList binds = ids;
        binds << userId << userId;
        binds += ids;
        Json missing = Json::array();
        for (const Row &r : s.store().rows(
                 QStringLiteral("SELECT DISTINCT ") + taxonColumns + taxonJoin +
                     QStringLiteral(" JOIN dive_sightings x ON x.taxon_id = t.id JOIN dives d ON d.id = x.dive_id"
                                    " WHERE d.site_id IN %1 AND d.user_id <> ? AND t.id NOT IN (SELECT x2.taxon_id"
                                    " FROM dive_sightings x2 JOIN dives d2 ON d2.id = x2.dive_id WHERE d2.user_id = ?"
                                    " AND d2.site_id IN %1) ORDER BY t.scientific_name")
                         .arg(place),
                 binds))
            missing.push_back(taxonRecord(r));
        entry["seen"] = std::move(seen);
        entry["missing"] = std::move(missing);
        out.push_back(std::move(entry));
    }
    return out;
}

bool lifeLinkedBuddies(Service &s, const QString &a, const QString &b) {
    // Either of the two may have sent the request, so the pair is tested in both directions, which
    // is why the binds run a, b, b, a.
    return s.store()
        .row(QStringLiteral("SELECT 1 FROM buddy_links WHERE status = 'accepted' AND"
                            " ((from_user = ? AND to_user = ?) OR (from_user = ? AND to_user = ?))"),
             {a, b, b, a})
        .has_value();
}

Reply getLifeCollection(Call &c) {
    Service &s = c.service;
    Json seen = Json::array();
    QStringList mine;
    for (const Row &r : lifeSeenRows(s, c.userId)) {
        Json entry = taxonRecord(r);
        // Index 10 is the count that lifeSeenRows appends after the ten taxon columns; taxonRecord
        // does not read it, so it is added here.
        entry["dive_count"] = r[10].toLongLong();
        mine << r[0].toString();
        seen.push_back(std::move(entry));
    }
    Json out = {{"seen", seen}, {"by_site", lifeSites(s, c.userId)}};
    const QString other = c.request.queryValue(QStringLiteral("compare_user_id")).trimmed();
    if (!other.isEmpty()) {
        // Only a buddy whose link both accepted may be compared with.
        if (other == c.userId || !lifeLinkedBuddies(s, c.userId, other))
            throw HttpError(403, QStringLiteral("not_linked"), QStringLiteral("Not a linked buddy"));
        // Takes the display name, then first and last name, then the email. NULLIF turns an empty
        // text into NULL so that COALESCE moves on, and the inner COALESCE calls keep one missing
        // name from making the whole concatenation NULL.
        const auto name = s.store().row(
            QStringLiteral("SELECT COALESCE(NULLIF(display_name, ''), NULLIF(TRIM(COALESCE(first_name, '') || ' ' ||"
                           " COALESCE(last_name, '')), ''), email) FROM users WHERE id = ?"),
            {other});
        // A linked id without a user row gets the same answer as an id that is not linked.
        if (!name) throw HttpError(403, QStringLiteral("not_linked"), QStringLiteral("Not a linked buddy"));
        Json overlap = Json::array(), onlyMine = Json::array(), onlyBuddy = Json::array();
        QStringList theirs;
        // One pass over the buddy's species fills overlap and only_buddy, in the buddy's order,
        // and collects theirs. With mine A and B and theirs B and C, overlap is B, only_buddy is C
        // and only_mine is A.
        for (const Row &r : lifeSeenRows(s, other)) {
            theirs << r[0].toString();
            (mine.contains(r[0].toString()) ? overlap : onlyBuddy).push_back(taxonRecord(r));
        }
        // Needs the finished list of theirs, so it has to come after the loop above. These records
        // carry no dive_count, unlike those under "seen".
        for (const Row &r : lifeSeenRows(s, c.userId))
            if (!theirs.contains(r[0].toString())) onlyMine.push_back(taxonRecord(r));
        out["compare"] = {{"user_id", other.toStdString()},
                          {"display_name", (*name)[0].toString().toStdString()},
                          {"overlap", overlap},
                          {"only_mine", onlyMine},
                          {"only_buddy", onlyBuddy}};
    }
    return Reply::json(200, out);
}

} // namespace

void addTaxonRoutes(Router &r) {
    r.add("GET", QStringLiteral("/taxa"), searchTaxa);
    // The path /taxa/collection also fits the pattern /taxa/{id}, so the fixed path is registered
    // ahead of it. Keep a new fixed path under /taxa before the pattern as well.
    r.add("GET", QStringLiteral("/taxa/collection"), getLifeCollection);
    r.add("GET", QStringLiteral("/taxa/{id}"), getTaxon);
}

} // namespace localservice
