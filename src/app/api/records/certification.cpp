#include "api/records/certification.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/mediafields.h"

CertificationMedia CertificationMedia::fromJson(const Json &json) {
    JsonFields f(json, "CertificationMedia");
    CertificationMedia m;
    readMediaFile(f, m);
    m.role = f.textOr("role", m.role);
    return m;
}

CertificationItem CertificationItem::fromJson(const Json &json) {
    JsonFields f(json, "CertificationItem");
    CertificationItem c;
    c.id = f.requiredText("id");
    c.agency = f.textOr("agency", {});
    c.level = f.text("level");
    c.number = f.text("number");
    c.certifiedOn = f.lenientInstant("certified_on");
    c.isPrimary = f.flag("is_primary", false);
    c.instructorName = f.text("instructor_name");
    c.instructorNumber = f.text("instructor_number");
    c.media = f.records<CertificationMedia>("media");
    return c;
}

std::optional<CertificationMedia> CertificationItem::side(const QString &role) const {
    for (const auto &m : media)
        if (m.role == role) return m;
    return std::nullopt;
}
