/*
 * Draws a street map from 256-pixel tiles and keeps a set of points placed over it. Wheel, double
 * tap and a level set from outside give a target that a timer-driven spring approaches, while a
 * pinch sets the zoom directly; both go through applyZoom, which shifts the centre, places the
 * points and asks for a repaint. Painting collects the tiles the cache lacks and queues their
 * fetch, and an arriving tile repaints. Centre and rounded level are reported after a short quiet
 * time. Inputs are stored apart from the shown view, so reported values can come back without
 * starting a movement.
 */
#include "widgets/globe/globeflatmap.h"

#include "widgets/globe/globepointmodel.h"
#include "widgets/map/maptilecache.h"
#include "widgets/map/tileservices.h"
#include "widgets/map/webmercator.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double flatTile = 256;
// Spring constants for a unit mass, with time in seconds. Critical damping would be 2 × sqrt(52),
// about 14.42; 17.02 lies above it, so the zoom settles without oscillating.
constexpr double stiffness = 52;
constexpr double damping = 17.018202020190028;

// A NaN or infinite side is refused as well as an empty one, since paint derives its tile counts
// from the size.
bool drawable(QSizeF size) {
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

} // namespace

GlobeFlatMap::GlobeFlatMap(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    setTileCache(&MapTileCache::instance());
    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, &GlobeFlatMap::tick);
    m_settle.setSingleShot(true);
    m_settle.setInterval(360);
    // Until this fires, 360 ms after the last level change, paint keeps the old level under the
    // new one to cover tiles still loading.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_previousLevel.reset();
        update();
    });
    m_report.setSingleShot(true);
    m_report.setInterval(90);
    connect(&m_report, &QTimer::timeout, this, &GlobeFlatMap::notifyView);
    // tick and animateZoomTo read elapsed times from this clock, so it has to run before either is
    // called.
    m_clock.start();
}

GlobeFlatMap::~GlobeFlatMap() = default;

void GlobeFlatMap::setTileCache(MapTileCache *cache) {
    // Without this, the replaced cache would go on repainting the map.
    if (m_cache) disconnect(m_cache, nullptr, this, nullptr);
    m_cache = cache;
    if (m_cache) {
        connect(m_cache, &MapTileCache::tileReady, this, [this] { update(); });
        connect(m_cache, &MapTileCache::tileFailed, this, [this] { update(); });
    }
}

void GlobeFlatMap::setCentreLatitude(double latitude) {
    if (latitude == m_inputCentre.latitude) return;
    // The input is stored even during a gesture, but the shown centre then stays with the user's
    // hand.
    m_inputCentre.latitude = latitude;
    // The centre the map reported comes back: nothing moves.
    if (!m_gesture && std::abs(m_centre.latitude - latitude) >= 1e-9) {
        m_centre.latitude = latitude;
        placePoints();
        update();
    }
    Q_EMIT inputChanged();
}

void GlobeFlatMap::setCentreLongitude(double longitude) {
    if (longitude == m_inputCentre.longitude) return;
    m_inputCentre.longitude = longitude;
    if (!m_gesture && std::abs(m_centre.longitude - longitude) >= 1e-9) {
        m_centre.longitude = longitude;
        placePoints();
        update();
    }
    Q_EMIT inputChanged();
}

void GlobeFlatMap::setZoomLevel(int level) {
    if (level == m_inputZoom) return;
    // Before the component is complete the level is a starting value: it is taken at once, and
    // noted as reported so that the map does not send it back.
    const bool first = !isComponentComplete();
    m_inputZoom = level;
    Q_EMIT inputChanged();
    if (first) {
        m_zoom = m_target = std::clamp<double>(level, minZoom, maxZoom);
        m_reportedLevel = level;
        return;
    }
    // A level the map reported itself comes back in the same frame: no animation.
    if (m_reportedThisFrame) return;
    animateZoomTo(level, m_focus);
}

