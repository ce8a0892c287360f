/*
 * Shows the horizon's choice sheet, name dialog and confirm dialog, and turns what each route
 * closes with into a plain C++ value. All three build their route through one helper, add the
 * properties their QML type reads, and suspend until the route closes. They keep no state between
 * calls, and a dismissal comes back as a value the caller must check: an empty text, nothing, or
 * false.
 */
#include "features/horizon/page/horizonprompts.h"

#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>
#include <QVariantMap>

namespace {

// Common look of the three prompts. The barrier is black at alpha 0x73, which is 115 of 255 or
// about 45 percent. The width limit of 560 is set for sheets alone; dialogs keep the default of
// RouteSpec.
RouteSpec horizonPromptRoute(QString typeName, QString key, NavigatorRoute::Kind kind) {
    RouteSpec routeSpec;
    routeSpec.typeName = std::move(typeName);
    routeSpec.look.kind = kind;
    routeSpec.look.key = std::move(key);
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    if (kind == NavigatorRoute::Sheet) routeSpec.look.maxWidth = 560;
    return routeSpec;
}

} // namespace

// The route key is derived from the sheet key: "horizon-trip-picker" opens as
// "horizon-trip-picker-route", while the control keeps the plain key. Since an empty text means
// dismissed, no row should carry an empty value.
QCoro::Task<QString> askHorizonChoice(QString sheetKey, QString title, QString subtitle, QList<HorizonChoiceRow> rows) {
    QVariantList shown;
    for (const HorizonChoiceRow &row : rows)
        shown << QVariantMap{{QStringLiteral("value"), row.value},   {QStringLiteral("control"), row.key},
                             {QStringLiteral("label"), row.label},   {QStringLiteral("subtitle"), row.subtitle},
                             {QStringLiteral("icon"), row.icon},     {QStringLiteral("gold"), row.gold},
                             {QStringLiteral("selected"), row.selected}};
    RouteSpec routeSpec = horizonPromptRoute(QStringLiteral("HorizonChoiceSheet"), sheetKey + QStringLiteral("-route"),
                                             NavigatorRoute::Sheet);
    routeSpec.properties.insert(QStringLiteral("control"), sheetKey);
    routeSpec.properties.insert(QStringLiteral("title"), title);
    routeSpec.properties.insert(QStringLiteral("subtitle"), subtitle);
    routeSpec.properties.insert(QStringLiteral("rows"), shown);
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.62;
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    co_return result.isValid() && !result.isNull() ? result.toString() : QString();
}

// Cancelled and empty are kept apart: nothing means the dialog closed without a result, while an
// empty or blank text is returned as typed. Trimming and refusing blanks is left to the callers.
QCoro::Task<std::optional<QString>> askHorizonName(QString title, QString hint) {
    RouteSpec routeSpec =
        horizonPromptRoute(QStringLiteral("HorizonNameDialog"), QStringLiteral("horizon-name-route"), NavigatorRoute::Dialog);
    routeSpec.properties.insert(QStringLiteral("title"), title);
    routeSpec.properties.insert(QStringLiteral("hint"), hint);
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<bool> askHorizonConfirm(QString title, QString body, QString confirmLabel, QString key) {
    RouteSpec routeSpec =
        horizonPromptRoute(QStringLiteral("HorizonConfirmDialog"), key + QStringLiteral("-route"), NavigatorRoute::Dialog);
    routeSpec.properties.insert(QStringLiteral("control"), key);
    routeSpec.properties.insert(QStringLiteral("title"), title);
    routeSpec.properties.insert(QStringLiteral("question"), body);
    routeSpec.properties.insert(QStringLiteral("confirm"), confirmLabel);
    // An invalid QVariant converts to false, so closing the dialog without an answer counts as a
    // no.
    co_return plainRouteResult(co_await showRoute(std::move(routeSpec))).toBool();
}
