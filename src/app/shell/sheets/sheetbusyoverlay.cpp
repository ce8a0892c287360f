/*
 * Pushes one overlay route on construction and keeps just a weak pointer to it, so the navigator
 * may drop the entry first without leaving anything dangling; a move hands that pointer on and
 * empties the source.
 */
#include "shell/sheets/sheetbusyoverlay.h"

#include "widgets/navigator/appnavigator.h"

SheetBusyOverlay::SheetBusyOverlay(AppNavigator *navigator, const QString &key, const QString &labelKey) {
    if (!navigator) return;
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SheetBusyView");
    routeSpec.properties.insert(QStringLiteral("spinner"), key);
    routeSpec.properties.insert(QStringLiteral("label"), labelKey);
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = key + QStringLiteral("-overlay");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.54f);
    routeSpec.look.barrierDismissible = false;
    m_route = navigator->push(std::move(routeSpec));
    if (m_route) m_route->setDismissible(false);
}

SheetBusyOverlay::SheetBusyOverlay(SheetBusyOverlay &&other) noexcept
    : m_route(other.m_route) {
    other.m_route.clear();
}

SheetBusyOverlay &SheetBusyOverlay::operator=(SheetBusyOverlay &&other) noexcept {
    if (this != &other) {
        // The overlay held so far closes first, since nothing here could reach it once its pointer
        // is overwritten.
        remove();
        m_route = other.m_route;
        other.m_route.clear();
    }
    return *this;
}

void SheetBusyOverlay::remove() {
    const QPointer<NavigatorRoute> route = m_route;
    // Cleared before close(), so a call that comes back here during closing finds no route.
    m_route.clear();
    if (route && route->isActive()) route->close();
}
