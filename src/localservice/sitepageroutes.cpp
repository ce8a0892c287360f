// A site as its page shows it: the account's own sites, the catalogue's and those a
// buddy shares, with their facts, conditions, life, community board and seasons, and the
// page's writes: copying a site, a suggested correction, and the wish list of sites.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

// The copies' index reads this very expression.
QStringList siteFamily(Service &service, const QString &id) {
    // The site itself comes first, followed by the copies made of it by whichever account. It goes
    // one step deep: if A is copied from S and B from A, the family of S is S and A, because B
    // names A as its source. Callers that want one account's dives must filter on the user
    // themselves.
    QStringList ids{id};
    for (const Row &r : service.store().rows(
             QStringLiteral("SELECT id FROM sites WHERE json_extract(copied_from, '$.copied_from.site_id') = ?"), {id}))
        ids << r[0].toString();
    return ids;
}

// Its own namespace: the sources are compiled in batches.
namespace sitepage {

// Below this many dives in the window the board withholds its anonymous totals.
constexpr qint64 boardMinimum = 3;
// Used in boardDives to set the start of the window, and sent along so the page can name the
// period.
constexpr qint64 boardWindowDays = 365;
// Sightings this near (in degrees) count as life at the site.
constexpr double nearDegrees = 0.25;
constexpr double pi = 3.14159265358979323846;

// A site the account may see, with what it may do with it.
struct Visible {
    // Filled by findVisible from one of two tables. The optional fields stay unset where the
    // column is NULL, so the JSON builders leave the key out instead of sending an empty value.
    QString id;
    QString source; // "own", "catalog" or "shared"
    QString name;
    std::optional<QString> countryCode, region, waterType, altitudeClass;
    std::optional<double> latitude, longitude;
    // Empty for a catalogue site, as is ownerName; both are set for own and shared sites.
    QString ownerId;
    QString ownerName;
    Json doc = Json::object(); // the catalogue's record, or an own site's copied-from
};

// Keeps NULL apart from an empty string: NULL gives no value, an empty string is still a value.
std::optional<QString> optText(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    return v.toString();
}

std::optional<double> optNumber(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    return v.toDouble();
}

// Parses without exceptions. NULL, broken text and JSON that is not an object all become an empty
// object, so callers can use contains() and set keys without checking the type first.
Json parsed(const QVariant &v) {
    if (v.isNull()) return Json::object();
    Json doc = Json::parse(v.toString().toStdString(), nullptr, false);
    return doc.is_object() ? doc : Json::object();
}

// The gate for reading a site. It tries the sites table first, where the row must belong to the
// account or be shared with it by its owner, and then the catalogue, which needs no grant. A site
// that exists but is not shared gives no value, just like an unknown id.
std::optional<Visible> findVisible(Call &c, const QString &id) {
    Store &db = c.service.store();
    if (const auto r = db.row(QStringLiteral("SELECT s.id, s.name, s.country_code, s.region, s.water_type, s.altitude_class,"
                                             " s.latitude, s.longitude, s.user_id, s.copied_from,"
                                             " COALESCE(u.display_name, TRIM(COALESCE(u.first_name, '') || ' ' ||"
                                             " COALESCE(u.last_name, '')))"
                                             " FROM sites s JOIN users u ON u.id = s.user_id WHERE s.id = ? AND (s.user_id = ?"
                                             " OR EXISTS (SELECT 1 FROM shares x WHERE x.kind = 'site' AND x.target_id = s.id"
                                             " AND x.owner_id = s.user_id AND x.grantee_id = ?))"),
                              {id, c.userId, c.userId})) {
        Visible v;
        v.id = (*r)[0].toString();
        v.name = (*r)[1].toString();
        v.countryCode = optText((*r)[2]);
        v.region = optText((*r)[3]);
        v.waterType = optText((*r)[4]);
        v.altitudeClass = optText((*r)[5]);
        v.latitude = optNumber((*r)[6]);
        v.longitude = optNumber((*r)[7]);
        v.ownerId = (*r)[8].toString();
        // The query lets through two kinds of row, so one that is not the account's own must have
        // come in through a share.
        v.source = v.ownerId == c.userId ? QStringLiteral("own") : QStringLiteral("shared");
        v.doc = parsed((*r)[9]);
        v.ownerName = (*r)[10].toString().trimmed();
        return v;
    }
    // Reached when the sites table gave nothing. The catalogue has its own columns, so the indexes
    // differ from those above.
    if (const auto r = db.row(QStringLiteral("SELECT id, name, country_code, region, latitude, longitude, doc"
                                             " FROM catalog_sites WHERE id = ?"),
                              {id})) {
        Visible v;
        v.id = (*r)[0].toString();
        v.name = (*r)[1].toString();
        v.countryCode = optText((*r)[2]);
        v.region = optText((*r)[3]);
        v.latitude = optNumber((*r)[4]);
        v.longitude = optNumber((*r)[5]);
        v.source = QStringLiteral("catalog");
        v.doc = parsed((*r)[6]);
        // The catalogue query selects no water type, so its sites are given this one.
        v.waterType = QStringLiteral("salt");
        return v;
    }
    return std::nullopt;
}

// Dereferences right after the check and so relies on notFound() throwing. Unknown sites and sites
// the account may not see get the same answer.
Visible requireVisible(Call &c, const QString &id) {
    auto v = findVisible(c, id);
    if (!v) notFound();
    return *v;
}

// Appends the ids to binds and returns the matching placeholders. SQLite fills plain question
// marks by position, so call it when binds holds exactly the values whose marks stand before the
// list, and add later values afterwards.
QString inList(const QStringList &ids, QVariantList &binds) {
    for (const QString &id : ids) binds << id;
    return QStringLiteral("(%1)").arg(placeholders(int(ids.size())));
}

// Plain text facts of one country. Languages and zones may hold several values joined by commas,
// without spaces, which countryJson splits into arrays; currency is a single code.
struct CountryFacts {
    const char *code, *name, *capital, *currency, *languages, *calling, *zones, *region, *flag;
};

// The countries of the demo's and the catalogue's sites.
const CountryFacts countries[] = {
    {"NL", "Netherlands", "Amsterdam", "EUR", "Dutch", "31", "UTC+01:00", "Europe", "🇳🇱"},
    {"EG", "Egypt", "Cairo", "EGP", "Arabic", "20", "UTC+02:00", "Africa", "🇪🇬"},
    {"BQ", "Caribbean Netherlands", "Kralendijk", "USD", "Dutch,Papiamentu,English", "599", "UTC-04:00", "Americas", "🇧🇶"},
    {"ID", "Indonesia", "Jakarta", "IDR", "Indonesian", "62", "UTC+07:00,UTC+08:00,UTC+09:00", "Asia", "🇮🇩"},
    {"ES", "Spain", "Madrid", "EUR", "Spanish", "34", "UTC+00:00,UTC+01:00", "Europe", "🇪🇸"},
    {"MT", "Malta", "Valletta", "EUR", "Maltese,English", "356", "UTC+01:00", "Europe", "🇲🇹"},
    {"US", "United States", "Washington, D.C.", "USD", "English", "1",
     "UTC-10:00,UTC-09:00,UTC-08:00,UTC-07:00,UTC-06:00,UTC-05:00", "Americas", "🇺🇸"},
    {"GB", "United Kingdom", "London", "GBP", "English", "44", "UTC+00:00", "Europe", "🇬🇧"},
    {"NO", "Norway", "Oslo", "NOK", "Norwegian", "47", "UTC+01:00", "Europe", "🇳🇴"},
    {"AU", "Australia", "Canberra", "AUD", "English", "61", "UTC+08:00,UTC+09:30,UTC+10:00", "Oceania", "🇦🇺"},
};

// Compares the code without regard to case. An unset code and a country outside the table both
// give no value, and the page then carries no country block.
std::optional<Json> countryJson(const std::optional<QString> &code) {
    if (!code) return std::nullopt;
    for (const CountryFacts &f : countries) {
        if (code->compare(QLatin1String(f.code), Qt::CaseInsensitive) != 0) continue;
        Json zones = Json::array(), currencies = Json::array(), languages = Json::array();
        for (const QString &z : QString::fromLatin1(f.zones).split(QLatin1Char(','))) zones.push_back(z.toStdString());
        currencies.push_back(f.currency);
        for (const QString &l : QString::fromLatin1(f.languages).split(QLatin1Char(','))) languages.push_back(l.toStdString());
        return Json{{"code", f.code},         {"name", f.name},        {"flag_emoji", f.flag},
                    {"capital", f.capital},   {"currencies", currencies}, {"languages", languages},
                    {"calling_code", f.calling}, {"timezones", zones},  {"region", f.region}};
    }
    return std::nullopt;
}

// The sea's temperature by latitude and month, warmest late in the hemisphere's summer.
double seaTemperature(double latitude, int month) {
    // The yearly mean falls with distance from the equator and the seasonal swing grows with it,
    // up to 7 degrees. At latitude 52 the base is 11.36 and the swing 7, which gives 18.4 in
    // August and 4.4 in February.
    const double base = 28.0 - 0.32 * std::abs(latitude);
    const double swing = std::min(7.0, 0.16 * std::abs(latitude));
    // Turns the distance to the peak month into an angle: month 8 in the north, month 2 in the
    // south. The cosine is 1 at the peak and -1 six months away. The equator counts as north.
    const double phase = (month - (latitude >= 0 ? 8 : 2)) / 12.0 * 2 * pi;
    return std::round((base + swing * std::cos(phase)) * 10) / 10;
}

double waveHeight(double latitude, int month) {
    // Waves peak opposite to the warmth, in January in the north and July in the south. At
    // latitude 52 this gives 0.4 + 0.867 * 1.8, rounded to 2.0 m, in January and 0.9 m in July.
    const double phase = (month - (latitude >= 0 ? 1 : 7)) / 12.0 * 2 * pi;
    return std::round((0.4 + std::abs(latitude) / 60.0 * (1.2 + 0.6 * std::cos(phase))) * 10) / 10;
}

// Returns the first level whose limit lies above the value. The limits must rise, and a value
// equal to one falls in the next level: wind of 12 against 12, 20, 28, 40 is "good", and 40 is
// "rough".
QString levelBelow(double value, const double (&thresholds)[4]) {
    static const char *levels[] = {"excellent", "good", "fair", "caution"};
    for (int i = 0; i < 4; ++i)
        if (value < thresholds[i]) return QString::fromLatin1(levels[i]);
    return QStringLiteral("rough");
}

// Weather and sea at a position, the same figures for the same place and day.
Json conditionsJson(double latitude, double longitude, QDate today) {
    // Limits in km/h for wind and in metres for waves, in the rising order levelBelow needs.
    static const double windThresholds[4] = {12, 20, 28, 40};
    static const double waveThresholds[4] = {0.5, 1.0, 1.5, 2.5};
    static const int codes[] = {0, 1, 2, 3, 61, 80, 2, 45};
    const auto seed = [&](int day) {
        // A repeatable number from 0 to 996 made from position and date, in place of a random one.
        // The offset is added to the day number, so what is forecast for tomorrow draws on the
        // same sum that tomorrow's own page will use for its first day.
        return std::abs(int(std::fmod(latitude * 131 + longitude * 71 + today.toJulianDay() + day, 997)));
    };
    // Fills wind, wave and code for a day counted from today. The current figures and the forecast
    // both use it, so the first forecast day agrees with the values at the top of the answer.
    const auto dayValues = [&](int day, double &wind, double &wave, int &code) {
        const int s = seed(day);
        // Between 6 and 35 from the seed, plus a share for latitude: at 48 degrees that adds 8, so
        // the wind there lies between 14 and 43 km/h.
        wind = 6 + (s % 30) + std::abs(latitude) / 6;
        // Scales the month's modelled height by 0.6 to 1.4 and keeps at least 0.2 m. It takes the
        // month of the day asked for, so a forecast that runs into the next month follows that
        // month.
        wave = std::max(0.2, waveHeight(latitude, today.addDays(day).month()) * (0.6 + (s % 9) / 10.0));
        wave = std::round(wave * 10) / 10;
        code = codes[s % 8];
    };
    double wind = 0, wave = 0;
    int code = 0;
    dayValues(0, wind, wave, code);
    const double water = seaTemperature(latitude, today.month());
    const QString windLevel = levelBelow(wind, windThresholds);
    const QString waveLevel = levelBelow(wave, waveThresholds);
    // Different offsets into the seed keep the figures from moving in step. The gust is 1.4 times
    // the wind, rounded to one decimal: 20 km/h gives 28. The UV index drops one for each full 7
    // degrees of latitude and stops at 1: latitude 52 gives 11 - 7 = 4.
    Json out = {{"weather_code", code},
                {"wave_height_m", wave},
                {"wind_kmh", std::round(wind * 10) / 10},
                {"wind_dir_deg", seed(1) % 360},
                {"surface_celsius", water},
                {"air_celsius", std::round((water + 2 - (seed(2) % 5)) * 10) / 10},
                {"wave_period_s", 5 + seed(3) % 6},
                {"wind_gust_kmh", std::round(wind * 14) / 10},
                {"humidity_pct", 55 + seed(4) % 40},
                {"uv_index", std::max(1, 11 - int(std::abs(latitude) / 7))},
                {"visibility_m", 8000 + (seed(5) % 20) * 1000}};
    out["chips"] = Json::array({{{"key", "wave"}, {"level", waveLevel.toStdString()}},
                                {{"key", "wind"}, {"level", windLevel.toStdString()}}});
    // Takes the worse of the two levels, but only from "caution" upwards; milder conditions leave
    // the string empty and the answer then has no watch keys.
    const QString worst = waveLevel == QLatin1String("rough") || windLevel == QLatin1String("rough") ? QStringLiteral("rough")
                          : waveLevel == QLatin1String("caution") || windLevel == QLatin1String("caution")
                              ? QStringLiteral("caution")
                              : QString();
    if (!worst.isEmpty()) {
        // Names the condition that causes the warning. When both stand at the worst level the
        // waves are named; with waves at "caution" and wind at "rough" it is the wind.
        out["watch_key"] = waveLevel == worst ? "wave" : "wind";
        out["watch_level"] = worst.toStdString();
    }
    Json forecast = Json::array();
    // Seven days including today. Water temperature is taken per day, so it steps when the range
    // crosses into a new month.
    for (int day = 0; day < 7; ++day) {
        double w = 0, h = 0;
        int c = 0;
        dayValues(day, w, h, c);
        const double t = seaTemperature(latitude, today.addDays(day).month());
        Json d = {{"date", today.addDays(day).toString(Qt::ISODate).toStdString()},
                  {"weather_code", c},
                  {"air_min_c", std::round((t - 3) * 10) / 10},
                  {"air_max_c", std::round((t + 3 + seed(day) % 3) * 10) / 10},
                  {"water_c", t},
                  {"wave_height_m", h},
                  {"wind_kmh", std::round(w * 10) / 10}};
        // Only two values in the code list reach 61, so the other days carry no rain_mm key. The
        // amount runs from 1 to 8.
        if (c >= 61) d["rain_mm"] = 1 + seed(day) % 8;
        forecast.push_back(d);
    }
    out["forecast"] = forecast;
    Json hourly = Json::array();
    // Six points, at 6, 9, 12, 15, 18 and 21 hours. The comparison leaves out 9 and 18 themselves,
    // so just the points at 12 and 15 get the 3 degrees extra.
    for (int hour = 6; hour <= 21; hour += 3)
        hourly.push_back({{"time", QDateTime(today, QTime(hour, 0)).toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toStdString()},
                          {"weather_code", codes[(seed(hour) + hour) % 8]},
                          {"air_celsius", std::round((water + (hour > 9 && hour < 18 ? 3 : 0)) * 10) / 10}});
    out["hourly"] = hourly;
    return out;
}

// The site's photos as its page lists them: the site's own, then those of the account's
// dives here (`family`: the site, and for a site not of the diver's own every own copy of
// it). Stored pictures only, when asked.
QStringList sitePhotoUrls(Call &c, const Visible &v, const QStringList &family, int limit, bool storedPicturesOnly) {
    // The order follows the question marks in the query: the media's owner, the site, the dives'
    // owner, then the family's ids added by inList and the limit last. The first value keeps out
    // pictures of other accounts.
    QVariantList binds{c.userId, v.id, c.userId};
    const QString diveWhere = inList(family, binds);
    binds << limit;
    // Holds a percent sign of its own. The query is filled by one arg() call with both texts,
    // which replaces in a single pass, so the inserted text is not searched for markers.
    const QString pictures =
        storedPicturesOnly ? QStringLiteral(" AND m.state = 'stored' AND m.content_type LIKE 'image/%'") : QString();
    const QString base = Service::baseUrl(c.request);
    QStringList urls;
    // Grouping by media id lists a picture once even when it is linked to several dives. "site"
    // sorts after "dive", so the descending order puts the site's own pictures in front.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT l.media_id FROM media_links l JOIN media m ON m.id = l.media_id"
                            " WHERE m.user_id = ? AND ((l.entity_type = 'site' AND l.entity_id = ?)"
                            " OR (l.entity_type = 'dive' AND l.entity_id IN (SELECT id FROM dives"
                            " WHERE user_id = ? AND site_id IN %1)))%2"
                            " GROUP BY l.media_id ORDER BY l.entity_type DESC, MIN(l.sort_order) LIMIT ?")
                 .arg(diveWhere, pictures),
             binds))
        urls << base + QStringLiteral("/media/") + r[0].toString() + QStringLiteral("/content?variant=card");
    return urls;
}

