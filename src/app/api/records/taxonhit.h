#pragma once

#include "api/json/json.h"

#include <QString>
#include <optional>

// One species or other taxon of the service's taxonomy: in dive sightings, site life,
// seasons and the species collection.
struct TaxonHit {
    QString id;
    QString scientificName;
    std::optional<QString> vernacularNl;
    std::optional<QString> vernacularEn;
    QString kingdom = QStringLiteral("animalia");
    std::optional<qint64> wormsAphiaId;
    std::optional<QString> thumbnailUrl;
    std::optional<QString> aboutTitle;
    std::optional<QString> aboutExtract;
    std::optional<QString> aboutUrl;

    static TaxonHit fromJson(const Json &json);

    // "common · scientific"; the Dutch name wins whenever it is given, even empty.
    QString label() const;
    // In the interface language of the moment of the call.
    QString kingdomLabel() const;

    bool operator==(const TaxonHit &) const = default;
};
