#pragma once

#include "features/globe/globeselectioncontroller.h"

#include <QList>
#include <QString>
#include <optional>

// The globe's camera: fitting a span of degrees into a zoom, and the views the back
// button returns to.
namespace globecamera {

inline constexpr double kMinZoom = -1.2;
inline constexpr double kMaxZoom = 2.6;
inline constexpr int kMinMapZoom = 6;
inline constexpr int kMaxMapZoom = 16;

GlobeCameraTarget cameraToFitSpan(GeoPosition position, double spanDegrees);
GlobeCameraTarget cameraForSearchHit(const std::optional<QString> &bbox, GeoPosition position,
                                     const std::optional<QString> &placeKind);

} // namespace globecamera

struct GlobeViewpoint {
    double latitude = 0;
    double longitude = 0;
    double globeZoom = 0;
    std::optional<int> mapZoom;
};

bool sameViewpoint(const GlobeViewpoint &a, const GlobeViewpoint &b);

// The views left by jumps and by movements that settled elsewhere, newest last, at most
// ten. A step back replays a view without recording the one it leaves.
class GlobeViewHistory {
public:
    static constexpr int capacity = 10;

    const QList<GlobeViewpoint> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool restoring() const { return m_restoring; }
    const std::optional<GlobeViewpoint> &anchor() const { return m_anchor; }

    void leave(const GlobeViewpoint &viewpoint);
    void settled(const GlobeViewpoint &viewpoint);
    std::optional<GlobeViewpoint> pop();

private:
    void push(const GlobeViewpoint &viewpoint);

    QList<GlobeViewpoint> m_entries;
    std::optional<GlobeViewpoint> m_anchor;
    bool m_restoring = false;
    bool m_skipSettle = false;
};
