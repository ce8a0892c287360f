#pragma once

#include "api/records/authrecords.h"
#include "api/records/session.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The page of a group a join code let the diver into, installed by the shell; completes
// when the page closes. Without one, the diver is only told.
void setJoinedGroupOpener(std::function<QCoro::Task<>(QString groupId)> opener);

// Asks for a join link or code and accepts it: a buddy link or a group membership, told
// in the snack bar; with the session's groups, a group joined opens its page and the
// answer comes once that closes. The answer only when the service accepted a code.
[[nodiscard]] QCoro::Task<std::optional<JoinAccept>> scanAndLinkBuddy(HttpPelarvindeApi *api, Session session);
// The same for a token already in hand (a join link the application was given).
[[nodiscard]] QCoro::Task<std::optional<JoinAccept>> acceptJoinCode(HttpPelarvindeApi *api, Session session,
                                                                    QString token);
// Whether scanAndLinkBuddy accepted a code.
[[nodiscard]] QCoro::Task<bool> scanCodeAccepted(HttpPelarvindeApi *api, Session session);