// Builds the page's main record from a site that findVisible has already let through; it does no
// access check itself. Optional facts are left out when unknown, so readers must test for the key.
Json detailJson(Call &c, const Visible &v) {
    Store &db = c.service.store();
    Json out = {{"id", v.id.toStdString()}, {"name", v.name.toStdString()}, {"source", v.source.toStdString()}};
    if (v.countryCode) out["country_code"] = v.countryCode->toStdString();
    if (v.region) out["region"] = v.region->toStdString();
    if (v.waterType) out["water_type"] = v.waterType->toStdString();
    if (v.altitudeClass) out["altitude_class"] = v.altitudeClass->toStdString();
    if (v.latitude) out["latitude"] = *v.latitude;
    if (v.longitude) out["longitude"] = *v.longitude;
    out["precise"] = true;
    out["can_edit"] = v.source == QLatin1String("own");
    // An own site stands by itself. For a catalogue or shared site the copies count too, so a
    // diver who copied it and logs at the copy still sees those depths and photos on the
    // original's page.
    const QStringList family = v.source == QLatin1String("own") ? QStringList{v.id} : siteFamily(c.service, v.id);
    QVariantList binds{c.userId};
    const QString where = inList(family, binds);
    // Aggregates without GROUP BY return one row even when no dive matches, which is why the
    // result is dereferenced without a test. The user id is bound before the family's ids.
    const auto own = db.row(QStringLiteral("SELECT COUNT(*), MIN(json_extract(doc, '$.max_depth_m')),"
                                           " MAX(json_extract(doc, '$.max_depth_m')), AVG(json_extract(doc, '$.max_depth_m'))"
                                           " FROM dives WHERE user_id = ? AND site_id IN %1")
                                .arg(where),
                            binds);
    // For a site that is not the account's own, this counts dives logged directly at it, not those
    // at copies, although the depths below do take the copies in.
    out["own_dive_count"] = v.source == QLatin1String("own") ? (*own)[0].toLongLong()
                                                             : db.value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ?"
                                                                                       " AND site_id = ?"),
                                                                        {c.userId, v.id})
                                                                   .toLongLong();
    // With no dives the minimum, maximum and mean are NULL and would turn into 0 metres, so the
    // depth keys are left out.
    if ((*own)[0].toLongLong() > 0) {
        out["depth_min_m"] = std::round((*own)[1].toDouble() * 10) / 10;
        out["depth_max_m"] = std::round((*own)[2].toDouble() * 10) / 10;
        out["depth_mean_m"] = std::round((*own)[3].toDouble() * 10) / 10;
    }
    if (v.source == QLatin1String("shared")) out["owner_name"] = v.ownerName.toStdString();
    // The origin is sent to the site's owner and not to a buddy who sees the site through a share.
    if (v.source == QLatin1String("own") && v.doc.contains("copied_from")) out["copied_from"] = v.doc["copied_from"];
    if (v.source == QLatin1String("catalog")) {
        out["can_suggest_change"] = true;
        // Tells the page whether a suggestion of this account is still waiting; correction refuses
        // a second one in that state.
        out["suggest_change_pending"] =
            db.row(QStringLiteral("SELECT 1 FROM site_corrections WHERE user_id = ? AND site_id = ? AND status = 'pending'"),
                   {c.userId, v.id})
                .has_value();
        // Copies just these keys of the catalogue's record, so other contents of that document do
        // not reach the page.
        for (const char *key : {"catalog", "about", "external_source", "current_typical", "visibility_mean_m"})
            if (v.doc.contains(key)) out[key] = v.doc[key];
    }
    if (const auto country = countryJson(v.countryCode)) out["country"] = *country;
    // The model needs both coordinates; a site without a position gets no conditions at all.
    if (v.latitude && v.longitude) out["conditions"] = conditionsJson(*v.latitude, *v.longitude, QDate::currentDate());
    Json gallery = Json::array();
    for (const QString &url : sitePhotoUrls(c, v, family, 60, false)) gallery.push_back({{"url", url.toStdString()}});
    // The first picture doubles as the page's large one, so the order set in sitePhotoUrls decides
    // which it is.
    if (!gallery.empty()) out["hero_url"] = gallery[0]["url"];
    out["gallery"] = gallery;
    // What linked buddies logged here and shared with the account.
    Json shares = Json::array();
    // The reader's id is bound before the family's ids, as the query has them.
    QVariantList shareBinds{c.userId};
    const QString shareWhere = inList(family, shareBinds);
    // One row per sharing account, with its number of shared dives here and the start of the
    // latest. It goes by the dive's share, so a dive that a buddy did not share adds nothing.
    for (const Row &r : db.rows(
             QStringLiteral("SELECT u.id, COALESCE(u.display_name, TRIM(COALESCE(u.first_name, '') || ' ' ||"
                            " COALESCE(u.last_name, ''))), COUNT(*), MAX(d.started_at) FROM shares x"
                            " JOIN dives d ON d.id = x.target_id JOIN users u ON u.id = x.owner_id"
                            " WHERE x.kind = 'dive' AND x.grantee_id = ? AND d.site_id IN %1 GROUP BY u.id")
                 .arg(shareWhere),
             shareBinds))
        shares.push_back({{"owner_id", r[0].toString().toStdString()},
                          {"display_name", r[1].toString().toStdString()},
                          {"dive_count", r[2].toLongLong()},
                          {"last_started_at", instantJson(r[3].toLongLong())}});
    out["shares"] = shares;
    return out;
}

