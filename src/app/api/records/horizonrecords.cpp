#include "api/records/horizonrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

HorizonSiteView HorizonSiteView::fromJson(const Json &json) {
    JsonFields f(json, "HorizonSiteView");
    HorizonSiteView s;
    s.id = f.requiredText("id");
    s.siteId = f.requiredText("site_id");
    s.name = f.textOr("name", UiCopy::t(QStringLiteral("site")));
    s.tripId = f.text("trip_id");
    s.note = f.text("note");
    s.priority = f.flag("priority", false);
    s.dived = f.flag("dived", false);
    s.countryCode = f.text("country_code");
    s.region = f.text("region");
    f.checkText("water_type");
    f.checkNumber("max_depth_m");
    s.latitude = f.number("latitude");
    s.longitude = f.number("longitude");
    s.photoUrl = f.text("photo_url");
    return s;
}

HorizonTripView HorizonTripView::fromJson(const Json &json) {
    JsonFields f(json, "HorizonTripView");
    HorizonTripView t;
    t.id = f.requiredText("id");
    t.title = f.textOr("title", {});
    t.seasonNote = f.text("season_note");
    t.targetYear = f.integer("target_year");
    f.checkInteger("sort");
    f.checkText("note");
    t.operatorId = f.text("operator_id");
    t.operatorName = f.text("operator_name");
    t.siteCount = f.integerOr("site_count", 0);
    t.divedCount = f.integerOr("dived_count", 0);
    t.countryCodes = f.textList("country_codes");
    t.photoUrls = f.textList("photo_urls");
    return t;
}

HorizonBoard HorizonBoard::fromJson(const Json &json) {
    JsonFields f(json, "HorizonBoard");
    return {f.records<HorizonTripView>("trips"), f.records<HorizonSiteView>("sites")};
}
