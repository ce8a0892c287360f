#pragma once

#include "http.h"

#include <QString>
#include <QVariant>

namespace localservice {

class Service;

// Accepts a join code for the account: links it with the code's owner, shares a dive
// code's dive with it, or, for a group's code, lets it into the group; answers as the
// client reads a join. Refuses with 400 or 410, and a group's code also with 403.
Json acceptJoinToken(Service &service, const QString &userId, const QString &token);
// A code given with a registration waits until the new account is confirmed.
void keepJoinForConfirmation(Service &service, const QString &userId, const QString &token);
void takeUpPendingJoin(Service &service, const QString &userId);

// The card `owner` keeps for `peer` once the two are linked: the one already tied to that
// account, else `preferred` (a card of the owner's tied to nobody), else a new card named
// after the peer as others see it.
QString linkedBuddyCard(Service &service, const QString &owner, const QString &peer, const QVariant &preferred);

} // namespace localservice
