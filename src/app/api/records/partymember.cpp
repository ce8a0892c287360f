#include "api/records/partymember.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

PartyMember PartyMember::fromJson(const Json &json) {
    JsonFields f(json, "PartyMember");
    PartyMember m;
    m.buddyId = f.anyId("buddy_id");
    m.role = f.textOr("role", QStringLiteral("buddy"));
    if (auto name = f.text("name"))
        m.name = *name;
    else
        m.name = UiCopy::t(QStringLiteral("buddy"));
    m.linkedUserId = f.anyText("linked_user_id");
    m.validationStatus = f.textOr("validation_status", QStringLiteral("none"));
    m.validatedAt = f.anyInstant("validated_at");
    m.agency = f.text("agency");
    m.memberId = f.text("member_id");
    m.signerDeleted = f.trueOnly("signer_deleted");
    m.revokedReason = f.text("revoked_reason");
    m.signedName = f.text("signed_name");
    return m;
}

bool PartyMember::isConfirmed() const {
    return validationStatus == QLatin1String("confirmed") ||
           validationStatus == QLatin1String("confirmed_guest");
}
