/*
 * Reads the access token from the session on each call, counting an empty one as none, and sends
 * messages to the toast hook or else the snack bar.
 */
#include "features/equipment/equipmentservices.h"

#include "widgets/feedback/snackbars.h"

std::optional<QString> EquipmentServices::token() const {
    if (!session) return std::nullopt;
    const Session s = session();
    if (!s.accessToken || s.accessToken->isEmpty()) return std::nullopt;
    return s.accessToken;
}

void EquipmentServices::say(const QString &text) const {
    if (toast)
        toast(text);
    else
        showSnackBar(text);
}
