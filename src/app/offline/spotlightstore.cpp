/*
 * Stores a number under a fixed key followed by an underscore and the trimmed user id, so user 42
 * gets spotlight_seen_build_42. An entry under the fixed key alone is removed when met.
 */
#include "offline/spotlightstore.h"

#include "platform/platformservices.h"
#include "platform/preferences.h"

namespace {
const QString kBareKey = QStringLiteral("spotlight_seen_build");
} // namespace

SpotlightStore::SpotlightStore(QString userId)
    : m_userId(std::move(userId).trimmed()) {}

QString SpotlightStore::key() const {
    return kBareKey + QLatin1Char('_') + m_userId;
}

std::optional<qint64> SpotlightStore::load() const {
    platform::Preferences &prefs = platform::preferences();
    if (prefs.contains(kBareKey)) prefs.remove(kBareKey);
    if (m_userId.isEmpty() || !prefs.contains(key())) return std::nullopt;
    bool ok = false;
    const qint64 marker = prefs.value(key()).toLongLong(&ok);
    // Text that is not a whole number counts as nothing stored.
    if (!ok) return std::nullopt;
    return marker;
}

void SpotlightStore::mark() {
    if (m_userId.isEmpty()) return;
    platform::Preferences &prefs = platform::preferences();
    prefs.setValue(key(), 1);
    if (prefs.contains(kBareKey)) prefs.remove(kBareKey);
}