// The dives at the site (and its copies) of every account, in the window.
struct BoardDive {
    // What the board needs of a dive: the id to find its sightings, the user to count per diver,
    // and the parsed document for the water temperature.
    QString id;
    QString userId;
    Json doc;
};

// Reads dives of all accounts without asking for a share, so a caller may pass on totals but not
// single dives. The board withholds those totals below its minimum.
QList<BoardDive> boardDives(Call &c, const QStringList &family) {
    // Times are stored in milliseconds, hence 86,400,000 per day. The window's start is bound
    // first because its mark stands before the list.
    QVariantList binds{Service::now() - boardWindowDays * 86'400'000};
    const QString where = inList(family, binds);
    QList<BoardDive> out;
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id, user_id, doc FROM dives WHERE started_at >= ? AND site_id IN %1").arg(where), binds))
        out.push_back({r[0].toString(), r[1].toString(), parsed(r[2])});
    return out;
}

Reply getDetail(Call &c) { return Reply::json(200, detailJson(c, requireVisible(c, c.param("site")))); }

Reply board(Call &c) {
    // The account must be able to see the site before totals over other divers are worked out.
    const Visible v = requireVisible(c, c.param("site"));
    // The copies are taken in for an own site as well, so its board can count dives that others
    // logged at their copies of it.
    const QList<BoardDive> dives = boardDives(c, siteFamily(c.service, v.id));
    Json out = {{"window_days", boardWindowDays}, {"k", boardMinimum}};
    const qint64 count = dives.size();
    qint64 own = 0;
    // A QMap keeps its keys sorted, so the bands come out from cold to warm without a separate
    // sort.
    QMap<int, qint64> temps;
    QStringList ids;
    QHash<QString, qint64> byUser;
    for (const BoardDive &d : dives) {
        if (d.userId == c.userId) ++own;
        ids << d.id;
        byUser[d.userId] += 1;
        // Groups temperatures in steps of two degrees under the lower bound: 17.5 gives
        // floor(8.75) * 2 = 16, the band 16–18. Floor rather than a plain cast keeps values below
        // zero in the right band: -1 falls in -2 to 0 and not in 0 to 2. Dives without a numeric
        // temperature are passed over.
        if (d.doc.contains("water_temp_c") && d.doc["water_temp_c"].is_number())
            temps[int(std::floor(d.doc["water_temp_c"].get<double>() / 2)) * 2] += 1;
    }
    out["own_log_count"] = own;
    // The limit itself is enough: with boardMinimum at 3, two dives are withheld and three are
    // shown. The account's own count is sent either way.
    out["suppressed"] = count < boardMinimum;
    Json taxa = Json::array(), waterBands = Json::array(), buddies = Json::array();
    // Totals, temperature bands and species are filled in here alone. Below the minimum the lists
    // stay empty but their keys are still sent, and log_count is missing.
    if (count >= boardMinimum) {
        out["log_count"] = count;
        for (auto it = temps.cbegin(); it != temps.cend(); ++it)
            waterBands.push_back({{"band", QStringLiteral("%1–%2 °C").arg(it.key()).arg(it.key() + 2).toStdString()},
                                  {"count", it.value()}});
        if (!ids.isEmpty()) {
            QVariantList binds;
            const QString where = inList(ids, binds);
            // Takes the five species with the highest counts over these dives; the name breaks
            // ties so the order is stable. The columns differ from those taxonJson expects, so the
            // object is built here.
            for (const Row &r : c.service.store().rows(
                     QStringLiteral("SELECT t.scientific_name, t.vernacular_nl, t.vernacular_en, t.kingdom, COUNT(*)"
                                    " FROM dive_sightings x JOIN taxa t ON t.id = x.taxon_id WHERE x.dive_id IN %1"
                                    " GROUP BY t.id ORDER BY 5 DESC, t.scientific_name LIMIT 5")
                         .arg(where),
                     binds)) {
                Json t = {{"scientific_name", r[0].toString().toStdString()},
                          {"kingdom", r[3].toString().toStdString()},
                          {"count", r[4].toLongLong()}};
                if (!r[1].isNull()) t["vernacular_nl"] = r[1].toString().toStdString();
                if (!r[2].isNull()) t["vernacular_en"] = r[2].toString().toStdString();
                taxa.push_back(t);
            }
        }
    }
    // Linked buddies are named whatever the totals.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT b.linked_user_id, b.name FROM buddies b WHERE b.user_id = ? AND b.linked_user_id IS NOT NULL"),
             {c.userId}))
        if (const qint64 n = byUser.value(r[0].toString()); n > 0)
            buddies.push_back({{"display_name", r[1].toString().toStdString()}, {"dive_count", n}});
    out["top_taxa"] = taxa;
    out["visibility_bands"] = Json::array();
    out["water_temp_bands"] = waterBands;
    out["buddies"] = buddies;
    return Reply::json(200, out);
}

