#pragma once

#include "api/json/json.h"
#include "api/records/taxonhit.h"

#include <QList>

// One taxon of a life list, with the service's ranking score.
struct SiteLifeItem {
    TaxonHit taxon;
    qint64 score = 0;
};

// The marine life around a site, or in one month of a season.
struct SiteLife {
    QList<SiteLifeItem> animals;
    QList<SiteLifeItem> plants; // plants and algae

    static SiteLife fromJson(const Json &json);
    bool isEmpty() const { return animals.isEmpty() && plants.isEmpty(); }
};
