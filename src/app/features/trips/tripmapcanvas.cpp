/*
 * Paints a trip's map from imagery tiles and route lines, and places its pins as separate items
 * above the painting. A change of pins, focus, zoom, pan or size emits viewChanged, which asks for
 * a polish; the polish places the pins, requests absent tiles and has the route layers drawn on a
 * pool thread. Painting then uses the tiles already in the cache and takes the prepared layers, or
 * draws them itself when they do not fit. Two counters, one for pin positions and one for which
 * pins are lit, tell both sides whether kept layers are still good.
 */
#include "features/trips/tripmapcanvas.h"

#include "api/media/mediaurls.h"
#include "widgets/globe/compactpinbatch.h"
#include "widgets/map/maptilecache.h"
#include "widgets/map/tileservices.h"
#include "widgets/map/webmercator.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QThreadPool>
#include <atomic>
#include <cmath>

namespace {

constexpr QRgb tripMapMissingTile = 0xFF1A2A1A;
constexpr QRgb tripMapTeal = 0xFF14B8A6;
// Half the largest pin view and a little more: a pin whose centre is this near still shows.
constexpr double tripMapPinMargin = 32;

// Gives the shortest text that reads back as the same double, with a point as the decimal mark in
// every locale, so equal positions give equal suffixes.
QString tripPinNumber(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Reads the target's size, pixel ratio and full transform from the painter. The other overload
// takes them as values, so it can run where there is no painter for the target.
TripRouteLayer tripRouteLayer(const QPainter *painter, const QList<QPointF> &points, const QColor &colour,
                              double width) {
    const QPaintDevice *device = painter->device();
    return tripRouteLayer(QSize(device->width(), device->height()), device->devicePixelRatioF(),
                          painter->deviceTransform(), points, colour, width);
}

TripRouteLayer tripRouteLayer(QSize device, double dpr, const QTransform &toDevice, const QList<QPointF> &points,
                              const QColor &colour, double width) {
    TripRouteLayer out;
    out.opacity = colour.alphaF();
    // One point makes no line. The null image left here is what drawTripRouteLayer checks for.
    if (points.size() < 2) return out;
    // One stroke through hundreds of long segments overflows the rasterizer's cells, which then
    // draws it again band by band. Straight segments and a disc at every point make the same
    // round-joined line; drawn opaque on a layer of their own they do not darken where they
    // cross, and the layer goes on at the line's opacity.
    // The layer covers only the line: a day's route is a small part of the map, and a full
    // layer would be filled and laid on for nothing. Moved by whole pixels, it draws the same.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const QPointF &p : points) {
        const QPointF d = toDevice.map(p);
        left = std::min(left, d.x());
        top = std::min(top, d.y());
        right = std::max(right, d.x());
        bottom = std::max(bottom, d.y());
    }
    // Room for half the stroke, the discs and the soft edge, in device pixels. The square root of
    // the determinant is the transform's scale, and only scaling beyond dpr widens the room. Width
    // 7 at dpr 1 under a scale of 2 gives (7 + 6) * 2 = 26, where half the line takes 7.
    const double room = (width * dpr + 6) * std::max(1.0, std::sqrt(std::abs(toDevice.determinant())) / dpr);
    // Infinite bounds cannot become an integer rectangle, so they end here with no image.
    if (!std::isfinite(left + top + right + bottom)) return out;
    // Rounded outwards to whole pixels, then cut to the device: a route running far off the map
    // never needs a layer larger than the map.
    const QRect area = QRectF(QPointF(left - room, top - room), QPointF(right + room, bottom + room)).toAlignedRect() &
                       QRect(QPoint(0, 0), device);
    if (area.isEmpty()) return out;
    out.at = area.topLeft();
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QColor solid = colour;
    solid.setAlpha(255);
    {
        QPainter on(&layer);
        on.setRenderHint(QPainter::Antialiasing, true);
        // The shift comes after toDevice, so it counts in device pixels: with the area at (100,
        // 80), a point that maps to (130, 90) lands on (30, 10) of the layer.
        on.setWorldTransform(toDevice * QTransform::fromTranslate(-area.left(), -area.top()));
        // Flat caps end each segment exactly at its points; the discs below supply the round joins
        // and ends.
        on.setPen(QPen(solid, width, Qt::SolidLine, Qt::FlatCap));
        QList<QLineF> lines;
        lines.reserve(points.size() - 1);
        for (qsizetype i = 1; i < points.size(); ++i)
            lines << QLineF(points[i - 1], points[i]);
        on.drawLines(lines);
        // One disc, drawn once and laid at every point: hundreds of drawn ellipses cost more
        // than the whole line.
        const int side = int(std::ceil(width * dpr)) + 4;
        // Two spare pixels on each side leave room for the antialiased edge: width 3 at dpr 2
        // makes a square of 6 + 4 = 10 pixels around a disc of radius 3.
        QImage disc(side, side, QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        {
            QPainter d(&disc);
            d.setRenderHint(QPainter::Antialiasing, true);
            d.setPen(Qt::NoPen);
            d.setBrush(solid);
            d.drawEllipse(QPointF(side / 2.0, side / 2.0), width * dpr / 2, width * dpr / 2);
        }
        disc.setDevicePixelRatio(dpr);
        on.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Half the disc image in logical units, so that its middle falls on the point: 10 pixels
        // at dpr 2 give 2.5.
        const QPointF half(side / 2.0 / dpr, side / 2.0 / dpr);
        for (const QPointF &p : points)
            on.drawImage(p - half, disc);
    }
    // Set only after painting. Set earlier, the ratio would scale the strokes a second time, as
    // toDevice already contains it.
    layer.setDevicePixelRatio(dpr);
    out.image = std::move(layer);
    return out;
}

void drawTripRouteLayer(QPainter *painter, const TripRouteLayer &layer) {
    if (layer.image.isNull()) return;
    painter->save();
    // The layer is already in device pixels, so the painter's transform must not be applied to it
    // again.
    painter->resetTransform();
    painter->setViewTransformEnabled(false);
    // Multiplied, so a painter that is already half transparent stays so; restore() puts its own
    // opacity back.
    painter->setOpacity(painter->opacity() * layer.opacity);
    const double dpr = layer.image.devicePixelRatio();
    // The painter still scales by the device's ratio after the reset, hence the division: pixel 30
    // at dpr 2 is drawn at 15 and lands on pixel 30.
    painter->drawImage(QPointF(layer.at.x() / dpr, layer.at.y() / dpr), layer.image);
    painter->restore();
}

void drawTripRoute(QPainter *painter, const QList<QPointF> &points, const QColor &colour, double width) {
    drawTripRouteLayer(painter, tripRouteLayer(painter, points, colour, width));
}

// The span is in degrees, the larger of the pins' spreads in latitude and longitude. The bounds
// are exclusive: 0.29 gives 9 and 0.3 gives 8. A single pin has span 0 and gets 12.
int tripMapSuggestedZoom(double span) {
    if (span < 0.02) return 12;
    if (span < 0.08) return 11;
    if (span < 0.3) return 9;
    if (span < 1.2) return 8;
    if (span < 3) return 7;
    if (span < 6) return 6;
    if (span < 12) return 5;
    if (span < 25) return 4;
    if (span < 50) return 3;
    return 2;
}

TripMapCanvas::TripMapCanvas(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_pinPoints(new KeyedListModel("pinKey", {"pinKey", "pinX", "pinY", "pinSize", "suffix", "pinKind", "pinLit",
                                                "pinCover", "pinMedia"},
                                     this))
    , m_fallbackPins(new CompactPinBatch(this)) {
    m_fallbackPins->setObjectName(QStringLiteral("trip-map-pins"));
    // A new set of pins moves the centre, the zoom and the focus one after another: the pins
    // and tiles follow once, before the next frame.
    connect(this, &TripMapCanvas::viewChanged, this, [this] { polish(); });
    // The shared cache is the starting choice; the canvas only points to it and does not own it.
    setTileCache(&MapTileCache::instance());
}

TripMapCanvas::~TripMapCanvas() = default;

void TripMapCanvas::setTileCache(MapTileCache *cache) {
    // Without this, tiles arriving in the previous cache would go on causing repaints here.
    if (m_cache) disconnect(m_cache, nullptr, this, nullptr);
    m_cache = cache;
    if (m_cache) {
        connect(m_cache, &MapTileCache::tileReady, this, &TripMapCanvas::tileArrived);
        // A failed tile leaves its square as it is drawn: nothing to paint again.
    }
    polish();
    update();
}

void TripMapCanvas::setDiveColour(const QColor &colour) {
    if (colour == m_diveColour) return;
    m_diveColour = colour;
    Q_EMIT coloursChanged();
    // Only the pins without a photo use this colour, and placePins hands it to them; the painted
    // routes have their own, so no repaint is asked for.
    polish();
}

void TripMapCanvas::setSurfaceColour(const QColor &colour) {
    if (colour == m_surfaceColour) return;
    m_surfaceColour = colour;
    Q_EMIT coloursChanged();
    polish();
}

// Runs once before a frame, however many changes called polish() since the last one, so it sees
// the final zoom, centre and pan.
void TripMapCanvas::updatePolish() {
    placePins();
    requestTiles();
    prepareRoutes();
}

int TripMapCanvas::suggestedZoom() const {
    if (m_pinData.isEmpty()) return 12;
    // Each bound starts at the opposite extreme, so the first pin replaces all four.
    double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
    for (const Pin &p : m_pinData) {
        minLat = std::min(minLat, p.at.latitude);
        maxLat = std::max(maxLat, p.at.latitude);
        minLon = std::min(minLon, p.at.longitude);
        maxLon = std::max(maxLon, p.at.longitude);
    }
    return tripMapSuggestedZoom(std::max(maxLat - minLat, maxLon - minLon));
}

// A focus wins over the pins. Otherwise the centre is the plain mean of the positions, so several
// moments at one site pull it towards that site.
GeoPosition TripMapCanvas::wantedCentre() const {
    if (m_hasFocus) return {m_focusLatitude, m_focusLongitude};
    if (m_pinData.isEmpty()) return {};
    double lat = 0, lon = 0;
    for (const Pin &p : m_pinData) {
        lat += p.at.latitude;
        lon += p.at.longitude;
    }
    return {lat / double(m_pinData.size()), lon / double(m_pinData.size())};
}

void TripMapCanvas::recentre() {
    const int suggested = std::clamp(suggestedZoom(), minZoom, maxZoom);
    // The zoom follows the suggestion only when the suggestion changes and the diver has not
    // chosen a zoom, so pins that merely light up leave it alone.
    if (!m_userZoomed && suggested != m_lastSuggested) m_zoom = suggested;
    m_lastSuggested = suggested;
    const GeoPosition wanted = wantedCentre();
    // A drag or pan survives as long as the wanted centre stays put. When it moves, the map jumps
    // there and the drag ends, since its offset belonged to the old centre.
    if (!(wanted == m_lastWanted)) {
        m_centre = wanted;
        m_pan = {};
        m_dragging = false;
        m_lastWanted = wanted;
    }
    Q_EMIT viewChanged();
    update();
    // New pins or a new focus come with the rest of the screen's changes: the routes are drawn
    // meanwhile, once those changes are through, before the frame's layout and sync.
    if (!m_routesQueued) {
        // Several setters in a row queue one call; prepareRoutes clears the flag when it runs.
        m_routesQueued = true;
        QMetaObject::invokeMethod(this, &TripMapCanvas::prepareRoutes, Qt::QueuedConnection);
    }
}

QVariantList TripMapCanvas::pins() const {
    QVariantList out;
    out.reserve(m_pinList.size());
    for (const TripMapPin &p : m_pinList)
        out << QVariantMap{{QStringLiteral("latitude"), p.at.latitude},
                           {QStringLiteral("longitude"), p.at.longitude},
                           {QStringLiteral("kind"), p.kind},
                           {QStringLiteral("highlighted"), p.highlighted},
                           {QStringLiteral("coverUrl"), p.coverUrl},
                           {QStringLiteral("mediaId"), p.mediaId}};
    return out;
}

// The form for plain maps, with the same keys that pins() writes. A missing key reads as 0, false
// or an empty string.
void TripMapCanvas::setPins(const QVariantList &pins) {
    TripMapPins read;
    read.reserve(pins.size());
    for (const QVariant &v : pins) {
        const QVariantMap p = v.toMap();
        read << TripMapPin{{p.value(QStringLiteral("latitude")).toDouble(), p.value(QStringLiteral("longitude")).toDouble()},
                           p.value(QStringLiteral("kind")).toString(),
                           p.value(QStringLiteral("highlighted")).toBool(),
                           p.value(QStringLiteral("coverUrl")).toString(),
                           p.value(QStringLiteral("mediaId")).toString()};
    }
    setPinData(read);
}

// A variant that holds no TripMapPins reads as an empty list and so clears the map.
void TripMapCanvas::setPinList(const QVariant &pins) {
    setPinData(pins.value<TripMapPins>());
}

void TripMapCanvas::setPinData(const TripMapPins &pins) {
    // The same list handed over again compares at once.
    if (pins == m_pinList) return;
    // True only while the map has had neither pins nor a centre; it must be read before m_pinList
    // is replaced below.
    const bool first = m_pinList.isEmpty() && m_lastWanted == GeoPosition{};
    // The old pins stay at hand so that the suffix and photo worked out for them can be reused,
    // index by index.
    const QList<Pin> before = std::exchange(m_pinData, {});
    // A different number of pins counts as both moved and relit, which also covers pins dropped
    // from the end that the loop does not visit.
    bool moved = pins.size() != before.size();
    bool relit = moved;
    m_pinList = pins;
    m_pinData.reserve(pins.size());
    for (qsizetype i = 0; i < pins.size(); ++i) {
        Pin pin;
        // Copies only the part given by the caller; suffix and photo are this class's own and are
        // filled in below.
        static_cast<TripMapPin &>(pin) = pins[i];
        // Another day chosen changes only which pins are lit: the rest is kept as worked out.
        const Pin *was = i < before.size() ? &before[i] : nullptr;
        if (was && was->at == pin.at) {
            pin.suffix = was->suffix;
        } else {
            moved = true;
            // Latitude 12.5 and longitude -70.25 give ":12.5,-70.25".
            pin.suffix = QLatin1Char(':') + tripPinNumber(pin.at.latitude) + QLatin1Char(',') +
                         tripPinNumber(pin.at.longitude);
        }
        if (was && was->coverUrl == pin.coverUrl && was->mediaId == pin.mediaId) {
            pin.photo = was->photo;
        } else {
            const QString cover = pin.coverUrl.trimmed();
            // A media id is enough by itself; a cover counts only when it resolves to a remote
            // address. Pins with neither are drawn with an icon.
            pin.photo = !pin.mediaId.isEmpty() || (!cover.isEmpty() && resolveRemoteUrl(cover).has_value());
        }
        relit = relit || !was || was->highlighted != pin.highlighted;
        m_pinData << pin;
    }
    // New positions make both the full route and the lit one stale, while a change of lighting
    // alone makes only the lit one stale.
    if (moved) ++m_pinsVersion;
    if (relit) ++m_litVersion;
    if (first) {
        // The first pins set the zoom directly. With m_lastSuggested equal to it, recentre() then
        // finds no new suggestion and leaves it.
        m_zoom = std::clamp(suggestedZoom(), minZoom, maxZoom);
        m_lastSuggested = m_zoom;
    }
    Q_EMIT pinsChanged();
    recentre();
}

void TripMapCanvas::setHasFocusPosition(bool on) {
    if (on == m_hasFocus) return;
    m_hasFocus = on;
    Q_EMIT focusChanged();
    recentre();
}

// Latitude and longitude arrive one by one, so the centre passes through a mix of old and new; the
// pins are placed only at the polish, after both.
void TripMapCanvas::setFocusLatitude(double value) {
    if (value == m_focusLatitude) return;
    m_focusLatitude = value;
    Q_EMIT focusChanged();
    recentre();
}

void TripMapCanvas::setFocusLongitude(double value) {
    if (value == m_focusLongitude) return;
    m_focusLongitude = value;
    Q_EMIT focusChanged();
    recentre();
}

void TripMapCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    m_fallbackPins->setSize(newGeometry.size());
    Q_EMIT viewChanged();
}

void TripMapCanvas::commitPan() {
    if (m_pan.isNull()) return;
    // Dragging the map to the right moves its centre to the left, hence the minus: a pan of (100,
    // 0) puts the centre 100 map pixels further west.
    const QPointF at = webmercator::mercatorProject(m_zoom, m_centre.latitude, m_centre.longitude) - m_pan;
    m_centre = webmercator::mercatorUnproject(m_zoom, at.x(), at.y());
    m_pan = {};
}

void TripMapCanvas::nudge(int step) {
    const int next = std::clamp(m_zoom + step, minZoom, maxZoom);
    if (next == m_zoom) return;
    // The pan is counted in pixels of the current zoom, so it must go into the centre before the
    // zoom changes.
    commitPan();
    // From here on recentre() keeps this zoom whatever the pins suggest.
    m_userZoomed = true;
    m_zoom = next;
    Q_EMIT viewChanged();
    update();
}

void TripMapCanvas::wheel(double deltaX, double deltaY) {
    Q_UNUSED(deltaX)
    // A sideways scroll is a pan of the page, not a zoom.
    if (deltaY == 0) return;
    // One level for each event, whatever the size of its delta.
    nudge(deltaY > 0 ? 1 : -1);
}

void TripMapCanvas::press(double x, double y) {
    m_lastPointer = {x, y};
    m_dragging = true;
    Q_EMIT viewChanged();
}

void TripMapCanvas::moveTo(double x, double y) {
    if (!m_dragging) return;
    m_pan += QPointF(x, y) - m_lastPointer;
    m_lastPointer = {x, y};
    // 65536 is 256 squared, so the pan is folded into the centre once it is longer than 256
    // pixels: (200, 160) gives 65600 and is folded in, (150, 200) gives 62500 and is not.
    if (QPointF::dotProduct(m_pan, m_pan) > 65536) commitPan();
    Q_EMIT viewChanged();
    update();
}

void TripMapCanvas::release() {
    m_dragging = false;
    commitPan();
    Q_EMIT viewChanged();
    update();
}

// Positions are in item coordinates and in pin order. Only the full list lines up with m_pinData
// by index, which placePins depends on.
QList<QPointF> TripMapCanvas::vertices(bool highlightedOnly) const {
    QList<QPointF> out;
    const QSizeF view(width(), height());
    out.reserve(m_pinData.size());
    for (const Pin &p : m_pinData) {
        if (highlightedOnly && !p.highlighted) continue;
        out << webmercator::mapScreenOffset(m_centre, view, m_zoom, p.at.latitude, p.at.longitude) + m_pan;
    }
    return out;
}

// The chosen day's pins are among all of them, so two pins make a route: no need to place
// them all (twice) on every change of the view.
bool TripMapCanvas::hasRoutes() const {
    return m_pinData.size() >= 2;
}

void TripMapCanvas::placePins() {
    QList<QVariantMap> views;
    QList<CompactPinBatch::Pin> drawn;
    const QList<QPointF> at = vertices(false);
    // Only the pins that show are placed: a trip of hundreds of moments is mostly off the map
    // once the diver zooms in on a day.
    const QRectF shown = boundingRect().adjusted(-tripMapPinMargin, -tripMapPinMargin, tripMapPinMargin,
                                                 tripMapPinMargin);
    for (int i = 0; i < m_pinData.size() && i < at.size(); ++i) {
        if (!shown.contains(at[i])) continue;
        const Pin &p = m_pinData[i];
        const double s = p.highlighted ? 32 : 28;
        const bool surface = p.kind == QLatin1String("surface");
        // Pins without a photo go to the one batch item; the others become model rows.
        if (!p.photo) {
            drawn << CompactPinBatch::Pin{QStringLiteral("trip-map-pin-fallback") + p.suffix, at[i],
                                          {s, p.highlighted, false, surface ? QStringLiteral("sun") : QStringLiteral("diver"),
                                           surface ? m_surfaceColour : m_diveColour}};
            continue;
        }
        // The key is the pin's index among all pins, not among those shown, so a row keeps its key
        // while its neighbours leave the view.
        views << QVariantMap{{QStringLiteral("pinKey"), QString::number(i)},
                             {QStringLiteral("pinX"), at[i].x() - (s + CompactPinLook::glowRoom) / 2},
                             {QStringLiteral("pinY"), at[i].y() - (s + CompactPinLook::glowRoom) / 2},
                             {QStringLiteral("pinSize"), s},
                             {QStringLiteral("suffix"), p.suffix},
                             {QStringLiteral("pinKind"), p.kind},
                             {QStringLiteral("pinLit"), p.highlighted},
                             {QStringLiteral("pinCover"), p.coverUrl},
                             {QStringLiteral("pinMedia"), p.mediaId}};
    }
    // Both are handed over even when empty, or pins that left the view would stay on the map.
    m_fallbackPins->setPins(std::move(drawn));
    m_pinPoints->setRows(views);
}

// Here and not while painting: the scene graph paints on its own thread, and the fetches
// belong to the cache's.
void TripMapCanvas::requestTiles() {
    if (!m_cache) return;
    for (const QString &url : tileUrls())
        if (!m_cache->image(url)) m_cache->request(url);
}

template <typename Each> void TripMapCanvas::forEachTile(Each each) const {
    const double w = width(), h = height();
    // Written as a negation so that a NaN width is turned away as well.
    if (!(w > 0) || !std::isfinite(w)) return;
    const int z = std::clamp(m_zoom, minZoom, maxZoom);
    // The number of tiles along one side of the world: zoom 3 has 8.
    const int n = 1 << z;
    const QPointF c = webmercator::mercatorProject(z, m_centre.latitude, m_centre.longitude);
    // The map pixel at the item's left edge. With the centre at 1000, a width of 400 and a pan of
    // 50 it is 750, so the columns below run from 1 to 5: 2 to 4 are in view, with a spare one on
    // each side.
    const double ox = c.x() - w / 2 - m_pan.x();
    const double oy = c.y() - h / 2 - m_pan.y();
    const int firstCol = int(std::floor(ox / 256)) - 1;
    const int cols = int(std::ceil(w / 256)) + 3;
    const int firstRow = int(std::floor(oy / 256)) - 1;
    const int rows = int(std::ceil(h / 256)) + 3;
    for (int r = firstRow; r < firstRow + rows; ++r) {
        // Rows stop at the top and bottom of the world, leaving the background there.
        if (r < 0 || r >= n) continue;
        // Columns wrap round the world: with n = 8, column -1 fetches tile 7, the added n undoing
        // the negative remainder. The target keeps the unwrapped column, so on a wide view at a
        // low zoom one tile can appear in several places.
        for (int col = firstCol; col < firstCol + cols; ++col)
            each(tileservices::imageryTileUrl(((col % n) + n) % n, r, z), QRectF(col * 256 - ox, r * 256 - oy, 256, 256));
    }
}

QStringList TripMapCanvas::tileUrls() const {
    QStringList urls;
    forEachTile([&urls](const QString &url, const QRectF &) { urls << url; });
    return urls;
}

// Only the arrived tile's square is painted again; the routes and the other tiles stay as drawn.
void TripMapCanvas::tileArrived(const QString &url) {
    QRectF changed;
    forEachTile([&](const QString &at, const QRectF &target) {
        // United, because a wrapped map can show the same tile more than once.
        if (at == url) changed |= target;
    });
    // A tile in the spare margin, or one no longer wanted, leaves nothing here and causes no
    // repaint.
    changed &= boundingRect();
    // A pixel round, so a tile's edge column, which the painter may give to either of two
    // tiles, is painted again with both.
    if (!changed.isEmpty()) update(changed.toAlignedRect().adjusted(-1, -1, 1, 1) & boundingRect().toAlignedRect());
}

// Shared by the canvas and a pool thread. Both sides try to move the state on from Waiting, the
// thread to Drawing and the canvas to Dropped, and only one can succeed. The layers belong to the
// thread until it stores Done.
struct TripMapCanvas::RouteJob {
    enum State : int { Waiting, Drawing, Done, Dropped };
    RouteView view;
    quint64 lit = 0;
    bool withAll = true;
    std::atomic<int> state = Waiting;
    RouteLayers layers;
};

// Works only on its arguments, so the pool thread and paint() can both call it.
TripMapCanvas::RouteLayers TripMapCanvas::drawRouteLayers(const RouteView &view, const QList<QPointF> &all,
                                                          const QList<QPointF> &lit, bool withAll) {
    RouteLayers out;
    if (withAll && all.size() >= 2)
        out.all = tripRouteLayer(view.device, view.dpr, view.transform, all, QColor(255, 255, 255, 71), 2);
    if (lit.size() >= 2) {
        QColor halo = QColor::fromRgba(tripMapTeal);
        halo.setAlphaF(0.45f);
        // The list is in paint order: the wide, faint halo goes below the narrow solid line.
        out.lit << tripRouteLayer(view.device, view.dpr, view.transform, lit, halo, 7);
        out.lit << tripRouteLayer(view.device, view.dpr, view.transform, lit, QColor::fromRgba(tripMapTeal), 3);
    }
    return out;
}

// As the scene graph sets up its painter for this item: the window's pixels, unscaled contents.
std::optional<TripMapCanvas::RouteView> TripMapCanvas::expectedRouteView() const {
    const QQuickWindow *shown = window();
    if (!shown || !isVisible() || !(width() > 0) || !(height() > 0)) return std::nullopt;
    const double dpr = shown->effectiveDevicePixelRatio();
    const QSize device = (QSizeF(width(), height()) * dpr).toSize();
    if (device.isEmpty()) return std::nullopt;
    // Has to match field by field what paint() reads from its painter, or the prepared layers are
    // not used. The ratio is 1 because the transform already carries the window's scale.
    return RouteView{m_pinsVersion, m_zoom, m_centre, m_pan, size(), device, 1.0, QTransform::fromScale(dpr, dpr)};
}

void TripMapCanvas::prepareRoutes() {
    // Cleared before the early returns, or recentre() could never queue another call.
    m_routesQueued = false;
    const std::optional<RouteView> view = expectedRouteView();
    if (!view || (*view == m_routeView && m_litVersion == m_routeLit)) return;
    if (m_routeJob) {
        // A job for this very view and lighting is already under way.
        if (m_routeJob->view == *view && m_routeJob->lit == m_litVersion) return;
        int waiting = RouteJob::Waiting;
        // Fails harmlessly when the thread has begun: it finishes into a job nobody reads, kept
        // alive by its own shared pointer.
        m_routeJob->state.compare_exchange_strong(waiting, RouteJob::Dropped);
        m_routeJob.reset();
    }
    if (m_pinData.size() < 2) return;
    auto job = std::make_shared<RouteJob>();
    job->view = *view;
    job->lit = m_litVersion;
    // When only the lighting changed, the layer through all pins is still good and is not drawn
    // again.
    job->withAll = !(*view == m_routeView);
    m_routeJob = job;
    // The points are worked out here and captured by value. The task holds no pointer to the
    // canvas, so it can outlive it.
    QThreadPool::globalInstance()->start([job, all = vertices(false), lit = vertices(true)] {
        int waiting = RouteJob::Waiting;
        if (!job->state.compare_exchange_strong(waiting, RouteJob::Drawing)) return;
        job->layers = drawRouteLayers(job->view, all, lit, job->withAll);
        // Stored after the layers are written, as paint() reads them once it sees Done; the notify
        // wakes it if it is waiting.
        job->state.store(RouteJob::Done);
        job->state.notify_all();
    });
}

void TripMapCanvas::paint(QPainter *painter) {
    const double w = width();
    if (!(w > 0) || !std::isfinite(w)) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Shows wherever a tile has not arrived or the map runs past the world's edge.
    painter->fillRect(boundingRect(), QColor::fromRgba(tripMapMissingTile));
    forEachTile([&](const QString &url, const QRectF &target) {
        const QImage *image = m_cache ? m_cache->image(url) : nullptr;
        if (image) painter->drawImage(target, *image);
    });
    const QPaintDevice *device = painter->device();
    const RouteView view{m_pinsVersion,
                         m_zoom,
                         m_centre,
                         m_pan,
                         size(),
                         QSize(device->width(), device->height()),
                         device->devicePixelRatioF(),
                         painter->deviceTransform()};
    if (!(view == m_routeView && m_litVersion == m_routeLit)) {
        const bool keepAll = view == m_routeView;
        std::optional<RouteLayers> drawn;
        // Taken out of the member, so a job is used or discarded once and prepareRoutes does not
        // mistake it for one still pending.
        if (const std::shared_ptr<RouteJob> job = std::exchange(m_routeJob, {})) {
            int waiting = RouteJob::Waiting;
            // A job drawn without the layer through all pins is of use only while the kept one
            // still matches this view.
            const bool fits = job->view == view && job->lit == m_litVersion && (keepAll || job->withAll);
            // A job not yet begun is cheaper drawn here than waited for.
            if (!job->state.compare_exchange_strong(waiting, RouteJob::Dropped) && fits) {
                // The thread is in the middle of drawing, and waiting for the rest costs less than
                // starting again.
                for (int at = job->state.load(); at == RouteJob::Drawing; at = job->state.load())
                    job->state.wait(RouteJob::Drawing);
                drawn = std::move(job->layers);
            }
        }
        // No job, one that does not fit or one not yet begun: the layers are drawn here, so the
        // frame never shows stale routes.
        if (!drawn) drawn = drawRouteLayers(view, vertices(false), vertices(true), !keepAll);
        // With keepAll the new set may have no such layer, and moving it in would erase the good
        // one.
        if (!keepAll) m_routeLayers.all = std::move(drawn->all);
        m_routeLayers.lit = std::move(drawn->lit);
        m_routeView = view;
        m_routeLit = m_litVersion;
    }
    drawTripRouteLayer(painter, m_routeLayers.all);
    for (const TripRouteLayer &layer : std::as_const(m_routeLayers.lit))
        drawTripRouteLayer(painter, layer);
    // The rounded corners are cut out last: a rounded clip would mask every tile and line.
    QPainterPath corners;
    // Under the path's default odd-even rule the area inside both shapes is left out, so only the
    // four corners outside the rounded rectangle are filled.
    corners.addRect(boundingRect());
    corners.addRoundedRect(boundingRect(), 16, 16);
    // This mode erases what lies under the fill, so the opaque black turns the corners transparent
    // instead of painting them.
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter->fillPath(corners, Qt::black);
}
