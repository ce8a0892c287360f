// The globe's search (the account's sites, the catalogue's, buddies' sites and places
// of a small gazetteer, each place with the sites inside its box) and the discovery rows
// of an empty search; the timeline feed of what buddies shared lately, with the
// account's own hearts; and the news sources a diver proposes for the timeline.
#include "accounts.h"
#include "fields.h"
#include "media.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

namespace localservice {

namespace globesearch {

// Used when the request names no layers. The order here has no effect, because search() tries the
// layers in an order of its own.
const QStringList searchLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};

// The haversine formula with 12742 km as the earth's diameter; one degree of latitude comes to
// about 111.2 km. Squared sines of half the difference also make it right across the 180 degree
// line, where 179 and -179 are two degrees apart.
double searchKm(double lat1, double lon1, double lat2, double lon2) {
    const double rad = std::numbers::pi / 180.0;
    const double a = std::sin((lat2 - lat1) * rad / 2);
    const double b = std::sin((lon2 - lon1) * rad / 2);
    // Rounding can push the sum just above 1 for opposite points, and asin would then give NaN;
    // the clamp prevents that.
    const double h = std::clamp(a * a + std::cos(lat1 * rad) * std::cos(lat2 * rad) * b * b, 0.0, 1.0);
    return 12742.0 * std::asin(std::sqrt(h));
}

// An absent value gives nullopt, so 0 remains a real coordinate. The limit itself is allowed on
// both sides: 90 and -90 pass as latitude.
std::optional<double> searchCoordinate(const Call &c, const char *key, double limit) {
    const QString text = c.request.queryValue(QString::fromLatin1(key));
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > limit)
        throw HttpError(400, QString::fromLatin1(key), QStringLiteral("Not a coordinate"));
    return v;
}

