/*
 * Treats a missing session, a missing token and an empty token alike as none, and gives messages
 * one way out.
 */
#include "features/dossier/personalservices.h"

#include "widgets/feedback/snackbars.h"

std::optional<QString> PersonalServices::token() const {
    if (!session) return std::nullopt;
    const Session s = session();
    if (!s.accessToken || s.accessToken->isEmpty()) return std::nullopt;
    return s.accessToken;
}

void PersonalServices::say(const QString &text) const {
    if (toast)
        toast(text);
    else
        showSnackBar(text);
}