// Expects id, scientific name, English name, Dutch name and kingdom in columns 0 to 4, in that
// order; scoreColumn points at the count. A query that changes its column order breaks this
// without an error. Common names that are NULL are left out.
Json taxonJson(const Row &r, int scoreColumn) {
    Json t = {{"id", r[0].toString().toStdString()},
              {"scientific_name", r[1].toString().toStdString()},
              {"kingdom", r[4].toString().toStdString()},
              {"score", r[scoreColumn].toLongLong()}};
    if (!r[2].isNull()) t["vernacular_en"] = r[2].toString().toStdString();
    if (!r[3].isNull()) t["vernacular_nl"] = r[3].toString().toStdString();
    return t;
}

// Sightings logged at or near the site, by every account, most often seen first.
Reply life(Call &c) {
    const Visible v = requireVisible(c, c.param("site"));
    Json animals = Json::array(), plants = Json::array();
    QVariantList binds;
    // Collects the family's ids first, as their marks open the condition; the position's four
    // bounds follow them below.
    const QString where = inList(siteFamily(c.service, v.id), binds);
    QString near = QStringLiteral("d.site_id IN %1").arg(where);
    // Without a position the search stays with the site and its copies.
    if (v.latitude && v.longitude) {
        near += QStringLiteral(" OR d.site_id IN (SELECT id FROM sites WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?)");
        // South, north, west and east, in the order of the two BETWEEN tests. A site at latitude
        // 12.10 takes in sites from 11.85 to 12.35.
        binds << *v.latitude - nearDegrees << *v.latitude + nearDegrees << *v.longitude - nearDegrees
              << *v.longitude + nearDegrees;
    }
    // The limit of 100 covers animals and plants together, so the split into two lists comes after
    // it. Whatever is not of the kingdom "animalia" lands among the plants.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT t.id, t.scientific_name, t.vernacular_en, t.vernacular_nl, t.kingdom, COUNT(*)"
                            " FROM dive_sightings x JOIN dives d ON d.id = x.dive_id JOIN taxa t ON t.id = x.taxon_id"
                            " WHERE %1 GROUP BY t.id ORDER BY 6 DESC, t.scientific_name LIMIT 100")
                 .arg(near),
             binds))
        (r[4].toString() == QLatin1String("animalia") ? animals : plants).push_back(taxonJson(r, 5));
    return Reply::json(200, Json{{"animals", animals}, {"plants", plants}, {"source", "obis"}});
}