// LIKE with the user's text taken literally.
QString searchPattern(const QString &q) {
    QString escaped = q;
    // The backslash must go first; done later, it would double the ones put before % and _. The
    // text 50%_a becomes %50\%\_a%. Each query using the pattern needs the matching ESCAPE clause.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Reads the row by position, so every column list passed to it must keep this order. Missing
// country, region and source are left out of the hit.
Json siteHit(const Row &r, const QString &layer) {
    // id, name, lat, lon, country, region, dives, source
    Json j = {{"kind", "site"},
              {"site_id", r[0].toString().toStdString()},
              {"layer", layer.toStdString()},
              {"label", r[1].toString().toStdString()},
              {"lat", r[2].toDouble()},
              {"lon", r[3].toDouble()},
              {"dive_count", r[6].toLongLong()}};
    if (!r[4].toString().isEmpty()) j["country_code"] = r[4].toString().toStdString();
    if (!r[5].toString().isEmpty()) j["region"] = r[5].toString().toStdString();
    if (r.size() > 7 && !r[7].toString().isEmpty()) j["external_source"] = r[7].toString().toStdString();
    // The ninth column means a buddy's name only in rows of buddySitesLike(); in own rows it is
    // the photo, so the layer has to be tested and not just the row's size.
    if (layer == QLatin1String("other") && r.size() > 8 && !r[8].toString().isEmpty())
        j["buddy_name"] = r[8].toString().toStdString();
    return j;
}

// Made when first used: a text of another file is not yet there while this file's are made.
QString ownSiteColumns() {
    // The empty text stands where the catalogue has its source, so that siteHit() finds the same
    // positions in both. The photo follows as column 8, which ownSiteHit() reads. The tables using
    // this list must call sites s.
    static const QString columns =
        QStringLiteral("s.id, s.name, s.latitude, s.longitude, COALESCE(s.country_code, ''), COALESCE(s.region, ''),"
                       " (SELECT COUNT(*) FROM dives d WHERE d.site_id = s.id AND d.user_id = s.user_id), '', ") +
        siteFirstPhotoColumn;
    return columns;
}

// An own site's hit, with its photo at the address a picture view loads without the token.
Json ownSiteHit(Call &c, const Row &r) {
    Json j = siteHit(r, QStringLiteral("own"));
    if (!r[8].isNull()) j["photo_url"] = signedPhotoUrl(c.service, c.request, r[8].toString()).toStdString();
    return j;
}

// The 0 fills the place of the dive count, which the catalogue does not have. There is no ninth
// column, so a row of this list must not go to ownSiteHit().
const QString catalogColumns = QStringLiteral(
    "id, name, latitude, longitude, COALESCE(country_code, ''), COALESCE(region, ''), 0, COALESCE(source, '')");

// SQLite's LIKE ignores case for ASCII letters only, so an accented letter must be typed in the
// same case as in the name.
QList<Row> ownSitesLike(Store &db, const QString &userId, const QString &pattern, qint64 limit) {
    return db.rows(QStringLiteral("SELECT %1 FROM sites s WHERE s.user_id = ? AND s.latitude IS NOT NULL"
                                  " AND s.longitude IS NOT NULL AND s.name LIKE ? ESCAPE '\\' ORDER BY s.name LIMIT ?")
                       .arg(ownSiteColumns()),
                   {userId, pattern, limit});
}

// The pattern is bound twice, as a region matches as well as a name; own and buddies' sites are
// sought by name alone.
QList<Row> catalogLike(Store &db, const QString &pattern, qint64 limit) {
    return db.rows(QStringLiteral("SELECT %1 FROM globe_catalog_sites WHERE name LIKE ? ESCAPE '\\'"
                                  " OR region LIKE ? ESCAPE '\\' ORDER BY rank LIMIT ?")
                       .arg(catalogColumns),
                   {pattern, pattern, limit});
}

// The user is bound twice because a link may have been made from either side; the UNION keeps a
// buddy linked both ways from counting double. A site its owner has not dived stays out.
QList<Row> buddySitesLike(Store &db, const QString &userId, const QString &pattern, qint64 limit) {
    return db.rows(
        QStringLiteral(
            "SELECT s.id, s.name, s.latitude, s.longitude, COALESCE(s.country_code, ''), COALESCE(s.region, ''),"
            " (SELECT COUNT(*) FROM dives d WHERE d.site_id = s.id AND d.user_id = s.user_id), '',"
            " COALESCE(NULLIF(TRIM(u.display_name), ''), TRIM(COALESCE(u.first_name, '') || ' ' ||"
            " COALESCE(u.last_name, '')))"
            " FROM sites s JOIN users u ON u.id = s.user_id"
            " WHERE s.user_id IN (SELECT to_user FROM buddy_links WHERE from_user = ? AND status = 'accepted'"
            " AND to_user IS NOT NULL UNION SELECT from_user FROM buddy_links WHERE to_user = ?"
            " AND status = 'accepted')"
            " AND EXISTS (SELECT 1 FROM dives d WHERE d.site_id = s.id AND d.user_id = s.user_id)"
            " AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL AND s.name LIKE ? ESCAPE '\\'"
            " ORDER BY s.name LIMIT ?"),
        {userId, userId, pattern, limit});
}

// A place with the sites inside its box: how many, and the first four as previews.
Json placeHit(Store &db, const QString &userId, const Row &p) {
    // id, name, kind, country, lat, lon, west, south, east, north
    const double west = p[6].toDouble(), south = p[7].toDouble(), east = p[8].toDouble(), north = p[9].toDouble();
    // The place's row runs west, south, east, north, but the queries bind latitude first, hence
    // the new order.
    const QVariantList box{south, north, west, east};
    QVariantList ownBinds{userId};
    // This appends the four numbers one by one after the user, matching the five question marks
    // below.
    ownBinds << box;
    // Sites without coordinates need no test of their own here: NULL is never BETWEEN two numbers.
    const QList<Row> own = db.rows(QStringLiteral("SELECT %1 FROM sites s WHERE s.user_id = ?"
                                                  " AND s.latitude BETWEEN ? AND ? AND s.longitude BETWEEN ? AND ?")
                                       .arg(ownSiteColumns()),
                                   ownBinds);
    const QList<Row> catalog = db.rows(
        QStringLiteral("SELECT %1 FROM globe_catalog_sites WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?"
                       " ORDER BY rank")
            .arg(catalogColumns),
        box);
    Json preview = Json::array();
    // Own sites come first and the catalogue fills what room is left, best rank first. Three own
    // sites and ten of the catalogue give three and one as previews, with a site_count of 13.
    for (const Row &r : own)
        if (preview.size() < 4) preview.push_back(siteHit(r, QStringLiteral("own")));
    for (const Row &r : catalog)
        if (preview.size() < 4) preview.push_back(siteHit(r, QStringLiteral("external")));
    const qint64 count = own.size() + catalog.size();
    const QString kind = p[2].toString();
    // The ending follows the count: 1 gives "1 duiklocatie" and 3 gives "3 duiklocaties"; 0 gets a
    // sentence instead of a number.
    const QString subtitle = count > 0 ? QStringLiteral("%1 duiklocatie%2").arg(count).arg(count == 1 ? "" : "s")
                                       : QStringLiteral("Geen duiklocaties in dit gebied");
    // The bbox text has the order that bboxQueryOf() reads, west, south, east, north, so it can be
    // handed to the markers route as it is.
    Json j = {{"kind", "place"},
              {"place_kind", kind.toStdString()},
              {"label", p[1].toString().toStdString()},
              {"subtitle", subtitle.toStdString()},
              {"lat", p[4].toDouble()},
              {"lon", p[5].toDouble()},
              {"bbox", QStringLiteral("%1,%2,%3,%4").arg(west).arg(south).arg(east).arg(north).toStdString()},
              {"site_count", count},
              {"preview", preview}};
    if (!p[3].toString().isEmpty()) j["country_code"] = p[3].toString().toStdString();
    return j;
}

// placeHit() reads these by position, so the order here and the indexes there must change
// together.
const QString placeColumns =
    QStringLiteral("id, name, kind, country_code, latitude, longitude, west, south, east, north");

Reply search(Call &c) {
    // Trimmed before anything else, so a query of spaces counts as empty and leads to the
    // discovery rows.
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
    if (q.size() > 200) throw HttpError(400, QStringLiteral("q"), QStringLiteral("Too long"));
    const qint64 limit = queryInteger(c.request, "limit", 12, 1, 50);
    QStringList layers = searchLayers;
    // A layers parameter that is present but names no known layer leaves the list empty: no site
    // hits come back, while places are still searched. Unknown words are dropped without an error.
    if (c.request.hasQuery(QStringLiteral("layers"))) {
        layers.clear();
        for (const QString &word : c.request.queryValue(QStringLiteral("layers")).split(QLatin1Char(','),
                                                                                          Qt::SkipEmptyParts))
            if (searchLayers.contains(word.trimmed())) layers << word.trimmed();
    }
    // Checked for every search, although only discovery uses them, so a bad coordinate is refused
    // even next to a query.
    const std::optional<double> lat = searchCoordinate(c, "lat", 90);
    const std::optional<double> lon = searchCoordinate(c, "lon", 180);
    Store &db = c.service.store();
    Json items = Json::array();
    // One limit holds for all kinds together and later hits are dropped in silence, so the order
    // of the calls below is the order of priority. With the default of 12, twelve own sites leave
    // no room for the rest.
    const auto add = [&](Json hit) {
        if (qint64(items.size()) < limit) items.push_back(std::move(hit));
    };
    if (!q.isEmpty()) {
        const QString pattern = searchPattern(q);
        if (layers.contains(QStringLiteral("own")))
            for (const Row &r : ownSitesLike(db, c.userId, pattern, limit))
                add(ownSiteHit(c, r));
        if (layers.contains(QStringLiteral("external")))
            for (const Row &r : catalogLike(db, pattern, limit))
                add(siteHit(r, QStringLiteral("external")));
        // Places do not depend on the layers and come before buddies' sites. Each costs placeHit()
        // two more queries, which the limit of 6 keeps in bounds.
        for (const Row &p : db.rows(QStringLiteral("SELECT %1 FROM globe_places WHERE name LIKE ? ESCAPE '\\'"
                                                   " ORDER BY rank LIMIT 6")
                                        .arg(placeColumns),
                                    {pattern}))
            add(placeHit(db, c.userId, p));
        if (layers.contains(QStringLiteral("other")))
            for (const Row &r : buddySitesLike(db, c.userId, pattern, limit))
                add(siteHit(r, QStringLiteral("other")));
        return Reply::json(200, Json{{"query", q.toStdString()}, {"items", items}});
    }

    // Discovery: the last dive's site, catalogue sites near the diver, popular places.
    if (const auto last = db.row(QStringLiteral("SELECT %1 FROM dives d JOIN sites s ON s.id = d.site_id"
                                                " WHERE d.user_id = ? AND s.latitude IS NOT NULL"
                                                " AND s.longitude IS NOT NULL ORDER BY d.started_at DESC LIMIT 1")
                                     .arg(ownSiteColumns()),
                                 {c.userId})) {
        // A dive at a site without coordinates is passed over in the query, so this is the latest
        // dive that has a spot on the globe.
        Json hit = ownSiteHit(c, *last);
        hit["section"] = "last";
        add(std::move(hit));
    }
    // Both are needed; with only one of them the nearby rows are left out without an error.
    if (lat && lon) {
        struct Near {
            double km;
            Row row;
        };
        std::vector<Near> near;
        // The distance is worked out here rather than in SQL, so the whole catalogue is read on
        // each empty search with a position.
        for (const Row &r : db.rows(QStringLiteral("SELECT %1 FROM globe_catalog_sites").arg(catalogColumns))) {
            const double km = searchKm(*lat, *lon, r[2].toDouble(), r[3].toDouble());
            if (km <= 300) near.push_back({km, r});
        }
        // Sorted on the exact distance; rounding to whole kilometres happens only in the answer,
        // where 12.6 shows as 13.
        std::sort(near.begin(), near.end(), [](const Near &a, const Near &b) { return a.km < b.km; });
        for (std::size_t i = 0; i < near.size() && i < 4; ++i) {
            Json hit = siteHit(near[i].row, QStringLiteral("external"));
            hit["section"] = "nearby";
            hit["nearby_km"] = qint64(std::lround(near[i].km));
            add(std::move(hit));
        }
    }
    // Asked for after the last dive and the nearby sites, so with a small limit the popular places
    // are the first to be cut.
    for (const Row &p : db.rows(QStringLiteral("SELECT %1 FROM globe_places WHERE popular = 1 ORDER BY rank LIMIT 5")
                                    .arg(placeColumns))) {
        Json hit = placeHit(db, c.userId, p);
        hit["section"] = "popular";
        add(std::move(hit));
    }
    return Reply::json(200, Json{{"query", ""}, {"items", items}});
}

// What linked buddies shared lately, newest first.
Reply feed(Call &c) {
    // A share alone is not enough: an accepted link between owner and receiver must exist too, so
    // a dive leaves the feed when the link ends. EXISTS keeps links in both directions from
    // doubling a card. Dives sort by their start, not by when they were shared, and the id settles
    // ties so the order stays the same.
    Store &db = c.service.store();
    // Fetched once before the loop, as it depends on the caller and not on the dive.
    const QString untitled = noticeWordsFor(c.service, c.userId, NoticeWords::UntitledDive);
    Json cards = Json::array();
    for (const Row &r : db.rows(
             QStringLiteral(
                 "SELECT d.id, d.started_at, s.id, s.name, s.latitude, s.longitude,"
                 " COALESCE(NULLIF(TRIM(u.display_name), ''), TRIM(COALESCE(u.first_name, '') || ' ' ||"
                 " COALESCE(u.last_name, ''))),"
                 " (SELECT COUNT(*) FROM dive_hearts h WHERE h.dive_id = d.id),"
                 " (SELECT COUNT(*) FROM dive_hearts h WHERE h.dive_id = d.id AND h.user_id = ?),"
                 " EXISTS (SELECT 1 FROM dive_profiles p WHERE p.dive_id = d.id)"
                 " FROM shares x JOIN dives d ON d.id = x.target_id AND d.user_id = x.owner_id"
                 " JOIN users u ON u.id = d.user_id LEFT JOIN sites s ON s.id = d.site_id"
                 " WHERE x.grantee_id = ? AND x.kind = 'dive' AND EXISTS (SELECT 1 FROM buddy_links l"
                 " WHERE l.status = 'accepted' AND ((l.from_user = x.owner_id AND l.to_user = x.grantee_id)"
                 " OR (l.from_user = x.grantee_id AND l.to_user = x.owner_id)))"
                 " ORDER BY d.started_at DESC, d.id LIMIT 20"),
             {c.userId, c.userId})) {
        // The site's name, else the word for a dive in the caller's language.
        const QString site = r[3].toString();
        // The card's id has a prefix; dive_id is the bare one. heart_count takes in everyone's
        // hearts, while hearted looks at the caller's alone, which is what the first of the two
        // bound user ids is for.
        Json card = {{"id", ("buddy-dive-" + r[0].toString()).toStdString()},
                     {"kind", "buddy_dive"},
                     {"title", (site.isEmpty() ? untitled : site).toStdString()},
                     {"body", ""},
                     {"source", r[6].toString().toStdString()},
                     {"at", instantJson(r[1].toLongLong())},
                     {"dive_id", r[0].toString().toStdString()},
                     {"heart_count", r[7].toLongLong()},
                     {"hearted", r[8].toLongLong() > 0},
                     {"has_profile", r[9].toLongLong() > 0}};
        // The site is joined with a LEFT JOIN, so a dive without one still gets a card, with no
        // site_id or coordinates.
        if (!r[2].isNull()) card["site_id"] = r[2].toString().toStdString();
        // Latitude and longitude are given together or not at all.
        if (!r[4].isNull() && !r[5].isNull()) {
            card["lat"] = r[4].toDouble();
            card["lon"] = r[5].toDouble();
        }
        cards.push_back(std::move(card));
    }
    return Reply::json(200, cards);
}

Reply suggest(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString url = f.text("url", 2000).trimmed();
    // Strict mode refuses a malformed address instead of repairing it. The parsed form serves only
    // for the check; the trimmed text is what gets stored.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        f.refuse("url", "must be an https address");
    const std::optional<QString> name = f.optText("name", 200);
    std::optional<QString> country = f.optText("country_code", 2);
    if (country) {
        // Raised to capitals before it is checked and stored, so nl and NL end up the same. The
        // length is tested first, so that at(0) and at(1) cannot read past the end of a shorter
        // text.
        country = country->toUpper();
        if (country->size() != 2 || !country->at(0).isLetter() || !country->at(1).isLetter())
            f.refuse("country_code", "must be two letters");
    }
    const QString id = newId();
    // An empty QVariant stores NULL, which keeps a name or country not given apart from an empty
    // text. Each proposal starts as pending.
    c.service.store().exec(QStringLiteral("INSERT INTO timeline_suggestions (id, user_id, url, name, country_code,"
                                          " status, created_at) VALUES (?, ?, ?, ?, ?, 'pending', ?)"),
                           {id, c.userId, url, name ? QVariant(*name) : QVariant(),
                            country ? QVariant(*country) : QVariant(), Service::now()});
    // Name and country appear in the answer only if they were sent; the country comes back in
    // capitals, as stored.
    Json out = {{"id", id.toStdString()}, {"url", url.toStdString()}, {"status", "pending"}};
    if (name) out["name"] = name->toStdString();
    if (country) out["country_code"] = country->toStdString();
    return Reply::json(201, out);
}

} // namespace globesearch

void addGlobeSearchRoutes(Router &r) {
    // The discovery rows have no route of their own: they are this one's answer when q is absent
    // or blank.
    r.add("GET", QStringLiteral("/globe/search"), globesearch::search);
    r.add("GET", QStringLiteral("/me/timeline/feed"), globesearch::feed);
    r.add("POST", QStringLiteral("/me/timeline/suggestions"), globesearch::suggest, {true, 8 * 1024});
}

} // namespace localservice