void GlobeFlatMap::setPoints(GlobePointModel *points) {
    if (points == m_points) return;
    if (m_points) disconnect(m_points, nullptr, this, nullptr);
    m_points = points;
    if (m_points) {
        // New rows arrive without a position for this view, so they are placed at once instead of
        // at the next pan or zoom.
        connect(m_points, &QAbstractItemModel::rowsInserted, this, &GlobeFlatMap::placePoints);
        connect(m_points, &QAbstractItemModel::modelReset, this, &GlobeFlatMap::placePoints);
    }
    placePoints();
    Q_EMIT inputChanged();
}

// Tells the owner that the user wants out below level 6. Both conditions must hold: a request for
// 5.8 from zoom 6.5 is only clamped to 6, while the same request from 6.0 stops the spring, emits
// the signal and returns true, and the caller then leaves the view unchanged.
bool GlobeFlatMap::leaving(double requested) {
    if (requested < 5.96 && m_zoom <= 6.02) {
        m_animating = false;
        m_ticker.stop();
        Q_EMIT zoomBelowMinimum();
        return true;
    }
    return false;
}

// The one place where the zoom changes after start-up. A focal point keeps the ground under it
// fixed on screen; without one the centre stays.
void GlobeFlatMap::applyZoom(std::optional<QPointF> focal, double z, bool notify) {
    if (leaving(z)) return;
    const double c = std::clamp(z, double(minZoom), double(maxZoom));
    if (std::abs(c - m_zoom) < 0.0005 && !focal) {
        if (notify) notifyView();
        return;
    }
    const QSizeF view = size();
    if (focal && view.width() > 0) {
        const QPointF centre = webmercator::mercatorProject(m_zoom, m_centre.latitude, m_centre.longitude);
        // The focal point's distance from the view's centre in screen pixels. The ground there is
        // found at the old zoom, projected at the new one, and the centre is put the same distance
        // back from it. m_zoom must therefore still hold the old value here.
        const QPointF offset = *focal - QPointF(view.width() / 2, view.height() / 2);
        const GeoPosition ground = webmercator::mercatorUnproject(m_zoom, centre.x() + offset.x(), centre.y() + offset.y());
        const QPointF g = webmercator::mercatorProject(c, ground.latitude, ground.longitude);
        m_centre = webmercator::mercatorUnproject(c, g.x() - offset.x(), g.y() - offset.y());
    }
    // Crossing a whole level changes the tile set: from 7.9 to 8.1, level 7 is kept as the
    // backdrop while level 8 loads.
    if (std::floor(c) != std::floor(m_zoom)) {
        m_previousLevel = std::clamp(int(std::floor(m_zoom)), minZoom, maxZoom);
        m_settle.start();
        requestTiles();
    }
    m_zoom = c;
    placePoints();
    update();
    Q_EMIT viewChanged();
    if (notify) scheduleNotify();
}

void GlobeFlatMap::animateZoomTo(double z, std::optional<QPointF> focal) {
    if (leaving(z)) return;
    const double c = std::clamp(z, double(minZoom), double(maxZoom));
    if (std::abs(c - m_zoom) < 0.001 && !m_animating) return;
    // With reduced motion the zoom jumps to the target, and any spring under way is stopped first.
    if (m_reduceMotion) {
        m_animating = false;
        m_ticker.stop();
        m_target = c;
        applyZoom(focal, c, true);
        return;
    }
    m_target = c;
    if (focal) m_focus = focal;
    // A new target during an animation keeps the velocity, so successive wheel steps run into one
    // movement.
    if (!m_animating) m_velocity = 0;
    m_animating = true;
    // Time spent at rest must not count as part of the first step.
    m_lastTick = m_clock.elapsed();
    if (!m_ticker.isActive()) m_ticker.start();
}

