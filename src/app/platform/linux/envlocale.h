#pragma once

#include "../localeprovider.h"

namespace platform {

// The locale from the process environment (LC_ALL, LC_NUMERIC / LC_TIME / LC_MESSAGES, LANG).
class EnvLocale final : public LocaleProvider {
public:
    QString platformLocaleName() const override;
    QString messagesLocaleName() const override;
    QString systemCountryCode() const override;
    bool uses24HourClock() const override;
    QStringList preferredLocales() const override;

    // The locale name a category resolves to; "C" and "POSIX" count as unset, and when
    // nothing else is set they give "C", which names no region.
    static QString fromEnvironment(const char *category);
};

} // namespace platform
