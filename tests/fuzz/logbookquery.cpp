// The logbook's search box: the depth queries it understands and the dive search over a
// small logbook, with the query typed in either unit system.
#include "features/logbook/depthquery.h"
#include "features/logbook/logbookrules.h"
#include "fuzzsupport.h"

namespace {

const LogbookDiveSearch &search(bool imperial) {
    static const auto make = [](bool feet) {
        QList<DiveListItem> dives;
        for (int i = 0; i < 6; ++i) {
            DiveListItem d;
            d.id = QStringLiteral("d%1").arg(i);
            d.startedAt = Instant::fromMicros(qint64(1'700'000'000 + i * 86'400) * 1'000'000);
            d.durationS = i == 5 ? std::numeric_limits<qint64>::max() : 600 * (i + 1);
            d.maxDepthM = 5.0 * i;
            d.siteName = QStringLiteral("Reef %1").arg(i);
            d.notes = QStringLiteral("notes %1 min").arg(i);
            dives << d;
        }
        LogbookSearchContext context;
        context.imperial = feet;
        return LogbookDiveSearch(dives, LogbookCatalog(QList<CatalogGroup>{}), {}, context);
    };
    static const LogbookDiveSearch metric = make(false);
    static const LogbookDiveSearch feet = make(true);
    return imperial ? feet : metric;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    const QString text = QString::fromUtf8(fuzzing::bytes(data, size));
    for (const bool imperial : {false, true}) {
        if (const auto query = parseDepthQuery(text, imperial)) {
            (void)query->toString();
            (void)query->accepts(12.5);
            (void)query->accepts(std::nullopt);
        }
        (void)search(imperial).filter(text);
    }
    (void)parseDepthWithUnit(text);
    (void)normSearchText(text);
    return 0;
}
