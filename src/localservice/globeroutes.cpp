// The globe: the markers of a box per layer (the account's own sites, the catalogue's,
// the sites where linked buddies dived), clustered on a grid that widens with the box;
// the members of one cluster; temperature cells from the dives and a simple model of
// latitude and season; and the account's globe settings.
#include "fields.h"
#include "groupswitches.h"
#include "media.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

namespace localservice {

// Reads bbox as west, south, east, north in degrees. No parameter gives nullopt, so each caller
// picks its own default; a malformed one is refused with 400.
std::optional<BboxQuery> bboxQueryOf(const Call &c) {
    const QString text = c.request.queryValue(QStringLiteral("bbox"));
    if (text.isEmpty()) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) throw HttpError(400, QStringLiteral("bbox"), QStringLiteral("Four numbers are needed"));
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i])) throw HttpError(400, QStringLiteral("bbox"), QStringLiteral("Not a number"));
    }
    // Clamping comes before the test for an empty box, so a box wholly outside the range falls
    // together and is refused: west 190 and east 200 both become 180.
    BboxQuery b{std::clamp(v[0], -180.0, 180.0), std::clamp(v[1], -90.0, 90.0), std::clamp(v[2], -180.0, 180.0),
                std::clamp(v[3], -90.0, 90.0)};
    // West must be smaller than east, so a box across the 180 degree line, such as 170 to -170, is
    // refused; a caller has to ask for its two halves.
    if (!(b.west < b.east) || !(b.south < b.north))
        throw HttpError(400, QStringLiteral("bbox"), QStringLiteral("An empty box"));
    return b;
}

