#include "api/records/equipment.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

EquipmentMedia EquipmentMedia::fromJson(const Json &json) {
    JsonFields f(json, "EquipmentMedia");
    EquipmentMedia m;
    m.id = f.requiredText("id");
    m.contentType = f.textOr("content_type", QStringLiteral("application/octet-stream"));
    m.title = f.text("title");
    return m;
}

EquipmentItem EquipmentItem::fromJson(const Json &json) {
    JsonFields f(json, "EquipmentItem");
    EquipmentItem e;
    e.id = f.requiredText("id");
    e.name = f.textOr("name", {});
    e.manufacturer = f.text("manufacturer");
    e.kind = f.text("kind");
    e.purchasedOn = f.lenientInstant("purchased_on");
    e.purchasePrice = f.lenientNumber("purchase_price");
    e.purchaseCurrency = f.text("purchase_currency");
    e.servicedOn = f.lenientInstant("serviced_on");
    e.serviceParty = f.text("service_party");
    e.notes = f.text("notes");
    e.media = f.records<EquipmentMedia>("media");
    e.category = f.text("category");
    e.serial = f.text("serial");
    e.cylSizeL = f.lenientNumber("cyl_size_l");
    e.cylWorkPressureBar = f.lenientNumber("cyl_work_pressure_bar");
    e.cylMaterial = f.text("cyl_material");
    // Only an object is a gas mix; any other value means none and is no failure.
    if (const Json *gasmix = f.objectOrNull("cyl_gasmix")) {
        JsonFields g(*gasmix, "EquipmentItem.cyl_gasmix");
        e.cylO2 = g.lenientNumber("o2");
        e.cylHe = g.lenientNumber("he");
    }
    e.suitType = f.text("suit_type");
    e.suitThickness = f.text("suit_thickness");
    e.retiredAt = f.instant("retired_at");
    e.diveCount = f.truncatedOr("dive_count", 0);
    e.diveCountOffset = f.truncatedOr("dive_count_offset", 0);
    e.serviceEveryMonths = f.truncated("service_every_months");
    e.serviceEveryDives = f.truncated("service_every_dives");
    e.serviceReminderOff = f.trueOnly("service_reminder_off");
    e.divesSinceService = f.truncatedOr("dives_since_service", 0);
    e.divesUntilService = f.truncated("dives_until_service");
    e.nextServiceOn = f.lenientInstant("next_service_on");
    e.serviceDue = f.trueOnly("service_due");
    e.serviceDueReason = f.text("service_due_reason");
    e.serviceLogCount = f.truncatedOr("service_log_count", 0);
    e.secondHand = f.trueOnly("second_hand");
    return e;
}

EquipmentKitSet EquipmentKitSet::fromJson(const Json &json) {
    JsonFields f(json, "EquipmentKitSet");
    EquipmentKitSet k;
    k.id = f.requiredText("id");
    k.name = f.textOr("name", {});
    k.isDefault = f.flag("is_default", false);
    k.equipmentIds = f.strictTextList("equipment_ids");
    k.items = f.records<EquipmentItem>("items");
    f.checkNumber("position");
    return k;
}
