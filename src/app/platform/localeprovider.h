#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// What the system says about its locale.
class LocaleProvider {
public:
    virtual ~LocaleProvider() = default;
    // The platform's locale name, such as "nl_NL" or "en_US".
    virtual QString platformLocaleName() const = 0;
    // The locale whose language the system's texts are in ("de_CH"); the formatting
    // locale where the platform does not tell them apart.
    virtual QString messagesLocaleName() const { return platformLocaleName(); }
    // Upper-case region code of the system locale, or empty.
    virtual QString systemCountryCode() const = 0;
    virtual bool uses24HourClock() const = 0;
    // The user's preferred locales, best first.
    virtual QStringList preferredLocales() const = 0;
};

} // namespace platform
