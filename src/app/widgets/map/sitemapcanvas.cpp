/*
 * Lays out, requests and draws the map tiles around a centre at a whole zoom, and turns mouse,
 * wheel and gesture input into a new centre and zoom. Changes to location, view, size or imagery
 * end in relayout, which rebuilds m_tiles and asks the cache for the missing images; the cache's
 * signals then trigger repaints. A gesture runs gestureStart, gestureUpdate, gestureEnd: until it
 * ends only m_gesture changes, and paint and pinTip both apply it, so pin and tiles move together.
 */
#include "widgets/map/sitemapcanvas.h"

#include "widgets/map/maptilecache.h"
#include "widgets/map/tileservices.h"
#include "widgets/map/webmercator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double tile = webmercator::kTileSize;
// A press that moves less than this is a tap, not a drag.
constexpr double tapSlop = 6;

int clampZoom(int z) {
    return std::clamp(z, SiteMapCanvas::minZoom, SiteMapCanvas::maxZoom);
}

// Rejects NaN and infinity as well as empty sizes, because the layout converts the quotients to
// integers, which is undefined for values that do not fit.
bool usable(QSizeF size) {
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

} // namespace

QList<MapTile> siteMapTiles(QSizeF size, double centreLat, double centreLon, int zoom, bool satellite) {
    QList<MapTile> tiles;
    if (!usable(size)) return tiles;
    const int z = clampZoom(zoom);
    const long long n = 1LL << z;
    const QPointF p = webmercator::mercatorProject(z, centreLat, centreLon);
    const double left = p.x() - size.width() / 2;
    const double top = p.y() - size.height() / 2;
    // Rounds down rather than towards zero, since left is negative when the view reaches past the
    // world's western edge. A view two tiles wide gets 2 + 3 = 5 columns, starting one before the
    // first visible.
    const long long col0 = (long long)std::floor(left / tile) - 1;
    const long long cols = (long long)std::ceil(size.width() / tile) + 3;
    const long long row0 = (long long)std::floor(top / tile) - 1;
    const long long rows = (long long)std::ceil(size.height() / tile) + 3;
    const QString flag = satellite ? QStringLiteral("true") : QStringLiteral("false");
    for (long long y = row0; y < row0 + rows; ++y) {
        if (y < 0 || y >= n) continue;
        for (long long x = col0; x < col0 + cols; ++x) {
            // The remainder keeps the sign of x, so n is added before the second one: at zoom 8, n
            // is 256 and column -1 becomes 255.
            const long long xw = ((x % n) + n) % n;
            MapTile t;
            t.key = QStringLiteral("site-osm-%1-%2-%3-%4").arg(z).arg(xw).arg(y).arg(flag);
            t.url = satellite ? tileservices::imageryTileUrl(int(xw), int(y), z)
                              : tileservices::basemapTileUrl(int(xw), int(y), z);
            // Uses the unwrapped x; the wrapped column would throw tiles past the date line to the
            // far side of the world.
            t.topLeft = QPointF(double(x) * tile - left, double(y) * tile - top);
            tiles << t;
        }
    }
    return tiles;
}

SiteMapCanvas::SiteMapCanvas(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // This lays out as well, but an item without a size yet gets no tiles; geometryChange does it
    // again once there is one.
    setTileCache(&MapTileCache::instance());
    updateInput();
}

SiteMapCanvas::~SiteMapCanvas() = default;

void SiteMapCanvas::setTileCache(MapTileCache *cache) {
    if (m_cache == cache) return;
    // Cuts only this item's connections, so the old cache can no longer report into the layout
    // while its other listeners stay connected.
    if (m_cache) disconnect(m_cache, nullptr, this, nullptr);
    m_cache = cache;
    if (m_cache) {
        connect(m_cache, &MapTileCache::tileReady, this, &SiteMapCanvas::onTileReady);
        connect(m_cache, &MapTileCache::tileFailed, this, &SiteMapCanvas::onTileFailed);
    }
    relayout();
}

void SiteMapCanvas::setLatitude(double value) {
    if (m_lat == value) return;
    m_lat = value;
    // The view follows the location during QML set-up, on a static map and while m_followLocation
    // is set. Otherwise an interactive map keeps the place the user moved to and only the pin
    // moves.
    if (!isComponentComplete() || !m_interactive || m_followLocation) m_viewLat = value;
    Q_EMIT locationChanged();
    Q_EMIT viewChanged();
    relayout();
}

