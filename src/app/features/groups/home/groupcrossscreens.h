#pragma once

#include "api/records/session.h"
#include "features/groups/home/grouphomepagestate.h"

#include <functional>
#include <qcoro/qcorotask.h>

// Screens of other areas that a group page opens, installed by the shell at start-up: the
// group's join code and a member chat. An unset one is not offered.
struct GroupCrossScreens {
    std::function<QCoro::Task<>(Session session, QString groupId, QString groupName)> showQr;
    std::function<QCoro::Task<>(Session session, GroupChatTarget target, QString groupId)> chat;
};

void installGroupCrossScreens(GroupCrossScreens screens);
