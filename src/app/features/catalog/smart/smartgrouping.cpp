#include "features/catalog/smart/smartgrouping.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <algorithm>

namespace {

QDate smartLocalDate(const Instant &instant) { return instant.toLocal().toDateTime().date(); }

Instant smartLocalMidnight(const QDate &day) {
    return Instant::fromDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

void smartSortByStart(QList<DiveListItem> &dives) {
    std::stable_sort(dives.begin(), dives.end(), [](const DiveListItem &a, const DiveListItem &b) {
        return a.startedAt.micros() < b.startedAt.micros();
    });
}

bool smartIsFree(const DiveListItem &dive) { return !dive.tripId && !dive.pending; }

QString smartDayText(const Instant &instant) { return formatDate(instant.toLocal().toDateTime()); }

} // namespace

QList<DiveListItem> unassignedLiveDives(const QList<DiveListItem> &dives) {
    QList<DiveListItem> free;
    for (const DiveListItem &dive : dives)
        if (smartIsFree(dive)) free << dive;
    smartSortByStart(free);
    return free;
}

int calendarGapDays(const Instant &first, const Instant &second) {
    return int(first.toDateTime().date().daysTo(second.toDateTime().date()));
}

QList<DiveCluster> smartGapSplit(const QList<DiveListItem> &sorted, int gapDays,
                                 const std::optional<QString> &countryCode) {
    QList<DiveCluster> clusters;
    if (sorted.isEmpty()) return clusters;
    DiveCluster current;
    current.countryCode = countryCode;
    current.dives << sorted.first();
    // Each dive's local day once: comparing day numbers is calendarGapDays of local starts.
    qint64 lastDay = smartLocalDate(sorted.first().startedAt).toJulianDay();
    const auto close = [&clusters](DiveCluster &cluster) {
        if (cluster.dives.size() >= 2) clusters << cluster;
        cluster.dives.clear();
    };
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const DiveListItem &dive = sorted[i];
        const qint64 day = smartLocalDate(dive.startedAt).toJulianDay();
        if (day - lastDay > gapDays) close(current);
        current.dives << dive;
        lastDay = day;
    }
    close(current);
    return clusters;
}

QList<DiveCluster> clusterUnassignedByGap(const QList<DiveListItem> &dives, int gapDays) {
    return smartGapSplit(unassignedLiveDives(dives), gapDays);
}

QList<DiveCluster> clusterUnassignedByCountryAndGap(const QList<DiveListItem> &dives, int gapDays) {
    // A sorted map: the codes come out in ascending order.
    QMap<QString, QList<DiveListItem>> byCountry;
    for (const DiveListItem &dive : unassignedLiveDives(dives)) {
        const QString code = dive.siteCountryCode.value_or(QString()).trimmed().toUpper();
        if (code.size() == 2) byCountry[code] << dive;
    }
    QList<DiveCluster> clusters;
    for (auto it = byCountry.begin(); it != byCountry.end(); ++it) {
        smartSortByStart(it.value());
        clusters << smartGapSplit(it.value(), gapDays, it.key());
    }
    std::stable_sort(clusters.begin(), clusters.end(), [](const DiveCluster &a, const DiveCluster &b) {
        return a.dives.first().startedAt.micros() < b.dives.first().startedAt.micros();
    });
    return clusters;
}

QList<DiveListItem> divesInTripWindow(const CatalogGroup &trip, const QList<DiveListItem> &dives) {
    QList<DiveListItem> inWindow;
    if (!trip.startedOn) return inWindow;
    const QDate first = smartLocalDate(*trip.startedOn);
    const QDate last = trip.endedOn ? smartLocalDate(*trip.endedOn) : first;
    const qint64 opens = smartLocalMidnight(first).micros() - qint64(24) * 3'600'000'000LL;
    const qint64 closes = smartLocalMidnight(last).micros() + qint64(48) * 3'600'000'000LL;
    for (const DiveListItem &dive : dives) {
        const qint64 at = dive.startedAt.micros();
        if (smartIsFree(dive) && at >= opens && at < closes) inWindow << dive;
    }
    smartSortByStart(inWindow);
    return inWindow;
}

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
    return l10n::t("diveNumberLabel",
                   {{QStringLiteral("number"), dive.number ? QString::number(*dive.number) : QString()}})
        .trimmed();
}

QString smartClusterPreview(const DiveCluster &cluster) {
    QStringList items;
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

SmartTripDays smartClusterTripDays(const DiveCluster &cluster) {
    return {smartLocalMidnight(smartLocalDate(cluster.dives.first().startedAt)),
            smartLocalMidnight(smartLocalDate(cluster.dives.last().startedAt))};
}
