#include "api/records/sharerecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

ShareDiveRef ShareDiveRef::fromJson(const Json &json) {
    JsonFields f(json, "ShareDiveRef");
    ShareDiveRef d{f.requiredText("id"), f.integer("number"), f.instant("started_at"), f.text("site_name")};
    f.checkText("site_id");
    return d;
}

ShareSiteRef ShareSiteRef::fromJson(const Json &json) {
    JsonFields f(json, "ShareSiteRef");
    ShareSiteRef s;
    s.id = f.requiredText("id");
    s.name = f.textOr("name", UiCopy::t(QStringLiteral("location")));
    s.diveCount = f.integerOr("dive_count", 0);
    return s;
}

ShareBuddyGroup ShareBuddyGroup::fromJson(const Json &json) {
    JsonFields f(json, "ShareBuddyGroup");
    ShareBuddyGroup g;
    g.userId = f.requiredText("user_id");
    g.name = f.textOr("name", UiCopy::t(QStringLiteral("buddy")));
    g.dives = f.records<ShareDiveRef>("dives");
    g.sites = f.records<ShareSiteRef>("sites");
    f.checkText("email_masked");
    f.checkText("avatar_media_id");
    return g;
}
