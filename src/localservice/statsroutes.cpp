// The account's figures worked out from its logbook: the dashboard and the statistics of
// a period. One scan of the dives in the period gives every figure; a 10,000-dive account
// is answered from the figures the database keeps of each dive, in start order, without
// sorting or reading the dives' documents.
#include "accounts.h"
#include "fields.h"
#include "router.h"
#include "service.h"
#include "statsscan.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Keeps the key in the answer with a null value, where other optional figures are left out
// altogether.
Json orNull(const std::optional<double> &v) {
    return v ? Json(*v) : Json(nullptr);
}

// A running minimum, maximum and mean that needs no list of values. Adding 12 and then 30 gives
// min 12, avg 21 and max 30.
struct Aggregate {
    double min = std::numeric_limits<double>::max();
    // lowest() is the most negative double, while min() would be the smallest positive one and
    // would hide a maximum below zero.
    double max = std::numeric_limits<double>::lowest();
    double sum = 0;
    qint64 count = 0;
    void add(double v) {
        min = std::min(min, v);
        max = std::max(max, v);
        sum += v;
        ++count;
    }
    // Needs at least one value: with a count of 0 the mean is 0/0 and the bounds are still their
    // starting extremes. statsOf checks count before each call.
    Json json() const { return Json{{"min", min}, {"avg", sum / double(count)}, {"max", max}}; }
};

// Every record carries whichever of the three measures the dive has, not just the one it was
// chosen for, so the deepest dive also shows its duration and water temperature when known.
Json recordJson(const ScannedDive &d) {
    Json r = {{"dive_id", d.id.toStdString()}, {"started_at", instantJson(d.startedAt)}};
    r["site_name"] = d.siteName.isEmpty() ? Json(nullptr) : Json(d.siteName.toStdString());
    if (d.maxDepthM) r["value_m"] = *d.maxDepthM;
    if (d.durationS) r["value_s"] = *d.durationS;
    if (d.waterTempC) r["value_c"] = *d.waterTempC;
    return r;
}

// Turns counts into the top five, most dives first and equal counts by name. QHash has no fixed
// order, so the entries are copied to a list and sorted. With withCode the hash key goes out as
// the code; for sites the key is an internal id and stays out.
template <typename Key> Json ranked(const QHash<Key, std::pair<QString, qint64>> &counts, bool withCode) {
    QList<std::pair<Key, std::pair<QString, qint64>>> list;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        list.append({it.key(), it.value()});
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        if (a.second.second != b.second.second) return a.second.second > b.second.second;
        return a.second.first < b.second.first;
    });
    Json out = Json::array();
    for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), 5); ++i) {
        Json row = {{"name", list[i].second.first.toStdString()}, {"dives", list[i].second.second}};
        if (withCode) row["code"] = QString(list[i].first).toStdString();
        out.push_back(std::move(row));
    }
    return out;
}

// "all", "year" (the current one) or a year such as "2023"; anything else is refused. A year
// runs from local midnight of 1 January to the next.
std::pair<std::optional<qint64>, std::optional<qint64>> periodBounds(const QString &period,
                                                                     LocalCalendar &calendar) {
    // Two empty bounds mean no limit on either side, and a period left out counts as "all".
    if (period.isEmpty() || period == QLatin1String("all")) return {std::nullopt, std::nullopt};
    int year = 0;
    if (period == QLatin1String("year")) {
        year = calendar.today().year();
    } else {
        bool ok = false;
        year = period.toInt(&ok);
        // The length check refuses spellings that toInt would accept, such as "02023" for 2023.
        if (!ok || period.size() != 4 || year < 1900 || year > 2999)
            throw HttpError(422, QStringLiteral("period"), QStringLiteral("Unknown period"));
    }
    // For "2023" these are the starts of 2023 and 2024. Asking the calendar for both leaves leap
    // years and clock changes to it.
    return {calendar.startOfYear(year), calendar.startOfYear(year + 1)};
}

// The period limits the dives that are scanned, but not the call for the years, which gets no
// bounds. An invalid period is refused before either is read.
Reply stats(Call &c) {
    LocalCalendar calendar;
    const auto [from, until] = periodBounds(c.request.queryValue(QStringLiteral("period")), calendar);
    Json years = yearsAvailable(c.service, c.userId, calendar);
    return Reply::json(200, statsOf(scanDives(c.service, c.userId, from, until), std::move(years), calendar));
}

