#pragma once

#include "api/records/globerecords.h"

#include <QList>
#include <QString>

// The figures of the diver's own sites in a set of markers.
struct GlobeOwnStats {
    qint64 countries = 0;
    qint64 dives = 0;
    qint64 sites = 0;
    bool operator==(const GlobeOwnStats &) const = default;
};

// Great-circle distance in kilometres.
double haversineKm(GeoPosition a, GeoPosition b);
// Single sites within 80 km of `origin`, nearest first (more dives first on a tie), at
// most 24; the origin itself and repeated site ids (after their first occurrence) left out.
QList<GlobeMarker> nearbySites(const QString &originId, const QList<GlobeMarker> &extra, GeoPosition origin,
                               const QList<GlobeMarker> &world);
GlobeOwnStats ownStats(const QList<GlobeMarker> &markers);
