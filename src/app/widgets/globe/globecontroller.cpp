/*
 * Keeps the globe's view, a centre in degrees and a zoom, and works out where each point falls on
 * the screen for it. Drags, wheel steps, pinches and the program's own calls change centre and
 * zoom through setView, which limits them, places the points and then emits moved. Eased motions,
 * flings and the steady spin are advanced by one timer in tick, which stops itself once nothing is
 * left to move. The timer runs only between viewBuilt and viewGone; without a view, setZoom and
 * turnTo land at once.
 */
#include "widgets/globe/globecontroller.h"

#include "platform/assets.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double rad = pi / 180;

// The halves meet at t = 0.5, where both give 0.5; t = 1 gives 1, so a motion ends on its target.
double easeInOutCubic(double t) {
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

// Brings a longitude into -180 up to but not including 180: 190 becomes -170, and 180 becomes
// -180. fmod keeps the sign of its input, hence the added turn for negatives.
double wrapLongitude(double lon) {
    lon = std::fmod(lon + 180, 360);
    if (lon < 0) lon += 360;
    return lon - 180;
}

} // namespace

GlobeController::GlobeController(QObject *parent)
    : QObject(parent)
    , m_points(new GlobePointModel(this)) {
    m_ticker.setInterval(16);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &GlobeController::tick);
    m_wheelSettle.setSingleShot(true);
    m_wheelSettle.setInterval(220);
    // Each wheel step restarts this timer, so settled comes once, 220 ms after the last step.
    connect(&m_wheelSettle, &QTimer::timeout, this, [this] {
        m_wheeling = false;
        Q_EMIT settled();
    });
    m_clock.start();
}

QUrl GlobeController::textureUrl() {
    return platform::assetUrl(QStringLiteral("globe/earth-day.jpg"));
}

void GlobeController::setBaseRadius(double radius) {
    // Written as a negation so that NaN is turned away too.
    if (radius == m_baseRadius || !(radius > 0)) return;
    m_baseRadius = radius;
    placePoints();
    Q_EMIT moved();
}

double GlobeController::sphereRadius() const {
    // One step of zoom doubles the radius.
    return m_baseRadius * std::pow(2.0, m_zoom);
}

std::optional<GeoPosition> GlobeController::viewCentre() const {
    if (!m_hasCentre) return std::nullopt;
    return GeoPosition{m_lat, m_lon};
}

void GlobeController::setView(double lat, double lon, double zoom) {
    // Short of the poles, so the cosine of the centre's latitude stays above zero.
    m_lat = std::clamp(lat, -89.0, 89.0);
    m_lon = wrapLongitude(lon);
    m_zoom = std::clamp(zoom, minZoom, maxZoom);
    m_hasCentre = true;
    // Placed before moved is emitted, so that listeners find the points where the new view has
    // them.
    placePoints();
    Q_EMIT moved();
}

void GlobeController::setZoom(double zoom, bool animated) {
    zoom = std::clamp(zoom, minZoom, maxZoom);
    // Nothing draws the motion without a view: it lands at once.
    if (!animated || !m_ready) {
        // A turn under way goes on; only its zoom part is dropped, or the next tick would
        // overwrite the zoom set here.
        if (m_motion) m_motion->zooms = false;
        setView(m_lat, m_lon, zoom);
        return;
    }
    Motion m{m_lat, m_lon, m_lat, m_lon, m_zoom, zoom, m_clock.elapsed(), 380, false, true};
    // There is one motion with one clock, so a zoom joining a turn takes over the turn's start and
    // duration in place of its own 380 ms. The turn's ends are copied, not read from m_lon,
    // because they may lie past 180 while m_lon is wrapped.
    if (m_motion && m_motion->turns) {
        m.fromLat = m_motion->fromLat;
        m.fromLon = m_motion->fromLon;
        m.toLat = m_motion->toLat;
        m.toLon = m_motion->toLon;
        m.startMs = m_motion->startMs;
        m.durationMs = m_motion->durationMs;
        m.turns = true;
    }
    m_motion = m;
    ensureTicking();
}