void SiteMapCanvas::setLongitude(double value) {
    if (m_lon == value) return;
    m_lon = value;
    if (!isComponentComplete() || !m_interactive || m_followLocation) m_viewLon = value;
    Q_EMIT locationChanged();
    Q_EMIT viewChanged();
    relayout();
}

void SiteMapCanvas::setInitialZoom(int zoom) {
    // Both values are compared, so setting the same initial zoom again still brings back a map
    // that was zoomed since. m_initialZoom keeps the number as given: 20 stays 20 while m_zoom
    // becomes 16.
    if (m_initialZoom == zoom && m_zoom == clampZoom(zoom)) return;
    m_initialZoom = zoom;
    m_zoom = clampZoom(zoom);
    Q_EMIT initialZoomChanged();
    Q_EMIT viewChanged();
    relayout();
}

void SiteMapCanvas::setInteractive(bool on) {
    if (m_interactive == on) return;
    m_interactive = on;
    updateInput();
    Q_EMIT interactiveChanged();
    // centre() switches between the view and the location with this flag, so the tiles may have to
    // change too.
    relayout();
}

void SiteMapCanvas::setTappable(bool on) {
    if (m_tappable == on) return;
    m_tappable = on;
    updateInput();
    Q_EMIT tappableChanged();
}

void SiteMapCanvas::setSatellite(bool on) {
    if (m_satellite == on) return;
    m_satellite = on;
    Q_EMIT satelliteChanged();
    relayout();
}

void SiteMapCanvas::updateInput() {
    // With no accepted button the item gets no presses, and they go to whatever lies beneath it.
    setAcceptedMouseButtons(m_interactive || m_tappable ? Qt::LeftButton : Qt::NoButton);
}

// Holds latitude in x and longitude in y, as do the other points here that stand for places;
// screen points use x and y as usual.
QPointF SiteMapCanvas::centre() const {
    return m_interactive ? QPointF(m_viewLat, m_viewLon) : QPointF(m_lat, m_lon);
}

double SiteMapCanvas::viewLatitude() const {
    return centre().x();
}

double SiteMapCanvas::viewLongitude() const {
    return centre().y();
}

QPointF SiteMapCanvas::pinTip() const {
    const QPointF c = centre();
    const QPointF cp = webmercator::mercatorProject(m_zoom, c.x(), c.y());
    const QPointF p = webmercator::mercatorProject(m_zoom, m_lat, m_lon);
    // Takes the short way round: with the centre at longitude 179.9 and the pin at -179.9, the pin
    // lies 0.2 degrees to the right, not almost a world to the left.
    const double dx = webmercator::wrapMercatorDx(m_zoom, p.x() - cp.x());
    const QPointF tip(width() / 2 + dx, height() / 2 + p.y() - cp.y());
    return m_gesture.map(tip);
}

int SiteMapCanvas::failedTiles() const {
    return int(std::count_if(m_tiles.cbegin(), m_tiles.cend(),
                             [this](const MapTile &t) { return m_failed.contains(t.url); }));
}

int SiteMapCanvas::shownTiles() const {
    if (!m_cache) return 0;
    return int(std::count_if(m_tiles.cbegin(), m_tiles.cend(),
                             [this](const MapTile &t) { return m_cache->image(t.url) != nullptr; }));
}

// Reads the laid-out view and leaves m_gesture out, which lets gestureEnd find the place that was
// under the fingers at the start.
QPointF SiteMapCanvas::geoAt(QPointF screen) const {
    const QPointF c = centre();
    const QPointF cp = webmercator::mercatorProject(m_zoom, c.x(), c.y());
    const GeoPosition g = webmercator::mercatorUnproject(m_zoom, cp.x() - width() / 2 + screen.x(),
                                                         cp.y() - height() / 2 + screen.y());
    return {g.latitude, g.longitude};
}

// Solves for the centre that puts place at screen. With a width of 400 and screen.x at 300, the
// centre comes out 100 pixels west of the place.
QPointF SiteMapCanvas::centreKeeping(QPointF place, QPointF screen, int zoom) const {
    const QPointF g = webmercator::mercatorProject(zoom, place.x(), place.y());
    const GeoPosition c = webmercator::mercatorUnproject(zoom, g.x() - screen.x() + width() / 2,
                                                         g.y() - screen.y() + height() / 2);
    return {c.latitude, c.longitude};
}

