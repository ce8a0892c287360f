#include "api/records/divevalidation.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

DiveValidation DiveValidation::fromJson(const Json &json) {
    JsonFields f(json, "DiveValidation");
    DiveValidation v;
    v.id = f.anyId("id");
    v.buddyId = f.anyId("buddy_id");
    v.role = f.textOr("role", QStringLiteral("buddy"));
    v.status = f.textOr("status", QStringLiteral("none"));
    v.factsHash = f.textOr("facts_hash", {});
    v.validatorUserId = f.anyText("validator_user_id");
    v.agency = f.text("agency");
    v.memberId = f.text("member_id");
    v.emailExpiresAt = f.anyInstant("email_expires_at");
    v.emailMasked = f.text("email_masked");
    v.startedOn = f.text("started_on");
    v.siteName = f.text("site_name");
    v.maxDepthM = f.anyText("max_depth_m");
    v.durationMin = f.integer("duration_min");
    v.ownerDisplayName = f.text("owner_display_name");
    v.operatorName = f.text("operator_name");
    v.ownerAvatarMediaId = f.anyText("owner_avatar_media_id");
    return v;
}

ValidationPreview ValidationPreview::fromJson(const Json &json) {
    JsonFields f(json, "ValidationPreview");
    ValidationPreview p;
    p.id = f.anyText("id");
    p.role = f.textOr("role", QStringLiteral("buddy"));
    if (auto owner = f.text("owner_name"))
        p.ownerName = *owner;
    else
        p.ownerName = UiCopy::t(QStringLiteral("diver"));
    p.factsHash = f.textOr("facts_hash", {});
    p.startedOn = f.text("started_on");
    p.siteName = f.text("site_name");
    p.maxDepthM = f.lenientNumber("max_depth_m");
    p.durationMin = f.integer("duration_min");
    p.operatorName = f.text("operator_name");
    p.agencyPrefill = f.text("agency_prefill");
    p.memberIdPrefill = f.text("member_id_prefill");
    return p;
}

DiveValidation ValidationPreview::toDiveValidation() const {
    DiveValidation v;
    v.id = id.value_or(QString());
    v.role = role;
    v.status = QStringLiteral("requested");
    v.factsHash = factsHash;
    v.agency = agencyPrefill;
    v.memberId = memberIdPrefill;
    v.startedOn = startedOn;
    v.siteName = siteName;
    if (maxDepthM) v.maxDepthM = json::realText(*maxDepthM);
    v.durationMin = durationMin;
    v.ownerDisplayName = ownerName;
    v.operatorName = operatorName;
    return v;
}
