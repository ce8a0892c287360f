#pragma once

#include "http.h"

#include <QString>

namespace localservice {

class Service;

// Accepts a join code for the account: links it with the code's owner, shares a dive
// code's dive with it, or, for a group's code, lets it into the group; answers as the
// client reads a join. Refuses with 400 or 410, and a group's code also with 403.
Json acceptJoinToken(Service &service, const QString &userId, const QString &token);
// A code given with a registration waits until the new account is confirmed.
void keepJoinForConfirmation(Service &service, const QString &userId, const QString &token);
void takeUpPendingJoin(Service &service, const QString &userId);

} // namespace localservice