// Per month: the sightings of every account here, the account's own dives and those
// shared with it, and the sea from the service's model.
Reply season(Call &c) {
    // Runs one sightings query per month and a single one for the dives, and then brings the
    // twelve months together in one loop at the end.
    const Visible v = requireVisible(c, c.param("site"));
    Store &db = c.service.store();
    QVariantList binds;
    const QString where = inList(siteFamily(c.service, v.id), binds);
    // Indexed by month number, 1 to 12; element 0 is unused, so no index needs shifting.
    qint64 observations[13] = {};
    Json monthLife = Json::object();
    for (int month = 1; month <= 12; ++month) {
        // Starts from a fresh copy for each month, because the month is bound after the ids.
        // Adding it to the shared list would pile up values from earlier months.
        QVariantList b = binds;
        // strftime returns the month as two digits in text, so March must be bound as "03"; a
        // plain 3 would not match.
        b << QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        Json animals = Json::array(), plants = Json::array();
        for (const Row &r : db.rows(
                 QStringLiteral("SELECT t.id, t.scientific_name, t.vernacular_en, t.vernacular_nl, t.kingdom, COUNT(*)"
                                " FROM dive_sightings x JOIN dives d ON d.id = x.dive_id JOIN taxa t ON t.id = x.taxon_id"
                                " WHERE d.site_id IN %1 AND strftime('%m', d.started_at / 1000, 'unixepoch') = ?"
                                " GROUP BY t.id ORDER BY 6 DESC LIMIT 8")
                     .arg(where),
                 b)) {
            observations[month] += r[5].toLongLong();
            (r[4].toString() == QLatin1String("animalia") ? animals : plants).push_back(taxonJson(r, 5));
        }
        // Months without sightings have no key here. The keys are plain numbers such as "3",
        // without the leading zero used in the query.
        if (!animals.empty() || !plants.empty())
            monthLife[std::to_string(month)] = Json{{"animals", animals}, {"plants", plants}};
    }
    // Skips the unused element 0 and takes the busiest month, against which the others are
    // measured.
    const qint64 most = *std::max_element(observations + 1, observations + 13);
    Json months = Json::array(), dives = Json::array(), climate = Json::array();
    qint64 own[13] = {}, visible[13] = {};
    // Three times the same account for three separate marks: the own-or-not column, the ownership
    // test and the share test. The site ids come after them.
    QVariantList diveBinds{c.userId, c.userId, c.userId};
    const QString diveWhere = inList(siteFamily(c.service, v.id), diveBinds);
    // The second column is 1 for the account's own dive and 0 for one shared with it, and decides
    // which of the two arrays is raised. Dives of others that were not shared do not come in.
    for (const Row &r : db.rows(QStringLiteral("SELECT CAST(strftime('%m', d.started_at / 1000, 'unixepoch') AS INTEGER),"
                                               " d.user_id = ? FROM dives d WHERE (d.user_id = ? OR EXISTS (SELECT 1 FROM shares x"
                                               " WHERE x.kind = 'dive' AND x.target_id = d.id AND x.grantee_id = ?))"
                                               " AND d.site_id IN %1")
                                    .arg(diveWhere),
                                diveBinds)) {
        // Keeps the index inside the array whatever the database returns; a NULL month would read
        // as 0 and is counted under 1.
        const int m = std::clamp(r[0].toInt(), 1, 12);
        (r[1].toBool() ? own : visible)[m] += 1;
    }
    // Starting at 1 rules out a division by zero when nobody dived here.
    qint64 mostDives = 1;
    for (int m = 1; m <= 12; ++m) mostDives = std::max(mostDives, own[m] + visible[m]);
    for (int m = 1; m <= 12; ++m) {
        // Sent for all twelve months, also the empty ones. Relative is the share of the busiest
        // month: 5 sightings against 20 gives 0.25, and without sightings it stays 0.
        months.push_back({{"month", m}, {"observations", observations[m]},
                          {"relative", most > 0 ? double(observations[m]) / double(most) : 0.0}});
        // Unlike the months list, this one skips months without dives, so a reader must go by the
        // month number and not by the position.
        if (own[m] + visible[m] > 0)
            dives.push_back({{"month", m}, {"own", own[m]}, {"visible", visible[m]},
                             {"relative", double(own[m] + visible[m]) / double(mostDives)}});
        // The model needs just a latitude. Without one the climate list stays empty.
        if (v.latitude)
            climate.push_back({{"month", m}, {"sst_c", seaTemperature(*v.latitude, m)},
                               {"wave_height_m", waveHeight(*v.latitude, m)}});
    }
    qint64 total = 0;
    for (int m = 1; m <= 12; ++m) total += observations[m];
    // Sparse means one to nine sightings over the year. None at all is not sparse: the flag is
    // false and the months are zero.
    return Reply::json(200, Json{{"months", months},
                                 {"month_life", monthLife},
                                 {"climate", climate},
                                 {"climate_source", "model"},
                                 {"dives", dives},
                                 {"sparse", total > 0 && total < 10},
                                 {"source", "logbook"}});
}

// An area wider than this (degrees of longitude or latitude) has no season of its own.
constexpr double areaSeasonMaxSpan = 30.0;

// Turns a box that could not be read into a 400, so areaSeason can count on having four bounds.
BboxQuery areaSeasonBoxOf(const Call &c) {
    if (const std::optional<BboxQuery> box = bboxQueryOf(c)) return *box;
    throw HttpError(400, QStringLiteral("bbox"), QStringLiteral("Four numbers are needed"));
}

// Per month for an area of the globe: the sightings logged at any site inside it (own,
// shared, the catalogue's), the account's own dives and those shared with it there, and
// the sea at the area's middle from the service's model.
Reply areaSeason(Call &c) {
    const BboxQuery box = areaSeasonBoxOf(c);
    // Sent back exactly as it was asked, so the client can match the answer to its request.
    const std::string bboxText = c.request.queryValue(QStringLiteral("bbox")).toStdString();
    const double midLat = (box.south + box.north) / 2;
    // Half the box's diagonal in kilometres, at 111.2 km per degree. Degrees of longitude shrink
    // towards the poles, hence the cosine of the middle latitude. A box of 2 by 2 degrees around
    // the equator gives 2.83 * 111.2 / 2, or 157 km.
    const qint64 radiusKm = std::llround(std::hypot((box.east - box.west) * std::cos(midLat * pi / 180), box.north - box.south)
                                       * 111.2 / 2);
    // Answers before the database is touched. The lists are empty but present, and too_wide tells
    // this apart from an area without sightings. A span of exactly 30 degrees is still handled.
    if (box.east - box.west > areaSeasonMaxSpan || box.north - box.south > areaSeasonMaxSpan)
        return Reply::json(200, Json{{"months", Json::array()}, {"month_life", Json::object()}, {"climate", Json::array()},
                                     {"dives", Json::array()}, {"sparse", false}, {"too_wide", true},
                                     {"bbox", bboxText}, {"radius_km", radiusKm}, {"source", "logbook"}});
    Store &db = c.service.store();
    // A dive can point at a site in one of three tables, so the box is tested against each. UNION
    // drops an id that occurs in more than one of them.
    const QString inBox = QStringLiteral(
        "(SELECT id FROM sites WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?"
        " UNION SELECT id FROM catalog_sites WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?"
        " UNION SELECT id FROM globe_catalog_sites WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?)");
    QVariantList boxBinds;
    // Four bounds for each of the three SELECTs above. Adding a table there means raising this
    // count too, or the later values shift to the wrong marks.
    for (int i = 0; i < 3; ++i) boxBinds << box.south << box.north << box.west << box.east;
    qint64 observations[13] = {};
    Json monthLife = Json::object();
    for (int month = 1; month <= 12; ++month) {
        QVariantList b = boxBinds;
        b << QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        Json animals = Json::array(), plants = Json::array();
        // Has no limit, because the month's total must count every species; the lists shown are
        // cut to length in the loop instead.
        for (const Row &r : db.rows(
                 QStringLiteral("SELECT t.id, t.scientific_name, t.vernacular_en, t.vernacular_nl, t.kingdom, COUNT(*)"
                                " FROM dive_sightings x JOIN dives d ON d.id = x.dive_id JOIN taxa t ON t.id = x.taxon_id"
                                " WHERE d.site_id IN %1 AND strftime('%m', d.started_at / 1000, 'unixepoch') = ?"
                                " GROUP BY t.id ORDER BY 6 DESC, t.scientific_name")
                     .arg(inBox),
                 b)) {
            observations[month] += r[5].toLongLong();
            Json &list = r[4].toString() == QLatin1String("animalia") ? animals : plants;
            // Rows arrive with the highest counts first, so the eight kept per list are the ones
            // seen most. The animals do not use up the plants' places.
            if (list.size() < 8) list.push_back(taxonJson(r, 5));
        }
        if (!animals.empty() || !plants.empty())
            monthLife[std::to_string(month)] = Json{{"animals", animals}, {"plants", plants}};
    }
    qint64 own[13] = {}, visible[13] = {};
    QVariantList diveBinds{c.userId, c.userId, c.userId};
    // Appends the twelve bounds one by one behind the three account ids, matching the query, where
    // the box comes last.
    diveBinds << boxBinds;
    for (const Row &r : db.rows(QStringLiteral("SELECT CAST(strftime('%m', d.started_at / 1000, 'unixepoch') AS INTEGER),"
                                               " d.user_id = ? FROM dives d WHERE (d.user_id = ? OR EXISTS (SELECT 1"
                                               " FROM shares x WHERE x.kind = 'dive' AND x.target_id = d.id"
                                               " AND x.grantee_id = ?)) AND d.site_id IN %1")
                                    .arg(inBox),
                                diveBinds)) {
        const int m = std::clamp(r[0].toInt(), 1, 12);
        (r[1].toBool() ? own : visible)[m] += 1;
    }
    // Measures sightings against the busiest month; the dives get their own maximum, which starts
    // at 1 so it can serve as a divisor.
    const qint64 most = *std::max_element(observations + 1, observations + 13);
    qint64 mostDives = 1, total = 0;
    for (int m = 1; m <= 12; ++m) {
        mostDives = std::max(mostDives, own[m] + visible[m]);
        total += observations[m];
    }
    Json months = Json::array(), dives = Json::array(), climate = Json::array();
    for (int m = 1; m <= 12; ++m) {
        months.push_back({{"month", m}, {"observations", observations[m]},
                          {"relative", most > 0 ? double(observations[m]) / double(most) : 0.0}});
        if (own[m] + visible[m] > 0)
            dives.push_back({{"month", m}, {"own", own[m]}, {"visible", visible[m]},
                             {"relative", double(own[m] + visible[m]) / double(mostDives)}});
        // The box has a middle latitude whatever it holds, so the climate covers all twelve months
        // here.
        climate.push_back({{"month", m}, {"sst_c", seaTemperature(midLat, m)}, {"wave_height_m", waveHeight(midLat, m)}});
    }
    return Reply::json(200, Json{{"months", months},
                                 {"month_life", monthLife},
                                 {"climate", climate},
                                 {"climate_source", "model"},
                                 {"dives", dives},
                                 {"sparse", total > 0 && total < 10},
                                 {"too_wide", false},
                                 {"bbox", bboxText},
                                 {"radius_km", radiusKm},
                                 {"source", "logbook"}});
}

