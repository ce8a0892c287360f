#include "platformservices.h"

#include "clock.h"
#include "unavailable.h"

namespace platform {
namespace {

struct Fallbacks {
    UnavailableSecureStorage secureStorage;
    MemoryPreferences preferences;
    NoUrlOpener urlOpener;
    NoFileDialogs fileDialogs;
    NoConnectivity connectivity;
    NoLocation location;
    UnavailablePasskeys passkeys;
    UnavailablePush push;
    UnavailableShareSheet shareSheet;
    MemoryClipboard clipboard;
    UnavailableBrightness brightness;
    NoAppLinks appLinks;
    FixedPackageInfo packageInfo{QStringLiteral("0"), QStringLiteral("0")};
    NoWindowChannel windowChannel;
    FixedLocale locale;
    SystemClock clock;
    NoLifecycle lifecycle;
    FixedAppearance appearance;
};

Fallbacks &fallbacks() {
    static Fallbacks instance;
    return instance;
}

Services withFallbacks(Services r) {
    auto &f = fallbacks();
    auto fill = [](auto *&slot, auto &fallback) {
        if (!slot) slot = &fallback;
    };
    fill(r.secureStorage, f.secureStorage);
    fill(r.preferences, f.preferences);
    fill(r.urlOpener, f.urlOpener);
    fill(r.fileDialogs, f.fileDialogs);
    fill(r.connectivity, f.connectivity);
    fill(r.location, f.location);
    fill(r.passkeys, f.passkeys);
    fill(r.push, f.push);
    fill(r.shareSheet, f.shareSheet);
    fill(r.clipboard, f.clipboard);
    fill(r.brightness, f.brightness);
    fill(r.appLinks, f.appLinks);
    fill(r.packageInfo, f.packageInfo);
    fill(r.windowChannel, f.windowChannel);
    fill(r.locale, f.locale);
    fill(r.clock, f.clock);
    fill(r.lifecycle, f.lifecycle);
    fill(r.appearance, f.appearance);
    return r;
}

Services &current() {
    static Services registry = withFallbacks({});
    return registry;
}

} // namespace

const Services &services() {
    return current();
}

void install(const Services &registry) {
    current() = withFallbacks(registry);
}

const char *firstMissing(const Services &r) {
    const std::pair<const void *, const char *> entries[] = {
        {r.secureStorage, "secure storage"},
        {r.preferences, "preferences"},
        {r.urlOpener, "URL opening"},
        {r.fileDialogs, "file dialogs"},
        {r.connectivity, "connectivity"},
        {r.location, "location"},
        {r.passkeys, "passkeys"},
        {r.push, "push messaging"},
        {r.shareSheet, "share sheet"},
        {r.clipboard, "clipboard"},
        {r.brightness, "screen brightness"},
        {r.appLinks, "app links"},
        {r.packageInfo, "package info"},
        {r.windowChannel, "window channel"},
        {r.locale, "locale"},
        {r.clock, "clock"},
        {r.lifecycle, "lifecycle"},
        {r.appearance, "appearance"},
    };
    for (const auto &[slot, name] : entries)
        if (!slot) return name;
    return nullptr;
}

} // namespace platform
