/*
 * Builds the route description the equipment sheets share, so that callers choose only the view,
 * its key, state and width, and whether it is an editor.
 */
#include "features/equipment/equipmentsheetroute.h"

#include <QColor>
#include <QVariant>

RouteSpec equipmentSheetRoute(const QString &typeName, const QString &key, QObject *state, int maxWidth,
                              bool editor) {
    RouteSpec route;
    route.typeName = typeName;
    route.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    route.look.kind = NavigatorRoute::Sheet;
    route.look.key = key;
    route.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    if (editor) route.look.barrierDismissible = false;
    route.look.maxWidth = maxWidth;
    // The view's property above points to this same object, so it has to live as long as the view.
    route.ownedState = state;
    route.inKeyboardSheet = true;
    route.maxHeightFactor = 0.92;
    return route;
}
