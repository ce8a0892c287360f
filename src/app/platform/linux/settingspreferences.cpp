#include "settingspreferences.h"

namespace platform {

SettingsPreferences::SettingsPreferences()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelarvinde"),
                 QStringLiteral("Pelarvinde")) {}

bool SettingsPreferences::contains(const QString &key) const {
    return m_settings.contains(key);
}

QVariant SettingsPreferences::value(const QString &key, const QVariant &fallback) const {
    return m_settings.value(key, fallback);
}

void SettingsPreferences::setValue(const QString &key, const QVariant &value) {
    m_settings.setValue(key, value);
    m_settings.sync();
}

void SettingsPreferences::remove(const QString &key) {
    m_settings.remove(key);
    m_settings.sync();
}

} // namespace platform
