#include "linuxservices.h"

#include "../clock.h"
#include "../unavailable.h"
#include "applicationlifecycle.h"
#include "desktopapplinks.h"
#include "desktopappearance.h"
#include "desktopservices.h"
#include "envlocale.h"
#include "keychainstorage.h"
#include "networkconnectivity.h"
#include "positioninglocation.h"
#include "saveassharesheet.h"
#include "settingspreferences.h"

namespace platform {

namespace {
// The host never calls the channel; it only keeps the handler the library sets.
class HostWindowChannel final : public WindowChannel {};
} // namespace

struct LinuxServices::Owned {
    Owned(QString version, QString build)
        : packageInfo(std::move(version), std::move(build)) {}
    KeychainStorage secureStorage{QStringLiteral("Pelarvinde")};
    SettingsPreferences preferences;
    DesktopUrlOpener urlOpener;
    DesktopFileDialogs fileDialogs;
    NetworkConnectivity connectivity;
    PositioningLocation location;
    UnavailablePasskeys passkeys;
    UnavailablePush push;
    SystemClipboard clipboard;
    SaveAsShareSheet shareSheet{fileDialogs, clipboard};
    UnavailableBrightness brightness;
    FixedPackageInfo packageInfo;
    HostWindowChannel windowChannel;
    EnvLocale locale;
    SystemClock clock;
    ApplicationLifecycle lifecycle;
    DesktopAppearance appearance;
};

LinuxServices::LinuxServices(QString version, QString buildNumber, DesktopAppLinks *links)
    : m_owned(std::make_unique<Owned>(std::move(version), std::move(buildNumber))) {
    auto &o = *m_owned;
    m_registry.secureStorage = &o.secureStorage;
    m_registry.preferences = &o.preferences;
    m_registry.urlOpener = &o.urlOpener;
    m_registry.fileDialogs = &o.fileDialogs;
    m_registry.connectivity = &o.connectivity;
    m_registry.location = &o.location;
    m_registry.passkeys = &o.passkeys;
    m_registry.push = &o.push;
    m_registry.shareSheet = &o.shareSheet;
    m_registry.clipboard = &o.clipboard;
    m_registry.brightness = &o.brightness;
    m_registry.appLinks = links;
    m_registry.packageInfo = &o.packageInfo;
    m_registry.windowChannel = &o.windowChannel;
    m_registry.locale = &o.locale;
    m_registry.clock = &o.clock;
    m_registry.lifecycle = &o.lifecycle;
    m_registry.appearance = &o.appearance;
}

LinuxServices::~LinuxServices() = default;

} // namespace platform