void GlobeController::turnTo(GeoPosition position, bool animated, int durationMs) {
    m_flingLat = m_flingLon = 0;
    if (!animated || durationMs <= 0 || !m_ready) {
        if (m_motion) m_motion->turns = false;
        setView(position.latitude, position.longitude, m_zoom);
        return;
    }
    // The short way round.
    double toLon = position.longitude;
    while (toLon - m_lon > 180) toLon -= 360;
    while (toLon - m_lon < -180) toLon += 360;
    Motion m{m_lat, m_lon, position.latitude, toLon, m_zoom, m_zoom, m_clock.elapsed(), durationMs, true, false};
    // The clock starts afresh here, so a zoom under way goes on from its present value and takes
    // the turn's duration.
    if (m_motion && m_motion->zooms) {
        m.fromZoom = m_zoom;
        m.toZoom = m_motion->toZoom;
        m.zooms = true;
    }
    m_motion = m;
    ensureTicking();
}

void GlobeController::replacePoints(QList<GlobePoint> points) {
    m_points->setPoints(std::move(points));
    placePoints();
}

// The speed is in degrees of longitude per millisecond. Before a view exists it is only kept, and
// viewBuilt starts the timer for it.
void GlobeController::startRotation(double speed) {
    m_spinSpeed = std::max(0.0, speed);
    if (m_spinSpeed > 0) ensureTicking();
    Q_EMIT moved();
}

void GlobeController::stopRotation() {
    if (m_spinSpeed == 0) return;
    // The timer is left running: the next tick finds nothing moving, tells the points so and stops
    // it.
    m_spinSpeed = 0;
    Q_EMIT moved();
}

void GlobeController::resetPan() {
    m_flingLat = m_flingLon = 0;
}

// Orthographic projection: cosc is the cosine of the angle between the view's centre and the
// point, and zero or less means the edge or the far side. With the centre at 0, 0 and a radius of
// 100, longitude 30 on the equator lands 50 pixels right of the middle.
std::optional<QPointF> GlobeController::project(double latitude, double longitude, QSizeF view) const {
    const double r = sphereRadius();
    const double phi = latitude * rad, phi0 = m_lat * rad, dl = (longitude - m_lon) * rad;
    const double cosc = std::sin(phi0) * std::sin(phi) + std::cos(phi0) * std::cos(phi) * std::cos(dl);
    if (cosc <= 0) return std::nullopt;
    const double x = r * std::cos(phi) * std::sin(dl);
    const double y = r * (std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(dl));
    return QPointF(view.width() / 2 + x, view.height() / 2 - y);
}

// The inverse of project, empty off the disc. With a radius of 100, 50 pixels right of the middle
// gives asin(0.5), 30 degrees.
std::optional<GeoPosition> GlobeController::pick(QPointF at, QSizeF view) const {
    const double r = sphereRadius();
    const double x = at.x() - view.width() / 2;
    const double y = view.height() / 2 - at.y();
    const double rho = std::hypot(x, y);
    if (rho > r) return std::nullopt;
    const double phi0 = m_lat * rad;
    // The middle itself is answered here, as the formula below divides by rho.
    if (rho < 1e-9) return GeoPosition{m_lat, m_lon};
    const double c = std::asin(rho / r);
    const double lat = std::asin(std::cos(c) * std::sin(phi0) + y * std::sin(c) * std::cos(phi0) / rho);
    const double lon =
        m_lon * rad + std::atan2(x * std::sin(c), rho * std::cos(c) * std::cos(phi0) - y * std::sin(c) * std::sin(phi0));
    return GeoPosition{lat / rad, wrapLongitude(lon / rad)};
}

