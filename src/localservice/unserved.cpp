// The client's operations that this service does not serve yet. Each answers 501 with
// a detail naming it, so a screen that calls one says why it gets nothing; serving an
// operation means adding its route to a family and taking its line out of this list.
#include "router.h"

namespace localservice {

namespace {

struct Entry {
    const char *method;
    const char *pattern;
    const char *operation;
};

const Entry entries[] = {
    {"GET", "/me/timeline/feed", "listTimelineFeed"},
    {"GET", "/globe/search", "searchGlobe"},
    {"GET", "/globe/season", "getGlobeSeason"},
    {"GET", "/me/groups", "listMyGroups"},
    {"GET", "/groups", "discoverGroups"},
    {"GET", "/groups/{}", "getGroup"},
    {"POST", "/groups", "createGroup"},
    {"PATCH", "/groups/{}", "patchGroup"},
    {"DELETE", "/groups/{}", "deleteGroup"},
    {"POST", "/groups/{}/join", "joinGroup"},
    {"POST", "/groups/{}/invites", "inviteGroupMember"},
    {"POST", "/groups/{}/members/me/accept", "acceptGroupInvite"},
    {"POST", "/groups/{}/members/me/reject", "rejectGroupInvite"},
    {"POST", "/groups/{}/members/{}/accept", "acceptGroupRequest"},
    {"POST", "/groups/{}/members/{}/reject", "rejectGroupRequest"},
    {"POST", "/groups/{}/members/me/leave", "leaveGroup"},
    {"POST", "/groups/{}/members/{}/role", "setGroupMemberRole"},
    {"POST", "/groups/{}/members/{}/moderation", "moderateGroupMember"},
    {"GET", "/groups/{}/members", "listGroupMembers"},
    {"GET", "/groups/{}/posts", "listGroupPosts"},
    {"POST", "/groups/{}/posts", "createGroupPost"},
    {"PATCH", "/groups/{}/posts/{}", "patchGroupPost"},
    {"PUT", "/groups/{}/posts/{}/reactions", "reactGroupPost"},
    {"GET", "/groups/{}/posts/{}/comments", "listGroupComments"},
    {"POST", "/groups/{}/posts/{}/comments", "createGroupComment"},
    {"DELETE", "/groups/{}/posts/{}/comments/{}", "deleteGroupComment"},
    {"GET", "/groups/{}/events", "listGroupEvents"},
    {"POST", "/groups/{}/events", "createGroupEvent"},
    {"PATCH", "/groups/{}/events/{}", "patchGroupEvent"},
    {"DELETE", "/groups/{}/events/{}", "deleteGroupEvent"},
    {"PUT", "/groups/{}/events/{}/rsvp", "putGroupRsvp"},
    {"POST", "/groups/{}/events/{}/horizon", "addGroupEventHorizon"},
    {"POST", "/me/horizon/trips", "createHorizonTrip"},
    {"PATCH", "/me/horizon/trips/{}", "patchHorizonTrip"},
    {"PATCH", "/me/horizon/sites/{}", "patchHorizonSite"},
    {"DELETE", "/me/horizon/trips/{}", "deleteHorizonTrip"},
    {"GET", "/dives/{}/story-card-link", "getStoryCardLink"},
    {"PUT", "/dives/{}/story-card-link", "putStoryCardLink"},
    {"DELETE", "/dives/{}/story-card-link", "deleteStoryCardLink"},
    {"POST", "/dives/{}/story-card-link/shared", "markStoryCardShared"},
    {"POST", "/me/slideshow-links", "createSlideshowLink"},
    {"PUT", "/me/slideshow-links/{}", "updateSlideshowLink"},
    {"DELETE", "/me/slideshow-links/{}", "deleteSlideshowLink"},
    {"POST", "/sites/{}/link-catalog", "linkSiteToCatalog"},
    {"POST", "/sites/{}/catalog-suggest", "suggestSiteForCatalog"},
    {"GET", "/taxa/{}", "getTaxon"},
    {"GET", "/taxa/collection", "getLifeCollection"},
    {"POST", "/me/timeline/suggestions", "suggestTimelineFeed"},
};

} // namespace

void addUnservedOperations(Router &r) {
    for (const Entry &e : entries)
        r.unserved(e.method, QString::fromLatin1(e.pattern), QString::fromLatin1(e.operation));
}

} // namespace localservice
