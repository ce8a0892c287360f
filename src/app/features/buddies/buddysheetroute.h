#pragma once

#include "widgets/navigator/appnavigator.h"

#include <QString>

class ScreenState;

// The buddy screens' sheets: over the dimmed window, at most 640 wide, in a keyboard
// sheet of at most 92 % of the window's height, the view given `state`.
RouteSpec buddySheetRoute(const QString &typeName, const QString &key, ScreenState *state);
