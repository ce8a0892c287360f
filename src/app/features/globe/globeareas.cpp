/*
 * Builds the box texts used to ask for markers and to limit a season's area, and keeps marker
 * answers in memory. A view becomes a box, the span of that box picks a grid, and the box snapped
 * to the grid goes into the cache key, so small movements can reuse an answer. A new answer is
 * merged with own sites carried over from an earlier one. The cache pairs a hash for lookup with a
 * list of the storing order, and both must change together.
 */
#include "features/globe/globeareas.h"

#include "api/json/jsonread.h"
#include "platform/clock.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace globeareas {

namespace {

QString joined(double west, double south, double east, double north) {
    return QStringList{json::realText(west), json::realText(south), json::realText(east), json::realText(north)}
        .join(QLatin1Char(','));
}

QString fixed(double value, int decimals) {
    // Negative zero would write "-0.00".
    if (value == 0) value = 0;
    return QString::number(value, 'f', decimals);
}

} // namespace

QString markersBboxForZoom(GeoPosition centre, double zoom) {
    // Written as a negation so that a NaN zoom also asks for the whole world.
    if (!(zoom > 0.35)) return kWorldBbox;
    // Each whole zoom step divides the half side by 2.2: about 21.8 degrees at zoom 1.35, about
    // 9.9 at 2.35. `cameraToFitSpan` inverts this formula, so the two must change together.
    const double half = std::clamp(48.0 / std::pow(2.2, zoom - 0.35), 0.02, 55.0);
    const double west = std::clamp(centre.longitude - half, -180.0, 180.0);
    const double east = std::clamp(centre.longitude + half, -180.0, 180.0);
    const double south = std::clamp(centre.latitude - half, -80.0, 80.0);
    const double north = std::clamp(centre.latitude + half, -80.0, 80.0);
    // A centre beyond the latitude limit leaves no height: at 85 with a half side of 2, both edges
    // clamp to 80 and the world box is used.
    if (!(west < east) || !(south < north)) return kWorldBbox;
    return joined(west, south, east, north);
}

double spanOfBbox(const QString &bbox) {
    const QStringList parts = bbox.split(QLatin1Char(','));
    // The fallback is for a wrong number of parts; an unreadable part among four counts as 0
    // instead.
    if (parts.size() != 4) return 40;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok) v[i] = 0;
    }
    return std::max(v[2] - v[0], v[3] - v[1]);
}

int sizeBucket(double span) {
    if (span > 80) return 0;
    if (span > 28) return 1;
    if (span > 4) return 2;
    return 3;
}

// Rounds each edge to the nearest grid line. In bucket 2, "12.3,-0.4,33,17" becomes
// "12.00,0.00,34.00,18.00"; the -0.4 rounds to negative zero, which `fixed` turns positive so that
// equal areas get equal texts.
QString quantizeMarkersBbox(const QString &bbox, int bucket) {
    if (bucket <= 0) return QStringLiteral("world");
    const QStringList parts = bbox.split(QLatin1Char(','));
    if (parts.size() != 4) return bbox;
    const double grid = bucket == 1 ? 10 : bucket == 2 ? 2 : 0.25;
    QStringList out;
    for (const QString &part : parts) {
        bool ok = false;
        double value = part.trimmed().toDouble(&ok);
        if (!ok) value = 0;
        out << fixed(std::round(value / grid) * grid, 2);
    }
    return out.join(QLatin1Char(','));
}

QString globeMarkersCacheKey(const QString &bbox, bool compact, const QStringList &layers, qint64 ownBundle,
                             qint64 otherBundle, double density, double span) {
    // Sorted in a copy, so the same layers in another order find the same entry.
    QStringList sorted = layers;
    sorted.sort();
    const int bucket = sizeBucket(span);
    return QStringList{sorted.join(QLatin1Char(',')),
                       json::realText(density),
                       QString::number(ownBundle),
                       QString::number(otherBundle),
                       compact ? QStringLiteral("true") : QStringLiteral("false"),
                       QString::number(bucket),
                       quantizeMarkersBbox(bbox, bucket)}
        .join(QLatin1Char('|'));
}

MergedMarkers mergeViewportMarkers(const QList<GlobeMarker> &answer, const QStringList &activeLayers,
                                   bool ownActive, const QList<GlobeMarker> &ownCarry) {
    const QString own = QStringLiteral("own");
    MergedMarkers out;
    QList<GlobeMarker> fetchedOwn;
    for (const GlobeMarker &m : answer) {
        if (!activeLayers.contains(m.layer)) continue;
        out.shown << m;
        if (m.layer == own) fetchedOwn << m;
    }
    // Own sites in the answer replace the carry, an answer without them keeps the old one, and a
    // switched-off own layer drops it.
    out.ownCarry = (!ownActive || !fetchedOwn.isEmpty()) ? fetchedOwn : ownCarry;
    QSet<QString> ids;
    for (const GlobeMarker &m : out.shown) ids.insert(m.siteId);
    if (ownActive) {
        for (const GlobeMarker &m : out.ownCarry) {
            // A carried cluster stands for several sites that may already be listed one by one, so
            // it is left out.
            if (m.clustered > 1 || ids.contains(m.siteId)) continue;
            ids.insert(m.siteId);
            out.shown << m;
        }
    }
    return out;
}

