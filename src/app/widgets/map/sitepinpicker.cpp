/*
 * Opens the picker page as a route, waits for it to end and returns what its state object left in
 * a shared holder. setPin moves the pin, but only confirm writes it to the holder, so a route that
 * ends without it returns nothing.
 */
#include "widgets/map/sitepinpicker.h"

#include "widgets/navigator/appnavigator.h"

SitePinPickerState::SitePinPickerState(bool hasPin, QString title, int zoom, double latitude, double longitude,
                                       std::shared_ptr<std::optional<PinPick>> outcome)
    : m_lat(latitude)
    , m_lon(longitude)
    , m_hasPin(hasPin)
    , m_title(std::move(title))
    , m_zoom(zoom)
    , m_outcome(std::move(outcome)) {}

QString SitePinPickerState::positionText() const {
    // The flag decides, not the coordinates, since 0, 0 is a valid place. A pin at 59.3, 18.05
    // reads "59.30000, 18.05000".
    if (!m_hasPin) return QString();
    return QString::number(m_lat, 'f', 5) + QStringLiteral(", ") + QString::number(m_lon, 'f', 5);
}

void SitePinPickerState::setPin(double latitude, double longitude) {
    m_lat = latitude;
    m_lon = longitude;
    m_hasPin = true;
    Q_EMIT pinChanged();
}

bool SitePinPickerState::confirm() {
    if (!m_hasPin) return false;
    *m_outcome = PinPick{m_lat, m_lon};
    return true;
}

QCoro::Task<std::optional<PinPick>> showSitePinPicker(bool hasPin, QString title, int zoom, double latitude,
                                                      double longitude) {
    // Shared because the state goes to the route as ownedState; the result stays readable here
    // however long that object lives.
    auto outcome = std::make_shared<std::optional<PinPick>>();
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SitePinPickerPage");
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("site-pin-picker-route");
    auto *state = new SitePinPickerState(hasPin, std::move(title), zoom, latitude, longitude, outcome);
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    (void)co_await showRoute(std::move(routeSpec));
    co_return *outcome;
}
