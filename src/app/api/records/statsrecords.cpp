#include "api/records/statsrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

StatsSummaryView StatsSummaryView::fromJson(const Json &json) {
    JsonFields f(json, "StatsSummaryView");
    return {f.integerOr("dive_count", 0), f.integerOr("total_duration_s", 0), f.integerOr("site_count", 0),
            f.integerOr("country_count", 0)};
}

StatsRecordView StatsRecordView::fromJson(const Json &json) {
    JsonFields f(json, "StatsRecordView");
    return {f.requiredText("dive_id"), f.requiredInstant("started_at"),
            f.text("site_name"),       f.number("value_m"),
            f.integer("value_s"),      f.number("value_c")};
}

StatsRecordsView StatsRecordsView::fromJson(const Json &json) {
    JsonFields f(json, "StatsRecordsView");
    return {f.record<StatsRecordView>("deepest"), f.record<StatsRecordView>("longest"),
            f.record<StatsRecordView>("coldest_water"), f.record<StatsRecordView>("warmest_water")};
}

StatsAggregateView StatsAggregateView::fromJson(const Json &json) {
    JsonFields f(json, "StatsAggregateView");
    StatsAggregateView a{f.numberOr("min", 0), f.numberOr("avg", 0), f.numberOr("max", 0)};
    f.checkInteger("n");
    return a;
}

StatsAggregatesView StatsAggregatesView::fromJson(const Json &json) {
    JsonFields f(json, "StatsAggregatesView");
    return {f.record<StatsAggregateView>("depth_m"), f.record<StatsAggregateView>("duration_s"),
            f.record<StatsAggregateView>("water_temp_c"), f.record<StatsAggregateView>("sac_ml_min")};
}

StatsDepthBandView StatsDepthBandView::fromJson(const Json &json) {
    JsonFields f(json, "StatsDepthBandView");
    return {f.numberOr("lo_m", 0), f.number("hi_m"), f.integerOr("dives", 0)};
}

StatsGasView StatsGasView::fromJson(const Json &json) {
    JsonFields f(json, "StatsGasView");
    return {f.integerOr("air", 0), f.integerOr("nitrox", 0), f.integerOr("trimix", 0),
            f.integerOr("unknown", 0)};
}

StatsSiteRankView StatsSiteRankView::fromJson(const Json &json) {
    JsonFields f(json, "StatsSiteRankView");
    StatsSiteRankView r{f.textOr("name", {}), f.integerOr("dives", 0)};
    f.checkText("site_id");
    return r;
}

StatsCountryRankView StatsCountryRankView::fromJson(const Json &json) {
    JsonFields f(json, "StatsCountryRankView");
    return {f.textOr("code", {}), f.textOr("name", {}), f.integerOr("dives", 0)};
}

StatsGasPointView StatsGasPointView::fromJson(const Json &json) {
    JsonFields f(json, "StatsGasPointView");
    StatsGasPointView p{f.requiredInstant("started_at"), f.number("sac_l_min"), f.number("air_l_min")};
    f.checkText("dive_id");
    return p;
}

LogbookStatsView LogbookStatsView::fromJson(const Json &json) {
    JsonFields f(json, "LogbookStatsView");
    LogbookStatsView v;
    v.yearsAvailable = f.wholeNumbers("years_available");
    v.summary = f.record<StatsSummaryView>("summary").value_or(StatsSummaryView());
    v.records = f.record<StatsRecordsView>("records").value_or(StatsRecordsView());
    v.aggregates = f.record<StatsAggregatesView>("aggregates").value_or(StatsAggregatesView());
    v.depthBands = f.records<StatsDepthBandView>("depth_bands");
    f.forEachObject("years", [&](const Json &o) {
        JsonFields year(o, "StatsYearView");
        v.years.push_back({year.integerOr("year", 0), year.integerOr("dives", 0)});
    });
    f.forEachObject("season", [&](const Json &o) {
        JsonFields month(o, "StatsSeasonView");
        v.season.push_back({month.integerOr("month", 0), month.integerOr("dives", 0)});
    });
    v.gas = f.record<StatsGasView>("gas").value_or(StatsGasView());
    v.topSites = f.records<StatsSiteRankView>("top_sites");
    v.topCountries = f.records<StatsCountryRankView>("top_countries");
    v.gasSeries = f.records<StatsGasPointView>("gas_series");
    f.checkText("period");
    return v;
}
