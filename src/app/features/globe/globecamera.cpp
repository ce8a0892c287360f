/*
 * Turns a span of degrees into a globe zoom or a street map level, and keeps the views to step
 * back to. Before a jump `leave` records the current view; after a movement `settled` records the
 * one it started from. `pop` hands back the newest and suspends recording until the next
 * `settled`.
 */
#include "features/globe/globecamera.h"

#include "features/globe/globeareas.h"

#include <algorithm>
#include <cmath>

namespace globecamera {

GlobeCameraTarget cameraToFitSpan(GeoPosition position, double spanDegrees) {
    const double half = std::clamp(spanDegrees / 2, 0.02, 55.0);
    // Inverts the formula of `markersBboxForZoom`. A span of 16 gives about 2.62, clamped to 2.6
    // on the globe; a span of 6 gives about 3.87 and so map level 8.
    const double z = std::log(48 / half) / std::log(2.2) + 0.35;
    if (!(z <= 2.65)) {
        const int level = std::clamp(int(std::round(std::log2(720 / half))), kMinMapZoom, kMaxMapZoom);
        return {position, kMaxZoom, level};
    }
    return {position, std::clamp(z, kMinZoom, kMaxZoom), std::nullopt};
}

GlobeCameraTarget cameraForSearchHit(const std::optional<QString> &bbox, GeoPosition position,
                                     const std::optional<QString> &placeKind) {
    // Without a kind, or for a site, the box is ignored and the globe goes to its closest zoom.
    if (!placeKind || *placeKind == QLatin1String("site")) return {position, kMaxZoom, std::nullopt};
    const double span = std::max(globeareas::spanOfBbox(bbox.value_or(QString())), 0.04);
    return cameraToFitSpan(position, span);
}

} // namespace globecamera

bool sameViewpoint(const GlobeViewpoint &a, const GlobeViewpoint &b) {
    return a.mapZoom == b.mapZoom && std::abs(a.globeZoom - b.globeZoom) <= 0.04 &&
           std::abs(a.latitude - b.latitude) <= 0.08 && std::abs(a.longitude - b.longitude) <= 0.08;
}

void GlobeViewHistory::push(const GlobeViewpoint &viewpoint) {
    if (!m_entries.isEmpty() && sameViewpoint(m_entries.last(), viewpoint)) return;
    m_entries << viewpoint;
    while (m_entries.size() > capacity) m_entries.removeFirst();
}

void GlobeViewHistory::leave(const GlobeViewpoint &viewpoint) {
    if (m_restoring) return;
    push(viewpoint);
    m_anchor = viewpoint;
    m_skipSettle = true;
}

void GlobeViewHistory::settled(const GlobeViewpoint &viewpoint) {
    if (m_restoring) {
        m_anchor = viewpoint;
        m_restoring = false;
        m_skipSettle = false;
    } else if (m_skipSettle) {
        m_anchor = viewpoint;
        m_skipSettle = false;
    } else {
        // The view that was left goes into the history, not the one just reached; tiny drifts are
        // ignored.
        if (m_anchor && !sameViewpoint(*m_anchor, viewpoint)) push(*m_anchor);
        m_anchor = viewpoint;
    }
}

std::optional<GlobeViewpoint> GlobeViewHistory::pop() {
    if (m_entries.isEmpty()) return std::nullopt;
    // Stays set until `settled`, so the movements of the replay add no entries.
    m_restoring = true;
    m_skipSettle = true;
    m_anchor = m_entries.takeLast();
    return m_anchor;
}
