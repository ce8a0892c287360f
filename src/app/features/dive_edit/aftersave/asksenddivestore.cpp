/*
 * Keeps one yes-or-no preference per user, read and written directly in the preferences without a
 * cache.
 */
#include "features/dive_edit/aftersave/asksenddivestore.h"

#include "platform/platformservices.h"
#include "platform/preferences.h"

AskSendDiveStore::AskSendDiveStore(std::optional<QString> userId)
    : m_userId(std::move(userId)) {}

QString AskSendDiveStore::key() const {
    const QString base = QStringLiteral("ask_send_dive_after_save");
    // A missing and a blank user id share the key without suffix.
    const QString user = m_userId.value_or(QString()).trimmed();
    return user.isEmpty() ? base : base + QLatin1Char('_') + user;
}

bool AskSendDiveStore::load() const {
    // Only false or the exact text "false" turns asking off; a missing value or a text such as "0"
    // gives true.
    const QVariant value = platform::preferences().value(key());
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // An INI-backed store hands a stored bool back as its text after a restart.
    if (value.typeId() == QMetaType::QString) return value.toString() != QLatin1String("false");
    return true;
}

void AskSendDiveStore::save(bool ask) const {
    platform::preferences().setValue(key(), ask);
}
