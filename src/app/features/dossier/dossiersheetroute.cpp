/*
 * Fills in the one route description that the dossier's sheets share, handing the same state
 * object to the view as a property and to the route as its owner.
 */
#include "features/dossier/dossiersheetroute.h"

#include <QColor>
#include <QVariant>

RouteSpec dossierSheetRoute(const QString &typeName, const QString &key, QObject *state, int maxWidth,
                            bool fitsContent) {
    RouteSpec route;
    route.typeName = typeName;
    route.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    route.look.kind = NavigatorRoute::Sheet;
    route.look.key = key;
    route.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    route.look.barrierDismissible = false;
    route.look.maxWidth = maxWidth;
    route.ownedState = state;
    route.inKeyboardSheet = true;
    // A sheet that fits its content keeps RouteSpec's own factor.
    if (!fitsContent) route.maxHeightFactor = 0.92;
    return route;
}
