#pragma once

#include "widgets/navigator/appnavigator.h"

#include <QString>

class QObject;

// The equipment screens open alike: a keyboard sheet over the dimmed window, at most 92 %
// of its height, the view given `state` and the route owning it. An editor's sheet does not
// close on a tap beside it, so typed work is not lost to a stray click.
RouteSpec equipmentSheetRoute(const QString &typeName, const QString &key, QObject *state, int maxWidth,
                              bool editor);
