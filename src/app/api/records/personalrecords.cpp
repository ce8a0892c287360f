#include "api/records/personalrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

PersonalDetails PersonalDetails::fromJson(const Json &json) {
    JsonFields f(json, "PersonalDetails");
    PersonalDetails p;
    f.texts(p, {{"address", &PersonalDetails::address},
                {"city", &PersonalDetails::city},
                {"region", &PersonalDetails::region},
                {"country", &PersonalDetails::country},
                {"phone", &PersonalDetails::phone},
                {"mobile", &PersonalDetails::mobile}});
    p.heightCm = f.lenientNumber("height_cm");
    p.weightKg = f.lenientNumber("weight_kg");
    f.texts(p, {{"sex", &PersonalDetails::sex},
                {"lenses", &PersonalDetails::lenses},
                {"fin_size", &PersonalDetails::finSize},
                {"remarks", &PersonalDetails::remarks}});
    return p;
}

MedicalDetails MedicalDetails::fromJson(const Json &json) {
    JsonFields f(json, "MedicalDetails");
    return {f.text("blood_type"), f.text("rhesus"), f.text("allergies"), f.text("medication")};
}

EmergencyItem EmergencyItem::fromJson(const Json &json) {
    JsonFields f(json, "EmergencyItem");
    EmergencyItem e{f.requiredText("id"), f.textOr("name", {}), f.text("phone"), f.text("email")};
    for (const char *key : {"address", "city", "mobile"})
        f.checkText(key);
    return e;
}

InsuranceItem InsuranceItem::fromJson(const Json &json) {
    JsonFields f(json, "InsuranceItem");
    InsuranceItem i{f.requiredText("id"), f.text("company"), f.text("number")};
    for (const char *key : {"policy", "email", "phone"})
        f.checkText(key);
    return i;
}

ProfessionalCredential ProfessionalCredential::fromJson(const Json &json) {
    JsonFields f(json, "ProfessionalCredential");
    ProfessionalCredential c;
    c.id = f.anyId("id");
    c.role = f.textOr("role", c.role);
    c.agency = f.textOr("agency", {});
    c.memberId = f.textOr("member_id", {});
    return c;
}