// Collects the dashboard in two parts: one pass over all the account's dives for the counts, then
// separate queries for the cover, species, buddies and certification. Blocks such as last_dive and
// last_species are left out when there is nothing to show.
Reply dashboard(Call &c) {
    Store &db = c.service.store();
    const QList<ScannedDive> dives = scanDives(c.service, c.userId, std::nullopt, std::nullopt);
    LocalCalendar calendar;
    const QDate today = calendar.today();
    // Dives logged ahead of time count in their own year, not in this one.
    const qint64 yearStart = calendar.startOfYear(today.year());
    const qint64 yearEnd = calendar.startOfYear(today.year() + 1);
    QSet<QString> sites, countries;
    qint64 total = 0, thisYear = 0;
    std::optional<double> deepest;
    QHash<QString, qint64> perMonth;
    for (const ScannedDive &d : dives) {
        if (!d.siteId.isEmpty()) sites.insert(d.siteId);
        if (!d.countryCode.isEmpty()) countries.insert(d.countryCode);
        total += d.durationS.value_or(0);
        if (d.startedAt >= yearStart && d.startedAt < yearEnd) ++thisYear;
        // The depth is tested before it is compared, so a dive without one neither counts as 0 nor
        // replaces a known maximum.
        if (d.maxDepthM && (!deepest || *d.maxDepthM > *deepest)) deepest = d.maxDepthM;
        // The same calendar and the same text form are used here and for the list of months below;
        // the two must agree, or the lookup finds nothing.
        perMonth[calendar.dateOf(d.startedAt).toString(QStringLiteral("yyyy-MM"))] += 1;
    }
    Json months = Json::array();
    const QDate thisMonth(today.year(), today.month(), 1);
    // Twelve months, oldest first and ending with the current one: in March 2024 the list runs
    // from 2023-04 to 2024-03. value() gives 0 for a month without dives, so no month is missing.
    for (int back = 11; back >= 0; --back) {
        const QString ym = thisMonth.addMonths(-back).toString(QStringLiteral("yyyy-MM"));
        months.push_back({{"ym", ym.toStdString()}, {"dives", perMonth.value(ym)}});
    }
    const auto user = db.row(
        QStringLiteral("SELECT display_name, first_name, last_name, email FROM users WHERE id = ?"), {c.userId});
    // The name falls back step by step: display name, then first and last name, then the part of
    // the e-mail address before the @. Trimming removes the joining space when one of the two
    // names is empty, and makes a name of only spaces count as empty.
    QString name = user ? (*user)[0].toString().trimmed() : QString();
    if (name.isEmpty() && user)
        name = ((*user)[1].toString() + QLatin1Char(' ') + (*user)[2].toString()).trimmed();
    if (name.isEmpty() && user) name = (*user)[3].toString().section(QLatin1Char('@'), 0, 0);

    Json out = {{"display_name", name.toStdString()},
                {"stats",
                 {{"dive_count", dives.size()},
                  {"site_count", sites.size()},
                  {"country_count", countries.size()},
                  {"total_duration_s", total},
                  {"dives_this_year", thisYear},
                  {"max_depth_m", orNull(deepest)}}},
                {"months", months}};
    if (!dives.isEmpty()) {
        // Taking the end of the list as the latest dive depends on scanDives returning dives in
        // start order.
        const ScannedDive &last = dives.last();
        Json lastDive = {{"id", last.id.toStdString()},
                         {"started_at", instantJson(last.startedAt)},
                         {"max_depth_m", orNull(last.maxDepthM)}};
        if (!last.siteId.isEmpty()) lastDive["site_id"] = last.siteId.toStdString();
        if (!last.siteName.isEmpty()) lastDive["site_name"] = last.siteName.toStdString();
        if (last.durationS) lastDive["duration_s"] = *last.durationS;
        // The comparison with 'hero' gives 1 or 0, so sorting it downwards puts a hero picture
        // first; without one, the lowest sort_order wins, then the oldest link. Only stored images
        // of this account qualify.
        const QVariant cover =
            db.value(QStringLiteral("SELECT l.media_id FROM media_links l JOIN media m ON m.id = l.media_id"
                                    " WHERE l.entity_type = 'dive' AND l.entity_id = ? AND m.user_id = ?"
                                    " AND m.content_type LIKE 'image/%' AND m.state = 'stored'"
                                    " ORDER BY l.role = 'hero' DESC, l.sort_order, l.created_at LIMIT 1"),
                     {last.id, c.userId});
        if (!cover.isNull() && cover.isValid()) lastDive["cover_media_id"] = cover.toString().toStdString();
        out["last_dive"] = std::move(lastDive);
    }
    // Counts distinct species, so one seen on ten dives counts once.
    out["species_count"] =
        db.value(QStringLiteral("SELECT COUNT(DISTINCT s.taxon_id) FROM dive_sightings s JOIN dives d"
                                " ON d.id = s.dive_id WHERE d.user_id = ?"),
                 {c.userId})
            .toLongLong();
    // The latest sighting goes by when it was recorded, not by when the dive took place.
    if (const auto species = db.row(
            QStringLiteral("SELECT t.scientific_name, t.vernacular_nl FROM dive_sightings s JOIN dives d"
                           " ON d.id = s.dive_id JOIN taxa t ON t.id = s.taxon_id WHERE d.user_id = ?"
                           " ORDER BY s.created_at DESC LIMIT 1"),
            {c.userId})) {
        Json last = {{"scientific_name", (*species)[0].toString().toStdString()}};
        if (!(*species)[1].isNull()) last["vernacular_nl"] = (*species)[1].toString().toStdString();
        out["last_species"] = std::move(last);
    }
    out["buddy_accepted"] =
        db.value(QStringLiteral("SELECT COUNT(*) FROM buddy_links WHERE status = 'accepted'"
                                " AND (from_user = ? OR to_user = ?)"),
                 {c.userId, c.userId})
            .toLongLong();
    // Counts requests sent to this account directly, and those that name no account but carry its
    // e-mail address. The latter count only once that address is verified. Joining the one user
    // row makes its address available for the comparison.
    out["buddy_pending_in"] =
        db.value(QStringLiteral("SELECT COUNT(*) FROM buddy_links l JOIN users u ON u.id = ?"
                                " WHERE l.status = 'pending' AND (l.to_user = u.id OR (l.to_user IS NULL"
                                " AND u.email_verified = 1 AND l.to_email = u.email))"),
                 {c.userId})
            .toLongLong();
    out["gear_due"] = gearDueOf(c.service, c.userId);
    // The primary certification, else the newest, with its front photo.
    if (const auto cert = db.row(
            QStringLiteral("SELECT c.id, c.agency, c.level, c.is_primary, (SELECT l.media_id FROM media_links l"
                           " WHERE l.entity_type = 'certification' AND l.entity_id = c.id AND l.role = 'front'"
                           " ORDER BY l.sort_order, l.created_at LIMIT 1) FROM certifications c WHERE c.user_id = ?"
                           " ORDER BY c.is_primary DESC, c.created_at DESC, c.id LIMIT 1"),
            {c.userId})) {
        Json latest = {{"id", (*cert)[0].toString().toStdString()},
                       {"agency", (*cert)[1].toString().toStdString()},
                       {"is_primary", (*cert)[3].toInt() != 0}};
        if (!(*cert)[2].isNull()) latest["level"] = (*cert)[2].toString().toStdString();
        if (!(*cert)[4].isNull()) latest["front_media_id"] = (*cert)[4].toString().toStdString();
        out["latest_certification"] = std::move(latest);
    }
    return Reply::json(200, out);
}

} // namespace

