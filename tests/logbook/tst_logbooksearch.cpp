/*
 * Runs typed logbook queries against one fixed list of dives and checks which dives stay, then
 * checks the depth parser on its own. The rows of a data function feed the test of the same name,
 * so a new case is one more row. The search takes the dives, a catalogue with one trip and the
 * unit setting, and answers with positions in the dive list. Many fixture values sit just inside
 * or outside a bound, so changing one dive can alter several rows.
 */
#include "features/logbook/depthquery.h"
#include "features/logbook/logbookrules.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

namespace {

// The default of 2400 s is 40 minutes, which keeps dives without a stated duration out of the
// 45-minute rows. A dive may have no depth at all; d7 shows that no depth query keeps such a dive.
DiveListItem searchDive(const QString &id, std::optional<double> depth, QDate day, const QString &site,
                        const QString &country, qint64 durationS = 2400) {
    DiveListItem d;
    d.id = id;
    d.startedAt = Instant::fromDateTime(QDateTime(day, QTime(10, 0), Qt::LocalTime));
    d.maxDepthM = depth;
    d.siteName = site;
    d.siteCountryCode = country;
    d.durationS = durationS;
    return d;
}

// Depths around the bounds the queries test, a trip, countries and texts.
QList<DiveListItem> searchFixture() {
    QList<DiveListItem> dives;
    DiveListItem d1 = searchDive("d1", 19.995, {2023, 3, 4}, "Red Sea Reef", "EG", 45 * 60);
    // d1 names its trip itself, while d14 is only listed in the trip's diveIds, so the fixture
    // covers both ways of belonging to a trip.
    d1.tripId = QStringLiteral("t-eg");
    dives << d1;
    // 44 min 30 s here and 45 min 29 s in d3 both round to 45, while the 45 min 30 s of d4 rounds
    // to 46 and drops out of the 45min rows.
    dives << searchDive("d2", 20.0, {2022, 6, 11}, "Zeeland", "NL", 44 * 60 + 30);
    dives << searchDive("d3", 20.01, {2021, 7, 12}, "Vobster", "GB", 45 * 60 + 29);
    dives << searchDive("d4", 10.0, {2019, 8, 13}, "Quarry", "BE", 45 * 60 + 30);
    dives << searchDive("d5", 18.0, {2019, 8, 14}, "Lake", "DE");
    DiveListItem d6 = searchDive("d6", 9.0, {2018, 9, 15}, "Pool", "NL");
    d6.notes = QStringLiteral("Plans for 2023");
    dives << d6;
    dives << searchDive("d7", std::nullopt, {2020, 10, 16}, "Shore", "FR");
    dives << searchDive("d8", 30.48, {2017, 1, 17}, "Wall", "ES");
    // 18.288 m is exactly 60 ft and the 30.48 m of d8 exactly 100 ft, so the 60-100 ft rows show
    // that both ends of a range count.
    dives << searchDive("d9", 18.288, {2017, 1, 18}, "Drift", "MX");
    dives << searchDive("d10", 21.2, {2016, 2, 19}, "Canyon", "PT");
    DiveListItem d11 = searchDive("d11", 21.2, {2016, 2, 22}, "Arch", "PT");
    // At 21.2 m the dive is more than a metre from 20 m, so only this note brings it into the 20m
    // row; d10 has the same depth without the note and stays out.
    d11.notes = QStringLiteral("Reached 20m");
    dives << d11;
    dives << searchDive("d12", 19.2, {2015, 4, 5}, "Bay", "IT");
    dives << searchDive("d13", 20.6, {2015, 4, 6}, "Cove", "IT");
    dives << searchDive("d14", 25.0, {2014, 11, 7}, "Brothers", "EG");
    return dives;
}

} // namespace

class LogbookSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Language and default locale hold for the whole process, so they are set again before
        // each test and row.
        UiCopy::bind(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Each query over one logbook keeps exactly these dives.
    void queriesKeepTheExpectedDives_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("imperial");
        QTest::addColumn<QStringList>("kept");
        // 19.995 m counts as 20 here, while the strict row below begins with the 20.01 m of d3.
        const QStringList deep{"d1", "d2", "d3", "d8", "d10", "d11", "d13", "d14"};
        QTest::newRow(">= 20 m: 19.995 m passes") << ">= 20 m" << false << deep;
        QTest::newRow("> 20 drops exactly 20")
            << "> 20" << false << QStringList{"d3", "d8", "d10", "d11", "d13", "d14"};
        QTest::newRow("10-18") << "10-18" << false << QStringList{"d4", "d5"};
        QTest::newRow("18-10 the other way") << "18-10" << false << QStringList{"d4", "d5"};
        QTest::newRow("10 – 18 m with a dash and unit") << "10 – 18 m" << false << QStringList{"d4", "d5"};
        QTest::newRow("10m-18") << "10m-18" << false << QStringList{"d4", "d5"};
        const QStringList feetRange{"d1", "d2", "d3", "d8", "d9", "d10", "d11", "d12", "d13", "d14"};
        QTest::newRow("60-100 ft") << "60-100 ft" << false << feetRange;
        QTest::newRow("60-100 in imperial") << "60-100" << true << feetRange;
        // 30 ft is 9.144 m, so the 9.0 m of d6 passes and the 10.0 m of d4 does not.
        QTest::newRow("< 30 in imperial is feet") << "< 30" << true << QStringList{"d6"};
        QTest::newRow("30ft-20 reads both as feet") << "30ft-20" << false << QStringList{"d6"};
        QTest::newRow("1000-2000 is text, not depth") << "1000-2000" << false << QStringList{};
        QTest::newRow("20m: within a metre, or in the notes")
            << "20m" << false << QStringList{"d1", "d2", "d3", "d11", "d12", "d13"};
        QTest::newRow("20 m is a depth, not two words")
            << "20 m" << false << QStringList{"d1", "d2", "d3", "d12", "d13"};
        // 60 ft is 18.288 m, and a metre either way gives 17.288 to 19.288 m: 18.0, 18.288 and
        // 19.2 fit, 19.995 does not.
        QTest::newRow("60 ft is a depth too") << "60 ft" << false << QStringList{"d5", "d9", "d12"};
        QTest::newRow("45min rounds the duration") << "45min" << false << QStringList{"d1", "d2", "d3"};
        QTest::newRow("45minuten") << "45minuten" << false << QStringList{"d1", "d2", "d3"};
        QTest::newRow("2023: the year and texts holding it") << "2023" << false << QStringList{"d1", "d6"};
        QTest::newRow("red sea egypt: site and trip in any order")
            << "red sea egypt" << false << QStringList{"d1", "d14"};
        QTest::newRow("egypt: the trip's dives") << "Egypt" << false << QStringList{"d1", "d14"};
        QTest::newRow("eg: the country code") << "eg" << false << QStringList{"d1", "d14"};
        QTest::newRow("egy: a country name") << "egy" << false << QStringList{"d1", "d14"};
        QTest::newRow("blank keeps everything")
            << "   " << false << QStringList{"d1", "d2", "d3",  "d4",  "d5",  "d6",  "d7",
                                             "d8", "d9", "d10", "d11", "d12", "d13", "d14"};
    }
    void queriesKeepTheExpectedDives() {
        QFETCH(QString, query);
        QFETCH(bool, imperial);
        QFETCH(QStringList, kept);
        const QList<DiveListItem> dives = searchFixture();
        CatalogGroup egypt;
        egypt.id = QStringLiteral("t-eg");
        egypt.name = QStringLiteral("Egypt");
        egypt.kind = QStringLiteral("trip");
        egypt.diveIds = QStringList{"d14"}; // listed by the trip without the dive naming it
        const LogbookCatalog catalog({egypt});
        LogbookSearchContext context;
        context.imperial = imperial;
        const LogbookDiveSearch search(dives, catalog, {}, context);
        // The filter's positions refer to this same list. Comparing whole id lists also checks
        // that the dives keep their order.
        QStringList ids;
        for (const int i : search.filter(query))
            ids << dives[i].id;
        QCOMPARE(ids, kept);
    }

    void depthQueriesParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("imperial");
        QTest::addColumn<QString>("parsed");
        QTest::newRow(">= with unit") << ">= 20 m" << false << "DepthQuery(20.0≤d≤null)";
        QTest::newRow("> exclusive") << ">20" << false << "DepthQuery(20.0<d≤null)";
        QTest::newRow("< exclusive") << "<30" << false << "DepthQuery(null≤d<30.0)";
        QTest::newRow("≤ with decimal comma") << "≤ 12,5" << false << "DepthQuery(null≤d≤12.5)";
        QTest::newRow("range ordered") << "18-10" << false << "DepthQuery(10.0≤d≤18.0)";
        // 10 ft times 0.3048 is 3.048: parsed bounds are in metres whatever unit was typed.
        QTest::newRow("feet by the setting") << "< 10" << true << "DepthQuery(null≤d<3.048)";
        QTest::newRow("four digits are no range") << "1000-2000" << false << "none";
        QTest::newRow("a word is none") << "reef" << false << "none";
        QTest::newRow("no operator, no range") << "20 m" << false << "none";
    }
    void depthQueriesParse() {
        QFETCH(QString, text);
        QFETCH(bool, imperial);
        QFETCH(QString, parsed);
        const auto query = parseDepthQuery(text, imperial);
        QCOMPARE(query ? query->toString() : QStringLiteral("none"), parsed);
    }
};

PELARVINDE_TEST(LogbookSearchTest)
#include "tst_logbooksearch.moc"
