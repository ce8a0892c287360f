/*
 * Derives a per-account key from a session and remembers one such key in process memory.
 */
#include "offline/globeaccount.h"

namespace {

std::optional<QString> &launchAccount() {
    static std::optional<QString> account;
    return account;
}

} // namespace

// Blank ids count as missing: id " " with e-mail " A@B " gives "a@b".
std::optional<QString> globeAccountKey(const Session &session) {
    const QString id = session.userId.value_or(QString()).trimmed();
    if (!id.isEmpty()) return id;
    const QString email = session.email.value_or(QString()).trimmed().toLower();
    if (!email.isEmpty()) return email;
    return std::nullopt;
}

void markGlobeLaunchAccount(const Session &session) {
    launchAccount() = globeAccountKey(session);
}

std::optional<QString> globeLaunchAccount() {
    return launchAccount();
}
