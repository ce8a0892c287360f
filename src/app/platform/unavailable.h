#pragma once

// Stand-ins for services this machine lacks. Each behaves as the platform does when
// the feature is unavailable; none reports success for something it did not do.

#include "appearance.h"
#include "applinkshub.h"
#include "brightness.h"
#include "clipboard.h"
#include "connectivity.h"
#include "filedialogs.h"
#include "lifecycle.h"
#include "localeprovider.h"
#include "location.h"
#include "packageinfo.h"
#include "passkeys.h"
#include "preferences.h"
#include "push.h"
#include "securestorage.h"
#include "sharesheet.h"
#include "urlopener.h"
#include "windowchannel.h"

#include <QHash>

namespace platform {

class UnavailablePasskeys final : public Passkeys {
public:
    bool isSupported() const override { return false; }
    [[nodiscard]] QCoro::Task<Result> authenticate(QString) override { co_return unsupported(); }
    [[nodiscard]] QCoro::Task<Result> registerCredential(QString) override { co_return unsupported(); }

private:
    static Result unsupported() {
        Result r;
        r.error = QStringLiteral("Passkeys are not available on this system.");
        return r;
    }
};

class UnavailablePush final : public PushMessaging {
public:
    bool isSupported() const override { return false; }
    [[nodiscard]] QCoro::Task<std::optional<QString>> token() override { co_return std::nullopt; }
};

class UnavailableBrightness final : public ScreenBrightness {
public:
    bool isSupported() const override { return false; }
    std::optional<double> current() const override { return std::nullopt; }
    bool set(double) override { return false; }
    bool reset() override { return false; }
};

class UnavailableShareSheet final : public ShareSheet {
public:
    bool isAvailable() const override { return false; }
    [[nodiscard]] QCoro::Task<Outcome> share(QStringList, QString, QString) override {
        co_return Outcome::Unavailable;
    }
};

class NoAppLinks final : public AppLinksHub {
public:
    std::optional<QUrl> initialLink() override { return std::nullopt; }
};

class UnavailableSecureStorage final : public SecureStorage {
public:
    [[nodiscard]] QCoro::Task<Result> read(QString) override { co_return failed(); }
    [[nodiscard]] QCoro::Task<Result> write(QString, QString) override { co_return failed(); }
    [[nodiscard]] QCoro::Task<Result> remove(QString) override { co_return failed(); }

private:
    static Result failed() {
        Result r;
        r.error = QStringLiteral("No secure storage is available.");
        return r;
    }
};

// Kept for the run only; nothing persists.
class MemoryPreferences final : public Preferences {
public:
    bool contains(const QString &key) const override { return m_values.contains(key); }
    QVariant value(const QString &key, const QVariant &fallback = {}) const override {
        return m_values.value(key, fallback);
    }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QVariant> m_values;
};

class NoUrlOpener final : public UrlOpener {
public:
    [[nodiscard]] QCoro::Task<bool> openUrl(QUrl) override { co_return false; }
    [[nodiscard]] QCoro::Task<bool> openFile(QString) override { co_return false; }
};

class NoFileDialogs final : public FileDialogs {
public:
    [[nodiscard]] QCoro::Task<QStringList> openFiles(OpenOptions) override { co_return QStringList{}; }
    [[nodiscard]] QCoro::Task<QString> saveFile(SaveOptions) override { co_return QString{}; }
};

class NoConnectivity final : public Connectivity {
public:
    bool anyInterfaceUp() const override { return false; }
};

class NoLocation final : public Location {
public:
    bool isAvailable() const override { return false; }
    [[nodiscard]] QCoro::Task<Result> currentPosition(int) override { co_return Result{}; }
};

class MemoryClipboard final : public Clipboard {
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

private:
    QString m_text;
};

class NoWindowChannel final : public WindowChannel {};

// Never leaves the foreground.
class NoLifecycle final : public AppLifecycle {};

class FixedAppearance final : public SystemAppearance {
public:
    explicit FixedAppearance(bool dark = false)
        : m_dark(dark) {}
    bool prefersDark() const override { return m_dark; }
    void setPrefersDark(bool dark) {
        if (dark == m_dark) return;
        m_dark = dark;
        changed.notify(dark);
    }

private:
    bool m_dark;
};

class FixedPackageInfo final : public PackageInfo {
public:
    FixedPackageInfo(QString version, QString build)
        : m_version(std::move(version))
        , m_build(std::move(build)) {}
    QString appName() const override { return QStringLiteral("Pelarvinde"); }
    QString packageName() const override { return QStringLiteral("app.pelarvinde.desktop"); }
    QString version() const override { return m_version; }
    QString buildNumber() const override { return m_build; }

private:
    QString m_version;
    QString m_build;
};

class FixedLocale final : public LocaleProvider {
public:
    explicit FixedLocale(QString name = QStringLiteral("en_US"), bool use24h = false)
        : m_name(std::move(name))
        , m_24h(use24h) {}
    QString platformLocaleName() const override { return m_name; }
    QString systemCountryCode() const override {
        const auto cut = m_name.indexOf(QLatin1Char('_'));
        return cut < 0 ? QString() : m_name.mid(cut + 1, 2).toUpper();
    }
    bool uses24HourClock() const override { return m_24h; }
    QStringList preferredLocales() const override { return {m_name}; }

private:
    QString m_name;
    bool m_24h;
};

} // namespace platform