namespace globe {

// The layer names that markers() answers, parseCellId() accepts and putPrefs() stores. A new layer
// also needs a branch in markers(), where a name that is neither own nor external goes to
// buddySites().
const QStringList servedLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
// Compared with the number of sites read, before clustering, and only after a whole layer has been
// added.
constexpr int maxMarkers = 4000;

struct Box {
    // The default holds when no bbox is given: the full width, but latitudes from 80 south to 80
    // north. Its span of 360 leads to the coarsest grid in gridFor().
    double west = -180, south = -80, east = 180, north = 80;
    bool contains(double lat, double lon) const { return lat >= south && lat <= north && lon >= west && lon <= east; }
    // The longer side in degrees decides the grid, so a wide, flat box clusters as coarsely as a
    // square one of the same width.
    double span() const { return std::max(east - west, north - south); }
};

Box boxOf(const Call &c) {
    const std::optional<BboxQuery> q = bboxQueryOf(c);
    if (!q) return Box{};
    return Box{q->west, q->south, q->east, q->north};
}

// An absent parameter gives the fallback without a range check. Both ends of the range are
// allowed; a text that is no whole number, or one outside the range, is refused with 400 under the
// parameter's own name.
int intParam(const Call &c, const char *key, int fallback, int low, int high) {
    const QString text = c.request.queryValue(QString::fromLatin1(key));
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        throw HttpError(400, QString::fromLatin1(key), QStringLiteral("Out of range"));
    return value;
}

// One marker before clustering, in the same shape for the three layers. Each source fills only
// what it has: own sites a last dive and a photo, buddies' sites a buddy name, catalogue sites a
// source. siteJson() leaves out what stayed empty.
struct Site {
    QString id;
    QString layer;
    double lat = 0, lon = 0;
    QString name;
    // Only dives shown on the globe are counted. Catalogue sites keep 0, which matters when
    // clusterInto() picks a label.
    qint64 dives = 0;
    std::optional<qint64> lastDiveAt;
    QString country;
    QString region;
    QString buddyName;
    QString source;
    // The site's own photo, as a picture view can load it.
    QString photoUrl;
};

Site makeSite(QString id, QString layer, double lat, double lon, QString name, qint64 dives = 0) {
    Site s;
    s.id = std::move(id);
    s.layer = std::move(layer);
    s.lat = lat;
    s.lon = lon;
    s.name = std::move(name);
    s.dives = dives;
    return s;
}

// The dives of a site the globe shows: those of no trip or category hidden from it.
const QString shownDivesOf =
    QStringLiteral("FROM dive_figures f WHERE f.user_id = s.user_id AND f.site_id = s.id AND ") +
    switchOnFor(GroupSwitch::shownOnGlobe, QStringLiteral("f.trip_id"), QStringLiteral("f.category_id"));

// The account's sites in the box; a site whose every dive is hidden stays off the globe.
QList<Site> ownSites(Service &s, const Request &request, const QString &userId, const Box &box) {
    // The text of shownDivesOf begins at FROM and refers to an outer table called s, so it fits
    // both the COUNT and the MAX here. Both texts go in with one arg call, so a percent sign
    // inside one is not taken for a placeholder. Latitude is bound before longitude.
    QList<Site> out;
    for (const Row &r : s.store().rows(
             QStringLiteral(
                 "SELECT s.id, s.name, s.latitude, s.longitude, s.country_code, s.region,"
                 " (SELECT COUNT(*) %2), (SELECT MAX(f.started_at) %2), %1,"
                 " EXISTS (SELECT 1 FROM dives d WHERE d.user_id = s.user_id AND d.site_id = s.id)"
                 " FROM sites s WHERE s.user_id = ? AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL"
                 " AND s.latitude BETWEEN ? AND ? AND s.longitude BETWEEN ? AND ?")
                 .arg(siteFirstPhotoColumn, shownDivesOf),
             {userId, box.south, box.north, box.west, box.east})) {
        // Column 9 tells whether the site has dives at all, column 6 how many are shown. Three
        // dives in a hidden trip give true and 0, and the site is left out; a site not dived yet
        // gives false and 0, and stays.
        if (r[9].toBool() && r[6].toLongLong() == 0) continue;
        Site site = makeSite(r[0].toString(), QStringLiteral("own"), r[2].toDouble(), r[3].toDouble(), r[1].toString(),
                  r[6].toLongLong());
        // MAX over no shown dives is NULL, so a site not dived yet carries no last dive rather
        // than one at time zero.
        if (!r[7].isNull()) site.lastDiveAt = r[7].toLongLong();
        site.country = r[4].toString();
        site.region = r[5].toString();
        if (!r[8].isNull()) site.photoUrl = signedPhotoUrl(s, request, r[8].toString());
        out << site;
    }
    return out;
}

QList<Site> catalogueSites(Service &s, const Box &box, double density) {
    QList<Site> out;
    const QList<Row> rows = s.store().rows(
        QStringLiteral("SELECT id, name, latitude, longitude, country_code, region, source FROM globe_catalog_sites"
                       " WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ? ORDER BY rank"),
        {box.south, box.north, box.west, box.east});
    // A lower density leaves out the less known sites.
    const qsizetype keep = std::max<qsizetype>(1, qsizetype(std::ceil(rows.size() * std::min(1.0, density))));
    // The rows come in order of rank, so stopping early drops the end of the list. Seven rows at
    // density 0.5 keep ceil(3.5) = 4. At least one is kept, hence the separate test for an empty
    // result. A density above 1 gives the same as 1.
    for (qsizetype i = 0; i < rows.size() && i < keep; ++i) {
        const Row &r = rows[i];
        Site site = makeSite(r[0].toString(), QStringLiteral("external"), r[2].toDouble(), r[3].toDouble(), r[1].toString());
        site.country = r[4].toString();
        site.region = r[5].toString();
        site.source = r[6].toString();
        out << site;
    }
    return out;
}

QList<Site> buddySites(Service &s, const QString &userId, const Box &box) {
    // A link counts in either direction once accepted, and the UNION names a buddy linked both
    // ways only once. The shown dives are tested against the site's owner, so what a buddy hides
    // from the globe stays hidden here. Unlike own sites, a site without a shown dive is left out.
    // The one arg call fills both places of %1.
    QList<Site> out;
    for (const Row &r : s.store().rows(
             QStringLiteral(
                 "SELECT s.id, s.name, s.latitude, s.longitude, s.country_code, s.region,"
                 " COALESCE(NULLIF(TRIM(u.display_name), ''), TRIM(COALESCE(u.first_name, '') || ' ' ||"
                 " COALESCE(u.last_name, '')), u.email),"
                 " (SELECT COUNT(*) %1)"
                 " FROM sites s JOIN users u ON u.id = s.user_id"
                 " WHERE s.user_id IN (SELECT to_user FROM buddy_links WHERE from_user = ? AND status = "
                 "'accepted'"
                 " AND to_user IS NOT NULL UNION SELECT from_user FROM buddy_links WHERE to_user = ?"
                 " AND status = 'accepted')"
                 " AND EXISTS (SELECT 1 %1)"
                 " AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL"
                 " AND s.latitude BETWEEN ? AND ? AND s.longitude BETWEEN ? AND ?")
                 .arg(shownDivesOf),
             {userId, userId, box.south, box.north, box.west, box.east})) {
        Site site = makeSite(r[0].toString(), QStringLiteral("other"), r[2].toDouble(), r[3].toDouble(), r[1].toString(),
                  r[7].toLongLong());
        site.country = r[4].toString();
        site.region = r[5].toString();
        // The name is the buddy's display name or, when that is blank, the first and last name
        // joined.
        site.buddyName = r[6].toString().trimmed();
        out << site;
    }
    return out;
}

Json siteJson(const Site &s) {
    // A lone site says clustered 1 and has no cluster_id, which tells it apart from the markers
    // clusterInto() builds for several sites.
    Json j = {{"site_id", s.id.toStdString()}, {"layer", s.layer.toStdString()}, {"lat", s.lat},     {"lon", s.lon},
              {"label", s.name.toStdString()}, {"dive_count", s.dives},         {"clustered", 1}};
    if (s.lastDiveAt)
        j["last_dive_at"] = instantJson(*s.lastDiveAt);
    if (!s.country.isEmpty()) j["country_code"] = s.country.toStdString();
    if (!s.region.isEmpty()) j["region"] = s.region.toStdString();
    if (!s.buddyName.isEmpty()) j["buddy_name"] = s.buddyName.toStdString();
    if (!s.source.isEmpty()) j["source"] = s.source.toStdString();
    if (!s.photoUrl.isEmpty()) j["photo_url"] = s.photoUrl.toStdString();
    return j;
}

// The grid a box of this size clusters on: level and cell size in degrees; none close up.
struct Grid {
    // Goes into the cluster's id and the answer. Bundling widens the cell but leaves the level as
    // it is, so the id needs both.
    int level;
    double cell;
};
// The limits are exclusive: a span of exactly 80 takes the 5 degree grid. Without bundling, a span
// of 4 or less gives nullopt, and each site becomes its own marker.
std::optional<Grid> gridFor(double span, int bundle) {
    std::optional<Grid> g;
    if (span > 80)
        g = Grid{0, 20};
    else if (span > 28)
        g = Grid{1, 5};
    else if (span > 4)
        g = Grid{2, 1};
    // Bundling asks for wider cells, and for clusters closer in.
    if (bundle > 0) {
        // A span of 3 has no grid of its own, but with bundle 1 it gets cells of 0.25 * 2 = 0.5
        // degrees. A span of 50 with bundle 2 goes from 5 to 15 degrees.
        if (!g) g = Grid{3, 0.25};
        g->cell *= 1 + bundle;
    }
    return g;
}

// Builds the id both for listing a cluster and for finding its members, so the two must go through
// this one function. Offsets of 180 and 90 make the cell numbers start at 0. Latitude 12.15,
// longitude -68.27 in the own layer on the 5 degree grid gives floor(111.73 / 5) = 22 and
// floor(102.15 / 5) = 20, so c1:own:5:22:20.
QString cellId(int level, const QString &layer, double cell, double lat, double lon) {
    return QStringLiteral("c%1:%2:%3:%4:%5")
        .arg(level)
        .arg(layer)
        .arg(cell)
        .arg(qint64(std::floor((lon + 180) / cell)))
        .arg(qint64(std::floor((lat + 90) / cell)));
}

// Which cluster a site falls in, the way the answer that listed it named it.
struct CellAddress {
    int level = 0;
    QString layer;
    double cell = 0;
    qint64 x = 0, y = 0;
};
// Takes apart what cellId() puts together; nullopt for anything of another form or layer. The cell
// must be above zero because cellId() divides by it. The two cell numbers need only be numbers
// here, since markers() compares the whole text.
std::optional<CellAddress> parseCellId(const QString &id) {
    const QStringList parts = id.split(QLatin1Char(':'));
    if (parts.size() != 5 || !parts[0].startsWith(QLatin1Char('c'))) return std::nullopt;
    CellAddress a;
    bool ok[4];
    a.level = parts[0].mid(1).toInt(&ok[0]);
    a.layer = parts[1];
    a.cell = parts[2].toDouble(&ok[1]);
    a.x = parts[3].toLongLong(&ok[2]);
    a.y = parts[4].toLongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !(a.cell > 0) || !servedLayers.contains(a.layer)) return std::nullopt;
    return a;
}

