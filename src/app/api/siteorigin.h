#pragma once

#include "data/instant.h"

#include <QString>
#include <QStringList>
#include <optional>

struct SiteCopiedFrom;

// The line the logbook shows under a copied site: where it was copied from.
QString siteCopiedFromLabel(const SiteCopiedFrom &origin);

// Where a site comes from: the catalogue (by its data source), a buddy, or the account.
QString siteOriginLabel(const QString &source, const QString &externalSource = QString(),
                        const std::optional<QString> &ownerName = std::nullopt);

// What the second line of a site search hit is made of.
struct SiteHitFacts {
    QString source;
    QStringList alsoBuddy; // buddies who logged the site too
    std::optional<QString> countryCode;
    QString externalSource;
    std::optional<Instant> lastDivedAt;
    std::optional<QString> ownerName;
    std::optional<QString> place;
    std::optional<QString> region;
};

// Place, origin, the year last dived and the buddies, joined by " · ".
QString siteHitSubtitle(const SiteHitFacts &hit);
