/*
 * Works on plain lists of globe markers and keeps no state: it measures distances, picks the
 * single sites close to a point and totals the diver's own sites.
 */
#include "features/globe/panel/globenearby.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

double haversineKm(GeoPosition a, GeoPosition b) {
    const double rad = std::numbers::pi / 180.0;
    const double phi1 = a.latitude * rad;
    const double phi2 = b.latitude * rad;
    const double dPhi = phi2 - phi1;
    const double dLambda = (b.longitude - a.longitude) * rad;
    const double s1 = std::sin(dPhi / 2);
    const double s2 = std::sin(dLambda / 2);
    // Rounding can lift the sum a hair above 1, where asin would return NaN, so it is held within
    // 0 to 1.
    const double h = std::clamp(s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2, 0.0, 1.0);
    // 12742 km is twice the Earth's mean radius of 6371 km.
    return 12742.0 * std::asin(std::sqrt(h));
}

QList<GlobeMarker> nearbySites(const QString &originId, const QList<GlobeMarker> &extra, GeoPosition origin,
                               const QList<GlobeMarker> &world) {
    struct Kept {
        double km;
        const GlobeMarker *marker;
    };
    std::vector<Kept> kept;
    QSet<QString> seen;
    const auto consider = [&](const GlobeMarker &m) {
        if (m.clustered != 1) return;
        if (m.siteId == originId) return;
        if (seen.contains(m.siteId)) return;
        // Marked before the distance test, so the first marker with an id decides, and `world`
        // comes before `extra`.
        seen.insert(m.siteId);
        const double d = haversineKm(origin, m.position);
        // Written as a negation so that a NaN distance is dropped too; it would break the ordering
        // of the sort below.
        if (!(d <= 80.0)) return;
        kept.push_back({d, &m});
    };
    for (const GlobeMarker &m : world)
        consider(m);
    for (const GlobeMarker &m : extra)
        consider(m);
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
        if (a.km != b.km) return a.km < b.km;
        return a.marker->diveCount > b.marker->diveCount;
    });
    QList<GlobeMarker> out;
    for (std::size_t i = 0; i < kept.size() && i < 24; ++i)
        out << *kept[i].marker;
    return out;
}

GlobeOwnStats ownStats(const QList<GlobeMarker> &markers) {
    GlobeOwnStats stats;
    QSet<QString> countries;
    for (const GlobeMarker &m : markers) {
        if (m.layer != QLatin1String("own") || m.clustered != 1) continue;
        ++stats.sites;
        stats.dives += m.diveCount;
        if (m.countryCode && !m.countryCode->isEmpty()) countries.insert(*m.countryCode);
    }
    stats.countries = countries.size();
    return stats;
}
