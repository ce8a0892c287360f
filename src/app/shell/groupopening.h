#pragma once

#include "api/records/session.h"
#include "widgets/groups/groupstabstate.h"

#include <functional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The join code sheet of a group, for its administrators to show; completes when it closes.
[[nodiscard]] QCoro::Task<> showGroupQr(HttpPelarvindeApi *api, Session session, QString groupId, QString groupName);

// What a groups tab opens, for the session `session` gives when it opens it.
GroupsTabScreens groupsTabScreens(HttpPelarvindeApi *api, std::function<Session()> session);

// Installs the screens that areas beside the groups open of them, and that the groups
// open of other areas: a page's join code and member chat, the buddies sheet's groups tab
// and the group's page after a join code let the diver in.
void installGroupOpenings(HttpPelarvindeApi *api, std::function<Session()> session);
