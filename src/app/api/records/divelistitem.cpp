/*
 * Reads a logbook row from a JSON tree, writes it back for keeping, and makes changed copies of
 * it. The copying methods leave the row they are called on as it was, so the caller must use the
 * returned one. The validated roles come from the confirmed roles or the party, and only the first
 * of these survives a write and a read back.
 */
#include "api/records/divelistitem.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

// DiveRowsReader has its own key table and type rules for this row and falls back to this method
// when a value does not fit them. A key, type or default changed here must change there too, or a
// row would read differently depending on the path taken.
DiveListItem DiveListItem::fromJson(const Json &json) {
    JsonFields f(json, "DiveListItem");
    DiveListItem d;
    // A row lacking its id or start time fails to read, and DiveListResult::fromAnswer then
    // refuses the whole page, not just that row.
    d.id = f.requiredText("id");
    d.startedAt = f.requiredInstant("started_at");
    d.number = f.integer("number");
    d.durationS = f.integer("duration_s");
    d.siteId = f.text("site_id");
    d.siteName = f.text("site_name");
    d.siteCountryCode = f.text("site_country_code");
    d.siteLatitude = f.number("site_latitude");
    d.siteLongitude = f.number("site_longitude");
    d.photoUrl = f.text("photo_url");
    d.maxDepthM = f.number("max_depth_m");
    d.hasProfile = f.flag("has_profile", false);
    // This fallback must equal the member's initializer in the header, which the page reader
    // leaves in place for an absent key.
    d.logLevel = f.textOr("log_level", QStringLiteral("basic"));
    d.notes = f.text("notes");
    d.sacMlMin = f.integer("sac_ml_min");
    d.visibility = f.textOr("visibility", QStringLiteral("private"));
    d.createdAt = f.instant("created_at");
    d.ownerName = f.text("owner_name");
    // A null element becomes an empty text in this list, but the text "null" in the name list
    // below.
    d.buddyIds = f.idList("buddy_ids");
    d.buddyNames = f.textList("buddy_names");
    // Takes any scalar in its text form, so an id sent as the number 42 is kept as "42".
    d.instructorId = f.anyText("instructor_id");
    d.instructorName = f.text("instructor_name");
    d.divemasterId = f.anyText("divemaster_id");
    d.divemasterName = f.text("divemaster_name");
    d.locked = f.flag("locked", false);
    d.printable = f.flag("printable", true);
    d.party = f.records<PartyMember>("party");
    d.confirmedRoles = f.textList("confirmed_roles");
    d.categoryId = f.anyText("category_id");
    d.categoryName = f.text("category_name");
    d.tripId = f.anyText("trip_id");
    d.tripName = f.text("trip_name");
    d.pending = f.flag("pending", false);
    d.heartCount = f.integerOr("heart_count", 0);
    d.hearted = f.flag("hearted", false);
    d.ownerId = f.anyText("owner_id");
    return d;
}

Json DiveListItem::toJson() const {
    Json j = Json::object();
    j["id"] = json::from(id);
    j["started_at"] = json::from(startedAt);
    json::putIf(j, "number", number);
    json::putIf(j, "duration_s", durationS);
    json::putIf(j, "site_id", siteId);
    json::putIf(j, "site_name", siteName);
    json::putIf(j, "site_country_code", siteCountryCode);
    json::putIf(j, "site_latitude", siteLatitude);
    json::putIf(j, "site_longitude", siteLongitude);
    json::putIf(j, "photo_url", photoUrl);
    json::putIf(j, "max_depth_m", maxDepthM);
    j["has_profile"] = hasProfile;
    j["log_level"] = json::from(logLevel);
    json::putIf(j, "notes", notes);
    json::putIf(j, "sac_ml_min", sacMlMin);
    j["visibility"] = json::from(visibility);
    json::putIf(j, "created_at", createdAt);
    json::putIf(j, "owner_name", ownerName);
    j["buddy_ids"] = json::from(buddyIds);
    j["buddy_names"] = json::from(buddyNames);
    json::putIf(j, "instructor_id", instructorId);
    json::putIf(j, "instructor_name", instructorName);
    json::putIf(j, "divemaster_id", divemasterId);
    json::putIf(j, "divemaster_name", divemasterName);
    j["locked"] = locked;
    j["printable"] = printable;
    j["confirmed_roles"] = json::from(confirmedRoles);
    json::putIf(j, "category_id", categoryId);
    json::putIf(j, "category_name", categoryName);
    json::putIf(j, "trip_id", tripId);
    json::putIf(j, "trip_name", tripName);
    j["pending"] = pending;
    j["heart_count"] = heartCount;
    j["hearted"] = hearted;
    json::putIf(j, "owner_id", ownerId);
    return j;
}

DiveListItem DiveListItem::withPending(bool value) const {
    DiveListItem d = *this;
    d.pending = value;
    return d;
}

// Id and name are replaced independently: given a new tripId without a tripName, the copy keeps
// the old trip's name, so pass both when the trip changes.
DiveListItem DiveListItem::withCatalog(const Catalog &c) const {
    DiveListItem d = *this;
    if (c.categoryId) d.categoryId = c.categoryId;
    if (c.categoryName) d.categoryName = c.categoryName;
    if (c.tripId) d.tripId = c.tripId;
    if (c.tripName) d.tripName = c.tripName;
    return d;
}

DiveListItem DiveListItem::withHeart(qint64 count, bool value) const {
    DiveListItem d = *this;
    d.heartCount = count;
    d.hearted = value;
    return d;
}

// The two sources are never merged. With no confirmed roles, a party of two confirmed members and
// one unconfirmed gives two roles, in party order and with duplicates kept.
QStringList DiveListItem::validatedRoles() const {
    if (!confirmedRoles.isEmpty()) return confirmedRoles;
    QStringList roles;
    for (const auto &m : party)
        if (m.isConfirmed()) roles << m.role;
    return roles;
}
