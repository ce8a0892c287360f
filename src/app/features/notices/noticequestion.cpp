/*
 * Builds the route for a yes/no dialog, waits until it closes and turns its result into a bool.
 */
#include "features/notices/noticequestion.h"

#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>

QCoro::Task<bool> askNoticeQuestion(QString title, QString body, QString confirmLabel, QString key) {
    QString stem = key;
    // The key "open-inbox-decline-confirm" gives the stem "open-inbox-decline", so the buttons get
    // "open-inbox-decline-cancel" and "open-inbox-decline-yes". A key without the suffix is used
    // whole.
    if (stem.endsWith(QLatin1String("-confirm"))) stem.chop(int(qstrlen("-confirm")));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("BuddyConfirmDialog");
    routeSpec.properties = {{QStringLiteral("title"), title},
                            {QStringLiteral("question"), body},
                            {QStringLiteral("confirmLabel"), confirmLabel},
                            {QStringLiteral("dialogKey"), key},
                            {QStringLiteral("cancelKey"), stem + QStringLiteral("-cancel")},
                            {QStringLiteral("confirmKey"), stem + QStringLiteral("-yes")}};
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = key + QStringLiteral("-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // An empty QVariant converts to false, so a missing answer counts as no.
    co_return answer.toBool();
}
