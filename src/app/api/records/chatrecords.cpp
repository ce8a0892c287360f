#include "api/records/chatrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

ChatMessage ChatMessage::fromJson(const Json &json) {
    JsonFields f(json, "ChatMessage");
    ChatMessage m;
    m.id = f.requiredText("id");
    m.body = f.textOr("body", {});
    m.createdAt = f.instant("created_at").value_or(Instant());
    m.mine = f.flag("mine", false);
    m.readAt = f.instant("read_at");
    // The thread's link is required of every message, although the message keeps none.
    (void)f.requiredText("link_id");
    f.checkText("sender_id");
    return m;
}

ChatSummary ChatSummary::fromJson(const Json &json) {
    JsonFields f(json, "ChatSummary");
    ChatSummary s;
    s.linkId = f.textOr("link_id", {});
    s.peerUserId = f.textOr("peer_user_id", {});
    s.peerDisplayName = f.textOr("peer_display_name", UiCopy::t(QStringLiteral("buddy")));
    s.peerAvatarMediaId = f.text("peer_avatar_media_id");
    s.lastBody = f.text("last_body");
    s.lastAt = f.instant("last_at");
    s.unread = f.truncatedOr("unread", 0);
    s.kind = f.textOr("kind", s.kind);
    s.disclosureId = f.text("disclosure_id");
    return s;
}
