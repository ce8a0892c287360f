#include "api/records/divedraft.h"

#include "api/json/jsonfull.h"

namespace {

Json list(const QList<JsonBox> &items) {
    Json out = Json::array();
    for (const auto &item : items)
        out.push_back(item.get());
    return out;
}

Json weights(double kg) {
    Json entry = Json::object();
    entry["position"] = 0;
    entry["weight_kg"] = kg;
    return Json::array({std::move(entry)});
}

using json::putNonEmpty;

} // namespace

Json DiveDraft::toJson() const {
    Json j = Json::object();
    putNonEmpty(j, "id", id);
    j["started_at"] = json::from(startedAt);
    j["log_level"] = json::from(logLevel);
    j["visibility"] = json::from(visibility);
    j["repetitive"] = repetitive;
    j["number"] = number;
    json::putIf(j, "duration_s", durationS);
    json::putIf(j, "site_id", siteId);
    json::putIf(j, "max_depth_m", maxDepthM);
    json::putIf(j, "mean_depth_m", meanDepthM);
    if (!notes.isEmpty()) j["notes"] = json::from(notes);
    json::putIf(j, "rating", rating);
    json::putIf(j, "water_temp_c", waterTempC);
    json::putIf(j, "air_temp_c", airTempC);
    json::putIf(j, "surface_temp_c", surfaceTempC);
    putNonEmpty(j, "suit", suit);
    json::putIf(j, "current", current);
    putNonEmpty(j, "weather", weather);
    putNonEmpty(j, "sea_state", seaState);
    json::putIf(j, "wavesize", wavesize);
    json::putIf(j, "visibility_hor_m", visibilityHorM);
    json::putIf(j, "visibility_ver_m", visibilityVerM);
    if (!buddyIds.isEmpty()) j["buddy_ids"] = json::from(buddyIds);
    json::putIf(j, "divemaster_id", divemasterId);
    json::putIf(j, "instructor_id", instructorId);
    json::putIf(j, "category_id", categoryId);
    json::putIf(j, "trip_id", tripId);
    json::putIf(j, "operator_id", operatorId);
    json::putIf(j, "surface_interval_s", surfaceIntervalS);
    json::putIf(j, "stop_time_s", stopTimeS);
    json::putIf(j, "price_amount", priceAmount);
    putNonEmpty(j, "price_currency", priceCurrency);
    if (weightKg) j["weights"] = weights(*weightKg);
    if (!cylinders.isEmpty()) j["cylinders"] = list(cylinders);
    if (!gearItems.isEmpty()) j["gear_items"] = list(gearItems);
    if (!computers.isEmpty()) j["computers"] = list(computers);
    json::putIf(j, "equipment_ids", equipmentIds);
    putNonEmpty(j, "tissue_model", tissueModel);
    json::putIf(j, "sac_ml_min", sacMlMin);
    if (!diveType.isEmpty() || ppo2) {
        Json extras = Json::object();
        if (!diveType.isEmpty()) extras["dive_type"] = json::from(diveType);
        json::putIf(extras, "ppo2", ppo2);
        j["extras"] = std::move(extras);
    }
    return j;
}

Json DiveDraft::toPatchJson() const {
    Json extras = keptExtras && (*keptExtras)->is_object() ? keptExtras->get() : Json::object();
    if (!diveType.isEmpty()) extras["dive_type"] = json::from(diveType);
    json::putIf(extras, "ppo2", ppo2);

    Json j = Json::object();
    j["started_at"] = json::from(startedAt);
    j["log_level"] = json::from(logLevel);
    j["visibility"] = json::from(visibility);
    j["repetitive"] = repetitive;
    j["duration_s"] = json::orNull(durationS);
    j["site_id"] = json::orNull(siteId);
    j["max_depth_m"] = json::orNull(maxDepthM);
    j["mean_depth_m"] = json::orNull(meanDepthM);
    j["notes"] = json::from(notes);
    j["rating"] = json::orNull(rating);
    j["water_temp_c"] = json::orNull(waterTempC);
    j["air_temp_c"] = json::orNull(airTempC);
    j["surface_temp_c"] = json::orNull(surfaceTempC);
    j["visibility_hor_m"] = json::orNull(visibilityHorM);
    j["visibility_ver_m"] = json::orNull(visibilityVerM);
    j["current"] = json::orNull(current);
    j["weather"] = json::orNull(weather);
    j["sea_state"] = json::orNull(seaState);
    j["wavesize"] = json::orNull(wavesize);
    j["suit"] = json::orNull(suit);
    j["buddy_ids"] = json::from(buddyIds);
    j["divemaster_id"] = json::orNull(divemasterId);
    j["instructor_id"] = json::orNull(instructorId);
    j["category_id"] = json::orNull(categoryId);
    j["trip_id"] = json::orNull(tripId);
    j["operator_id"] = json::orNull(operatorId);
    j["surface_interval_s"] = json::orNull(surfaceIntervalS);
    j["stop_time_s"] = json::orNull(stopTimeS);
    j["price_amount"] = json::orNull(priceAmount);
    j["price_currency"] = json::orNull(priceCurrency);
    j["tissue_model"] = json::orNull(tissueModel);
    j["sac_ml_min"] = json::orNull(sacMlMin);
    j["weights"] = weightKg ? weights(*weightKg) : Json::array();
    j["cylinders"] = list(cylinders);
    j["gear_items"] = list(gearItems);
    // An empty list here would wipe the service's computers, which a patch never does.
    if (!computers.isEmpty()) j["computers"] = list(computers);
    json::putIf(j, "equipment_ids", equipmentIds);
    j["extras"] = std::move(extras);
    for (const auto &key : untouchedKeys)
        j.erase(key.toStdString());
    return j;
}

DiveDraft DiveDraft::withId(const QString &newId) const {
    DiveDraft d = *this;
    d.id = newId;
    return d;
}
