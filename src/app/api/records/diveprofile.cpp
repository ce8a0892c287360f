#include "api/records/diveprofile.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

DiveProfilePoint DiveProfilePoint::fromJson(const Json &json) {
    JsonFields f(json, "DiveProfilePoint");
    DiveProfilePoint p;
    p.t = f.integerOr("t", 0);
    p.depthM = f.numberOr("d", 0);
    p.tempC = f.number("c");
    p.pressureBar = f.number("p");
    return p;
}

Json DiveProfilePoint::toJson() const {
    Json j = Json::object();
    j["t"] = t;
    j["d"] = depthM;
    json::putIf(j, "c", tempC);
    json::putIf(j, "p", pressureBar);
    return j;
}

DiveProfileEvent DiveProfileEvent::fromJson(const Json &json) {
    JsonFields f(json, "DiveProfileEvent");
    DiveProfileEvent e;
    e.t = f.integerOr("t", 0);
    e.type = f.textOr("type", QStringLiteral("info"));
    e.name = f.text("name");
    return e;
}

DiveProfile DiveProfile::fromJson(const Json &json) {
    JsonFields f(json, "DiveProfile");
    DiveProfile p;
    p.diveId = f.textOr("dive_id", {});
    p.computerId = f.text("computer_id");
    p.sampleCount = f.integerOr("sample_count", 0);
    p.downsampled = f.flag("downsampled", false);
    p.points = f.records<DiveProfilePoint>("points");
    p.events = f.records<DiveProfileEvent>("events");
    p.label = f.text("label");
    p.position = f.integerOr("position", 0);
    return p;
}

DiveProfile DiveProfile::copyWith(const QList<DiveProfilePoint> &newPoints) const {
    DiveProfile p = *this;
    p.points = newPoints;
    p.sampleCount = newPoints.size();
    return p;
}
