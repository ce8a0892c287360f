/*
 * Keeps a capped list of text entries per user in the preferences; contains and add build their
 * entries with the same helper, so both have to agree on its format.
 */
#include "features/dive_edit/aftersave/signputoffstore.h"

#include "platform/platformservices.h"
#include "platform/preferences.h"

#include <QStringList>

namespace {

// Dive d1, role buddy and buddy b7 give "d1|buddy:b7"; changing the format would orphan the stored
// entries.
QString entry(const QString &diveId, const QString &role, const QString &buddyId) {
    return diveId + QLatin1Char('|') + role + QLatin1Char(':') + buddyId;
}

} // namespace

SignPutOffStore::SignPutOffStore(std::optional<QString> userId)
    : m_userId(std::move(userId)) {}

QString SignPutOffStore::key() const {
    const QString base = QStringLiteral("sign_put_off");
    const QString user = m_userId.value_or(QString()).trimmed();
    return user.isEmpty() ? base : base + QLatin1Char('_') + user;
}

bool SignPutOffStore::contains(const QString &diveId, const QString &role, const QString &buddyId) const {
    return platform::preferences().value(key()).toStringList().contains(entry(diveId, role, buddyId));
}

void SignPutOffStore::add(const QString &diveId, const QString &role, const QString &buddyId) const {
    QStringList list = platform::preferences().value(key()).toStringList();
    const QString added = entry(diveId, role, buddyId);
    // Removing before appending moves a repeated entry to the end. The cap drops from the front,
    // so a 301st entry pushes out the oldest.
    list.removeAll(added);
    list.append(added);
    while (list.size() > kept) list.removeFirst();
    platform::preferences().setValue(key(), list);
}
