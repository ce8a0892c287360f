#include "api/records/milestonerecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

MilestoneUnlock MilestoneUnlock::fromJson(const Json &json) {
    JsonFields f(json, "MilestoneUnlock");
    MilestoneUnlock u{f.textOr("code", {})};
    f.checkText("unlocked_at");
    return u;
}

MilestoneShelfItem MilestoneShelfItem::fromJson(const Json &json) {
    JsonFields f(json, "MilestoneShelfItem");
    return {f.textOr("code", {}), f.flag("unlocked", false), f.instant("unlocked_at")};
}
