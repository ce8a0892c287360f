/*
 * Proposes groups of free dives by the calendar days between them, finds the free dives around an
 * existing trip, and words the results. For the proposals, light sort keys are picked and ordered
 * first, then given their local day, and only then split into clusters, which copy the full
 * records. The days must be noted before the split, since they start at 0 and no gap would be
 * found. The functions for titles, names and trip days read a cluster's first and last dive, so
 * they need a cluster that is not empty and is in start order.
 */
#include "features/catalog/smart/smartgrouping.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <algorithm>
#include <ctime>
#include <vector>

namespace {

QDate smartLocalDate(const Instant &instant) { return instant.toLocal().toDateTime().date(); }

Instant smartLocalMidnight(const QDate &day) {
    return Instant::fromDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

void smartSortByStart(QList<DiveListItem> &dives) {
    // Stable, so dives with the same start keep the order they came in.
    std::stable_sort(dives.begin(), dives.end(), [](const DiveListItem &a, const DiveListItem &b) {
        return a.startedAt.micros() < b.startedAt.micros();
    });
}

// A pending dive is not free even when it has no trip, so the proposals and the trip window both
// leave it out.
bool smartIsFree(const DiveListItem &dive) { return !dive.tripId && !dive.pending; }

QString smartDayText(const Instant &instant) { return formatDate(instant.toLocal().toDateTime()); }

} // namespace

namespace {

// A free dive by its place in the list handed in, with its start and its local day.
struct SmartFreeDive {
    qint64 at = 0;
    // Refers to the list the keys were made from; the same unchanged list must be passed along
    // with them.
    qsizetype index = 0;
    qint64 day = 0;
};

// The free dives, earliest first (ties in the order handed in). The big records stay where
// they are: only these keys move while sorting.
std::vector<SmartFreeDive> smartFreeDives(const QList<DiveListItem> &dives) {
    std::vector<SmartFreeDive> free;
    free.reserve(size_t(dives.size()));
    for (qsizetype i = 0; i < dives.size(); ++i)
        if (smartIsFree(dives[i])) free.push_back({dives[i].startedAt.micros(), i, 0});
    std::stable_sort(free.begin(), free.end(),
                     [](const SmartFreeDive &a, const SmartFreeDive &b) { return a.at < b.at; });
    return free;
}

// Each dive's local day once: comparing day numbers is calendarGapDays of local starts.
// Qt's local time is the C library's, which Qt has look at the zone again before every
// conversion, a file system call per dive; here the zone is read once for the whole list.
void smartNoteDays(const QList<DiveListItem> &dives, std::vector<SmartFreeDive> &free) {
    // localtime_r is not bound to read the zone settings itself, so they are loaded once before
    // the loop.
    tzset();
    for (SmartFreeDive &dive : free) {
        // For example, -1 ms gives -((1 + 999) / 1000) = -1 s. Plain division would give 0, a
        // second too late, which at midnight is the wrong day.
        const qint64 ms = dives[dive.index].startedAt.msecs();
        // Whole seconds, rounded down also before 1970.
        const time_t seconds = time_t(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
        // The C library counts years from 1900 and months from 0, hence the additions below. If it
        // cannot convert the time, Qt's slower route supplies the day.
        tm parts{};
        if (localtime_r(&seconds, &parts))
            dive.day = QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday).toJulianDay();
        else
            dive.day = smartLocalDate(dives[dive.index].startedAt).toJulianDay();
    }
}

// The clusters of a run of free dives in start order; lone dives are dropped.
void smartSplitRun(const QList<DiveListItem> &dives, const std::vector<SmartFreeDive> &run, int gapDays,
                   const std::optional<QString> &countryCode, QList<DiveCluster> &out) {
    // The index where the running cluster begins. With gapDays 3, days 10, 12, 16 and 17 split
    // before 16, as 16 - 12 = 4, giving two clusters of two; a dive on day 20 would still join the
    // second, as 20 - 17 = 3.
    size_t first = 0;
    const auto close = [&](size_t end) {
        // The end is exclusive. Fewer than two dives make no cluster, which also covers an empty
        // run.
        if (end - first < 2) return;
        DiveCluster cluster;
        cluster.countryCode = countryCode;
        cluster.dives.reserve(qsizetype(end - first));
        for (size_t i = first; i < end; ++i) cluster.dives << dives[run[i].index];
        out << std::move(cluster);
    };
    // Each dive is compared with the one before it, not with the cluster's first, so a cluster can
    // span far more days than gapDays.
    for (size_t i = 1; i < run.size(); ++i)
        if (run[i].day - run[i - 1].day > gapDays) {
            close(i);
            first = i;
        }
    // No gap follows the last cluster, so it has to be closed here.
    close(run.size());
}

} // namespace

QList<DiveListItem> unassignedLiveDives(const QList<DiveListItem> &dives) {
    QList<DiveListItem> free;
    const std::vector<SmartFreeDive> order = smartFreeDives(dives);
    free.reserve(qsizetype(order.size()));
    for (const SmartFreeDive &dive : order) free << dives[dive.index];
    return free;
}

// Counts changes of date, not hours: 23:50 to 00:10 the next day is 1. The result is negative when
// the second date is earlier.
int calendarGapDays(const Instant &first, const Instant &second) {
    return int(first.toDateTime().date().daysTo(second.toDateTime().date()));
}

// Takes the list as it is, without filtering or sorting. A dive out of order would give a negative
// gap, which never splits a cluster.
QList<DiveCluster> smartGapSplit(const QList<DiveListItem> &sorted, int gapDays,
                                 const std::optional<QString> &countryCode) {
    std::vector<SmartFreeDive> run;
    run.reserve(size_t(sorted.size()));
    for (qsizetype i = 0; i < sorted.size(); ++i) run.push_back({sorted[i].startedAt.micros(), i, 0});
    smartNoteDays(sorted, run);
    QList<DiveCluster> clusters;
    smartSplitRun(sorted, run, gapDays, countryCode, clusters);
    return clusters;
}

QList<DiveCluster> clusterUnassignedByGap(const QList<DiveListItem> &dives, int gapDays) {
    std::vector<SmartFreeDive> free = smartFreeDives(dives);
    smartNoteDays(dives, free);
    QList<DiveCluster> clusters;
    smartSplitRun(dives, free, gapDays, std::nullopt, clusters);
    return clusters;
}

QList<DiveCluster> clusterUnassignedByCountryAndGap(const QList<DiveListItem> &dives, int gapDays) {
    // A sorted map: the codes come out in ascending order, each with its dives in start
    // order as they came from the sorted list.
    QMap<QString, std::vector<SmartFreeDive>> byCountry;
    for (const SmartFreeDive &dive : smartFreeDives(dives)) {
        // Trimming and upper-casing puts " eg" and "EG" in one group. A missing code becomes empty
        // text and fails the length test below, so such a dive is in no country cluster.
        const QString code = dives[dive.index].siteCountryCode.value_or(QString()).trimmed().toUpper();
        if (code.size() == 2) byCountry[code].push_back(dive);
    }
    QList<DiveCluster> clusters;
    for (auto it = byCountry.begin(); it != byCountry.end(); ++it) {
        smartNoteDays(dives, it.value());
        smartSplitRun(dives, it.value(), gapDays, it.key(), clusters);
    }
    // The map yields clusters by code; this puts them by first dive instead, and equal starts stay
    // in code order. Each cluster holds at least two dives, so first() has something to read.
    std::stable_sort(clusters.begin(), clusters.end(), [](const DiveCluster &a, const DiveCluster &b) {
        return a.dives.first().startedAt.micros() < b.dives.first().startedAt.micros();
    });
    return clusters;
}

QList<DiveListItem> divesInTripWindow(const CatalogGroup &trip, const QList<DiveListItem> &dives) {
    QList<DiveListItem> inWindow;
    // Without a first day there is no window to search; without a last day the trip counts as one
    // day long.
    if (!trip.startedOn) return inWindow;
    const QDate first = smartLocalDate(*trip.startedOn);
    const QDate last = trip.endedOn ? smartLocalDate(*trip.endedOn) : first;
    // Both edges are counted in microseconds from local midnight. A trip from Mar 10 to Mar 12
    // takes dives from Mar 9 00:00 up to, but not including, Mar 14 00:00. The hours are fixed, so
    // a clock change in between moves an edge by as much.
    const qint64 opens = smartLocalMidnight(first).micros() - qint64(24) * 3'600'000'000LL;
    const qint64 closes = smartLocalMidnight(last).micros() + qint64(48) * 3'600'000'000LL;
    for (const DiveListItem &dive : dives) {
        const qint64 at = dive.startedAt.micros();
        if (smartIsFree(dive) && at >= opens && at < closes) inWindow << dive;
    }
    smartSortByStart(inWindow);
    return inWindow;
}

// Relies on the dives being in start order. A cluster within one day shows that day as both start
// and end.
QString smartClusterTitle(const DiveCluster &cluster) {
    const QString start = smartDayText(cluster.dives.first().startedAt);
    const QString end = smartDayText(cluster.dives.last().startedAt);
    const QString count = QString::number(cluster.dives.size());
    if (!cluster.countryCode)
        return l10n::t("smartTripClusterLabel", {{QStringLiteral("count"), count},
                                                  {QStringLiteral("start"), start},
                                                  {QStringLiteral("end"), end}});
    return l10n::t("smartTripCountryClusterLabel", {{QStringLiteral("country"), *cluster.countryCode},
                                                     {QStringLiteral("count"), count},
                                                     {QStringLiteral("start"), start},
                                                     {QStringLiteral("end"), end}});
}

QString smartDiveTitle(const DiveListItem &dive) {
    const QString site = dive.siteName.value_or(QString());
    if (!site.isEmpty()) return site;
    // With neither site nor number the placeholder is filled with empty text, and trimming removes
    // the space this can leave at an end.
    return l10n::t("diveNumberLabel",
                   {{QStringLiteral("number"), dive.number ? QString::number(*dive.number) : QString()}})
        .trimmed();
}

QString smartClusterPreview(const DiveCluster &cluster) {
    QStringList items;
    // Five dives give three titles and an ellipsis; exactly three give no ellipsis.
    for (qsizetype i = 0; i < cluster.dives.size() && i < 3; ++i)
        items << smartDiveTitle(cluster.dives[i]);
    if (cluster.dives.size() > 3) items << QStringLiteral("…");
    return items.join(QStringLiteral(" · "));
}

QString smartClusterName(const DiveCluster &cluster) {
    const QString start = smartDayText(cluster.dives.first().startedAt);
    const QString end = smartDayText(cluster.dives.last().startedAt);
    if (!cluster.countryCode)
        return l10n::t("smartTripName", {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}});
    return l10n::t("smartTripCountryName", {{QStringLiteral("country"), *cluster.countryCode},
                                            {QStringLiteral("start"), start},
                                            {QStringLiteral("end"), end}});
}

// The last day is given by the midnight it begins with, not by its end: dives on Mar 10 at 09:00
// and Mar 12 at 15:00 give Mar 10 00:00 and Mar 12 00:00. A cluster within one day gives the same
// instant twice.
SmartTripDays smartClusterTripDays(const DiveCluster &cluster) {
    return {smartLocalMidnight(smartLocalDate(cluster.dives.first().startedAt)),
            smartLocalMidnight(smartLocalDate(cluster.dives.last().startedAt))};
}
