// Smart grouping over 10,000 free dives: the clusters by gap and the clusters per country
// and gap, against a plain sort of the same dives by their start. Targets: each at most
// 3× the sort and under 20 ms.
#include "benchtiming.h"
#include "features/catalog/smart/smartgrouping.h"
#include "l10n/uicopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kGroupingDives = 10'000;
constexpr int kGroupingRuns = 15;

// Trips of 4 to 14 dives, two a day, weeks apart, in a handful of countries, shuffled as
// a list that was loaded page by page and merged would be.
QList<DiveListItem> groupingBenchDives() {
    QRandomGenerator rng(46);
    const char *const countries[] = {"EG", "NL", "ID", "PH", "MX", "es", " hr", "MT"};
    QList<DiveListItem> dives;
    qint64 at = QDateTime(QDate(2008, 1, 5), QTime(9, 0)).toMSecsSinceEpoch();
    while (dives.size() < kGroupingDives) {
        const int length = 4 + int(rng.bounded(11));
        const char *country = countries[rng.bounded(8)];
        for (int i = 0; i < length && dives.size() < kGroupingDives; ++i) {
            DiveListItem d;
            d.id = QStringLiteral("d%1").arg(dives.size());
            d.startedAt = Instant::fromMsecs(at + qint64(i / 2) * 86'400'000 + (i % 2) * 18'000'000, false);
            d.siteName = QStringLiteral("Site %1").arg(rng.bounded(400));
            d.siteCountryCode = QString::fromLatin1(country);
            d.number = dives.size() + 1;
            dives << d;
        }
        at += qint64(7 + rng.bounded(40)) * 86'400'000;
    }
    std::shuffle(dives.begin(), dives.end(), std::mt19937(46));
    return dives;
}

QList<DiveListItem> groupingPlainSort(const QList<DiveListItem> &dives) {
    QList<DiveListItem> sorted = dives;
    std::stable_sort(sorted.begin(), sorted.end(), [](const DiveListItem &a, const DiveListItem &b) {
        return a.startedAt.micros() < b.startedAt.micros();
    });
    return sorted;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    const QList<DiveListItem> dives = groupingBenchDives();
    qsizetype clusters = 0;
    const double sort = bench::medianMs(kGroupingRuns, [&] { bench::sink = double(groupingPlainSort(dives).size()); });
    const double gap = bench::medianMs(kGroupingRuns, [&] {
        clusters = clusterUnassignedByGap(dives, 3).size();
        bench::sink = double(clusters);
    });
    const qsizetype gapClusters = clusters;
    const double country = bench::medianMs(kGroupingRuns, [&] {
        clusters = clusterUnassignedByCountryAndGap(dives, 3).size();
        bench::sink = double(clusters);
    });
    std::printf("%d free dives: plain sort %.2f ms; by gap %.2f ms (%lld clusters), ratio %.2f; "
                "by country and gap %.2f ms (%lld clusters), ratio %.2f (median of %d runs)\n",
                kGroupingDives, sort, gap, static_cast<long long>(gapClusters), gap / sort, country,
                static_cast<long long>(clusters), country / sort, kGroupingRuns);
    bench::figure("grouping.gap", {{"ms", gap}, {"ratio", gap / sort}});
    bench::figure("grouping.country", {{"ms", country}, {"ratio", country / sort}});
    const bool met = gap / sort <= 3.0 && country / sort <= 3.0 && gap < 20 && country < 20;
    std::printf("targets: ratios <= 3.00 and under 20 ms: %s\n", met ? "met" : "missed");
    return 0;
}
