#pragma once

#include "api/records/session.h"

#include <QString>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// What the dossier's screens are given by the shell.
struct PersonalServices {
    HttpPelarvindeApi *api = nullptr;
    std::function<Session()> session;
    // A plain message in the snack bar; the navigator's own when empty.
    std::function<void(const QString &)> toast;

    std::optional<QString> token() const;
    bool diveValidation() const { return session && session().diveValidation; }
    void say(const QString &text) const;
};
