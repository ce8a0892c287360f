#include "api/records/diveadoption.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

DiveAdoptInvite DiveAdoptInvite::fromJson(const Json &json) {
    JsonFields f(json, "DiveAdoptInvite");
    DiveAdoptInvite i;
    i.id = f.anyId("id");
    i.sourceDiveId = f.anyId("source_dive_id");
    i.fromName = f.text("from_name");
    i.fromAvatarMediaId = f.text("from_avatar_media_id");
    i.startedAt = f.instant("started_at");
    i.allowMedia = f.trueOnly("allow_media");
    i.status = f.textOr("status", QStringLiteral("pending"));
    i.buddyId = f.text("buddy_id");
    i.sentAt = f.instant("sent_at");
    i.resendAvailableAt = f.instant("resend_available_at");
    i.expired = f.trueOnly("expired");
    return i;
}

OperatorAdoptResult OperatorAdoptResult::fromJson(const Json &json) {
    JsonFields f(json, "OperatorAdoptResult");
    return {DiveSchool::fromJson(f.requiredObject("operator"))};
}
