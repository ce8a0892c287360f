#pragma once

#include "api/json/json.h"
#include "api/records/sitelife.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Observations in one calendar month (1 to 12).
struct SiteSeasonMonth {
    qint64 month = 0;
    qint64 observations = 0;
    double relative = 0; // the month's share relative to the other months

    static SiteSeasonMonth fromJson(const Json &json);
};

// Dives in one month. The season screens also build a month 0 holding the sums.
struct SiteSeasonDiveMonth {
    qint64 month = 0;
    qint64 own = 0;
    qint64 visible = 0; // other divers' dives the account may see
    double relative = 0;

    static SiteSeasonDiveMonth fromJson(const Json &json);
    bool isEmpty() const { return own + visible < 1; }
};

struct SiteSeasonClimate {
    qint64 month = 0;
    std::optional<double> sstC;
    std::optional<double> waveHeightM;

    static SiteSeasonClimate fromJson(const Json &json);
};

// The seasons of a site or of an area of the globe, by calendar month.
struct SiteSeason {
    QList<SiteSeasonMonth> months;
    QMap<qint64, SiteLife> monthLife;
    QList<SiteSeasonClimate> climate;
    std::optional<QString> climateSource;
    QList<SiteSeasonDiveMonth> dives;
    bool sparse = false;
    std::optional<QString> bbox; // the area of an area season
    bool tooWide = false;        // the area is too wide for a season

    static SiteSeason fromJson(const Json &json);
    std::optional<SiteSeasonDiveMonth> diveFor(qint64 month) const;
    std::optional<SiteSeasonClimate> climateFor(qint64 month) const;
    // Never none: a month without life gives an empty list.
    SiteLife lifeFor(qint64 month) const { return monthLife.value(month); }
    bool hasDives() const;
    bool hasClimate() const;
    // Only the observations count here, not the climate or the dives.
    bool isEmpty() const;
};
