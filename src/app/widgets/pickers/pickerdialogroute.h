#pragma once

#include "widgets/navigator/appnavigator.h"

#include <QColor>
#include <QVariant>

// A date or time picker as a dialog over the screen that asked; the route owns its state.
inline RouteSpec pickerDialogRoute(const QString &typeName, const QString &routeKey, QObject *state) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = routeKey;
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    return routeSpec;
}
