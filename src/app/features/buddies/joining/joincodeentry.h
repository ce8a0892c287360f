#pragma once

#include "api/records/authrecords.h"
#include "api/records/session.h"

#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Asks for a join link or code and accepts it: a buddy link or a group membership, told
// in the snack bar. The answer only when the service accepted a code.
[[nodiscard]] QCoro::Task<std::optional<JoinAccept>> scanAndLinkBuddy(HttpPelarvindeApi *api, Session session);
// The same for a token already in hand (a join link the application was given).
[[nodiscard]] QCoro::Task<std::optional<JoinAccept>> acceptJoinCode(HttpPelarvindeApi *api, Session session,
                                                                    QString token);
// Whether scanAndLinkBuddy accepted a code.
[[nodiscard]] QCoro::Task<bool> scanCodeAccepted(HttpPelarvindeApi *api, Session session);
