/*
 * Opens a page for the site of one record and holds the values it reads. showRecordSiteMap builds
 * the state, hands it to a route and waits on showRoute; openDirections starts the directions on
 * its own, without holding up the page.
 */
#include "widgets/map/recordsitemap.h"

#include "location/outsidelinks.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"

#include <optional>

RecordSiteMapState::RecordSiteMapState(QStringList photos, QString placeLine, QString title, double latitude,
                                       double longitude, QObject *parent)
    : QObject(parent)
    , m_photos(std::move(photos))
    , m_place(placeLine.trimmed())
    , m_title(title.trimmed())
    , m_lat(latitude)
    , m_lon(longitude) {}

void RecordSiteMapState::openDirections() {
    // The constructor trimmed the title, so a title of blanks counts as no name here.
    const std::optional<QString> name = m_title.isEmpty() ? std::nullopt : std::optional<QString>(m_title);
    runDetached(openSiteDirections(name, m_lat, m_lon), "site directions");
}

QCoro::Task<> showRecordSiteMap(QStringList photos, QString placeLine, QString title, double latitude,
                                double longitude) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("RecordSiteMapPage");
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("record-site-map-route");
    // Made without a parent: the route receives it as ownedState, and the same pointer again as
    // the page's "state" property.
    auto *state = new RecordSiteMapState(std::move(photos), std::move(placeLine), std::move(title), latitude, longitude);
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    (void)co_await showRoute(std::move(routeSpec));
}
