// One keystroke of the globe's search palette over 10,000 hits (recent searches and
// suggestions, sites, places and schools): grouping into rows, picking the picture strip,
// writing every row's texts and applying them to the palette's list model, against a
// plain loop that filters the same hits by label and applies one map per match.
// Targets: at most twice the plain loop, and under 16 ms (one frame).
#include "benchtiming.h"
#include "features/globe/search/globesearchrows.h"
#include "l10n/uicopy.h"
#include "root/keyedlistmodel.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <cstdio>

namespace {

constexpr int kHits = 10'000;

QList<GlobeSearchHit> benchHits() {
    static const char *kinds[] = {"site", "site", "place", "operator", "site"};
    static const char *layers[] = {"own", "external", "", "operator", "other"};
    static const char *sections[] = {"recent", "nearby", "popular", "last", ""};
    QList<GlobeSearchHit> hits;
    hits.reserve(kHits);
    for (int i = 0; i < kHits; ++i) {
        GlobeSearchHit h;
        h.kind = QString::fromLatin1(kinds[i % 5]);
        if (h.kind == QLatin1String("place")) h.placeKind = QStringLiteral("city");
        if (h.kind != QLatin1String("place")) h.siteId = QStringLiteral("s-%1").arg(i);
        if (*layers[i % 5]) h.layer = QString::fromLatin1(layers[i % 5]);
        h.label = QStringLiteral("Reef %1 Zeeland").arg(i);
        h.subtitle = QStringLiteral("%1 duiklocaties · Nederland").arg(i % 40);
        h.position = {51.0 + (i % 100) * 0.01, 3.0 + (i % 100) * 0.01};
        h.countryCode = QStringLiteral("NL");
        h.region = i % 3 == 0 ? std::optional<QString>(QStringLiteral("Zeeland")) : std::nullopt;
        h.siteCount = i % 7;
        h.diveCount = i % 11;
        if (i % 4 == 0) h.photoUrl = QStringLiteral("https://media.example/%1.jpg").arg(i);
        if (*sections[i % 5]) h.section = QString::fromLatin1(sections[i % 5]);
        hits << h;
    }
    return hits;
}

// What the palette does for one keystroke with the hits in hand.
int paletteRebuild(const QList<GlobeSearchHit> &hits, bool emptyQuery, KeyedListModel &rows, KeyedListModel &cards) {
    const QList<GlobeSearchRow> grouped = globesearch::rowsFor(hits, emptyQuery);
    const QList<GlobeSearchHit> strip = globesearch::suggestionHits(hits);
    QList<QVariantMap> cardMaps;
    for (const GlobeSearchHit &hit : strip)
        cardMaps << QVariantMap{{QStringLiteral("rowKey"), hit.siteId.value_or(hit.label)},
                                {QStringLiteral("title"), globesearch::titleOf(hit)},
                                {QStringLiteral("placeLine"), globesearch::placeLine(hit)}};
    QList<QVariantMap> rowMaps;
    rowMaps.reserve(grouped.size());
    int n = 0;
    for (const GlobeSearchRow &row : grouped) {
        if (!row.hit) {
            rowMaps << QVariantMap{{QStringLiteral("rowKey"), QStringLiteral("h-") + row.header},
                                   {QStringLiteral("header"), row.header}};
            continue;
        }
        rowMaps << QVariantMap{{QStringLiteral("rowKey"), QStringLiteral("r%1").arg(n++)},
                               {QStringLiteral("title"), globesearch::titleOf(*row.hit)},
                               {QStringLiteral("subtitle"), globesearch::hitSubtitle(*row.hit)}};
    }
    cards.setRows(cardMaps);
    rows.setRows(rowMaps);
    return int(rowMaps.size() + cardMaps.size());
}

int plainFilter(const QList<GlobeSearchHit> &hits, const QString &query, KeyedListModel &rows) {
    QList<QVariantMap> maps;
    int n = 0;
    for (const GlobeSearchHit &hit : hits)
        if (hit.label.contains(query, Qt::CaseInsensitive))
            maps << QVariantMap{{QStringLiteral("rowKey"), QStringLiteral("r%1").arg(n++)},
                                {QStringLiteral("title"), hit.label},
                                {QStringLiteral("subtitle"), hit.subtitle.value_or(QString())}};
    rows.setRows(maps);
    return int(maps.size());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    const QList<GlobeSearchHit> hits = benchHits();
    const QList<QByteArray> roles{"rowKey", "header", "title", "subtitle", "placeLine"};
    KeyedListModel baselineRows("rowKey", roles), rows("rowKey", roles), cards("rowKey", roles);
    int shown = 0;
    // Each round starts from an empty list, as a new query does.
    const double baseline = bench::medianMs(9, [&] {
        baselineRows.setRows({});
        shown = plainFilter(hits, QStringLiteral("reef"), baselineRows);
    });
    int grouped = 0;
    const double palette = bench::medianMs(9, [&] {
        rows.setRows({});
        cards.setRows({});
        grouped = paletteRebuild(hits, false, rows, cards);
    });
    const double discovery = bench::medianMs(9, [&] {
        rows.setRows({});
        cards.setRows({});
        (void)paletteRebuild(hits, true, rows, cards);
    });
    bench::sink = shown + grouped;
    std::printf("globe search, %d hits for one keystroke\n", kHits);
    std::printf("  plain filter loop (baseline): %8.2f ms, %d rows\n", baseline, shown);
    std::printf("  grouped rows and strip:       %8.2f ms, %d rows  ratio %.2f (target <= 2.00, < 16 ms)\n", palette,
                grouped, palette / baseline);
    std::printf("  empty query, discovery rows:  %8.2f ms           ratio %.2f\n", discovery, discovery / baseline);
    return 0;
}