void SiteMapCanvas::setView(double lat, double lon, int zoom) {
    m_viewLat = lat;
    m_viewLon = lon;
    m_zoom = clampZoom(zoom);
    Q_EMIT viewChanged();
    relayout();
}

void SiteMapCanvas::zoomAround(int newZoom, QPointF screen) {
    const int z = clampZoom(newZoom);
    // Compared after clamping, so zooming in at 16 or out at 8 leaves the view exactly where it
    // was.
    if (z == m_zoom) return;
    if (!usable(size())) return;
    const QPointF place = geoAt(screen);
    const QPointF c = centreKeeping(place, screen, z);
    setView(c.x(), c.y(), z);
}

void SiteMapCanvas::zoomStep(int step) {
    if (m_interactive && usable(size())) {
        zoomAround(m_zoom + step, QPointF(width() / 2, height() / 2));
        return;
    }
    // Reached by a static map, or by an interactive one without a size; the centre stays and only
    // the zoom changes.
    const int z = clampZoom(m_zoom + step);
    if (z == m_zoom) return;
    m_zoom = z;
    Q_EMIT viewChanged();
    relayout();
}

void SiteMapCanvas::panBy(double dx, double dy) {
    if (!m_interactive || !usable(size())) return;
    // Adds the pixels in projected space, so a positive dx moves the view east and a positive dy
    // south. The way back wraps the longitude and limits the latitude.
    const QPointF cp = webmercator::mercatorProject(m_zoom, m_viewLat, m_viewLon);
    const GeoPosition c = webmercator::mercatorUnproject(m_zoom, cp.x() + dx, cp.y() + dy);
    setView(c.latitude, c.longitude, m_zoom);
}

void SiteMapCanvas::gestureStart(QPointF focal) {
    m_startFocal = focal;
    m_focal = focal;
    m_scale = 1;
    m_gestureOn = true;
}

void SiteMapCanvas::gestureUpdate(QPointF focal, double scale, int contacts) {
    if (!m_gestureOn) return;
    // The scale counts from the start of the gesture, not from the last update. Its limits match
    // the zoom range: at zoom 14 it may run from 2^-6 to 2^2. With one contact the last scale is
    // kept, so lifting a finger does not undo the pinch.
    if (contacts >= 2 && std::isfinite(scale) && scale > 0)
        m_scale = std::clamp(scale, std::pow(2.0, minZoom - m_zoom), std::pow(2.0, maxZoom - m_zoom));
    m_focal = focal;
    QTransform t;
    // The last call acts on a point first: move the start focal to the origin, scale, then move to
    // the current focal. From (100, 100) to (150, 100) at scale 2, the point (110, 100) lands on
    // (170, 100).
    t.translate(m_focal.x(), m_focal.y());
    t.scale(m_scale, m_scale);
    t.translate(-m_startFocal.x(), -m_startFocal.y());
    m_gesture = t;
    Q_EMIT pinTipChanged();
    update();
}

void SiteMapCanvas::gestureEnd() {
    if (!m_gestureOn) return;
    m_gestureOn = false;
    const double scale = m_scale;
    m_scale = 1;
    // Must be cleared before setView, whose relayout announces pinTip and repaints; the new tiles
    // would otherwise be moved a second time.
    m_gesture = QTransform();
    if (!usable(size())) {
        Q_EMIT pinTipChanged();
        update();
        return;
    }
    const QPointF place = geoAt(m_startFocal);
    const double a = std::log2(scale);
    int step = 0;
    // Snaps to a whole zoom. Scales between about 0.84 and 1.19 fall back to the old one, 1.3
    // still counts as a full step although log2 gives 0.38, and 3 gives 1.58 and so two steps.
    if (a != 0 && std::abs(a) >= 0.25) step = (a > 0 ? 1 : -1) * std::max(1, int(std::lround(std::abs(a))));
    const int z = clampZoom(m_zoom + step);
    // The place first under the fingers ends up where they let go, so a plain drag goes through
    // here as a move without a zoom step.
    const QPointF c = centreKeeping(place, m_focal, z);
    setView(c.x(), c.y(), z);
    Q_EMIT pinTipChanged();
}

void SiteMapCanvas::doubleTap(QPointF position) {
    if (!m_interactive) return;
    zoomAround(m_zoom + 1, position);
}