// Makes an own site out of a catalogue or shared one and records where it came from. The copy
// takes the name, place and water facts, and the original stays as it is.
Reply copy(Call &c) {
    const Visible v = requireVisible(c, c.param("site"));
    const Json body = c.body();
    const bool move = Fields(body).optFlag("move_my_dives").value_or(false);
    if (v.source == QLatin1String("own")) throw HttpError(400, QStringLiteral("An own site is not copied"));
    Store &db = c.service.store();
    const QString id = newId();
    // The origin as siteFamily and the page read it. The name and owner are written down as they
    // are now, so the copy can still show them if the original changes later.
    Json from = {{"kind", v.source == QLatin1String("catalog") ? "catalog" : "buddy"},
                 {"site_id", v.id.toStdString()},
                 {"name", v.name.toStdString()},
                 {"precise", true},
                 {"at", instantJson(Service::now())}};
    if (v.source == QLatin1String("shared")) from["owner_name"] = v.ownerName.toStdString();
    qint64 moved = 0;
    db.write([&] {
        // The origin is wrapped in an outer object under copied_from, because siteFamily looks for
        // $.copied_from.site_id. Storing it without the wrapper would leave the copy out of the
        // original's family.
        db.exec(QStringLiteral("INSERT INTO sites (id, user_id, name, country_code, region, water_type, altitude_class,"
                               " latitude, longitude, created_at, copied_from) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, c.userId, v.name, orNullVariant(v.countryCode), orNullVariant(v.region), orNullVariant(v.waterType),
                 orNullVariant(v.altitudeClass), v.latitude ? QVariant(*v.latitude) : QVariant(),
                 v.longitude ? QVariant(*v.longitude) : QVariant(), Service::now(),
                 QString::fromStdString(Json{{"copied_from", from}}.dump())});
        // Leaves the lambda, not the route: the site has been inserted and the answer below is
        // still sent, with moved at 0.
        if (!move) return;
        // Moves the account's dives logged directly at the original. Dives at an earlier copy stay
        // where they are, and other divers' dives are not touched.
        for (const Row &r : db.rows(QStringLiteral("SELECT id, doc FROM dives WHERE user_id = ? AND site_id = ?"),
                                    {c.userId, v.id})) {
            Json doc = parsed(r[1]);
            // The site is held twice, in the column that queries use and inside the dive's
            // document, so both have to change together.
            doc["site_id"] = id.toStdString();
            db.exec(QStringLiteral("UPDATE dives SET site_id = ?, doc = ?, updated_at = ? WHERE id = ?"),
                    {id, QString::fromStdString(doc.dump()), Service::now(), r[0]});
            ++moved;
        }
    });
    Json out = {{"id", id.toStdString()}, {"name", v.name.toStdString()}, {"source", "own"}, {"moved_dives", moved}};
    if (v.latitude) out["latitude"] = *v.latitude;
    if (v.longitude) out["longitude"] = *v.longitude;
    return Reply::json(200, out);
}

// An own site tied to a catalogue site becomes one of its copies: the catalogue's page
// counts its dives, and the site keeps its dives, photos and fields. The answer is the own
// site, now showing where it comes from.
Reply linkCatalog(Call &c) {
    Store &db = c.service.store();
    const QString siteId = c.param("site");
    // Asks for ownership rather than visibility, since this changes the site; a shared site is
    // answered as not found.
    const auto own = db.row(QStringLiteral("SELECT name, copied_from FROM sites WHERE id = ? AND user_id = ?"),
                            {siteId, c.userId});
    if (!own) notFound();
    const Json body = c.body();
    const QString catalogId = Fields(body).text("catalog_site_id", 100);
    const auto catalog = db.row(QStringLiteral("SELECT name FROM catalog_sites WHERE id = ?"), {catalogId});
    if (!catalog) throw HttpError(400, QStringLiteral("Pick a site of the catalogue"));
    // Starts from what the column holds, so other keys survive. Just copied_from is replaced,
    // which means that linking again swaps the earlier origin for the new one.
    Json doc = parsed((*own)[1]);
    doc["copied_from"] = {{"kind", "catalog"},
                          {"site_id", catalogId.toStdString()},
                          {"name", (*catalog)[0].toString().toStdString()},
                          {"precise", true},
                          {"at", instantJson(Service::now())}};
    // From here on siteFamily finds this site under the catalogue's id, which is what makes its
    // dives count on that page.
    db.exec(QStringLiteral("UPDATE sites SET copied_from = ? WHERE id = ? AND user_id = ?"),
            {QString::fromStdString(doc.dump()), siteId, c.userId});
    return Reply::json(200, Json{{"id", siteId.toStdString()}, {"name", (*own)[0].toString().toStdString()}, {"source", "own"}});
}

// Stores a suggestion as a pending row holding just the fields that were sent. The site itself is
// not changed here.
Reply correction(Call &c) {
    const Visible v = requireVisible(c, c.param("site"));
    if (v.source == QLatin1String("own")) throw HttpError(400, QStringLiteral("Change your own site directly"));
    const Json body = c.body();
    const Fields f(body);
    Json doc = Json::object();
    if (const auto name = f.optText("name", 200)) doc["name"] = name->trimmed().toStdString();
    if (const auto region = f.optText("region", 120)) doc["region"] = region->trimmed().toStdString();
    if (const auto code = f.optText("country_code", 2)) {
        // The read above limits the length to two, so this catches the shorter ones.
        if (code->size() != 2) f.refuse("country_code", "must be two letters");
        doc["country_code"] = code->toUpper().toStdString();
    }
    const auto lat = f.optNumber("latitude", -90, 90);
    const auto lon = f.optNumber("longitude", -180, 180);
    // Half a position is refused. After this check, testing the latitude alone is enough to use
    // both.
    if (lat.has_value() != lon.has_value()) f.refuse("latitude", "comes with a longitude");
    if (lat) {
        doc["latitude"] = *lat;
        doc["longitude"] = *lon;
    }
    if (const auto note = f.optText("note", 280)) doc["note"] = note->trimmed().toStdString();
    if (doc.empty()) throw HttpError(400, QStringLiteral("Nothing to change"));
    Store &db = c.service.store();
    // One waiting suggestion per account and site. Other accounts may have theirs for the same
    // site, and a new one is possible once the status is no longer pending.
    if (db.row(QStringLiteral("SELECT 1 FROM site_corrections WHERE user_id = ? AND site_id = ? AND status = 'pending'"),
               {c.userId, v.id}))
        throw HttpError(409, QStringLiteral("A suggestion for this site is already waiting"));
    const QString id = newId();
    db.exec(QStringLiteral("INSERT INTO site_corrections (id, user_id, site_id, doc, status, created_at)"
                           " VALUES (?, ?, ?, ?, 'pending', ?)"),
            {id, c.userId, v.id, QString::fromStdString(doc.dump()), Service::now()});
    return Reply::json(201, Json{{"id", id.toStdString()}, {"status", "pending"}});
}

// The longest texts the diver may keep with the horizon.
constexpr int horizonTitleLength = 120;
constexpr int horizonSeasonLength = 120;
constexpr int horizonSiteNoteLength = 280;
constexpr int horizonTripNoteLength = 500;

