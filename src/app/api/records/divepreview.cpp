#include "api/records/divepreview.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

DivePreview DivePreview::fromJson(const Json &json) {
    JsonFields f(json, "DivePreview");
    DivePreview p;
    p.number = *f.requiredInteger("number");
    p.dayIndex = *f.requiredInteger("day_index");
    p.dayTotal = *f.requiredInteger("day_total");
    p.previousEndedAt = f.instant("previous_ended_at");
    p.lastCategoryId = f.text("last_category_id");
    p.lastCategoryName = f.text("last_category_name");
    p.lastTripId = f.text("last_trip_id");
    p.lastTripName = f.text("last_trip_name");
    p.lastSiteId = f.text("last_site_id");
    p.lastSiteName = f.text("last_site_name");
    p.lastSiteLat = f.number("last_site_lat");
    p.lastSiteLon = f.number("last_site_lon");
    p.lastOperatorId = f.text("last_operator_id");
    p.lastOperatorName = f.text("last_operator_name");
    p.lastMaxDepthM = f.number("last_max_depth_m");
    p.lastMeanDepthM = f.number("last_mean_depth_m");
    p.lastDurationS = f.truncated("last_duration_s");
    p.lastStopTimeS = f.truncated("last_stop_time_s");
    p.lastComputerSource = f.text("last_computer_source");
    p.lastComputerModel = f.text("last_computer_model");
    p.lastComputerVendor = f.text("last_computer_vendor");
    p.lastComputerSerial = f.text("last_computer_serial");
    p.overlapDiveId = f.text("overlap_dive_id");
    p.overlapNumber = f.integer("overlap_number");
    p.overlapStartedAt = f.instant("overlap_started_at");
    p.defaultSet = f.record<EquipmentKitSet>("default_set");
    p.lastEquipmentIds = f.stringsOnly("last_equipment_ids");
    p.lastEquipment = f.records<EquipmentItem>("last_equipment");
    p.lastCylinder1 = f.record<DiveCylinder>("last_cylinder_1");
    p.lastSuit = f.text("last_suit");
    p.lastGearItems = f.records<DiveGearEntry>("last_gear_items");
    return p;
}