// Adds to items and leaves what is already there, so markers() can call it once a layer. The
// clusters hold pointers into sites, which must stay unchanged until the end.
void clusterInto(Json &items, const QList<Site> &sites, std::optional<Grid> grid) {
    if (!grid) {
        for (const Site &s : sites) items.push_back(siteJson(s));
        return;
    }
    // A map sorted by id makes the order of the markers the same for the same sites.
    std::map<QString, QList<const Site *>> cells;
    for (const Site &s : sites) cells[cellId(grid->level, s.layer, grid->cell, s.lat, s.lon)] << &s;
    for (const auto &[id, members] : cells) {
        // A cell with one site yields that site under its own id, with its full details, not a
        // cluster of one.
        if (members.size() == 1) {
            items.push_back(siteJson(*members.first()));
            continue;
        }
        double lat = 0, lon = 0;
        qint64 dives = 0;
        // The label comes from the site with the most dives, and on a tie from the earlier one.
        // Catalogue sites all have 0 dives, so there the first in rank names the cluster.
        const Site *best = members.first();
        bool oneCountry = true, oneRegion = true;
        for (const Site *m : members) {
            lat += m->lat;
            lon += m->lon;
            dives += m->dives;
            if (m->dives > best->dives) best = m;
            // Country and region are given only if all members agree. An empty value counts as a
            // value of its own, so one site without a country takes the country off the whole
            // cluster.
            oneCountry = oneCountry && m->country == members.first()->country;
            oneRegion = oneRegion && m->region == members.first()->region;
        }
        // The marker stands at the plain mean of its members. That holds for longitude because the
        // cells begin at -180 and none joins both sides of that line. Sites at latitude 12.0 with
        // 3 dives and 12.4 with 5 give 12.2, 8 dives and the second one's name.
        Json j = {{"site_id", id.toStdString()},
                  {"layer", best->layer.toStdString()},
                  {"lat", lat / members.size()},
                  {"lon", lon / members.size()},
                  {"label", best->name.toStdString()},
                  {"dive_count", dives},
                  {"clustered", members.size()},
                  {"cluster_id", id.toStdString()},
                  {"cluster_level", grid->level}};
        if (oneCountry && !best->country.isEmpty()) j["country_code"] = best->country.toStdString();
        if (oneRegion && !best->region.isEmpty()) j["region"] = best->region.toStdString();
        items.push_back(std::move(j));
    }
}

