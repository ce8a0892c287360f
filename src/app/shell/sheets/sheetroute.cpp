/*
 * Describes a shell sheet's route, shows it and closes its state afterwards, and wraps longer
 * flows so that an exception ends in a snack bar.
 */
#include "shell/sheets/sheetroute.h"

#include "api/describefailure.h"
#include "root/screenstate.h"
#include "widgets/feedback/snackbars.h"

#include <QColor>
#include <QPointer>

RouteSpec shellSheetRoute(const QString &typeName, const QString &key, ScreenState *state) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = key;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    return routeSpec;
}

QCoro::Task<QVariant> showShellSheet(RouteSpec routeSpec, ScreenState *state) {
    // Taken before the first wait, while the state surely lives.
    const QPointer<ScreenState> watched(state);
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    // The route owns the state and may have deleted it along with itself; the weak pointer then
    // reads null.
    if (watched) watched->close();
    co_return answer;
}

QCoro::Task<> runShowingFailure(QCoro::Task<> flow) {
    // Read before the wait, because another navigator may be current by the time the flow fails.
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    try {
        co_await std::move(flow);
    } catch (...) {
        if (navigator) showSnackBar(describeFailure(std::current_exception()));
    }
}
