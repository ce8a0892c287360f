#pragma once

#include "http.h"

#include <QString>

namespace localservice {

class Service;

// Accepts a join code for the account: links it with the code's owner, shares a dive
// code's dive with it, and answers as the client reads a join; refuses with 400 or 410.
Json acceptJoinToken(Service &service, const QString &userId, const QString &token);
// A code given with a registration waits until the new account is confirmed.
void keepJoinForConfirmation(Service &service, const QString &userId, const QString &token);
void takeUpPendingJoin(Service &service, const QString &userId);

} // namespace localservice