Reply markers(Call &c) {
    Box box = boxOf(c);
    // No layers parameter gives an empty list, and so an answer without markers; there is no
    // default set here.
    QStringList layers = c.request.queryValue(QStringLiteral("layers")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (layers.size() > 10) throw HttpError(400, QStringLiteral("layers"), QStringLiteral("Too many layers"));
    bool densityOk = true;
    const QString densityText = c.request.queryValue(QStringLiteral("density"));
    const double density = densityText.isEmpty() ? 1.0 : densityText.toDouble(&densityOk);
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!densityOk || !(density > 0) || density > 2)
        throw HttpError(400, QStringLiteral("density"), QStringLiteral("Out of range"));
    const int ownBundle = intParam(c, "own_bundle", 0, 0, 5);
    const int otherBundle = intParam(c, "other_bundle", 0, 0, 5);
    // Clustering is on unless the value is exactly 0, while compact below is off unless it is
    // exactly true.
    const bool cluster = c.request.queryValue(QStringLiteral("cluster")) != QLatin1String("0");
    const QString clusterId = c.request.queryValue(QStringLiteral("cluster_id")).left(200);
    const bool compact = c.request.queryValue(QStringLiteral("compact")) == QLatin1String("true");
    // Log mode shows the account's own sites only.
    if (compact) layers.removeIf([](const QString &l) { return l != QLatin1String("own"); });

    QStringList skipped;
    std::optional<CellAddress> members;
    if (!clusterId.isEmpty()) {
        members = parseCellId(clusterId);
        // An id that cannot be read gets an empty list and status 200, the same as a cell with no
        // sites left in it.
        if (!members) return Reply::json(200, Json{{"items", Json::array()}, {"skipped_layers", Json::array()}});
        // The members are sought over the default box, so a cell cut by the edge of the view opens
        // with its sites beyond that edge too. The id also fixes the layer, whatever the layers
        // parameter says.
        box = Box{};
        layers = QStringList{members->layer};
    }
    Json items = Json::array();
    int count = 0;
    for (const QString &layer : layers) {
        if (!servedLayers.contains(layer)) {
            // An unknown layer does not fail the request; it is named once in skipped_layers and
            // the others are still answered.
            if (!skipped.contains(layer)) skipped << layer;
            continue;
        }
        QList<Site> sites = layer == QLatin1String("own")        ? ownSites(c.service, c.request, c.userId, box)
                            : layer == QLatin1String("external") ? catalogueSites(c.service, box, density)
                                                                 : buddySites(c.service, c.userId, box);
        if (members) {
            // Each site's id is worked out again with the level and cell size of the id asked for,
            // and compared as text. A cell size written differently, 0.50 for 0.5, therefore
            // matches nothing.
            sites.removeIf([&](const Site &s) {
                return cellId(members->level, s.layer, members->cell, s.lat, s.lon) != clusterId;
            });
            // No grid here: the members come out one by one, even if they share a spot.
            clusterInto(items, sites, std::nullopt);
            continue;
        }
        // Only own and buddies' sites can be bundled; the catalogue stays on the grid of the box.
        const int bundle = layer == QLatin1String("own") ? ownBundle : layer == QLatin1String("other") ? otherBundle : 0;
        clusterInto(items, sites, cluster ? gridFor(box.span(), bundle) : std::nullopt);
        count += int(sites.size());
        // The layer that passes the limit is kept whole and the layers after it are not read, so
        // the order in the request decides which ones go missing.
        if (count > maxMarkers) break;
    }
    Json skippedJson = Json::array();
    for (const QString &layer : skipped) skippedJson.push_back(layer.toStdString());
    return Reply::json(200, Json{{"items", items}, {"skipped_layers", skippedJson}});
}

