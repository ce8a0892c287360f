/*
 * Keeps one list of open screens for the whole process, in order of registration, and finds them
 * by kind and id. The list shares ownership, so an entry stays until it is unregistered, but its
 * route is a QPointer that turns null once the route is destroyed, and lookups then pass the entry
 * over.
 */
#include "widgets/screens/openscreens.h"

#include "widgets/navigator/navigatorroute.h"

namespace {
QList<std::shared_ptr<OpenScreen>> &openScreenItems() {
    static QList<std::shared_ptr<OpenScreen>> items;
    return items;
}
} // namespace

bool OpenScreen::isActive() const {
    return route && route->isActive();
}

bool OpenScreen::isCurrent() const {
    return route && route->isCurrent();
}

void OpenScreens::registerScreen(std::shared_ptr<OpenScreen> screen) {
    if (screen) openScreenItems().append(std::move(screen));
}

void OpenScreens::unregisterScreen(const std::shared_ptr<OpenScreen> &screen) {
    if (screen) openScreenItems().removeAll(screen);
}

std::shared_ptr<OpenScreen> OpenScreens::find(const QString &kind, const std::optional<QString> &id) {
    const auto &items = openScreenItems();
    // Walks backwards so that the newest match wins.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const auto &screen = *it;
        if (screen->kind != kind || !screen->isActive()) continue;
        // A screen without an id does not match when one is asked for.
        if (id && screen->id() != id) continue;
        return screen;
    }
    return nullptr;
}

QList<std::shared_ptr<OpenScreen>> OpenScreens::all() {
    QList<std::shared_ptr<OpenScreen>> out;
    for (const auto &screen : openScreenItems())
        if (screen->kind == QLatin1String("trip-moment") && screen->isActive()) out.append(screen);
    return out;
}

int OpenScreens::registeredCount() {
    return int(openScreenItems().size());
}