// The account's board: its trips in the order they were planned, then every wished-for
// site in the order it was added. A trip counts its sites and how many of them were dived,
// and shows its sites' photos.
Json horizonJson(Call &c) {
    // Goes through the sites first and gathers the facts per trip along the way, then writes the
    // trips with those facts. The order matters: a trip's counts, countries and photos are
    // complete only after the last site.
    Store &db = c.service.store();
    struct HorizonTripFacts {
        qint64 sites = 0, dived = 0;
        QStringList countries, photos;
    };
    QHash<QString, HorizonTripFacts> facts;
    Json sites = Json::array();
    // The rowid settles the order of entries made in the same millisecond, so the list does not
    // jump between requests.
    for (const Row &r : db.rows(QStringLiteral("SELECT id, site_id, trip_id, note, priority FROM horizon_sites"
                                               " WHERE user_id = ? ORDER BY created_at, rowid"),
                                {c.userId})) {
        Json entry = {{"id", r[0].toString().toStdString()},
                      {"site_id", r[1].toString().toStdString()},
                      {"priority", r[4].toInt() != 0}};
        if (const auto note = optText(r[3])) entry["note"] = note->toStdString();
        const std::optional<QString> tripId = optText(r[2]);
        bool dived = false;
        std::optional<QString> photo;
        // Visibility is asked again on each read. When a share was taken back, the entry stays
        // with its ids, note and mark but without name, place or photo; it counts as not dived and
        // is still part of the trip's site count.
        if (const auto v = findVisible(c, r[1].toString())) {
            entry["name"] = v->name.toStdString();
            if (v->countryCode) entry["country_code"] = v->countryCode->toStdString();
            if (v->region) entry["region"] = v->region->toStdString();
            if (v->waterType) entry["water_type"] = v->waterType->toStdString();
            if (v->latitude && v->longitude) {
                entry["latitude"] = *v->latitude;
                entry["longitude"] = *v->longitude;
            }
            // Holds a copy of the catalogue part, or null when there is none; the type checks
            // below then skip the depth.
            const Json &catalog = v->doc.contains("catalog") ? v->doc["catalog"] : Json();
            if (catalog.is_object() && catalog.contains("max_depth_m") && catalog["max_depth_m"].is_number())
                entry["max_depth_m"] = catalog["max_depth_m"];
            const QStringList family = siteFamily(c.service, v->id);
            // The same choice as on the site's page: an own site shows photos from its own dives,
            // another site also those from the diver's copies of it.
            const QStringList photoFamily = v->source == QLatin1String("own") ? QStringList{v->id} : family;
            // One picture is enough for the board, and it must be a stored image, since the board
            // shows it directly.
            if (const QStringList photos = sitePhotoUrls(c, *v, photoFamily, 1, true); !photos.isEmpty()) {
                photo = photos.first();
                entry["photo_url"] = photo->toStdString();
            }
            // Dived: the diver logged a dive at the site or at an own copy of it.
            QVariantList binds{c.userId};
            const QString familyList = inList(family, binds);
            dived = db.row(
                          QStringLiteral("SELECT 1 FROM dives WHERE user_id = ? AND site_id IN %1 LIMIT 1").arg(familyList),
                          binds)
                        .has_value();
            if (tripId) {
                HorizonTripFacts &f = facts[*tripId];
                // Lists each country once, in the order its first site was added.
                if (v->countryCode && !f.countries.contains(*v->countryCode)) f.countries << *v->countryCode;
            }
        }
        entry["dived"] = dived;
        if (tripId) {
            entry["trip_id"] = tripId->toStdString();
            HorizonTripFacts &f = facts[*tripId];
            // Counted outside the visibility test, so a site that can no longer be seen does not
            // drop out of the trip's total.
            ++f.sites;
            if (dived) ++f.dived;
            if (photo && !f.photos.contains(*photo)) f.photos << *photo;
        }
        sites.push_back(entry);
    }
    Json trips = Json::array();
    qint64 sort = 0;
    // The join also asks that the operator is the account's own. If it is gone or belongs to
    // someone else the name is NULL, and both operator keys are left out below.
    for (const Row &r : db.rows(QStringLiteral("SELECT t.id, t.title, t.operator_id, o.name, t.season_note, t.target_year,"
                                               " t.note FROM horizon_trips t"
                                               " LEFT JOIN operators o ON o.id = t.operator_id AND o.user_id = t.user_id"
                                               " WHERE t.user_id = ? ORDER BY t.created_at, t.rowid"),
                                {c.userId})) {
        const QString id = r[0].toString();
        // value() returns an empty set of facts for a trip without sites, so it shows zeros and
        // empty lists.
        const HorizonTripFacts f = facts.value(id);
        // The position is numbered from 0 as the trips are read and is not stored, so removing a
        // trip closes the gap.
        Json trip = {{"id", id.toStdString()}, {"title", r[1].toString().toStdString()}, {"sort", sort++},
                     {"site_count", f.sites}, {"dived_count", f.dived}};
        if (const auto season = optText(r[4])) trip["season_note"] = season->toStdString();
        if (!r[5].isNull()) trip["target_year"] = r[5].toLongLong();
        if (const auto note = optText(r[6])) trip["note"] = note->toStdString();
        if (!r[3].isNull()) {
            trip["operator_id"] = r[2].toString().toStdString();
            trip["operator_name"] = r[3].toString().toStdString();
        }
        Json countries = Json::array(), photos = Json::array();
        for (const QString &code : f.countries) countries.push_back(code.toStdString());
        for (const QString &url : f.photos) photos.push_back(url.toStdString());
        trip["country_codes"] = countries;
        trip["photo_urls"] = photos;
        trips.push_back(trip);
    }
    return Json{{"trips", trips}, {"sites", sites}};
}

// A trip id of the request that must name one of the account's trips: 422 otherwise.
QString horizonTripOf(Call &c, const Fields &f, const char *key) {
    // Checks the owner along with the id, so a trip of another account is refused just like one
    // that does not exist.
    const QString tripId = f.text(key, 100);
    if (!c.service.store().row(QStringLiteral("SELECT 1 FROM horizon_trips WHERE id = ? AND user_id = ?"),
                               {tripId, c.userId}))
        f.refuse(key, "is not one of your trips");
    return tripId;
}

// A text the diver keeps, trimmed; blank or null keeps none.
std::optional<QString> horizonText(const Fields &f, const char *key, int maxLength) {
    // Gives no value for absent, null and blank alike; orNullVariant then stores NULL. A caller
    // that must tell absent from cleared has to ask has() first, as setText does.
    const auto text = f.optText(key, maxLength);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed();
}

std::optional<qint64> horizonYear(const Fields &f) { return f.optInteger("target_year", 1000, 9999); }

// The columns a change sets, with their values; a key that is sent (also as null) is set.
struct HorizonChange {
    // Collects the columns of an UPDATE and their values side by side. The two lists must grow
    // together, since the values are matched to the marks by position.
    QStringList sets;
    QVariantList binds;
    void set(const char *column, QVariant value) {
        // Column names go into the SQL text as they are, so they must come from the code and not
        // from a request; the values are bound.
        sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        binds << std::move(value);
    }
    void setText(const Fields &f, const char *key, int maxLength) {
        // A key that is absent leaves the column alone, while one sent as null or blank clears it.
        if (f.has(key)) set(key, orNullVariant(horizonText(f, key, maxLength)));
    }
    void setYear(const Fields &f) {
        // The same rule as for texts: absent changes nothing, and a year sent as null stores NULL.
        if (!f.has("target_year")) return;
        const auto year = horizonYear(f);
        set("target_year", year ? QVariant(*year) : QVariant());
    }
    // Runs it on the account's row; 422 when the body changes nothing.
    void apply(Call &c, const char *table, const QString &id) {
        if (sets.isEmpty()) throw HttpError(422, QStringLiteral("Nothing to change"));
        // The row's id and its owner are bound last, because WHERE follows the SET list. This
        // changes the collected values, so apply can run once per change.
        binds << id << c.userId;
        if (c.service.store().exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND user_id = ?")
                                       .arg(QString::fromLatin1(table), sets.join(QStringLiteral(", "))),
                                   binds) == 0)
            notFound();
    }
};

Reply getHorizon(Call &c) { return Reply::json(200, horizonJson(c)); }

