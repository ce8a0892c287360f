#include "api/records/directoryrecords.h"

#include "api/directorydistance.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

#include <QStringList>

DirectorySource DirectorySource::fromJson(const Json &json) {
    JsonFields f(json, "DirectorySource");
    f.checkText("provider");
    return {};
}

DirectoryHit DirectoryHit::fromJson(const Json &json) {
    JsonFields f(json, "DirectoryHit");
    DirectoryHit h;
    h.id = f.anyId("id");
    h.name = f.textOr("name", {});
    f.checkText("kind");
    h.lat = json::lenientDouble(f.find("lat")).value_or(0.0);
    h.lon = json::lenientDouble(f.find("lon")).value_or(0.0);
    h.distanceM = json::lenientDouble(f.find("distance_m")).value_or(0.0);
    f.texts(h, {{"address", &DirectoryHit::address},
                {"city", &DirectoryHit::city},
                {"country_code", &DirectoryHit::countryCode},
                {"phone", &DirectoryHit::phone}});
    f.checkText("email");
    h.website = f.text("website");
    f.checkText("opening_hours");
    f.checkText("agency");
    f.checkInteger("confidence");
    h.suggested = f.flag("suggested", false);
    h.alreadyInLogbook = f.flag("already_in_logbook", false);
    h.operatorId = f.anyText("operator_id");
    h.attribution = f.textOr("attribution", {});
    (void)f.records<DirectorySource>("sources");
    return h;
}

QString DirectoryHit::subtitle() const {
    QStringList parts{formatDirectoryDistance(distanceM)};
    if (city && !city->isEmpty()) parts << *city;
    if (!attribution.isEmpty()) parts << attribution;
    return parts.join(QStringLiteral(" · "));
}

GlobeSearchHit DirectoryHit::asSearchHit() const {
    GlobeSearchHit hit;
    hit.kind = QStringLiteral("operator");
    hit.layer = QStringLiteral("operator");
    if (!id.isEmpty()) hit.siteId = id;
    hit.label = name;
    hit.position = {lat, lon};
    hit.countryCode = countryCode;
    QStringList parts;
    if (distanceM > 0) parts << formatDirectoryDistance(distanceM);
    if (city && !city->isEmpty()) parts << *city;
    hit.subtitle = parts.join(QStringLiteral(" · "));
    return hit;
}

DirectoryListResult DirectoryListResult::fromJson(const Json &json) {
    JsonFields f(json, "DirectoryListResult");
    DirectoryListResult r;
    r.items = f.records<DirectoryHit>("items");
    r.stale = f.flag("stale", false);
    r.blocked = f.text("blocked");
    r.attribution = f.textOr("attribution", {});
    r.disabled = f.flag("disabled", false);
    return r;
}
