#pragma once

#include "api/json/json.h"
#include "api/records/taxonhit.h"

#include <QList>
#include <QString>
#include <optional>

// One species of the collection with the dives it was seen on.
struct LifeCollectionTaxon {
    TaxonHit taxon;
    qint64 diveCount = 0;

    static LifeCollectionTaxon fromJson(const Json &json);
};

// The species of one dive site.
struct LifeCollectionSite {
    QString siteId;
    QString siteName;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    QList<TaxonHit> seen;
    QList<TaxonHit> missing; // known at the site, not yet seen by the account

    static LifeCollectionSite fromJson(const Json &json);
};

// The comparison with one buddy's collection.
struct LifeCollectionCompare {
    QString displayName;
    QList<TaxonHit> overlap;
    QList<TaxonHit> onlyMine;
    QList<TaxonHit> onlyBuddy;

    static LifeCollectionCompare fromJson(const Json &json);
};

// The species the account has seen.
struct LifeCollection {
    QList<LifeCollectionTaxon> seen;
    QList<LifeCollectionSite> bySite;
    std::optional<LifeCollectionCompare> compare;

    static LifeCollection fromJson(const Json &json);
};