QStringList SiteMapCanvas::tileKeys() const {
    QStringList keys;
    for (const MapTile &t : m_tiles) keys << t.key;
    return keys;
}

QStringList SiteMapCanvas::tileUrls() const {
    QStringList urls;
    for (const MapTile &t : m_tiles) urls << t.url;
    return urls;
}

void SiteMapCanvas::relayout() {
    const QPointF c = centre();
    m_tiles = siteMapTiles(size(), c.x(), c.y(), m_zoom, m_satellite);
    // Forgetting the failures means that each new layout requests those tiles again, and that
    // failedTiles counts for the current layout alone.
    m_failed.clear();
    if (m_cache)
        for (const MapTile &t : std::as_const(m_tiles))
            if (!m_cache->image(t.url)) m_cache->request(t.url);
    Q_EMIT tilesChanged();
    Q_EMIT pinTipChanged();
    update();
}

void SiteMapCanvas::onTileReady(const QString &url) {
    // The cache may report tiles of an earlier layout or another map; those match nothing here and
    // cause no repaint.
    for (const MapTile &t : std::as_const(m_tiles))
        if (t.url == url) {
            Q_EMIT tilesChanged();
            update();
            return;
        }
}

void SiteMapCanvas::onTileFailed(const QString &url) {
    for (const MapTile &t : std::as_const(m_tiles))
        if (t.url == url) {
            m_failed.insert(url);
            Q_EMIT tilesChanged();
            update();
            return;
        }
}

void SiteMapCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Moving the item leaves the layout valid, as tile positions are relative to the item.
    if (newGeometry.size() != oldGeometry.size()) relayout();
}

void SiteMapCanvas::paint(QPainter *painter) {
    QPainterPath frame;
    frame.addRoundedRect(boundingRect(), m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing, m_radius > 0);
    painter->setClipPath(frame);
    painter->fillRect(boundingRect(), m_background);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Set after the clip and the background, so the rounded frame stands still while the tiles
    // move inside it. Passing true adds to the painter's own transform instead of replacing it.
    // Tiles neither loaded nor failed let the background show.
    painter->setTransform(m_gesture, true);
    const QColor failed = m_satellite ? QColor(0x1A, 0x2A, 0x1A) : QColor(0x2A, 0x6F, 0x97);
    for (const MapTile &t : std::as_const(m_tiles)) {
        const QRectF square(t.topLeft, QSizeF(tile, tile));
        if (const QImage *image = m_cache ? m_cache->image(t.url) : nullptr)
            painter->drawImage(square, *image);
        else if (m_failed.contains(t.url))
            painter->fillRect(square, failed);
    }
}

void SiteMapCanvas::wheelEvent(QWheelEvent *event) {
    const int dy = event->angleDelta().y();
    if (!m_interactive || dy == 0) {
        // Ignoring the event lets a parent, such as a scrolling page, use the wheel.
        event->ignore();
        return;
    }
    event->accept();
    zoomAround(m_zoom + (dy > 0 ? 1 : -1), event->position());
}

void SiteMapCanvas::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!m_interactive) {
        // A static map has no drag to tell apart, so it reports the tap on the press; an
        // interactive one waits for the release.
        if (m_tappable) {
            const QPointF g = geoAt(event->position());
            Q_EMIT tapped(g.x(), g.y());
        }
        return;
    }
    m_press = event->position();
    m_dragging = false;
    gestureStart(event->position());
}

void SiteMapCanvas::mouseMoveEvent(QMouseEvent *event) {
    if (!m_interactive || !m_gestureOn) return;
    event->accept();
    // The slop is checked only until the drag begins, so coming back near the start does not turn
    // it into a tap.
    if (!m_dragging && m_press && QLineF(*m_press, event->position()).length() < tapSlop) return;
    m_dragging = true;
    gestureUpdate(event->position(), 1, 1);
}

void SiteMapCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_interactive) return;
    event->accept();
    if (m_dragging) {
        gestureUpdate(event->position(), 1, 1);
        gestureEnd();
    } else {
        // A tap never moved the view, so the gesture is dropped without gestureEnd and its new
        // layout.
        m_gestureOn = false;
        const QPointF g = geoAt(event->position());
        if (m_tappable) Q_EMIT tapped(g.x(), g.y());
    }
    m_dragging = false;
}

void SiteMapCanvas::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!m_interactive) return;
    event->accept();
    m_press = event->position();
    doubleTap(event->position());
}
