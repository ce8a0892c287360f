#pragma once

#include "api/records/globerecords.h"
#include "features/globe/globeselectioncontroller.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {
class Clock;
}

// The areas the globe asks markers for, written "west,south,east,north" in degrees, and
// the cache of the answers under keys that snap an area to a grid that grows with it.
namespace globeareas {

inline const QString kWorldBbox = QStringLiteral("-180,-80,180,80");

QString markersBboxForZoom(GeoPosition centre, double zoom);
// The larger side of the box; 40 for a text that is not four numbers.
double spanOfBbox(const QString &bbox);
// 0 (the whole world) to 3 (the finest grid).
int sizeBucket(double span);
QString quantizeMarkersBbox(const QString &bbox, int bucket);
QString globeMarkersCacheKey(const QString &bbox, bool compact, const QStringList &layers, qint64 ownBundle,
                             qint64 otherBundle, double density, double span);

struct MergedMarkers {
    QList<GlobeMarker> shown;
    QList<GlobeMarker> ownCarry;
};
// The answer's markers of the active layers, and the own single sites of the last answer
// that had any, so they stay on the globe while a new area brings none.
MergedMarkers mergeViewportMarkers(const QList<GlobeMarker> &answer, const QStringList &activeLayers,
                                   bool ownActive, const QList<GlobeMarker> &ownCarry);

std::optional<QString> expandBboxAround(GeoPosition position);
std::optional<QString> envelopeOf(const QList<GeoPosition> &positions);
QString formatSeasonBbox(double west, double south, double east, double north);
bool isWorldBbox(const std::optional<QString> &bbox);
std::optional<QString> areaSeasonBbox(const std::optional<GlobeSelection> &selection,
                                      const QList<GlobeMarker> &members);

} // namespace globeareas

// Marker answers by key: served for 15 minutes, fresh for 2. At most `capacity` areas are
// kept; the oldest stored leaves first.
class GlobeMarkersCache {
public:
    static constexpr qint64 maxAgeMs = 900'000;
    static constexpr qint64 freshAgeMs = 120'000;
    static constexpr int capacity = 512;

    explicit GlobeMarkersCache(const platform::Clock &clock);

    std::optional<GlobePageResult> get(const QString &key);
    bool isFresh(const QString &key) const;
    void put(const QString &key, GlobePageResult result);
    void clear();
    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        GlobePageResult result;
        qint64 storedAt = 0;
    };
    const platform::Clock &m_clock;
    QHash<QString, Entry> m_entries;
    QStringList m_order; // oldest first
};
