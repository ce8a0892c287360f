#pragma once

#include "data/systemlocale.h"
#include "fakeplatform.h"
#include "platform/localeprovider.h"

#include <QLocale>

namespace testing {

// A system locale that a test sets field by field.
class ScriptedLocale final : public platform::LocaleProvider {
public:
    QString platformLocaleName() const override { return name; }
    QString systemCountryCode() const override { return region; }
    bool uses24HourClock() const override { return use24h; }
    QStringList preferredLocales() const override { return preferred; }

    QString name;
    QString region;
    bool use24h = true;
    QStringList preferred;
};

// Fake platform services with the given system locale, for the life of the object; the
// default locale of formatting is synced to it and put back afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const QString &name, bool use24h = true) {
        locale.name = name;
        const auto cut = name.indexOf(QLatin1Char('_'));
        locale.region = cut < 0 ? QString() : name.mid(cut + 1).toUpper();
        locale.use24h = use24h;
        locale.preferred = {name};
        auto services = fake.registry();
        services.locale = &locale;
        fake.install(services);
        syncSystemLocale();
    }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

    FakePlatform fake;
    ScriptedLocale locale;
};

} // namespace testing
