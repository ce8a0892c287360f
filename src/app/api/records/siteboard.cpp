#include "api/records/siteboard.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

namespace {

QList<SiteBoardBand> bands(const JsonFields &board, const char *key) {
    QList<SiteBoardBand> out;
    board.forEachObject(key, [&](const Json &o) {
        JsonFields band(o, "SiteBoardBand");
        out.push_back({band.textOr("band", {})});
        band.checkInteger("count");
    });
    return out;
}

} // namespace

SiteBoardBuddy SiteBoardBuddy::fromJson(const Json &json) {
    JsonFields f(json, "SiteBoardBuddy");
    SiteBoardBuddy b{f.textOr("display_name", {}), f.integerOr("dive_count", 0)};
    (void)f.instant("last_started_at");
    return b;
}

SiteBoardTaxon SiteBoardTaxon::fromJson(const Json &json) {
    JsonFields f(json, "SiteBoardTaxon");
    SiteBoardTaxon t;
    t.scientificName = f.textOr("scientific_name", {});
    t.vernacularNl = f.text("vernacular_nl");
    t.vernacularEn = f.text("vernacular_en");
    f.checkText("kingdom");
    t.count = f.integerOr("count", 0);
    return t;
}

SiteBoard SiteBoard::fromJson(const Json &json) {
    JsonFields f(json, "SiteBoard");
    f.checkInteger("window_days");
    f.checkInteger("k");
    SiteBoard b;
    b.suppressed = f.flag("suppressed", false);
    b.logCount = f.integer("log_count");
    b.ownLogCount = f.integerOr("own_log_count", 0);
    b.topTaxa = f.records<SiteBoardTaxon>("top_taxa");
    b.visibilityBands = bands(f, "visibility_bands");
    b.waterTempBands = bands(f, "water_temp_bands");
    b.buddies = f.records<SiteBoardBuddy>("buddies");
    return b;
}

bool SiteBoard::isEmpty() const {
    return !logCount && ownLogCount < 1 && topTaxa.isEmpty() && visibilityBands.isEmpty() &&
           waterTempBands.isEmpty() && buddies.isEmpty();
}
