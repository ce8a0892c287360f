#pragma once

#include "api/records/session.h"

#include <QString>
#include <optional>

// The account that the globe's layer choice on this device belongs to: its user id, else
// its e-mail address in lower case.
std::optional<QString> globeAccountKey(const Session &session);

// The account the application started signed in with (or last restored), for one run.
void markGlobeLaunchAccount(const Session &session);
std::optional<QString> globeLaunchAccount();
