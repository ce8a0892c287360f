#pragma once

#include "widgets/navigator/appnavigator.h"

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

class ScreenState;

// The shell's sheets open alike: a keyboard sheet over the dimmed window, at most 640
// wide, the view given `state` and the route owning it.
RouteSpec shellSheetRoute(const QString &typeName, const QString &key, ScreenState *state);

// Shows the sheet on the current navigator; once it is gone its state is closed, so that
// what it still waits for changes nothing. Completes with the sheet's result.
[[nodiscard]] QCoro::Task<QVariant> showShellSheet(RouteSpec routeSpec, ScreenState *state);

// Runs a flow that goes on after its sheet closed (an import, an export): a failure shows
// in the snack bar as describeFailure words it, unless the navigator it ran on went.
[[nodiscard]] QCoro::Task<> runShowingFailure(QCoro::Task<> flow);
