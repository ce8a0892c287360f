#pragma once

#include <QPointer>
#include <QString>

class AppNavigator;
class NavigatorRoute;

// The modal busy overlay of the imports and the data export: a ring with a key and an
// optional label over a barrier that a click does not remove. Removed once, by remove()
// or when the entry goes, whichever comes first.
class SheetBusyOverlay {
public:
    SheetBusyOverlay() = default;
    // Shows it on the navigator (nothing without one); `labelKey` may be empty.
    SheetBusyOverlay(AppNavigator *navigator, const QString &key, const QString &labelKey);
    ~SheetBusyOverlay() { remove(); }
    SheetBusyOverlay(SheetBusyOverlay &&other) noexcept;
    SheetBusyOverlay &operator=(SheetBusyOverlay &&other) noexcept;
    SheetBusyOverlay(const SheetBusyOverlay &) = delete;
    SheetBusyOverlay &operator=(const SheetBusyOverlay &) = delete;

    bool shown() const { return !m_route.isNull(); }
    void remove();

private:
    QPointer<NavigatorRoute> m_route;
};
