#pragma once

#include "api/json/json.h"
#include "api/records/geoposition.h"
#include "api/records/namedentity.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One marker of the globe: a site, or a cluster of sites.
struct GlobeMarker {
    QString siteId; // the site's id, or the cluster's
    QString layer;  // "own", "other", "external" or another layer word
    GeoPosition position;
    QString label;
    qint64 diveCount = 0;
    std::optional<QString> photoUrl;
    qint64 clustered = 1; // how many sites the marker stands for
    std::optional<QString> clusterId;
    std::optional<qint64> clusterLevel;
    std::optional<QString> parentId;
    std::optional<Instant> lastDiveAt;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> externalSource;
    std::optional<QString> buddyName;

    static GlobeMarker fromJson(const Json &json);
    // Where the marker comes from, in the current interface language.
    QString sourceLabel() const;
};

// The markers that stand for one site each, as site choices (clusters are left out).
QList<NamedEntity> singleSiteEntities(const QList<GlobeMarker> &markers);

// The markers of one globe view. Every item must be a readable marker.
struct GlobePageResult {
    QList<GlobeMarker> items;
    QStringList skippedLayers;

    static GlobePageResult fromJson(const Json &json);
};

// One cell of the temperature overlay.
struct GlobeTempCell {
    double lat = 0;
    double lon = 0;
    double celsius = 0;
    QString mode = QStringLiteral("sst");   // or "air"
    QString kind = QStringLiteral("meteo"); // "meteo", "own" or "dives"
    qint64 diveCount = 0;
    QString depth = QStringLiteral("surface"); // or a band such as "0-10"

    static GlobeTempCell fromJson(const Json &json);
};

// One hit of the globe search.
struct GlobeSearchHit {
    QString kind = QStringLiteral("site"); // "site", "place", "operator" or another word
    std::optional<QString> placeKind;
    std::optional<QString> siteId; // for an operator hit: the directory id
    std::optional<QString> layer;
    QString label;
    std::optional<QString> subtitle;
    GeoPosition position;
    QString bbox;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    qint64 siteCount = 0;
    qint64 diveCount = 0;
    std::optional<QString> photoUrl;
    std::optional<QString> buddyName;
    std::optional<QString> externalSource;
    std::optional<QString> section;
    QList<GlobeSearchHit> preview; // sites inside a place, always site hits
    bool catalog = false;
    std::optional<qint64> nearbyKm;

    static GlobeSearchHit fromJson(const Json &json);
    bool isPlace() const { return kind == QLatin1String("place"); }
    GlobeMarker asMarker() const;
};

// The hits in the service's order; empty also when the service did not answer.
struct GlobeSearchResult {
    QList<GlobeSearchHit> items;

    static GlobeSearchResult fromJson(const Json &json);
};

// The account's globe preferences kept on the service. Odd values read as none.
struct GlobeAccountPrefs {
    std::optional<QStringList> layers; // the marker layers switched on
    std::optional<bool> horizon;       // whether the horizon shows on the globe

    static GlobeAccountPrefs fromJson(const Json &json);
};
