#include "notices.h"

#include "accounts.h"
#include "service.h"
#include "store.h"

#include <nlohmann/json.hpp>

namespace localservice {

QString personName(Service &service, const QString &userId) {
    const auto row = service.store().row(
        QStringLiteral("SELECT COALESCE(NULLIF(TRIM(display_name), ''), TRIM(COALESCE(first_name, '') || ' ' ||"
                       " COALESCE(last_name, ''))), email FROM users WHERE id = ?"),
        {userId});
    if (!row) return QString();
    const QString name = (*row)[0].toString().trimmed();
    return name.isEmpty() ? (*row)[1].toString().section(QLatin1Char('@'), 0, 0) : name;
}

void raiseNotice(Service &service, const QString &userId, const QString &kind, const QString &title,
                 const QString &body, const Json &payload) {
    if (userId.isEmpty()) return;
    service.store().exec(QStringLiteral("INSERT INTO notifications (id, user_id, kind, title, body, payload,"
                                        " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {newId(), userId, kind, title, body, QString::fromStdString(payload.dump()),
                          Service::now()});
}

void settleNotices(Service &service, const QString &userId, const QString &kind, const char *key,
                   const QString &value) {
    service.store().exec(QStringLiteral("UPDATE notifications SET read_at = ? WHERE user_id = ? AND kind = ?"
                                        " AND read_at IS NULL AND json_extract(payload, ?) = ?"),
                         {Service::now(), userId, kind, QStringLiteral("$.") + QLatin1String(key), value});
}

} // namespace localservice