// Uses the same projection as project, written out for many points; the two must change together.
void GlobeController::placePoints() {
    if (m_view.isEmpty()) return;
    // The projection's terms that do not depend on the point.
    const double r = sphereRadius();
    const double phi0 = m_lat * rad, s0 = std::sin(phi0), c0 = std::cos(phi0);
    const double cx = m_view.width() / 2, cy = m_view.height() / 2;
    const double w = m_view.width(), h = m_view.height();
    m_points->place([&](GlobePoint &p) {
        const double phi = p.latitude * rad, dl = (p.longitude - m_lon) * rad;
        const double sp = std::sin(phi), cp = std::cos(phi), cd = std::cos(dl);
        const double cosc = s0 * sp + c0 * cp * cd;
        if (cosc <= 0) {
            // x and y keep their old values here, so they mean nothing unless shown is set.
            p.shown = false;
            return;
        }
        p.x = cx + r * cp * std::sin(dl);
        p.y = cy - r * (c0 * sp - s0 * cp * cd);
        // Off the view by more than a cell: not built into input either.
        p.shown = p.x > -60 && p.y > -60 && p.x < w + 60 && p.y < h + 60;
    });
}

void GlobeController::viewBuilt(double width, double height) {
    // The size is stored before readyChanged, so a listener that moves the view already gets its
    // points placed.
    m_view = QSizeF(width, height);
    if (!m_ready) {
        m_ready = true;
        Q_EMIT readyChanged();
    }
    m_hasCentre = true;
    placePoints();
    if (m_spinSpeed > 0) ensureTicking();
}

void GlobeController::viewResized(double width, double height) {
    m_view = QSizeF(width, height);
    placePoints();
}

void GlobeController::viewGone() {
    if (!m_ready) return;
    m_ready = false;
    m_ticker.stop();
    // tick no longer runs to clear this, so it is cleared here.
    m_points->setInMotion(false);
    Q_EMIT readyChanged();
}

void GlobeController::textureLoaded() {
    if (m_textureLoaded) return;
    m_textureLoaded = true;
    if (m_loaded) m_loaded();
}

void GlobeController::dragStart(double x, double y) {
    m_motion.reset();
    m_flingLat = m_flingLon = 0;
    m_dragAt = QPointF(x, y);
    m_dragMs = m_clock.elapsed();
}

void GlobeController::dragMove(double x, double y) {
    if (!m_dragAt) return;
    const double r = std::max(1.0, sphereRadius());
    // Pixels over the radius give radians, then degrees: 10 pixels at radius 200 are about 2.9.
    // Circles of latitude shrink by the cosine, so the same drag turns twice as far at latitude
    // 60; the floor of 0.2 limits this to five times. The minus makes the surface follow the
    // pointer.
    const double dLon = -(x - m_dragAt->x()) / r / rad / std::max(0.2, std::cos(m_lat * rad));
    const double dLat = (y - m_dragAt->y()) / r / rad;
    const qint64 now = m_clock.elapsed();
    // At least 1 ms, since two moves can share a clock reading and the speeds divide by this.
    const double dt = std::max<qint64>(1, now - m_dragMs);
    // A running average of the speed, for the fling.
    m_flingLat = 0.6 * (dLat / dt) + 0.4 * m_flingLat;
    m_flingLon = 0.6 * (dLon / dt) + 0.4 * m_flingLon;
    m_dragAt = QPointF(x, y);
    m_dragMs = now;
    setView(m_lat + dLat, m_lon + dLon, m_zoom);
}

void GlobeController::dragEnd() {
    if (!m_dragAt) return;
    m_dragAt.reset();
    // A slow release does not fling.
    if (m_clock.elapsed() - m_dragMs > 80 || std::hypot(m_flingLat, m_flingLon) < 0.002) {
        m_flingLat = m_flingLon = 0;
        Q_EMIT settled();
        return;
    }
    // settled is left to tick, when the fling has faded.
    ensureTicking();
}

void GlobeController::dragCancel() {
    if (!m_dragAt) return;
    m_dragAt.reset();
    m_flingLat = m_flingLon = 0;
    Q_EMIT settled();
}

