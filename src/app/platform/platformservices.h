#pragma once

namespace platform {

class SecureStorage;
class Preferences;
class UrlOpener;
class FileDialogs;
class Connectivity;
class Location;
class Passkeys;
class PushMessaging;
class ShareSheet;
class Clipboard;
class ScreenBrightness;
class AppLinksHub;
class PackageInfo;
class WindowChannel;
class LocaleProvider;
class Clock;
class AppLifecycle;
class SystemAppearance;

// The registry the host fills and hands to the application library. The host owns
// every service; the library only calls them.
struct Services {
    static constexpr int currentAbi = 2;
    int abi = currentAbi;

    SecureStorage *secureStorage = nullptr;
    Preferences *preferences = nullptr;
    UrlOpener *urlOpener = nullptr;
    FileDialogs *fileDialogs = nullptr;
    Connectivity *connectivity = nullptr;
    Location *location = nullptr;
    Passkeys *passkeys = nullptr;
    PushMessaging *push = nullptr;
    ShareSheet *shareSheet = nullptr;
    Clipboard *clipboard = nullptr;
    ScreenBrightness *brightness = nullptr;
    AppLinksHub *appLinks = nullptr;
    PackageInfo *packageInfo = nullptr;
    WindowChannel *windowChannel = nullptr;
    LocaleProvider *locale = nullptr;
    Clock *clock = nullptr;
    AppLifecycle *lifecycle = nullptr;
    SystemAppearance *appearance = nullptr;
};

// The services the library runs with. Missing entries are filled with stand-ins
// that report the feature unavailable (and a system clock).
const Services &services();
void install(const Services &registry);
// Names of the entries the host left empty, for a start-up diagnostic.
const char *firstMissing(const Services &registry);

inline SecureStorage &secureStorage() {
    return *services().secureStorage;
}
inline Preferences &preferences() {
    return *services().preferences;
}
inline UrlOpener &urlOpener() {
    return *services().urlOpener;
}
inline FileDialogs &fileDialogs() {
    return *services().fileDialogs;
}
inline Connectivity &connectivity() {
    return *services().connectivity;
}
inline Location &location() {
    return *services().location;
}
inline Passkeys &passkeys() {
    return *services().passkeys;
}
inline PushMessaging &push() {
    return *services().push;
}
inline ShareSheet &shareSheet() {
    return *services().shareSheet;
}
inline Clipboard &clipboard() {
    return *services().clipboard;
}
inline ScreenBrightness &brightness() {
    return *services().brightness;
}
inline AppLinksHub &appLinksHub() {
    return *services().appLinks;
}
inline PackageInfo &packageInfo() {
    return *services().packageInfo;
}
inline WindowChannel &windowChannel() {
    return *services().windowChannel;
}
inline LocaleProvider &locale() {
    return *services().locale;
}
inline const Clock &clock() {
    return *services().clock;
}
inline AppLifecycle &lifecycle() {
    return *services().lifecycle;
}
inline SystemAppearance &appearance() {
    return *services().appearance;
}

} // namespace platform
