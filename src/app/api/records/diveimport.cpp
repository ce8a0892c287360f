/*
 * Turns the answers of a dive import into records, and the diver's choices back into JSON.
 * ImportJob keeps its figures as raw JSON and looks each one up when asked, while candidates and
 * their cylinders are read in full at once. A candidate's index is carried into an ImportPick,
 * which is how a choice names its dive.
 */
#include "api/records/diveimport.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

ImportJob ImportJob::fromJson(const Json &json) {
    JsonFields f(json, "ImportJob");
    ImportJob j;
    j.status = f.textOr("status", {});
    // Anything but an object means no figures, never a failed import.
    if (const Json *stats = f.objectOrNull("stats")) j.stats = JsonBox(*stats);
    return j;
}

bool ImportJob::storageFull() const {
    return JsonFields(*stats, "ImportJob.stats").trueOnly("storage_full");
}

// Each count builds its own reader over the kept stats. When the answer had no stats object the
// result is 0, so 0 can mean either none or not reported.
qint64 ImportJob::divesCreated() const {
    return JsonFields(*stats, "ImportJob.stats").truncatedOr("dives_created", 0);
}

qint64 ImportJob::divesSkipped() const {
    return JsonFields(*stats, "ImportJob.stats").truncatedOr("dives_skipped", 0);
}

qint64 ImportJob::divesReview() const {
    return JsonFields(*stats, "ImportJob.stats").truncatedOr("dives_review", 0);
}

qint64 ImportJob::divesStorageFull() const {
    return JsonFields(*stats, "ImportJob.stats").truncatedOr("dives_storage_full", 0);
}

ImportCylinder ImportCylinder::fromJson(const Json &json) {
    JsonFields f(json, "ImportCylinder");
    ImportCylinder c;
    c.sizeL = f.number("size_l");
    c.startBar = f.number("start_bar");
    c.endBar = f.number("end_bar");
    c.workPressureBar = f.number("work_pressure_bar");
    c.o2Pm = f.integer("o2_pm");
    c.description = f.text("description");
    return c;
}

ImportCandidate ImportCandidate::fromJson(const Json &json) {
    JsonFields f(json, "ImportCandidate");
    ImportCandidate c;
    c.index = f.integerOr("index", 0);
    // The start time is the one value read as required; the other single values are optional or
    // have a fallback.
    c.startedAt = f.requiredInstant("started_at");
    c.durationS = f.integer("duration_s");
    c.maxDepthM = f.number("max_depth_m");
    c.meanDepthM = f.number("mean_depth_m");
    c.stopTimeS = f.integer("stop_time_s");
    c.siteName = f.text("site_name");
    c.siteLat = f.number("site_lat");
    c.siteLon = f.number("site_lon");
    c.notes = f.text("notes");
    c.airTempC = f.number("air_temp_c");
    c.waterTempC = f.number("water_temp_c");
    c.sampleCount = f.integerOr("sample_count", 0);
    c.computerModel = f.text("computer_model");
    c.computerSerial = f.text("computer_serial");
    c.computerVendor = f.text("computer_vendor");
    c.cylinders = f.records<ImportCylinder>("cylinders");
    c.match = f.textOr("match", QStringLiteral("none"));
    c.existingDiveId = f.text("existing_dive_id");
    return c;
}

// Any text but these two, such as "none" or an unknown value, counts as no overlap. The comparison
// is case-sensitive, so "Likely" gives false.
bool ImportCandidate::overlaps() const {
    return match == QLatin1String("likely") || match == QLatin1String("identical");
}

// Both keys are written in every case: an overwrite of false is sent, not left out.
Json ImportPick::toJson() const {
    Json j = Json::object();
    j["index"] = index;
    j["overwrite"] = overwrite;
    return j;
}
