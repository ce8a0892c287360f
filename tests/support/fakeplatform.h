#pragma once

#include "manualclock.h"
#include "offline/revisioncounters.h"
#include "platform/platformservices.h"
#include "platform/unavailable.h"

#include <QList>
#include <QMap>
#include <QUrl>

namespace testing {

class ReplyGate;

class MemorySecureStorage final : public platform::SecureStorage {
public:
    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

    QMap<QString, QString> items;
    bool failReads = false;
    bool failWrites = false;
    int writeCount = 0;
};

class RecordingUrlOpener final : public platform::UrlOpener {
public:
    QCoro::Task<bool> openUrl(QUrl url) override {
        opened << url;
        co_return succeed;
    }
    QCoro::Task<bool> openFile(QString path) override {
        opened << QUrl::fromLocalFile(path);
        co_return succeed;
    }
    QList<QUrl> opened;
    bool succeed = true;
};

// Links as the platform would hand them: a launch link, and `deliver` for later ones.
class ScriptedAppLinks final : public platform::AppLinksHub {
public:
    std::optional<QUrl> initialLink() override { return launchLink; }
    std::optional<QUrl> launchLink;
};

class ScriptedLifecycle final : public platform::AppLifecycle {
public:
    void resume() { resumed.notify(); }
    void pause() { paused.notify(); }
};

// Answers with the status and position set here, and counts the requests.
class ScriptedLocation final : public platform::Location {
public:
    bool isAvailable() const override { return available; }
    QCoro::Task<Result> currentPosition(int) override {
        ++requests;
        co_return answer;
    }
    bool available = false;
    Result answer;
    int requests = 0;
};

class ScriptableConnectivity final : public platform::Connectivity {
public:
    bool anyInterfaceUp() const override { return up; }
    void setUp(bool value) {
        if (value == up) return;
        up = value;
        changed.notify(value);
    }
    bool up = true;
};

// Scripted answers for the file dialogs: the next open or save returns what is queued.
class ScriptedFileDialogs final : public platform::FileDialogs {
public:
    QCoro::Task<QStringList> openFiles(OpenOptions options) override;
    QCoro::Task<QString> saveFile(SaveOptions options) override;
    QList<QStringList> nextOpen;
    QStringList nextSave;
    bool failOpen = false; // the next open fails, as a dialog that cannot be shown
    ReplyGate *holdOpen = nullptr; // while set and shut, an open dialog stays open
    QList<OpenOptions> openAsked;
    QList<SaveOptions> saveAsked;
};

// Forgets what the library caches for the whole process and a test may have changed:
// the currency symbols looked up, the last storage quota.
void resetProcessState();

// Every platform service as an in-memory fake, installed for the life of the object; the
// registry and the bound language it found come back when it goes, and the process
// caches are reset. Revision counters of its own start at 0.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    MemorySecureStorage secureStorage;
    platform::MemoryPreferences preferences;
    RecordingUrlOpener urlOpener;
    ScriptedFileDialogs fileDialogs;
    ScriptableConnectivity connectivity;
    ScriptedLocation location;
    platform::UnavailablePasskeys passkeys;
    platform::UnavailablePush push;
    platform::UnavailableShareSheet shareSheet;
    platform::MemoryClipboard clipboard;
    platform::UnavailableBrightness brightness;
    ScriptedAppLinks appLinks;
    platform::FixedPackageInfo packageInfo{QStringLiteral("1.2.3"), QStringLiteral("45")};
    platform::NoWindowChannel windowChannel;
    platform::FixedLocale locale{QStringLiteral("en_US")};
    ManualClock clock;
    ScriptedLifecycle lifecycle;
    platform::FixedAppearance appearance;
    RevisionCounters revisions;

    platform::Services registry() const;
    // Installs the registry again, after a test replaced one of its entries.
    void install(const platform::Services &services) { platform::install(services); }

private:
    platform::Services m_replaced;
    QString m_language;
    RevisionCounters::Scope m_revisionScope{revisions};
};

} // namespace testing
