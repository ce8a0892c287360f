#pragma once

#include "api/json/json.h"

#include <QList>
#include <QString>
#include <optional>

// One reported band, labelled as the service gives it.
struct SiteBoardBand {
    QString band;
};

struct SiteBoardBuddy {
    QString displayName;
    qint64 diveCount = 0;

    static SiteBoardBuddy fromJson(const Json &json);
};

struct SiteBoardTaxon {
    QString scientificName;
    std::optional<QString> vernacularNl;
    std::optional<QString> vernacularEn;
    qint64 count = 0; // how often it was logged

    static SiteBoardTaxon fromJson(const Json &json);
};

// The community board of a site, built by the service from what divers logged there.
struct SiteBoard {
    bool suppressed = false; // the service withholds the board
    std::optional<qint64> logCount;
    qint64 ownLogCount = 0;
    QList<SiteBoardTaxon> topTaxa;
    QList<SiteBoardBand> visibilityBands;
    QList<SiteBoardBand> waterTempBands;
    QList<SiteBoardBuddy> buddies;

    static SiteBoard fromJson(const Json &json);
    // A count of 0 sent by the service still makes the board not empty.
    bool isEmpty() const;
};