// Advances the spring by the time really passed, limited to 0.1 s so that a stall does not cause a
// leap. A 16 ms frame is integrated in about four steps of 4 ms.
void GlobeFlatMap::tick() {
    const qint64 now = m_clock.elapsed();
    double dt = std::clamp(double(now - m_lastTick) / 1000.0, 0.0, 0.1);
    m_lastTick = now;
    double z = m_zoom;
    // Small steps keep the stiff spring stable.
    while (dt > 0) {
        const double h = std::min(dt, 0.004);
        const double a = -stiffness * (z - m_target) - damping * m_velocity;
        m_velocity += a * h;
        z += m_velocity * h;
        dt -= h;
    }
    // Both distance and speed must be small, as a spring passing its target quickly is not at
    // rest. The exact target is then taken and reported.
    const bool done = std::abs(z - m_target) < 0.001 && std::abs(m_velocity) < 0.01;
    if (done) {
        z = m_target;
        m_animating = false;
        m_ticker.stop();
    }
    applyZoom(m_focus, z, done);
}

void GlobeFlatMap::wheel(double angleDeltaY, double x, double y) {
    const double step = angleDeltaY / 120.0 * 0.312;
    if (std::abs(step) < 0.0001) return;
    // Steps add up on the target, not on the zoom shown: one notch of 120 is 0.312 levels, so two
    // quick notches from 10 aim at 10.624.
    const double base = m_animating ? m_target : m_zoom;
    animateZoomTo(base + step, QPointF(x, y));
}

void GlobeFlatMap::dragBy(double dx, double dy) {
    m_gesture = true;
    // The map follows the pointer, so the centre moves the opposite way.
    panBy(-dx, -dy);
}

void GlobeFlatMap::dragEnd() {
    m_gesture = false;
    notifyView();
}

void GlobeFlatMap::panBy(double dx, double dy) {
    // Pans in projected pixels at the current zoom, so a screen pixel is the same distance on the
    // map at any latitude.
    const QPointF centre = webmercator::mercatorProject(m_zoom, m_centre.latitude, m_centre.longitude);
    m_centre = webmercator::mercatorUnproject(m_zoom, centre.x() + dx, centre.y() + dy);
    placePoints();
    update();
    Q_EMIT viewChanged();
    scheduleNotify();
}

void GlobeFlatMap::pinchStart() {
    m_gesture = true;
    // The spring is stopped, or its ticks would compete with the fingers for the zoom.
    m_animating = false;
    m_ticker.stop();
    m_pinchStartZoom = m_zoom;
}

void GlobeFlatMap::pinchUpdate(double scale, double x, double y) {
    // The scale is relative to the pinch's start: 2 adds one level, 0.5 takes one off. The clamp
    // keeps the logarithm finite at zero and limits a pinch to about 4.3 levels either way.
    applyZoom(QPointF(x, y), m_pinchStartZoom + std::log2(std::clamp(scale, 0.05, 20.0)), false);
    m_target = m_zoom;
}

void GlobeFlatMap::pinchEnd() {
    m_gesture = false;
    notifyView();
}

void GlobeFlatMap::doubleTap(double x, double y) {
    if (m_zoom >= 15.99) return;
    animateZoomTo(std::min<double>(m_zoom + 1, maxZoom), QPointF(x, y));
}

void GlobeFlatMap::scheduleNotify() {
    // Starting again restarts the 90 ms wait, so a continuous movement reports once it pauses.
    m_report.start();
}

void GlobeFlatMap::notifyView() {
    m_report.stop();
    Q_EMIT centreMoved(m_centre.latitude, m_centre.longitude);
    // Rounds to the nearest level: 7.49 reports 7 and 7.5 reports 8.
    const int level = std::clamp(int(std::floor(m_zoom + 0.5)), minZoom, maxZoom);
    if (level == m_reportedLevel) return;
    m_reportedLevel = level;
    m_reportedThisFrame = true;
    Q_EMIT zoomLevelReported(level);
    // Cleared when control returns to the event loop, after a binding has had its chance to set
    // the level straight back.
    QTimer::singleShot(0, this, [this] { m_reportedThisFrame = false; });
}