// Works out all the statistics in one pass over dives already limited to the period, then shapes
// them into JSON. The years are passed through untouched. Optional measures count only where a
// dive has them, so each average has its own number of dives.
Json statsOf(const QList<ScannedDive> &dives, Json yearsAvailable, LocalCalendar calendar) {
    qint64 total = 0;
    // These point into the caller's list, which must stay unchanged until the records are written.
    // Comparisons are strict, so of equal dives the first in the list keeps the record.
    const ScannedDive *deepest = nullptr, *longest = nullptr, *coldest = nullptr, *warmest = nullptr;
    Aggregate depth, duration, water, sac;
    qint64 bands[5] = {0, 0, 0, 0, 0};
    // An ordered map, so the years come out ascending. A year without dives has no entry, unlike
    // the twelve months of the season, which are always listed.
    QMap<int, qint64> perYear;
    qint64 perMonth[12] = {};
    qint64 air = 0, nitrox = 0, trimix = 0, unknown = 0;
    QHash<QString, std::pair<QString, qint64>> topSites, topCountries;
    Json series = Json::array();
    for (const ScannedDive &d : dives) {
        if (!d.siteId.isEmpty()) {
            auto &entry = topSites[d.siteId];
            // The name is set again on each dive, so the last one scanned decides what is shown
            // for the site.
            entry.first = d.siteName;
            ++entry.second;
        }
        if (!d.countryCode.isEmpty()) {
            auto &entry = topCountries[d.countryCode];
            // The code serves as both key and name, so countries with equal counts are ordered by
            // code.
            entry.first = d.countryCode;
            ++entry.second;
        }
        total += d.durationS.value_or(0);
        if (d.maxDepthM) {
            depth.add(*d.maxDepthM);
            if (!deepest || *d.maxDepthM > *deepest->maxDepthM) deepest = &d;
            // Bands are ten metres wide and the last is open: 9.9 m falls in band 0, 10 m in band
            // 1, and 57 m would be band 5 but is clamped to 4.
            ++bands[std::clamp(int(*d.maxDepthM / 10.0), 0, 4)];
        }
        if (d.durationS) {
            duration.add(double(*d.durationS));
            if (!longest || *d.durationS > *longest->durationS) longest = &d;
        }
        if (d.waterTempC) {
            water.add(*d.waterTempC);
            if (!coldest || *d.waterTempC < *coldest->waterTempC) coldest = &d;
            if (!warmest || *d.waterTempC > *warmest->waterTempC) warmest = &d;
        }
        const QDate date = calendar.dateOf(d.startedAt);
        ++perYear[date.year()];
        // Months of different years are added together, as this shows the season. QDate counts
        // months from 1, the array from 0.
        ++perMonth[date.month() - 1];
        switch (d.gas) {
        case ScannedGas::air:
            ++air;
            break;
        case ScannedGas::nitrox:
            ++nitrox;
            break;
        case ScannedGas::trimix:
            ++trimix;
            break;
        case ScannedGas::unknown:
            ++unknown;
            break;
        }
        if (d.sacMlMin) sac.add(*d.sacMlMin);
        // A dive with either figure gives a sample, in the order of the scan, and the missing
        // figure is left out of it.
        if (d.sacMlMin || d.airLMin) {
            Json sample = {{"started_at", instantJson(d.startedAt)}};
            // The series is in litres while the aggregate stays in millilitres: 18500 becomes 18.5
            // here but enters sac_ml_min as 18500.
            if (d.sacMlMin) sample["sac_l_min"] = *d.sacMlMin / 1000.0;
            if (d.airLMin) sample["air_l_min"] = *d.airLMin;
            series.push_back(std::move(sample));
        }
    }
    Json records = Json::object();
    if (deepest) records["deepest"] = recordJson(*deepest);
    if (longest) records["longest"] = recordJson(*longest);
    if (coldest) records["coldest_water"] = recordJson(*coldest);
    if (warmest) records["warmest_water"] = recordJson(*warmest);
    Json aggregates = Json::object();
    // A measure that no dive has is left out, which also keeps json() from dividing by zero.
    if (depth.count) aggregates["depth_m"] = depth.json();
    if (duration.count) aggregates["duration_s"] = duration.json();
    if (water.count) aggregates["water_temp_c"] = water.json();
    if (sac.count) aggregates["sac_ml_min"] = sac.json();
    Json depthBands = Json::array();
    for (int i = 0; i < 5; ++i) {
        Json band = {{"lo_m", i * 10}, {"dives", bands[i]}};
        // The deepest band gets no upper bound, matching the clamp in the scan; the others run
        // from 0 to 10 up to 30 to 40.
        if (i < 4) band["hi_m"] = (i + 1) * 10;
        depthBands.push_back(std::move(band));
    }
    Json yearList = Json::array();
    for (auto it = perYear.begin(); it != perYear.end(); ++it)
        yearList.push_back({{"year", it.key()}, {"dives", it.value()}});
    Json season = Json::array();
    for (int m = 0; m < 12; ++m)
        season.push_back({{"month", m + 1}, {"dives", perMonth[m]}});
    // The site and country counts use the full tables, while the two top lists are cut to five by
    // ranked. So site_count can be 30 with five sites listed.
    return Json{{"years_available", std::move(yearsAvailable)},
                {"summary",
                 {{"dive_count", dives.size()},
                  {"total_duration_s", total},
                  {"site_count", topSites.size()},
                  {"country_count", topCountries.size()}}},
                {"records", std::move(records)},
                {"aggregates", std::move(aggregates)},
                {"depth_bands", std::move(depthBands)},
                {"years", std::move(yearList)},
                {"season", std::move(season)},
                {"gas", {{"air", air}, {"nitrox", nitrox}, {"trimix", trimix}, {"unknown", unknown}}},
                {"top_sites", ranked(topSites, false)},
                {"top_countries", ranked(topCountries, true)},
                {"gas_series", std::move(series)}};
}

void addStatsRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/dashboard"), dashboard);
    r.add("GET", QStringLiteral("/me/stats"), stats);
}

} // namespace localservice
