#include "api/records/disclosure.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

PersonalDisclosure PersonalDisclosure::fromJson(const Json &json) {
    JsonFields f(json, "PersonalDisclosure");
    PersonalDisclosure d;
    d.id = f.requiredText("id");
    d.kind = f.textOr("kind", d.kind);
    d.audience = f.textOr("audience", {});
    d.expiresAt = f.lenientInstant("expires_at").value_or(Instant());
    d.granteeEmailMasked = f.text("grantee_email_masked");
    d.ownerName = f.text("owner_name");
    d.ownerUserId = f.text("owner_user_id");
    d.revokedAt = f.lenientInstant("revoked_at");
    d.lastReadAt = f.lenientInstant("last_read_at");
    d.seenAt = f.lenientInstant("seen_at");
    d.certificationIds = f.idList("certification_ids");
    d.certifications = f.records<CertificationItem>("certifications");
    d.medical = f.record<MedicalDetails>("medical");
    d.createdAt = f.lenientInstant("created_at");
    return d;
}

bool PersonalDisclosure::isExpired() const {
    if (revokedAt) return false;
    return expiresAt < Instant::fromMsecs(platform::clock().nowMs());
}

QString PersonalDisclosure::audienceLabel() const {
    if (audience == QLatin1String("instructor"))
        return UiCopy::t(QStringLiteral("validationInstructorLabel"));
    if (audience == QLatin1String("divemaster")) return UiCopy::t(QStringLiteral("validationDmLabel"));
    if (audience == QLatin1String("school")) return UiCopy::t(QStringLiteral("school"));
    if (audience == QLatin1String("doctor")) return UiCopy::t(QStringLiteral("doctor"));
    return audience;
}