// A sea or air temperature for the place and month: warm near the equator, cool near the
// poles, the seasons turned round south of it, the air swinging more than the sea.
double modelTemperature(double lat, int month, bool air) {
    // At the equator the season falls away: 28 for the sea and 26 for the air all year. At
    // latitude 52 the base is 28 - 0.0058 * 2704 = 12.3; in July the season is 0.97, so the sea is
    // 16.2 and the air 18.0, and in January 8.5 and 2.6.
    constexpr double pi = 3.14159265358979323846;
    const double base = 28 - 0.0058 * lat * lat;
    // The cosine peaks at 7.5, so July and August are equally warm. The swing grows with latitude,
    // reaching its full size at 40 degrees and staying there.
    const double season = std::cos((month - 7.5) / 6.0 * pi) * (lat >= 0 ? 1 : -1) * std::min(1.0, std::abs(lat) / 40);
    // The sea stops at -1.8 however cold the base gets; the air has no such floor.
    return air ? base + 8 * season - 2 : std::max(-1.8, base + 4 * season);
}

Reply temperature(Call &c) {
    const Box box = boxOf(c);
    const QString mode = c.request.queryValue(QStringLiteral("mode")).isEmpty()
                             ? QStringLiteral("sst")
                             : c.request.queryValue(QStringLiteral("mode"));
    if (mode != QLatin1String("sst") && mode != QLatin1String("air"))
        throw HttpError(400, QStringLiteral("mode"), QStringLiteral("sst or air"));
    // With 0, the default, only the model answers and no dives are read.
    const int days = intParam(c, "days", 0, 0, 366);
    const QString depth = c.request.queryValue(QStringLiteral("depth")).isEmpty()
                              ? QStringLiteral("surface")
                              : c.request.queryValue(QStringLiteral("depth"));
    static const QStringList bands{QStringLiteral("surface"), QStringLiteral("0-10"), QStringLiteral("10-20"),
                                   QStringLiteral("20-30"), QStringLiteral("30+")};
    if (!bands.contains(depth)) throw HttpError(400, QStringLiteral("depth"), QStringLiteral("Unknown band"));
    const bool air = mode == QLatin1String("air");
    // The month now, in UTC; the model follows today's season even when days reaches back a year.
    const int month = QDateTime::currentDateTimeUtc().date().month();
    Json items = Json::array();
    // The model on a grid of about six by four cells over the box.
    const double stepLon = (box.east - box.west) / 6, stepLat = (box.north - box.south) / 4;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 4; ++k) {
            // Half a step in from the edge puts each point in the middle of its cell: a box from 0
            // to 60 east has steps of 10 and points at 5, 15 and so on to 55.
            const double lon = box.west + stepLon * (i + 0.5), lat = box.south + stepLat * (k + 0.5);
            items.push_back({{"lat", lat},
                             {"lon", lon},
                             {"celsius", std::round(modelTemperature(lat, month, air) * 10) / 10},
                             {"mode", mode.toStdString()},
                             {"kind", "meteo"}});
        }
    }
    // Readings of the account's own dives of the period, one a site.
    if (!air && days > 0) {
        // The days are widened to 64 bits before multiplying: 366 days are about 31.6 billion
        // milliseconds, more than an int holds.
        const qint64 since = QDateTime::currentMSecsSinceEpoch() - qint64(days) * 86'400'000;
        // The typeof test lets only real numbers through, so a dive with no temperature, or with
        // text in its place, is not read as 0 degrees.
        for (const Row &r : c.service.store().rows(
                 QStringLiteral(
                     "SELECT s.latitude, s.longitude, f.water_temp_c FROM dive_figures f"
                     " JOIN sites s ON s.id = f.site_id AND s.user_id = f.user_id"
                     " WHERE f.user_id = ? AND f.started_at >= ? AND s.latitude BETWEEN ? AND ?"
                     " AND s.longitude BETWEEN ? AND ? AND typeof(f.water_temp_c) IN ('integer', 'real')"
                     " AND %1")
                     .arg(switchOnFor(GroupSwitch::shownOnGlobe, QStringLiteral("f.trip_id"),
                                      QStringLiteral("f.category_id"))),
                 {c.userId, since, box.south, box.north, box.west, box.east})) {
            items.push_back({{"lat", r[0].toDouble()},
                             {"lon", r[1].toDouble()},
                             {"celsius", r[2].toDouble()},
                             {"mode", "sst"},
                             {"kind", "own"},
                             {"dive_count", 1},
                             {"depth", depth.toStdString()}});
        }
    }
    return Reply::json(200, Json{{"items", items}});
}

