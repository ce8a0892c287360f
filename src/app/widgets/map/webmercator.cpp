/*
 * Converts between places and pixels of a square Web Mercator world, and groups globe markers that
 * would overlap at a zoom. Pixel x grows eastwards from longitude -180 and y southwards from the
 * top, both scaled by worldSize, so points can be compared only at the same zoom. The projection
 * wraps longitudes, and differences in x go through wrapMercatorDx to stay on the short side of
 * the date line.
 */
#include "widgets/map/webmercator.h"

#include "api/json/jsonread.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace webmercator {
namespace {

constexpr double kPi = std::numbers::pi;

double radians(double degrees) { return degrees * kPi / 180.0; }
double degrees(double radians) { return radians * 180.0 / kPi; }

// x modulo m, taken in 0..m.
double floorMod(double x, double m) {
    // fmod keeps the sign of x, so -10 modulo 360 gives -10 and needs m added to become 350.
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

bool isBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// The short way between two longitudes, in degrees.
double longitudeGap(double a, double b) {
    // 179 and -179 differ by 358, which makes the gap 2.
    const double d = std::abs(a - b);
    return d > 180 ? 360 - d : d;
}

// Sums the counts of the group and takes nearly everything else from its front marker, which the
// caller's sorting makes the one with the most dives. The group must not be empty.
GlobeMarker mergedMarker(const QList<const GlobeMarker *> &group, int zoom) {
    const GlobeMarker &head = *group.front();
    GlobeMarker out;
    out.siteId = head.siteId;
    out.layer = head.layer;
    out.position = head.position;
    out.label = head.label;
    out.diveCount = 0;
    out.clustered = 0;
    for (const GlobeMarker *member : group) {
        out.diveCount += member->diveCount;
        out.clustered += member->clustered;
        // The first photo that is not blank wins, in group order, so a head without one borrows
        // from the next member.
        if (!out.photoUrl && !isBlank(member->photoUrl)) out.photoUrl = member->photoUrl;
    }
    if (!out.photoUrl) out.photoUrl = head.photoUrl;
    out.clusterId = head.clusterId ? *head.clusterId
                                   : QStringLiteral("screen|%1|%2").arg(zoom).arg(head.siteId);
    out.clusterLevel = head.clusterLevel ? *head.clusterLevel : 3;
    out.lastDiveAt = head.lastDiveAt;
    out.countryCode = head.countryCode;
    out.region = head.region;
    out.buddyName = head.buddyName;
    return out;
}

} // namespace

double worldSize(double zoom) {
    // A shift gives whole zooms an exact power of two; fractional, negative or very large zooms go
    // through pow.
    if (zoom >= 0 && zoom == std::floor(zoom) && zoom < 52) return double(kTileSize) * double(1ULL << int(zoom));
    return kTileSize * std::pow(2.0, zoom);
}

QPointF mercatorProject(double zoom, double latitude, double longitude) {
    const double w = worldSize(zoom);
    // Without the limit the tangent grows beyond bounds towards the poles, and y with it.
    const double phi = radians(std::clamp(latitude, -kLatitudeLimit, kLatitudeLimit));
    // Longitudes 180 and -180 both land on x = 0.
    const double lambda = floorMod(longitude + 180.0, 360.0);
    const double x = lambda / 360.0 * w;
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0 * w;
    return {x, y};
}

GeoPosition mercatorUnproject(double zoom, double x, double y) {
    const double w = worldSize(zoom);
    const double xw = floorMod(x, w);
    // Undoes the y formula: the top edge gives pi, the middle 0 (the equator) and the bottom -pi.
    // Unlike x, y is not wrapped; the latitude is clamped instead.
    const double n = kPi * (1.0 - 2.0 * y / w);
    GeoPosition out;
    out.latitude = std::clamp(degrees(std::atan(std::sinh(n))), -kLatitudeLimit, kLatitudeLimit);
    out.longitude = xw / w * 360.0 - 180.0;
    return out;
}

// One correction is enough for the difference of two projected points, as each x lies within a
// single world.
double wrapMercatorDx(double zoom, double dx) {
    const double w = worldSize(zoom);
    if (dx > w / 2) return dx - w;
    if (dx < -w / 2) return dx + w;
    return dx;
}

QPointF mapScreenOffset(const GeoPosition &centre, QSizeF view, double zoom, double latitude, double longitude) {
    const QPointF c = mercatorProject(zoom, centre.latitude, centre.longitude);
    const QPointF p = mercatorProject(zoom, latitude, longitude);
    return {view.width() / 2 + wrapMercatorDx(zoom, p.x() - c.x()), view.height() / 2 + (p.y() - c.y())};
}

QString markersBboxForOsmZoom(const GeoPosition &centre, int zoom) {
    // The tile size cancels out, leaving 720 / 2^zoom degrees to each side: about 2.8 at zoom 8,
    // held to 20 at zoom 5 and to 0.02 at zoom 16.
    const double h = std::clamp(720.0 / worldSize(zoom) * kTileSize, 0.02, 20.0);
    const double west = std::clamp(centre.longitude - h, -180.0, 180.0);
    const double east = std::clamp(centre.longitude + h, -180.0, 180.0);
    const double south = std::clamp(centre.latitude - h, -80.0, 80.0);
    const double north = std::clamp(centre.latitude + h, -80.0, 80.0);
    // A centre at latitude 85 at zoom 8 has both edges clamped to 80, leaving no height, so the
    // widest box is used. The negated comparisons catch NaN too.
    if (!(west < east) || !(south < north)) return QStringLiteral("-180,-80,180,80");
    return QStringList{json::realText(west), json::realText(south), json::realText(east), json::realText(north)}
        .join(QLatin1Char(','));
}

QList<GlobeMarker> clusterOverlappingMarkers(const QList<GlobeMarker> &markers, int zoom) {
    if (markers.size() < 2) return markers;
    // A quarter of a tile's width in degrees: about 0.35 at zoom 8, halving with each further
    // zoom.
    const double t = 90.0 / (worldSize(zoom) / kTileSize);
    QList<const GlobeMarker *> order;
    order.reserve(markers.size());
    for (const GlobeMarker &m : markers)
        order << &m;
    // Puts the markers with the most dives first, so they become the group heads; the site id
    // settles ties, so the input order hardly matters.
    std::stable_sort(order.begin(), order.end(), [](const GlobeMarker *a, const GlobeMarker *b) {
        if (a->diveCount != b->diveCount) return a->diveCount > b->diveCount;
        return a->siteId < b->siteId;
    });
    QList<QList<const GlobeMarker *>> groups;
    for (const GlobeMarker *m : order) {
        QList<const GlobeMarker *> *joined = nullptr;
        for (QList<const GlobeMarker *> &group : groups) {
            // Compared with the head alone, so a row of close markers cannot chain into one wide
            // group.
            const GlobeMarker &g = *group.front();
            if (g.layer != m->layer) continue;
            if (std::abs(g.position.latitude - m->position.latitude) > t) continue;
            // Degrees of longitude narrow away from the equator: at latitude 60 the factor is 0.5,
            // which allows twice the gap. The lower bound of 0.2 stops the allowance at five
            // times.
            const double c = std::clamp(std::abs(std::cos(radians(g.position.latitude))), 0.2, 1.0);
            if (longitudeGap(g.position.longitude, m->position.longitude) * c > t) continue;
            joined = &group;
            break;
        }
        if (joined)
            joined->append(m);
        else
            groups.append(QList<const GlobeMarker *>{m});
    }
    QList<GlobeMarker> out;
    out.reserve(groups.size());
    for (const QList<const GlobeMarker *> &group : groups)
        out << (group.size() == 1 ? *group.front() : mergedMarker(group, zoom));
    return out;
}

} // namespace webmercator