// Checks the trip, the texts and the site's visibility before writing. Like the other horizon
// writes, it answers with the whole board, so the client needs no second request.
Reply addHorizonSite(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString siteId = f.text("site_id", 100);
    std::optional<QString> tripId;
    if (f.value("trip_id")) tripId = horizonTripOf(c, f, "trip_id");
    const bool priority = f.optFlag("priority").value_or(false);
    const std::optional<QString> note = horizonText(f, "note", horizonSiteNoteLength);
    requireVisible(c, siteId);
    Store &db = c.service.store();
    // A site is on the horizon once; adding it again into a trip moves it there, and it
    // keeps its note and mark.
    if (const auto row = db.row(QStringLiteral("SELECT id FROM horizon_sites WHERE user_id = ? AND site_id = ?"),
                                {c.userId, siteId})) {
        // Without a trip in the request, adding a site that is already there changes nothing and
        // still answers 201. Note and priority from the request are used for a new entry only.
        if (tripId)
            db.exec(QStringLiteral("UPDATE horizon_sites SET trip_id = ? WHERE id = ?"), {*tripId, (*row)[0]});
    } else {
        db.exec(QStringLiteral("INSERT INTO horizon_sites (id, user_id, site_id, created_at, trip_id, note, priority)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {newId(), c.userId, siteId, Service::now(), tripId ? QVariant(*tripId) : QVariant(), orNullVariant(note),
                 priority ? 1 : 0});
    }
    return Reply::json(201, horizonJson(c));
}

Reply patchHorizonSite(Call &c) {
    // Another account's entry is unknown here, whatever the body says.
    const QString entry = c.param("entry");
    // Comes before the body is read, so an unknown entry gives not found even when the body has
    // errors too.
    if (!c.service.store().row(QStringLiteral("SELECT 1 FROM horizon_sites WHERE id = ? AND user_id = ?"),
                               {entry, c.userId}))
        notFound();
    const Json body = c.body();
    const Fields f(body);
    HorizonChange change;
    // Clearing wins when both are sent, and the trip_id is then not even checked.
    if (f.optFlag("clear_trip").value_or(false))
        change.set("trip_id", QVariant());
    else if (f.value("trip_id"))
        change.set("trip_id", horizonTripOf(c, f, "trip_id"));
    change.setText(f, "note", horizonSiteNoteLength);
    // Stored as 1 or 0. An absent flag leaves the mark as it was.
    if (const auto priority = f.optFlag("priority")) change.set("priority", *priority ? 1 : 0);
    change.apply(c, "horizon_sites", entry);
    return Reply::json(200, horizonJson(c));
}

Reply deleteHorizonSite(Call &c) {
    // Removes the wish and nothing else. The owner in the condition makes another account's entry
    // look missing.
    if (c.service.store().exec(QStringLiteral("DELETE FROM horizon_sites WHERE id = ? AND user_id = ?"),
                               {c.param("entry"), c.userId}) == 0)
        notFound();
    return Reply::json(200, horizonJson(c));
}

Reply createHorizonTrip(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    // The title is the one text a trip must have; the season, year and note read below are
    // optional and become NULL when absent.
    const QString title = f.text("title", horizonTitleLength).trimmed();
    const std::optional<QString> season = horizonText(f, "season_note", horizonSeasonLength);
    const std::optional<qint64> year = horizonYear(f);
    const std::optional<QString> note = horizonText(f, "note", horizonTripNoteLength);
    c.service.store().exec(QStringLiteral("INSERT INTO horizon_trips (id, user_id, title, created_at, season_note,"
                                          " target_year, note) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {newId(), c.userId, title, Service::now(), orNullVariant(season),
                            year ? QVariant(*year) : QVariant(), orNullVariant(note)});
    return Reply::json(201, horizonJson(c));
}

Reply patchHorizonTrip(Call &c) {
    const QString trip = c.param("trip");
    // The same order as for an entry: ownership first, then the body.
    if (!c.service.store().row(QStringLiteral("SELECT 1 FROM horizon_trips WHERE id = ? AND user_id = ?"),
                               {trip, c.userId}))
        notFound();
    const Json body = c.body();
    const Fields f(body);
    HorizonChange change;
    // Clearing goes before setting here too, so an operator_id sent along with the flag is
    // ignored.
    if (f.optFlag("clear_operator").value_or(false)) {
        change.set("operator_id", QVariant());
    } else if (f.value("operator_id")) {
        const QString operatorId = f.text("operator_id", 100);
        // The operator must be one of the account's own, matching the join in horizonJson, which
        // would otherwise hide it.
        if (!c.service.store().row(QStringLiteral("SELECT 1 FROM operators WHERE id = ? AND user_id = ?"),
                                   {operatorId, c.userId}))
            f.refuse("operator_id", "is not one of your dive schools");
        change.set("operator_id", operatorId);
    }
    // Read with text() instead of setText(), so the title does not take the path on which a blank
    // text turns into NULL.
    if (f.has("title")) change.set("title", f.text("title", horizonTitleLength).trimmed());
    change.setText(f, "season_note", horizonSeasonLength);
    change.setYear(f);
    change.setText(f, "note", horizonTripNoteLength);
    change.apply(c, "horizon_trips", trip);
    return Reply::json(200, horizonJson(c));
}

// The trip's sites stay on the horizon, without a trip.
Reply deleteHorizonTrip(Call &c) {
    Store &db = c.service.store();
    const QString tripId = c.param("trip");
    // Deletes first, since its row count shows whether the trip was the account's. The sites are
    // not detached until that is certain.
    if (db.exec(QStringLiteral("DELETE FROM horizon_trips WHERE id = ? AND user_id = ?"), {tripId, c.userId}) == 0)
        notFound();
    // Without this the entries would keep naming a trip that no longer exists.
    db.exec(QStringLiteral("UPDATE horizon_sites SET trip_id = NULL WHERE trip_id = ? AND user_id = ?"), {tripId, c.userId});
    return Reply::json(200, horizonJson(c));
}

} // namespace sitepage

// A buddy's or the catalogue's site is seen but not changed.
bool siteSeenNotOwned(Call &c, const QString &id) {
    // True for a site that may be read but not edited. An own site gives false, and so does one
    // that cannot be seen, so false alone does not mean that the account owns it.
    const auto v = sitepage::findVisible(c, id);
    return v && v->source != QLatin1String("own");
}

void addSitePageRoutes(Router &r) {
    // The names between braces are the ones the handlers pass to c.param(), so the two must be
    // changed together.
    r.add("GET", QStringLiteral("/sites/{site}"), sitepage::getDetail);
    r.add("GET", QStringLiteral("/sites/{site}/life"), sitepage::life);
    r.add("GET", QStringLiteral("/sites/{site}/board"), sitepage::board);
    r.add("GET", QStringLiteral("/sites/{site}/season"), sitepage::season);
    // Sits outside /sites because it takes a box from the query instead of a site id.
    r.add("GET", QStringLiteral("/globe/season"), sitepage::areaSeason);
    r.add("POST", QStringLiteral("/sites/{site}/copy"), sitepage::copy);
    r.add("POST", QStringLiteral("/sites/{site}/link-catalog"), sitepage::linkCatalog);
    r.add("POST", QStringLiteral("/sites/{site}/corrections"), sitepage::correction);
    // The horizon routes work on the calling account's own rows and carry no user id in the path.
    r.add("GET", QStringLiteral("/me/horizon"), sitepage::getHorizon);
    r.add("POST", QStringLiteral("/me/horizon/sites"), sitepage::addHorizonSite);
    r.add("DELETE", QStringLiteral("/me/horizon/sites/{entry}"), sitepage::deleteHorizonSite);
    r.add("PATCH", QStringLiteral("/me/horizon/sites/{entry}"), sitepage::patchHorizonSite);
    r.add("POST", QStringLiteral("/me/horizon/trips"), sitepage::createHorizonTrip);
    r.add("PATCH", QStringLiteral("/me/horizon/trips/{trip}"), sitepage::patchHorizonTrip);
    r.add("DELETE", QStringLiteral("/me/horizon/trips/{trip}"), sitepage::deleteHorizonTrip);
}

} // namespace localservice
