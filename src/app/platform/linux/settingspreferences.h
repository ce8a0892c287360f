#pragma once

#include "../preferences.h"
#include <QSettings>

namespace platform {

class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();
    bool contains(const QString &key) const override;
    QVariant value(const QString &key, const QVariant &fallback) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    QSettings m_settings;
};

} // namespace platform