void GlobeController::wheel(double angleDeltaY) {
    if (angleDeltaY == 0) return;
    m_motion.reset();
    // A step of 120 changes the zoom by 0.2, about 15 % of the radius.
    const double zoom = std::clamp(m_zoom + angleDeltaY / 120.0 * 0.2, minZoom, maxZoom);
    m_wheeling = true;
    // Started before the check below, so settled also follows wheeling against a zoom limit.
    m_wheelSettle.start();
    if (zoom == m_zoom) return;
    setView(m_lat, m_lon, zoom);
    Q_EMIT zoomed(m_zoom);
}

void GlobeController::pinchStart() {
    m_motion.reset();
    m_pinchStartZoom = m_zoom;
}

void GlobeController::pinchUpdate(double scale) {
    // The scale counts from the pinch's start, not from the last update: 2 adds one zoom step to
    // the starting zoom. Its lower bound keeps log2 away from zero.
    const double zoom = std::clamp(m_pinchStartZoom + std::log2(std::clamp(scale, 0.05, 20.0)), minZoom, maxZoom);
    if (zoom == m_zoom) return;
    setView(m_lat, m_lon, zoom);
    Q_EMIT zoomed(m_zoom);
}

void GlobeController::pinchEnd() {
    Q_EMIT settled();
}

void GlobeController::tap(double x, double y) {
    const auto at = pick(QPointF(x, y), m_view);
    // Off the globe the coordinates are 0, 0, a real place, so listeners must check the flag
    // first.
    Q_EMIT tapped(at.has_value(), at ? at->latitude : 0, at ? at->longitude : 0);
}

void GlobeController::ensureTicking() {
    if (!m_ready) return;
    if (!m_ticker.isActive()) {
        // Without this the first tick would count the idle time as elapsed.
        m_lastTick = m_clock.elapsed();
        m_ticker.start();
    }
}

void GlobeController::tick() {
    const qint64 now = m_clock.elapsed();
    // Capped so that a stall does not throw a fling or spin far ahead; eased motions go by the
    // clock instead.
    const double dt = double(std::clamp<qint64>(now - m_lastTick, 0, 100));
    m_lastTick = now;
    double lat = m_lat, lon = m_lon, zoom = m_zoom;
    bool ended = false;
    if (m_motion) {
        const double t = std::clamp(double(now - m_motion->startMs) / std::max<qint64>(1, m_motion->durationMs), 0.0, 1.0);
        const double e = easeInOutCubic(t);
        if (m_motion->turns) {
            lat = m_motion->fromLat + (m_motion->toLat - m_motion->fromLat) * e;
            lon = m_motion->fromLon + (m_motion->toLon - m_motion->fromLon) * e;
        }
        if (m_motion->zooms) zoom = m_motion->fromZoom + (m_motion->toZoom - m_motion->fromZoom) * e;
        if (t >= 1) {
            m_motion.reset();
            ended = true;
        }
    } else if (m_flingLat != 0 || m_flingLon != 0) {
        lat += m_flingLat * dt;
        lon += m_flingLon * dt;
        // Raised to the elapsed time, so the fade does not depend on the tick rate: a fling of
        // 0.002 falls to the 0.0005 limit in about 280 ms.
        const double decay = std::pow(0.995, dt);
        m_flingLat *= decay;
        m_flingLon *= decay;
        if (std::hypot(m_flingLat, m_flingLon) < 0.0005) {
            m_flingLat = m_flingLon = 0;
            ended = true;
        }
    }
    if (m_spinSpeed > 0 && !m_dragAt) lon += m_spinSpeed * dt;
    const bool resting = !m_motion && m_flingLat == 0 && m_flingLon == 0 && m_spinSpeed == 0;
    m_points->setInMotion(!resting);
    if (lat != m_lat || lon != m_lon || zoom != m_zoom) setView(lat, lon, zoom);
    if (resting) m_ticker.stop();
    // Emitted last, with the view in its final place; a listener that starts a new motion can then
    // restart the timer without the stop above undoing it.
    if (ended) Q_EMIT settled();
}