std::optional<QString> expandBboxAround(GeoPosition p) {
    // A box with west below east cannot cross the 180th meridian: longitude 176 gives none, while
    // 174 gives 169 to 179.
    if (std::abs(180 - std::abs(p.longitude)) <= 5) return std::nullopt;
    const double west = std::clamp(p.longitude - 5, -180.0, 180.0);
    const double east = std::clamp(p.longitude + 5, -180.0, 180.0);
    const double south = std::clamp(p.latitude - 5, -90.0, 90.0);
    const double north = std::clamp(p.latitude + 5, -90.0, 90.0);
    if (!(west < east) || !(south < north)) return std::nullopt;
    return joined(west, south, east, north);
}

QString formatSeasonBbox(double west, double south, double east, double north) {
    west = std::clamp(west, -180.0, 180.0);
    east = std::clamp(east, -180.0, 180.0);
    south = std::clamp(south, -90.0, 90.0);
    north = std::clamp(north, -90.0, 90.0);
    if (!(west < east) || !(south < north)) return kWorldBbox;
    return QStringList{fixed(west, 4), fixed(south, 4), fixed(east, 4), fixed(north, 4)}.join(QLatin1Char(','));
}

std::optional<QString> envelopeOf(const QList<GeoPosition> &positions) {
    if (positions.isEmpty()) return std::nullopt;
    double west = positions.first().longitude, east = west;
    double south = positions.first().latitude, north = south;
    for (const GeoPosition &p : positions) {
        west = std::min(west, p.longitude);
        east = std::max(east, p.longitude);
        south = std::min(south, p.latitude);
        north = std::max(north, p.latitude);
    }
    // The padding is 8% of each side but at least 0.15 degrees, so a single position still gets a
    // box with an area.
    const double padLon = std::max(std::abs(east - west) * 0.08, 0.15);
    const double padLat = std::max(std::abs(north - south) * 0.08, 0.15);
    return formatSeasonBbox(west - padLon, south - padLat, east + padLon, north + padLat);
}

bool isWorldBbox(const std::optional<QString> &bbox) {
    if (!bbox || bbox->trimmed().isEmpty()) return true;
    QString compact = *bbox;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    // Texts are compared, not numbers: spaces are ignored, but "-180.0" would not match.
    return compact == kWorldBbox;
}

std::optional<QString> areaSeasonBbox(const std::optional<GlobeSelection> &selection,
                                      const QList<GlobeMarker> &members) {
    if (!selection) return std::nullopt;
    if (const auto *region = std::get_if<GlobeRegionSelection>(&*selection)) {
        if (isWorldBbox(region->bbox)) return std::nullopt;
        return region->bbox;
    }
    if (std::holds_alternative<GlobeClusterSelection>(*selection)) {
        QList<GeoPosition> positions;
        for (const GlobeMarker &m : members) positions << m.position;
        const auto box = envelopeOf(positions);
        if (!box || isWorldBbox(box)) return std::nullopt;
        return box;
    }
    return std::nullopt;
}

} // namespace globeareas

GlobeMarkersCache::GlobeMarkersCache(const platform::Clock &clock)
    : m_clock(clock) {}

std::optional<GlobePageResult> GlobeMarkersCache::get(const QString &key) {
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd()) return std::nullopt;
    // An expired key leaves the hash and the order list together, or the list would count an area
    // that is gone.
    if (m_clock.nowMs() - it->storedAt > maxAgeMs) {
        m_entries.erase(it);
        m_order.removeOne(key);
        return std::nullopt;
    }
    return it->result;
}

bool GlobeMarkersCache::isFresh(const QString &key) const {
    const auto it = m_entries.constFind(key);
    return it != m_entries.constEnd() && m_clock.nowMs() - it->storedAt <= freshAgeMs;
}

void GlobeMarkersCache::put(const QString &key, GlobePageResult result) {
    // Storing a key again moves it to the end and restarts its age. A second copy in the list
    // would later evict the renewed entry too early. Reading does not change the order.
    if (m_entries.contains(key)) m_order.removeOne(key);
    m_entries.insert(key, Entry{std::move(result), m_clock.nowMs()});
    m_order << key;
    while (m_order.size() > capacity) m_entries.remove(m_order.takeFirst());
}

void GlobeMarkersCache::clear() {
    m_entries.clear();
    m_order.clear();
}
