#pragma once

#include "api/json/json.h"
#include "api/records/taxonhit.h"

#include <QString>

// A marine-life sighting on a dive.
struct DiveSighting {
    QString id;
    TaxonHit taxon;

    static DiveSighting fromJson(const Json &json);
    bool operator==(const DiveSighting &) const = default;
};
