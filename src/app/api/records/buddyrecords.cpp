#include "api/records/buddyrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

BuddyFiche BuddyFiche::fromJson(const Json &json) {
    JsonFields f(json, "BuddyFiche");
    BuddyFiche b;
    b.id = f.requiredText("id");
    b.name = f.textOr("name", {});
    f.texts(b, {{"email", &BuddyFiche::email},
                {"phone", &BuddyFiche::phone},
                {"phone_work", &BuddyFiche::phoneWork},
                {"certification", &BuddyFiche::certification},
                {"cert_number", &BuddyFiche::certNumber},
                {"professional_agency", &BuddyFiche::professionalAgency},
                {"address", &BuddyFiche::address},
                {"city", &BuddyFiche::city},
                {"country", &BuddyFiche::country},
                {"website", &BuddyFiche::website}});
    b.birthday = f.instant("birthday");
    b.sex = f.text("sex");
    b.linkedUserId = f.text("linked_user_id");
    b.avatarMediaId = f.text("avatar_media_id");
    const bool linked = b.linkedUserId && !b.linkedUserId->isEmpty();
    b.linkStatus = f.textOr("link_status", linked ? QStringLiteral("linked") : QStringLiteral("none"));
    b.linkInvitedAt = f.instant("link_invited_at");
    b.accountName = f.text("account_name");
    return b;
}

BuddyFiche BuddyFiche::withAvatar(const QByteArray &bytes) const {
    BuddyFiche copy = *this;
    copy.avatarBytes = bytes;
    return copy;
}

bool BuddyFiche::isLinked() const {
    if (linkedUserId && !linkedUserId->isEmpty()) return true;
    return linkStatus == QLatin1String("linked");
}

bool BuddyFiche::isInvited() const {
    return !isLinked() && linkStatus == QLatin1String("invited");
}

BuddyLinkItem BuddyLinkItem::fromJson(const Json &json) {
    JsonFields f(json, "BuddyLinkItem");
    BuddyLinkItem l;
    l.id = f.requiredText("id");
    l.direction = f.textOr("direction", l.direction);
    l.status = f.textOr("status", l.status);
    l.peerUserId = f.textOr("peer_user_id", {});
    l.peerDisplayName = f.textOr("peer_display_name", UiCopy::t(QStringLiteral("buddy")));
    l.peerEmailMasked = f.text("peer_email_masked");
    l.peerAvatarMediaId = f.text("peer_avatar_media_id");
    l.createdAt = f.instant("created_at");
    l.buddyId = f.anyText("buddy_id");
    return l;
}

BuddyMergeCandidate BuddyMergeCandidate::fromJson(const Json &json) {
    JsonFields f(json, "BuddyMergeCandidate");
    BuddyMergeCandidate c{BuddyFiche::fromJson(f.requiredObject("target")),
                          BuddyFiche::fromJson(f.requiredObject("source"))};
    c.reason = f.textOr("reason", c.reason);
    c.dives = f.truncatedOr("dives", 0);
    c.signatures = f.truncatedOr("signatures", 0);
    return c;
}
