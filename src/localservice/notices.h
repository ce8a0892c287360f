#pragma once

#include "http.h"

#include <QString>

namespace localservice {

class Service;

// The name another diver sees of an account: its display name, its names, or the part of
// its address before the at sign.
QString personName(Service &service, const QString &userId);

// A notice for `userId`, raised by another account's action. Unread until its addressee
// reads it or answers what it asks.
void raiseNotice(Service &service, const QString &userId, const QString &kind, const QString &title,
                 const QString &body, const Json &payload);
// The addressee's unread notices of the kind whose payload holds `value` under `key` are
// read: what they asked was answered, here or elsewhere.
void settleNotices(Service &service, const QString &userId, const QString &kind, const char *key,
                   const QString &value);

} // namespace localservice
