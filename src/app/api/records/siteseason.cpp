#include "api/records/siteseason.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

#include <algorithm>

namespace {

template <typename Month> std::optional<Month> monthOf(const QList<Month> &months, qint64 month) {
    for (const auto &m : months)
        if (m.month == month) return m;
    return std::nullopt;
}

} // namespace

SiteSeasonMonth SiteSeasonMonth::fromJson(const Json &json) {
    JsonFields f(json, "SiteSeasonMonth");
    return {*f.requiredInteger("month"), f.integerOr("observations", 0), f.numberOr("relative", 0)};
}

SiteSeasonDiveMonth SiteSeasonDiveMonth::fromJson(const Json &json) {
    JsonFields f(json, "SiteSeasonDiveMonth");
    return {*f.requiredInteger("month"), f.integerOr("own", 0), f.integerOr("visible", 0),
            f.numberOr("relative", 0)};
}

SiteSeasonClimate SiteSeasonClimate::fromJson(const Json &json) {
    JsonFields f(json, "SiteSeasonClimate");
    return {*f.requiredInteger("month"), f.number("sst_c"), f.number("wave_height_m")};
}

SiteSeason SiteSeason::fromJson(const Json &json) {
    JsonFields f(json, "SiteSeason");
    SiteSeason s;
    s.months = f.records<SiteSeasonMonth>("months");
    // Months arrive as text keys; "3" and "03" name the same month and the later wins.
    if (const Json *life = f.requiredObjectOrNull("month_life")) {
        for (auto it = life->begin(); it != life->end(); ++it) {
            bool whole = false;
            const qint64 month = QString::fromStdString(it.key()).toLongLong(&whole);
            if (whole && it->is_object()) s.monthLife.insert(month, SiteLife::fromJson(*it));
        }
    }
    s.climate = f.records<SiteSeasonClimate>("climate");
    s.climateSource = f.text("climate_source");
    s.dives = f.records<SiteSeasonDiveMonth>("dives");
    f.checkText("source");
    f.checkInteger("radius_km");
    s.sparse = f.flag("sparse", false);
    s.bbox = f.text("bbox");
    s.tooWide = f.flag("too_wide", false);
    return s;
}

std::optional<SiteSeasonDiveMonth> SiteSeason::diveFor(qint64 month) const {
    return monthOf(dives, month);
}

std::optional<SiteSeasonClimate> SiteSeason::climateFor(qint64 month) const {
    return monthOf(climate, month);
}

bool SiteSeason::hasDives() const {
    return std::any_of(dives.begin(), dives.end(), [](const auto &m) { return !m.isEmpty(); });
}

bool SiteSeason::hasClimate() const {
    return std::any_of(climate.begin(), climate.end(), [](const auto &m) { return m.sstC || m.waveHeightM; });
}

bool SiteSeason::isEmpty() const {
    return std::all_of(months.begin(), months.end(), [](const auto &m) { return m.observations == 0; });
}