Json prefsJson(Service &s, const QString &userId) {
    Json out = Json::object();
    if (const auto row = s.store().row(QStringLiteral("SELECT layers, horizon FROM globe_prefs WHERE user_id = ?"),
                                       {userId})) {
        if (!(*row)[0].isNull()) {
            // Parsing without exceptions gives a discarded value for broken text. That is no
            // array, so damaged settings read as if never stored instead of failing the request.
            const Json layers = Json::parse((*row)[0].toString().toStdString(), nullptr, false);
            if (layers.is_array()) out["layers"] = layers;
        }
        // A setting absent from the answer was never stored, which differs from a stored false.
        if (!(*row)[1].isNull()) out["horizon"] = (*row)[1].toInt() != 0;
    }
    return out;
}

Reply getPrefs(Call &c) {
    return Reply::json(200, prefsJson(c.service, c.userId));
}

Reply putPrefs(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    std::optional<QStringList> layers = f.optTextList("layers", 10);
    std::optional<bool> horizon;
    if (const Json *h = f.value("horizon")) {
        if (!h->is_boolean()) throw HttpError(422, QStringLiteral("horizon"), QStringLiteral("true or false"));
        horizon = h->get<bool>();
    }
    if (layers) {
        // All checks come before the write, so a refused request changes nothing.
        for (const QString &layer : *layers)
            if (!servedLayers.contains(layer)) throw HttpError(422, QStringLiteral("layers"), QStringLiteral("Unknown layer"));
        if (layers->isEmpty()) throw HttpError(422, QStringLiteral("layers"), QStringLiteral("At least one layer"));
    }
    if (!layers && !horizon) throw HttpError(422, QStringLiteral("layers"), QStringLiteral("Nothing to store"));
    Json layerJson = Json::array();
    if (layers)
        for (const QString &layer : *layers) layerJson.push_back(layer.toStdString());
    c.service.store().write([&] {
        // The row has to exist first: on an account's first save the updates below would match
        // nothing. Each setting then has its own update, so one left out of the request keeps its
        // stored value.
        c.service.store().exec(QStringLiteral("INSERT OR IGNORE INTO globe_prefs (user_id) VALUES (?)"), {c.userId});
        if (layers)
            c.service.store().exec(QStringLiteral("UPDATE globe_prefs SET layers = ? WHERE user_id = ?"),
                                   {QString::fromStdString(layerJson.dump()), c.userId});
        if (horizon)
            c.service.store().exec(QStringLiteral("UPDATE globe_prefs SET horizon = ? WHERE user_id = ?"),
                                   {*horizon ? 1 : 0, c.userId});
    });
    // Read back from the store, so the answer also holds the setting this request did not send.
    return Reply::json(200, prefsJson(c.service, c.userId));
}

} // namespace globe

void addGlobeRoutes(Router &r) {
    r.add("GET", QStringLiteral("/globe/markers"), globe::markers);
    r.add("GET", QStringLiteral("/globe/temperature"), globe::temperature);
    r.add("GET", QStringLiteral("/me/globe-prefs"), globe::getPrefs);
    r.add("PUT", QStringLiteral("/me/globe-prefs"), globe::putPrefs, {true, 4 * 1024});
}

} // namespace localservice
