#include "api/records/siteconditions.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

SiteConditionChip SiteConditionChip::fromJson(const Json &json) {
    JsonFields f(json, "SiteConditionChip");
    return {f.textOr("key", {}), f.textOr("level", {})};
}

SiteConditionDay SiteConditionDay::fromJson(const Json &json) {
    JsonFields f(json, "SiteConditionDay");
    SiteConditionDay d;
    d.date = f.textOr("date", {});
    d.weatherCode = f.truncated("weather_code");
    d.weatherLabel = f.text("weather_label");
    f.numbers(d, {{"air_min_c", &SiteConditionDay::airMinC},
                  {"air_max_c", &SiteConditionDay::airMaxC},
                  {"water_c", &SiteConditionDay::waterC},
                  {"wave_height_m", &SiteConditionDay::waveHeightM},
                  {"wind_kmh", &SiteConditionDay::windKmh},
                  {"rain_mm", &SiteConditionDay::rainMm}});
    f.checkNumber("uv_index");
    d.chips = f.records<SiteConditionChip>("chips");
    d.level = f.text("level");
    return d;
}

SiteConditionHour SiteConditionHour::fromJson(const Json &json) {
    JsonFields f(json, "SiteConditionHour");
    SiteConditionHour h;
    h.time = f.textOr("time", {});
    h.weatherCode = f.truncated("weather_code");
    f.checkText("weather_label");
    h.airCelsius = f.number("air_celsius");
    for (const char *key : {"wind_kmh", "wave_height_m", "rain_mm"})
        f.checkNumber(key);
    return h;
}

SiteConditions SiteConditions::fromJson(const Json &json) {
    JsonFields f(json, "SiteConditions");
    SiteConditions c;
    f.numbers(c, {{"air_celsius", &SiteConditions::airCelsius},
                  {"surface_celsius", &SiteConditions::surfaceCelsius},
                  {"wind_kmh", &SiteConditions::windKmh},
                  {"wave_height_m", &SiteConditions::waveHeightM}});
    c.weatherLabel = f.text("weather_label");
    c.weatherCode = f.truncated("weather_code");
    f.checkText("source");
    f.checkText("observed_at");
    f.numbers(c, {{"wind_gust_kmh", &SiteConditions::windGustKmh},
                  {"wind_dir_deg", &SiteConditions::windDirDeg},
                  {"wave_period_s", &SiteConditions::wavePeriodS},
                  {"swell_height_m", &SiteConditions::swellHeightM},
                  {"swell_period_s", &SiteConditions::swellPeriodS},
                  {"current_kn", &SiteConditions::currentKn},
                  {"current_dir_deg", &SiteConditions::currentDirDeg},
                  {"uv_index", &SiteConditions::uvIndex},
                  {"visibility_m", &SiteConditions::visibilityM},
                  {"rain_mm", &SiteConditions::rainMm},
                  {"humidity_pct", &SiteConditions::humidityPct},
                  {"sea_level_m", &SiteConditions::seaLevelM}});
    c.watchKey = f.text("watch_key");
    c.watchLevel = f.text("watch_level");
    c.chips = f.records<SiteConditionChip>("chips");
    c.forecast = f.records<SiteConditionDay>("forecast");
    c.hourly = f.records<SiteConditionHour>("hourly");
    return c;
}
