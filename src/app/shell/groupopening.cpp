/*
 * Connects the group screens with the areas around them: it builds the set of screens a groups tab
 * opens and registers the openers for join codes, member chats and group pages. The group page and
 * the discover sheet receive the session function itself, while the create sheet gets the session
 * of that moment. The client is captured as a raw pointer, so it must outlive the installed
 * callbacks.
 */
#include "shell/groupopening.h"

#include "features/buddies/joining/joincodeentry.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "features/buddies/sheet/buddiessheetstate.h"
#include "features/chat/chatsheetstate.h"
#include "features/groups/discover/discovergroupssheetstate.h"
#include "features/groups/editor/groupeditsheetstate.h"
#include "features/groups/home/groupcrossscreens.h"
#include "features/groups/home/grouphomepagestate.h"

namespace {

// Awaits the marking and drops its result, since the callback that uses this returns a task
// without a value.
QCoro::Task<> settleGroupInviteNotices(HttpPelarvindeApi *api, QString token, QString groupId) {
    (void)co_await markGroupInviteNoticesRead(std::move(token), api, std::move(groupId));
}

} // namespace

QCoro::Task<> showGroupQr(HttpPelarvindeApi *api, Session session, QString groupId, QString groupName) {
    JoinQrRequest request;
    request.intent = QStringLiteral("group");
    request.groupId = std::move(groupId);
    request.groupName = std::move(groupName);
    co_await showJoinQrSheet(api, std::move(session), std::move(request));
}

GroupsTabScreens groupsTabScreens(HttpPelarvindeApi *api, std::function<Session()> session) {
    // Calling an empty std::function throws, so a missing session source yields a default session
    // instead.
    const auto now = [session] { return session ? session() : Session(); };
    GroupsTabScreens screens;
    screens.open = [api, session](GroupCard card) {
        // The id is copied out first because the card is moved in the same call, and the order in
        // which arguments are evaluated is not fixed.
        const QString id = card.id;
        return showGroupHomePage(api, session, id, std::nullopt, std::move(card));
    };
    screens.create = [api, now](QList<BuddyLinkItem> links) { return showCreateGroupSheet(api, now(), std::move(links)); };
    screens.discover = [api, session] { return showDiscoverGroupsSheet(api, session); };
    screens.settleInviteNotices = [api](QString token, QString groupId) -> QCoro::Task<> {
        return settleGroupInviteNotices(api, std::move(token), std::move(groupId));
    };
    return screens;
}

void installGroupOpenings(HttpPelarvindeApi *api, std::function<Session()> session) {
    GroupCrossScreens cross;
    cross.showQr = [api](Session now, QString groupId, QString groupName) {
        return showGroupQr(api, std::move(now), std::move(groupId), std::move(groupName));
    };
    cross.chat = [api](Session now, GroupChatTarget target, QString groupId) {
        ChatSheetOptions options;
        options.peerUserId = target.peerUserId;
        options.peerAvatarMediaId = target.peerAvatarMediaId;
        options.groupId = std::move(groupId);
        return showChatSheet(api, target.linkId, target.peerName, std::move(now), std::move(options));
    };
    installGroupCrossScreens(std::move(cross));
    // This passes a copy of the session function, as the opener below still needs it.
    setBuddiesGroupScreens(groupsTabScreens(api, session));
    setJoinedGroupOpener([api, session](QString groupId) {
        return showGroupHomePage(api, session, std::move(groupId));
    });
}
