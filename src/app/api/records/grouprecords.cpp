#include "api/records/grouprecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

namespace {

// Titles that a card lists for its upcoming events and discussions; checked, not kept.
void checkTitles(const JsonFields &card, const char *key, const char *dateKey) {
    card.forEachObject(key, [&](const Json &o) {
        JsonFields title(o, "GroupCard title");
        title.checkText("id");
        title.checkText("title");
        (void)title.instant(dateKey);
    });
}

} // namespace

GroupModule GroupModule::fromJson(const Json &json) {
    JsonFields f(json, "GroupModule");
    return {f.textOr("id", {}), f.flag("enabled", true)};
}

Json GroupModule::toJson() const {
    return {{"id", id.toStdString()}, {"enabled", enabled}};
}

GroupMembership GroupMembership::fromJson(const Json &json) {
    JsonFields f(json, "GroupMembership");
    GroupMembership m;
    m.userId = f.textOr("user_id", {});
    m.role = f.textOr("role", m.role);
    m.status = f.textOr("status", m.status);
    m.displayName = f.textOr("display_name", {});
    m.avatarMediaId = f.text("avatar_media_id");
    m.muted = f.flag("muted", false);
    m.suspended = f.flag("suspended", false);
    (void)f.instant("suspended_until");
    return m;
}

GroupCard GroupCard::fromJson(const Json &json) {
    JsonFields f(json, "GroupCard");
    GroupCard c;
    c.id = f.textOr("id", {});
    c.name = f.textOr("name", {});
    c.tagline = f.textOr("tagline", {});
    c.region = f.textOr("region", {});
    c.visibility = f.textOr("visibility", c.visibility);
    c.joinMode = f.textOr("join_mode", c.joinMode);
    c.coverMediaId = f.text("cover_media_id");
    c.membersCount = f.truncatedOr("members_count", 0);
    c.eventsCount = f.truncatedOr("events_count", 0);
    c.discussionsCount = f.truncatedOr("discussions_count", 0);
    c.viewerStatus = f.text("viewer_status");
    c.about = f.text("about");
    c.frozen = f.flag("frozen", false);
    c.modules = f.records<GroupModule>("modules");
    c.membership = f.record<GroupMembership>("membership");
    c.viewerMuted = f.flag("viewer_muted", false);
    if (const auto until = f.instant("viewer_suspended_until")) c.viewerSuspendedUntil = until->toLocal();
    f.checkText("avatar_media_id");
    checkTitles(f, "upcoming_events", "starts_at");
    f.checkArray("news_titles");
    checkTitles(f, "discussion_titles", "created_at");
    return c;
}

GroupListPage GroupListPage::fromJson(const Json &json) {
    JsonFields f(json, "GroupListPage");
    GroupListPage page{f.records<GroupCard>("items")};
    for (const char *key : {"total", "offset", "limit"})
        f.checkNumber(key);
    return page;
}

GroupMemberListPage GroupMemberListPage::fromJson(const Json &json) {
    JsonFields f(json, "GroupMemberListPage");
    GroupMemberListPage page{f.records<GroupMembership>("items"), f.truncatedOr("total", 0)};
    f.checkNumber("offset");
    f.checkNumber("limit");
    return page;
}

GroupPost GroupPost::fromJson(const Json &json) {
    JsonFields f(json, "GroupPost");
    GroupPost p;
    p.id = f.textOr("id", {});
    p.kind = f.textOr("kind", p.kind);
    p.title = f.textOr("title", {});
    p.body = f.textOr("body", {});
    p.linkUrl = f.textOr("link_url", {});
    p.coverMediaId = f.text("cover_media_id");
    p.authorId = f.text("author_id");
    p.authorName = f.textOr("author_name", {});
    p.createdAt = f.instant("created_at").value_or(Instant());
    p.locked = f.flag("locked", false);
    p.viewerReaction = f.text("viewer_reaction");
    p.reactions = f.counts("reactions");
    p.commentsCount = f.truncatedOr("comments_count", 0);
    p.lastCommentAuthor = f.textOr("last_comment_author", {});
    p.lastCommentBody = f.textOr("last_comment_body", {});
    p.lastCommentAt = f.instant("last_comment_at");
    f.checkText("group_id");
    return p;
}

GroupComment GroupComment::fromJson(const Json &json) {
    JsonFields f(json, "GroupComment");
    GroupComment c{f.textOr("id", {}), f.textOr("body", {}), f.text("author_id"),
                   f.textOr("author_name", {})};
    f.checkText("post_id");
    f.checkText("media_id");
    (void)f.instant("created_at");
    return c;
}

GroupEvent GroupEvent::fromJson(const Json &json) {
    JsonFields f(json, "GroupEvent");
    GroupEvent e;
    e.id = f.textOr("id", {});
    e.title = f.textOr("title", {});
    e.body = f.textOr("body", {});
    e.startsAt = f.instant("starts_at").value_or(Instant());
    e.siteId = f.text("site_id");
    e.placeText = f.textOr("place_text", {});
    e.latitude = f.number("latitude");
    e.longitude = f.number("longitude");
    e.coverMediaId = f.text("cover_media_id");
    e.createdBy = f.text("created_by");
    e.viewerRsvp = f.text("viewer_rsvp");
    e.yesCount = f.truncatedOr("yes_count", 0);
    e.maybeCount = f.truncatedOr("maybe_count", 0);
    e.noCount = f.truncatedOr("no_count", 0);
    f.checkText("group_id");
    f.checkText("author_name");
    (void)f.instant("ends_at");
    (void)f.instant("cancelled_at");
    f.checkText("created_at");
    return e;
}

template <typename T> GroupPaged<T> GroupPaged<T>::fromAnswer(const Json &answer) {
    GroupPaged page;
    if (!answer.is_object()) return page;
    JsonFields f(answer, "GroupPaged");
    page.items = f.records<T>("items");
    page.total = f.truncatedOr("total", page.total);
    page.offset = f.truncatedOr("offset", page.offset);
    page.limit = f.truncatedOr("limit", page.limit);
    return page;
}

template struct GroupPaged<GroupPost>;
template struct GroupPaged<GroupComment>;
template struct GroupPaged<GroupEvent>;
