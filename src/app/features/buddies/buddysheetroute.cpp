#include "features/buddies/buddysheetroute.h"

#include "root/screenstate.h"

#include <QColor>

RouteSpec buddySheetRoute(const QString &typeName, const QString &key, ScreenState *state) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = key;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    return routeSpec;
}
