#include "api/records/diveschool.h"

#include "data/numberformat.h"
#include "l10n/uicopy.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

namespace {

// The directory information the service attaches to an operator: nothing of it is
// kept, but a mistyped value still refuses the operator.
void checkDirectory(const Json &json) {
    JsonFields f(json, "OperatorDirectoryInfo");
    (void)f.anyText("primary_id");
    f.forEachObject("sources", [](const Json &source) {
        JsonFields s(source, "DirectorySource");
        s.checkText("provider");
        (void)s.anyText("id");
    });
    f.checkText("attribution");
    (void)f.lenientInstant("fetched_at");
}

} // namespace

DiveSchool DiveSchool::fromJson(const Json &json) {
    JsonFields f(json, "DiveSchool");
    DiveSchool d;
    d.id = f.requiredText("id");
    d.name = f.textOr("name", {});
    d.address = f.text("address");
    d.city = f.text("city");
    d.country = f.text("country");
    d.phone = f.text("phone");
    d.email = f.text("email");
    d.website = f.text("website");
    d.notes = f.text("notes");
    d.rating = f.integer("rating");
    d.agencyNumber = f.text("agency_number");
    d.parties = f.text("parties");
    d.video = f.text("video");
    d.mainLanguage = f.text("main_language");
    d.shopType = f.text("shop_type");
    d.tankFilling = f.text("tank_filling");
    d.cameraRental = f.text("camera_rental");
    d.secondLanguage = f.text("second_language");
    d.groupSize = f.text("group_size");
    d.gearRental = f.text("gear_rental");
    d.education = f.text("education");
    d.thirdLanguage = f.text("third_language");
    d.shopUrl = f.text("shop_url");
    d.lastPriceAmount = f.number("last_price_amount");
    d.lastPriceCurrency = f.text("last_price_currency");
    d.diveCount = f.integerOr("dive_count", 0);
    (void)f.lenientNumber("latitude");
    (void)f.lenientNumber("longitude");
    f.checkText("opening_hours");
    if (const Json *directory = f.objectOrNull("directory")) checkDirectory(*directory);
    return d;
}

Json DiveSchool::toJson() const {
    Json j = Json::object();
    j["name"] = json::from(name);
    j["address"] = json::orNull(address);
    j["city"] = json::orNull(city);
    j["country"] = json::orNull(country);
    j["phone"] = json::orNull(phone);
    j["email"] = json::orNull(email);
    j["website"] = json::orNull(website);
    j["notes"] = json::orNull(notes);
    j["rating"] = json::orNull(rating);
    j["agency_number"] = json::orNull(agencyNumber);
    j["parties"] = json::orNull(parties);
    j["video"] = json::orNull(video);
    j["main_language"] = json::orNull(mainLanguage);
    j["shop_type"] = json::orNull(shopType);
    j["tank_filling"] = json::orNull(tankFilling);
    j["camera_rental"] = json::orNull(cameraRental);
    j["second_language"] = json::orNull(secondLanguage);
    j["group_size"] = json::orNull(groupSize);
    j["gear_rental"] = json::orNull(gearRental);
    j["education"] = json::orNull(education);
    j["third_language"] = json::orNull(thirdLanguage);
    j["shop_url"] = json::orNull(shopUrl);
    return j;
}

QString DiveSchool::subtitle() const {
    QStringList parts;
    if (city && !city->isEmpty()) parts << *city;
    if (country && !country->isEmpty()) parts << *country;
    parts << UiCopy::diveCountLabel(diveCount);
    if (lastPriceAmount) parts << formatCurrencyAmount(lastPriceCurrency, *lastPriceAmount);
    return parts.join(QStringLiteral(" \u00B7 "));
}
