#pragma once

#include "../localeprovider.h"

namespace platform {

// The locale from the process environment (LC_ALL, LC_NUMERIC / LC_TIME, LANG).
class EnvLocale final : public LocaleProvider {
public:
    QString platformLocaleName() const override;
    QString systemCountryCode() const override;
    bool uses24HourClock() const override;
    QStringList preferredLocales() const override;

    // The locale name a category resolves to; "C" and "POSIX" count as unset.
    static QString fromEnvironment(const char *category);
};

} // namespace platform
