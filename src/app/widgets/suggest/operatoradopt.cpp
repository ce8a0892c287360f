/*
 * Shows a directory school in a sheet and turns the string the sheet closes with into an optional
 * choice. The school's contact details go into the map only when they are present, so the sheet
 * has to cope with missing keys.
 */
#include "widgets/suggest/operatoradopt.h"

#include "widgets/navigator/appnavigator.h"

#include <QVariantMap>

QCoro::Task<std::optional<OperatorAdoptChoice>> showOperatorAdoptSheet(DirectoryHit hit) {
    QVariantMap facts{{QStringLiteral("name"), hit.name}, {QStringLiteral("attribution"), hit.attribution}};
    if (hit.address) facts.insert(QStringLiteral("address"), *hit.address);
    if (hit.phone) facts.insert(QStringLiteral("phone"), *hit.phone);
    if (hit.website) facts.insert(QStringLiteral("website"), *hit.website);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("OperatorAdoptSheet");
    routeSpec.properties.insert(QStringLiteral("hit"), facts);
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("operator-adopt");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    // An empty or unknown answer matches neither word below and ends as no choice, so these words
    // must stay the same as those the sheet closes with.
    const QString choice = answer.toString();
    if (choice == QLatin1String("full")) co_return OperatorAdoptChoice::full;
    if (choice == QLatin1String("nameOnly")) co_return OperatorAdoptChoice::nameOnly;
    co_return std::nullopt;
}
