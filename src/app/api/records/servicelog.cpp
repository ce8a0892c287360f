#include "api/records/servicelog.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

ServiceLogEntry ServiceLogEntry::fromJson(const Json &json) {
    JsonFields f(json, "ServiceLogEntry");
    ServiceLogEntry e;
    e.id = f.requiredText("id");
    e.servicedOn =
        f.lenientInstant("serviced_on")
            .value_or(Instant::fromDateTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime)));
    e.what = f.text("what");
    e.byWhom = f.text("by_whom");
    e.price = f.lenientNumber("price");
    e.currency = f.text("currency");
    e.notes = f.text("notes");
    f.checkText("equipment_id");
    return e;
}
