#include "api/records/divedetail.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

#include <algorithm>

DiveCylinder DiveCylinder::fromJson(const Json &json) {
    JsonFields f(json, "DiveCylinder");
    DiveCylinder c;
    c.position = f.integerOr("position", 0);
    c.sizeL = f.number("size_l");
    c.startBar = f.number("start_bar");
    c.endBar = f.number("end_bar");
    c.workPressureBar = f.number("work_pressure_bar");
    c.material = f.text("material");
    c.description = f.text("description");
    if (const Json *gasmix = f.requiredObjectOrNull("gasmix"))
        c.o2 = JsonFields(*gasmix, "DiveCylinder.gasmix").number("o2");
    return c;
}

DiveGearEntry DiveGearEntry::fromJson(const Json &json) {
    JsonFields f(json, "DiveGearEntry");
    return {f.requiredText("key"), f.text("value")};
}

DiveComputerInfo DiveComputerInfo::fromJson(const Json &json) {
    JsonFields f(json, "DiveComputerInfo");
    DiveComputerInfo c;
    c.source = f.text("source");
    c.vendor = f.text("vendor");
    c.model = f.text("model");
    c.serial = f.text("serial");
    c.sampleCount = f.integerOr("sample_count", 0);
    return c;
}

DiveDetail DiveDetail::fromJson(const Json &json) {
    JsonFields f(json, "DiveDetail");
    DiveDetail d;
    d.id = f.requiredText("id");
    d.startedAt = f.requiredInstant("started_at");
    d.number = f.integer("number");
    d.durationS = f.integer("duration_s");
    d.siteId = f.text("site_id");
    d.siteName = f.text("site_name");
    d.siteLatitude = f.number("site_latitude");
    d.siteLongitude = f.number("site_longitude");
    d.maxDepthM = f.number("max_depth_m");
    d.meanDepthM = f.number("mean_depth_m");
    const std::optional<bool> hasProfile = f.optionalFlag("has_profile");
    d.notes = f.text("notes");
    d.visibility = f.textOr("visibility", QStringLiteral("private"));
    d.logLevel = f.textOr("log_level", QStringLiteral("basic"));
    d.rating = f.integer("rating");
    d.waterTempC = f.number("water_temp_c");
    d.airTempC = f.number("air_temp_c");
    d.surfaceTempC = f.number("surface_temp_c");
    d.visibilityHorM = f.number("visibility_hor_m");
    d.visibilityVerM = f.number("visibility_ver_m");
    d.current = f.integer("current");
    d.weather = f.text("weather");
    d.seaState = f.text("sea_state");
    d.wavesize = f.integer("wavesize");
    d.suit = f.text("suit");
    d.repetitive = f.flag("repetitive", false);
    // Only the first weight entry counts; the others are not read at all.
    if (const Json *weights = f.array("weights")) {
        const auto first =
            std::find_if(weights->begin(), weights->end(), [](const Json &e) { return e.is_object(); });
        if (first != weights->end())
            d.weightKg = JsonFields(*first, "DiveDetail.weights").number("weight_kg");
    }
    d.buddyIds = f.idList("buddy_ids");
    d.buddyNames = f.textList("buddy_names");
    d.divemasterId = f.text("divemaster_id");
    d.instructorId = f.text("instructor_id");
    d.categoryId = f.text("category_id");
    d.categoryName = f.text("category_name");
    d.tripId = f.text("trip_id");
    d.tripName = f.text("trip_name");
    d.operatorId = f.text("operator_id");
    d.operatorName = f.text("operator_name");
    d.surfaceIntervalS = f.integer("surface_interval_s");
    d.stopTimeS = f.integer("stop_time_s");
    d.priceAmount = f.number("price_amount");
    d.priceCurrency = f.text("price_currency");
    d.tissueModel = f.text("tissue_model");
    if (const Json *extras = f.requiredObjectOrNull("extras")) d.extras = JsonBox(*extras);
    d.cylinders = f.records<DiveCylinder>("cylinders");
    d.gearItems = f.records<DiveGearEntry>("gear_items");
    d.computers = f.records<DiveComputerInfo>("computers");
    d.equipmentIds = f.stringsOnly("equipment_ids");
    d.party = f.records<PartyMember>("party");
    d.heartCount = f.integerOr("heart_count", 0);
    d.hearted = f.flag("hearted", false);
    d.heartNames = f.textList("heart_names");
    // Without an explicit flag, a computer that delivered samples means a stored profile.
    d.hasProfile = hasProfile ? *hasProfile
                              : std::any_of(d.computers.cbegin(), d.computers.cend(),
                                            [](const DiveComputerInfo &c) { return c.sampleCount > 0; });
    d.source = JsonBox(json);
    return d;
}
