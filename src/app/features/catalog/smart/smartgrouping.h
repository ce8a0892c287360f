#pragma once

#include "api/records/catalogrecords.h"
#include "api/records/divelistitem.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <optional>

// One proposed group of free dives, earliest first; a cluster always holds two dives or
// more. Formed per country, it carries the upper-case code all its dives share.
struct DiveCluster {
    QList<DiveListItem> dives;
    std::optional<QString> countryCode;
};

// The gap between dives that still counts as one trip, in days.
inline constexpr int smartLeastGapDays = 1;
inline constexpr int smartMostGapDays = 30;
inline constexpr int smartDefaultGapDays = 3;

// The dives in no trip that the service already holds, earliest first.
QList<DiveListItem> unassignedLiveDives(const QList<DiveListItem> &dives);
// Calendar days from the first instant's date to the second's, each in its own zone;
// a clock change between them changes nothing.
int calendarGapDays(const Instant &first, const Instant &second);
// Sorted dives split where the next dive starts more than `gapDays` calendar days after
// the last one of the running cluster; lone dives are dropped.
QList<DiveCluster> smartGapSplit(const QList<DiveListItem> &sorted, int gapDays,
                                 const std::optional<QString> &countryCode = std::nullopt);
QList<DiveCluster> clusterUnassignedByGap(const QList<DiveListItem> &dives, int gapDays);
// Per two-letter site country, then by gap; ordered by each cluster's first dive.
QList<DiveCluster> clusterUnassignedByCountryAndGap(const QList<DiveListItem> &dives, int gapDays);
// The free dives from a day before the trip's first day up to two days after its last.
QList<DiveListItem> divesInTripWindow(const CatalogGroup &trip, const QList<DiveListItem> &dives);

// The texts of a cluster's row and the name of a trip or category made from it.
QString smartClusterTitle(const DiveCluster &cluster);
QString smartClusterPreview(const DiveCluster &cluster);
QString smartClusterName(const DiveCluster &cluster);
// A dive's row title: its site, else its number.
QString smartDiveTitle(const DiveListItem &dive);

// The first and last day of a trip made from a cluster: local midnight of the local dates
// of its first and last dive.
struct SmartTripDays {
    Instant startedOn;
    Instant endedOn;
};
SmartTripDays smartClusterTripDays(const DiveCluster &cluster);
