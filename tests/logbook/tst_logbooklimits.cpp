#include "features/logbook/logbookrules.h"
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "testregistry.h"

#include <QTest>
#include <limits>

using testing::LogbookFixture;

namespace {

// The line of one column of the dive row with `id`, as the view reads it.
QString limitsRowText(const LogbookRowModel &model, const QString &id, const QByteArray &role) {
    const int idKey = model.roleNames().key("dive_id");
    const int key = model.roleNames().key(role);
    for (int r = 0; r < model.count(); ++r)
        if (model.data(model.index(r), idKey).toString() == id)
            return model.data(model.index(r), key).toString();
    return QStringLiteral("no row");
}

DiveListItem limitsDive(const QString &id, qint64 startS, std::optional<qint64> durationS) {
    DiveListItem d;
    d.id = id;
    d.startedAt = Instant::fromMicros(startS * 1'000'000);
    d.durationS = durationS;
    return d;
}

} // namespace

// Durations and start times in the service's list are held to what a dive can be before
// the logbook adds them up; a duration beyond any dive is shown and counted as none.
class LogbookLimitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    void durationsBeyondADiveCountAsNone_data() {
        QTest::addColumn<qint64>("durationS");
        QTest::newRow("9.3e12 s") << qint64(9'300'000'000'000);
        QTest::newRow("the largest") << std::numeric_limits<qint64>::max();
        QTest::newRow("the smallest") << std::numeric_limits<qint64>::min();
        QTest::newRow("a second past the longest dive") << qint64(172'801);
    }
    void durationsBeyondADiveCountAsNone() {
        QFETCH(qint64, durationS);
        LogbookFixture f(3);
        f.dives[1].insert(QStringLiteral("duration_s"), durationS);
        // The third dive starts an hour after the second.
        f.dives[2].insert(QStringLiteral("started_at"), QStringLiteral("2020-01-03T10:00:00Z"));
        auto state = f.makeState();
        const LogbookRowModel &rows = *state->diveRows();
        QVERIFY2(limitsRowText(rows, "d00002", "when_line").endsWith(QStringLiteral(" · —")),
                 qPrintable(limitsRowText(rows, "d00002", "when_line")));
        // The running total leaves it out; the gap after it is measured from its start.
        const QString meta = limitsRowText(rows, "d00003", "meta_line");
        QVERIFY2(meta.endsWith(QStringLiteral(" · Total 1 h 30 min · SI 60 min")), qPrintable(meta));
    }

    // Start times hundreds of millennia apart, or an end past the last moment a count
    // holds, give no surface interval instead of an overflow.
    void intervalsAcrossTheWholeRange() {
        constexpr qint64 farS = 9'000'000'000'000; // about 285,000 years from 1970
        const QList<DiveListItem> dives{
            limitsDive("a", -farS, 3600), limitsDive("b", farS, 3600),
            limitsDive("c", std::numeric_limits<qint64>::max() / 1'000'000, 172'800),
            limitsDive("d", std::numeric_limits<qint64>::max() / 1'000'000, 60)};
        const auto si = surfaceIntervals(dives);
        QVERIFY(si.isEmpty());
        const auto totals = runningDurations(dives, LogbookCatalog(QList<CatalogGroup>{}));
        QCOMPARE(totals.value("d"), qint64(3600 + 3600 + 172'800 + 60));
    }

    void roundedMinutesAtTheEnds() {
        QCOMPARE(roundedMinutes(std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max() / 60);
        QCOMPARE(roundedMinutes(std::numeric_limits<qint64>::min()), std::numeric_limits<qint64>::min() / 60);
        QCOMPARE(roundedMinutes(-90), qint64(-2));
        QCOMPARE(roundedMinutes(-89), qint64(-1));
    }
};

PELARVINDE_TEST(LogbookLimitsTest)
#include "tst_logbooklimits.moc"