void GlobeFlatMap::placePoints() {
    if (!m_points) return;
    const QSizeF view = size();
    const GeoPosition centre = m_centre;
    const double zoom = m_zoom;
    m_points->place([&](GlobePoint &p) {
        const QPointF o = webmercator::mapScreenOffset(centre, view, zoom, p.latitude, p.longitude);
        p.x = o.x();
        p.y = o.y();
        // The margins let a point leave the view before it is hidden: in a view 400 wide, x may
        // run from -52 to 460.
        p.shown = o.x() - 52 >= -104 && o.x() - 52 <= view.width() + 8 && o.y() - 52 >= -104 &&
                  o.y() - 52 <= view.height() + 8;
    });
}

void GlobeFlatMap::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        // The first real size starts from the input centre; later resizes keep the centre the user
        // has panned to.
        if (!isComponentComplete() || oldGeometry.isEmpty()) m_centre = m_inputCentre;
        placePoints();
        update();
    }
}

void GlobeFlatMap::requestTiles() {
    // Only a repaint is needed, because paint itself finds which tiles are missing.
    update();
}

void GlobeFlatMap::paint(QPainter *painter) {
    const QSizeF view = size();
    if (!drawable(view)) return;
    painter->fillRect(boundingRect(), QColor(0x0B, 0x3D, 0x5C));
    QStringList missing;
    const auto drawLevel = [&](int level, bool request) {
        const double scale = std::pow(2.0, m_zoom - level);
        const long long n = 1LL << level;
        const QPointF c = webmercator::mercatorProject(level, m_centre.latitude, m_centre.longitude);
        // The level's pixels around the centre, scaled about the view's centre.
        const double w = view.width() / scale, h = view.height() / scale;
        const double left = c.x() - w / 2, top = c.y() - h / 2;
        painter->save();
        painter->translate(view.width() / 2, view.height() / 2);
        painter->scale(scale, scale);
        painter->translate(-w / 2, -h / 2);
        // The two extra columns and rows cover the partly visible tiles at both edges.
        const long long col0 = (long long)std::floor(left / flatTile), row0 = (long long)std::floor(top / flatTile);
        const long long cols = (long long)std::ceil(w / flatTile) + 2, rows = (long long)std::ceil(h / flatTile) + 2;
        for (long long y = row0; y < row0 + rows; ++y) {
            if (y < 0 || y >= n) continue;
            for (long long x = col0; x < col0 + cols; ++x) {
                // Columns wrap around the world, so at level 6 column -1 shows tile 63. Rows
                // beyond the poles have no tiles and are skipped.
                const long long xw = ((x % n) + n) % n;
                const QString url = tileservices::basemapTileUrl(int(xw), int(y), level);
                const QRectF square(double(x) * flatTile - left, double(y) * flatTile - top, flatTile, flatTile);
                if (const QImage *image = m_cache ? m_cache->image(url) : nullptr)
                    painter->drawImage(square, *image);
                else if (request && m_cache)
                    missing << url;
            }
        }
        painter->restore();
    };
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_zoom == std::floor(m_zoom));
    const int level = std::clamp(int(std::floor(m_zoom)), minZoom, maxZoom);
    // The old level is drawn first so that new tiles cover it, and it requests nothing, as it is
    // about to go.
    if (m_previousLevel && *m_previousLevel != level) drawLevel(*m_previousLevel, false);
    drawLevel(level, true);
    // The scene graph may paint on its own thread; the fetches belong to the cache's.
    if (!missing.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, missing] {
                // Checked again because the cache may have been destroyed between the painting and
                // this queued call.
                if (m_cache)
                    for (const QString &url : missing) m_cache->request(url);
            },
            Qt::QueuedConnection);
}
