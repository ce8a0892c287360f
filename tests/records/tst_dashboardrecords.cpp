/*
 * Pins down how the dashboard, the logbook statistics, the milestone shelf and the species
 * collection are read from JSON. Most tests feed a small object to a fromJson and check either the
 * values that stand in for odd or absent input, or that JsonReadError is raised. The statistics
 * have a second way in, straight from the text, and a long table holds it to the same outcome as
 * the reading through the tree, down to the message of a failure. Names that fall back to UiCopy
 * depend on the bound language, so tests that change it return to English.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/dashboardrecords.h"
#include "api/records/lifecollection.h"
#include "api/records/milestonerecords.h"
#include "api/records/statsrecords.h"
#include "jsontext.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <functional>

namespace {

// What a reading of the statistics gave: its failure, or its gas points and a figure of
// the rest.
QString outcomeOf(const std::function<LogbookStatsView()> &read) {
    // Both ways of reading end up as one string, so a single comparison covers points, counts and
    // error text. Only JsonReadError becomes a "refused" outcome; another exception escapes and
    // fails the test, so a change of exception type can't pass as an ordinary refusal.
    try {
        const LogbookStatsView v = read();
        QStringList points;
        // Times are written in microseconds with a Z for UTC, so two readings that agree on the
        // number but not on the kind of time still differ. Seventeen significant digits tell any
        // two different doubles apart, and the dash keeps an absent value from looking like 0.
        for (const StatsGasPointView &p : v.gasSeries)
            points << QStringLiteral("%1%2 %3 %4")
                          .arg(p.startedAt.micros())
                          .arg(p.startedAt.isUtc() ? QStringLiteral("Z") : QString())
                          .arg(p.sacLMin ? QString::number(*p.sacLMin, 'g', 17) : QStringLiteral("-"))
                          .arg(p.airLMin ? QString::number(*p.airLMin, 'g', 17) : QStringLiteral("-"));
        // The counts of dives and sites show that the parts around the series were read as well.
        // With two dives, one site and no points this gives "dives 2 sites 1 | ".
        return QStringLiteral("dives %1 sites %2 | ").arg(v.summary.diveCount).arg(v.topSites.size()) +
               points.join(QStringLiteral("; "));
    } catch (const JsonReadError &e) {
        return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

class DashboardRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both rows must give the same dashboard: a part that should be an object but is a list, a
    // text or a number is treated as if it were absent.
    void dashboardDefaults_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("stats as list")
            << QByteArray(R"({"stats": [1, 2], "last_dive": "d1", "last_species": 3})");
    }
    void dashboardDefaults() {
        QFETCH(QByteArray, object);
        // The fallback name is read and compared while German is bound, and English returns
        // straight after, before the checks that don't depend on a language.
        UiCopy::bind(QStringLiteral("de"));
        const auto d = DashboardView::fromJson(Json::parse(object.toStdString()));
        QCOMPARE(d.displayName, UiCopy::t(QStringLiteral("diver")));
        UiCopy::bind(QStringLiteral("en"));
        QCOMPARE(d.stats, DashboardStatsView());
        QVERIFY(!d.stats.maxDepthM);
        QVERIFY(!d.lastDive && !d.latestCertification && !d.lastSpecies);
        QVERIFY(d.months.isEmpty() && d.gearDue.isEmpty());
        QCOMPARE(d.speciesCount, 0);
    }

    // A part with the right shape is taken seriously, so a fault inside it refuses the whole
    // dashboard: a last dive without an id, or with a start that can't be read. Counts must be
    // written as whole numbers, which is why 3.0 fails. The months must be a list, so an object
    // there is refused instead of read as absent.
    void dashboardRefusals_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("species count 3.0") << QByteArray(R"({"species_count": 3.0})");
        QTest::newRow("stats dive count 1.5") << QByteArray(R"({"stats": {"dive_count": 1.5}})");
        QTest::newRow("last dive with an unreadable start")
            << QByteArray(R"({"last_dive": {"id": "d", "started_at": "yesterday"}})");
        QTest::newRow("last dive without id") << QByteArray(R"({"last_dive": {"started_at": "2024-01-01"}})");
        QTest::newRow("certification without id")
            << QByteArray(R"({"latest_certification": {"agency": "PADI"}})");
        QTest::newRow("gear without id") << QByteArray(R"({"gear_due": [{"name": "BCD"}]})");
        QTest::newRow("month dives as text")
            << QByteArray(R"({"months": [{"ym": "2024-01", "dives": "3"}]})");
        QTest::newRow("months as object") << QByteArray(R"({"months": {}})");
        QTest::newRow("display name number") << QByteArray(R"({"display_name": 5})");
    }
    void dashboardRefusals() {
        QFETCH(QByteArray, object);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DashboardView::fromJson(Json::parse(object.toStdString())));
    }

    void dashboardParts() {
        // Odd values that must not refuse the dashboard: the bare 2 among the months is skipped,
        // 3.7 dives since service is cut to 3, and an empty next service day or a numeric
        // certification day reads as absent.
        const auto d = DashboardView::fromJson(j(R"({"months": [{"ym": "2024-03", "dives": 4}, 2],
            "gear_due": [{"id": "g", "dives_since_service": 3.7, "next_service_on": "", "serviced_on": 5}],
            "latest_certification": {"id": "c", "certified_on": 20240101, "is_primary": true},
            "last_dive": {"id": "d", "started_at": "2024-05-01T10:30:00+02:00", "duration_s": 3600}})"));
        QCOMPARE(d.months.size(), 1);
        QCOMPARE(d.months[0].ym, QStringLiteral("2024-03"));
        QCOMPARE(d.months[0].dives, 4);
        QCOMPARE(d.gearDue[0].divesSinceService, 3);
        QVERIFY(!d.gearDue[0].nextServiceOn);
        QVERIFY(!d.latestCertification->certifiedOn);
        QVERIFY(d.latestCertification->isPrimary);
        // The offset is taken off to get UTC: 10:30 at +02:00 is 08:30Z.
        QCOMPARE(d.lastDive->startedAt.toIsoUtc(), QStringLiteral("2024-05-01T08:30:00.000Z"));
        QVERIFY(!DashboardCertView::fromJson(j(R"({"id": "c", "certified_on": ""})")).certifiedOn);
    }

    void copies() {
        const auto d = DashboardView::fromJson(j(R"({"last_dive": {"id": "d1", "started_at": "2024-01-01"},
            "latest_certification": {"id": "c1"}})"));
        // copyWith without arguments must give an equal dashboard. With a last dive it replaces
        // that part alone, as the unchanged certification below shows.
        QCOMPARE(d.copyWith(), d);
        auto other = *d.lastDive;
        other.id = QStringLiteral("d2");
        const auto changed = d.copyWith(other);
        QCOMPARE(changed.lastDive->id, QStringLiteral("d2"));
        QCOMPARE(changed.latestCertification->id, QStringLiteral("c1"));

        const auto covered = d.lastDive->copyWith(QByteArray("jpg"));
        // std::nullopt means keep what is there, not clear it, so picture bytes that were set once
        // survive a copy that brings none. New bytes replace them.
        QCOMPARE(*covered.copyWith(std::nullopt).coverBytes, QByteArray("jpg"));
        QCOMPARE(*covered.copyWith(QByteArray("png")).coverBytes, QByteArray("png"));
        const auto front = d.latestCertification->copyWith(QByteArray("f"));
        QCOMPARE(*front.copyWith(std::nullopt).frontBytes, QByteArray("f"));
    }

    // The common name is trimmed before use, and one of spaces only counts as missing, so the
    // scientific name takes its place.
    void speciesLabel_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("label");
        QTest::newRow("padded common name")
            << QByteArray(R"({"scientific_name": "Sepia", "vernacular_nl": "  Zeekat "})") << "Zeekat";
        QTest::newRow("blank common name")
            << QByteArray(R"({"scientific_name": "Sepia", "vernacular_nl": "   "})") << "Sepia";
        QTest::newRow("no common name") << QByteArray(R"({"scientific_name": "Sepia"})") << "Sepia";
    }
    void speciesLabel() {
        QFETCH(QByteArray, object);
        QFETCH(QString, label);
        QCOMPARE(DashboardSpeciesView::fromJson(Json::parse(object.toStdString())).label(), label);
    }

    void statistics() {
        // The records given as the number 3 read as no records at all. Parts left out come back
        // with zero counts, or as an empty optional where a zero could be mistaken for a
        // measurement, as with the depth.
        const auto bare = LogbookStatsView::fromJson(j(R"({"period": "all", "records": 3})"));
        QVERIFY(!bare.records.deepest && !bare.records.longest && !bare.records.coldestWater &&
                !bare.records.warmestWater);
        QVERIFY(!bare.aggregates.depthM);
        QCOMPARE(bare.summary.diveCount, 0);
        QCOMPARE(bare.gas.air, 0);

        const auto s = LogbookStatsView::fromJson(j(R"({"years_available": [2024, 2023.0, "2022", null],
            "aggregates": {"depth_m": {"min": 5, "max": 30.5, "n": 10}},
            "depth_bands": [{"dives": 3}, {"lo_m": 10, "hi_m": 20}],
            "years": [{"year": 2024, "dives": 12}], "season": [{"month": 3}],
            "records": {"deepest": {"dive_id": "d", "started_at": "2024-02-01", "value_m": 41.2}},
            "top_sites": [{"name": "Pier", "dives": 4, "site_id": "s"}],
            "top_countries": [{"code": "NL"}],
            "gas_series": [{"started_at": "2024-02-01T09:00:00Z", "sac_l_min": 14.5, "dive_id": "d"}]})"));
        // Years are more lenient than counts: 2023.0 is accepted as 2023, while the text "2022"
        // and the null are dropped from the list.
        QCOMPARE(s.yearsAvailable, (QList<qint64>{2024, 2023}));
        QCOMPARE(s.aggregates.depthM->avg, 0.0);
        QCOMPARE(s.aggregates.depthM->max, 30.5);
        // A missing lower end reads as 0, but a missing upper end stays absent, so a band that is
        // open below can be told from one that ends at a given depth.
        QCOMPARE(s.depthBands[0].loM, 0.0);
        QVERIFY(!s.depthBands[0].hiM);
        QCOMPARE(*s.depthBands[1].hiM, 20.0);
        QCOMPARE(s.years[0].dives, 12);
        QCOMPARE(s.season[0].month, 3);
        QCOMPARE(s.season[0].dives, 0);
        QCOMPARE(*s.records.deepest->valueM, 41.2);
        QCOMPARE(s.topSites[0].dives, 4);
        QCOMPARE(s.topCountries[0].name, QString());
        QCOMPARE(*s.gasSeries[0].sacLMin, 14.5);
    }

    // The faults lie at different depths of the answer, and a single one refuses the whole. A
    // record or gas point must have a readable start. Counts are strict in nested parts too, so
    // both 2.5 and 1.0 fail.
    void statisticsRefusals_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("record without dive id")
            << QByteArray(R"({"records": {"longest": {"started_at": "2024-01-01"}}})");
        QTest::newRow("record with a bad start")
            << QByteArray(R"({"records": {"longest": {"dive_id": "d", "started_at": "x"}}})");
        QTest::newRow("gas point without start") << QByteArray(R"({"gas_series": [{"sac_l_min": 3}]})");
        QTest::newRow("aggregate count 2.5") << QByteArray(R"({"aggregates": {"depth_m": {"n": 2.5}}})");
        QTest::newRow("years as text") << QByteArray(R"({"years_available": "2024"})");
        QTest::newRow("year dives 1.0") << QByteArray(R"({"years": [{"year": 2024, "dives": 1.0}]})");
        QTest::newRow("period typed") << QByteArray(R"({"period": 2024})");
        QTest::newRow("summary count as text") << QByteArray(R"({"summary": {"dive_count": "3"}})");
    }
    void statisticsRefusals() {
        QFETCH(QByteArray, object);
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 LogbookStatsView::fromJson(Json::parse(object.toStdString())));
    }

    // The statistics read from their text (the gas points without a tree) as from the tree,
    // for answers that hold every odd thing a point can: absent keys, nulls, other types,
    // escapes, repeated keys, failures in the other parts or the text itself.
    void statisticsFromTheTextAsFromTheTree_data() {
        QTest::addColumn<QByteArray>("series");
        QTest::addColumn<QByteArray>("after"); // what follows the series in the answer
        QTest::addColumn<bool>("refused");
        // The series is spliced into the answer as raw text, not as a parsed value. That is what
        // lets a row repeat a key or break the JSON, which a tree could not hold. Without a third
        // text nothing of the row's own follows the series.
        const auto row = [](const char *name, const char *series, bool refused, const char *after = "") {
            QTest::newRow(name) << QByteArray(series) << QByteArray(after) << refused;
        };
        // The second point's value is 2^64 - 1, the largest unsigned 64-bit number and too big for
        // a signed one. As a double it becomes 2^64, and both readings must arrive at that same
        // value.
        row("whole points", R"([{"started_at":"2024-02-01T09:00:00.000Z","sac_l_min":14.5,"air_l_min":20},
            {"started_at":"2024-02-02T10:30:00+02:00","sac_l_min":18446744073709551615,"dive_id":"d"}])", false);
        row("absent and null values", R"([{"started_at":"2024-02-01T09:00:00Z"},
            {"started_at":"2024-02-01","sac_l_min":null,"air_l_min":-3,"dive_id":null}])", false);
        // The inner list must be skipped whole: the object inside it has a text for sac_l_min,
        // which would refuse the answer if it were read as a point. One point remains.
        row("elements that are not points are skipped", R"([1,"x",null,[{"sac_l_min":"no"}],{"started_at":"2024-02-01"}])",
            false);
        row("escapes and letters beyond ASCII", R"([{"st\u0061rted_at":"\u0032024-02-01T09:00:00Z","sac_l_min":1,
            "dive_id":"d\u00e9\ud83d\ude00","ort":"Zeel\u00e4nd \u2013 br\u00fcg"}])", false);
        // The earlier 5 and "x" are of the wrong type but are overwritten, so they must not refuse
        // the point. A reader of the text can therefore judge a value only once the whole point
        // has been seen. The air value goes from 1 to null and ends up absent.
        row("a key written twice keeps its last value",
            R"([{"started_at":5,"sac_l_min":"x","started_at":"2024-02-01","sac_l_min":2,"air_l_min":1,"air_l_min":null}])",
            false);
        row("other keys of any shape", R"([{"extra":{"a":[1,{"b":[]}]},"started_at":"2024-02-01","more":[[]]}])", false);
        // This row closes its list and writes the gas_series key a second time, so the answer
        // holds it twice. Only the point from 2025 may be left, not both.
        row("the list twice: the last counts", R"([{"started_at":"2024-01-01"}],"gas_series":[{"started_at":"2025-01-01"}])",
            false);
        row("null series", "null", false);
        row("empty series", "[]", false);
        row("no start", R"([{"sac_l_min":3}])", true);
        row("start null", R"([{"started_at":null}])", true);
        row("start a number", R"([{"started_at":20240201}])", true);
        row("start an object", R"([{"started_at":{"y":2024}}])", true);
        row("start a list", R"([{"started_at":["2024-02-01"]}])", true);
        row("start not a date", R"([{"started_at":"yesterday"}])", true);
        row("a value as text", R"([{"started_at":"2024-02-01","sac_l_min":"14.5"}])", true);
        row("a value as a flag", R"([{"started_at":"2024-02-01","air_l_min":true}])", true);
        row("a value as a list", R"([{"started_at":"2024-02-01","air_l_min":[1]}])", true);
        row("a dive id as a number", R"([{"started_at":"2024-02-01","dive_id":7}])", true);
        // The second point fails on its value and the third on its start. The message is part of
        // the outcome, so both readings must report the second point's failure.
        row("the first failing point counts",
            R"([{"started_at":"2024-02-01"},{"started_at":"2024-02-01","sac_l_min":{}},{"started_at":1}])", true);
        row("series as an object", R"({"started_at":"2024-02-01"})", true);
        row("series as text", R"("[]")", true);
        // Here the later value is the wrong one: a good first list doesn't save the answer, since
        // the text replaces it.
        row("a list, then a text", R"([{"started_at":"2024-02-01"}],"gas_series":"none")", true);
        // The bad summary stands after the series in the text, yet its failure is the one to
        // report, because the summary is read first from the tree. The text reading may not raise
        // the point's failure as soon as it meets it.
        row("a failure before the series is read first", R"([{"started_at":1}])", true, R"(,"summary":{"dive_count":"3"})");
        row("a failure after the series is read later", R"([{"started_at":"2024-02-01"}])", true, R"(,"period":3)");
        // With the summary added behind it the text runs "period":,"summary" and is not JSON. The
        // tree never gets as far as the points, so the text reading must report the broken text
        // and not the failing point before it.
        row("a text that is not JSON past a failing point", R"([{"started_at":1}])", true, R"(,"period":)");
    }
    void statisticsFromTheTextAsFromTheTree() {
        QFETCH(QByteArray, series);
        QFETCH(QByteArray, after);
        QFETCH(bool, refused);
        // A summary of the row's own, after the series, or one of two dives.
        const QByteArray text = QByteArray(R"({"years_available":[2024],"top_sites":[{"name":"Pier","dives":1}],)"
                                           R"("gas_series":)") + series + after +
                                (after.contains("summary") ? "}" : R"(,"summary":{"dive_count":2}})");
        const QString fromText = outcomeOf([&] { return LogbookStatsView::fromJsonText(text); });
        // The parsing is inside the lambda, so a text that is not JSON also ends as a "refused"
        // outcome here instead of leaving the test.
        const QString fromTree = outcomeOf([&] { return LogbookStatsView::fromJson(json::parse(text)); });
        QCOMPARE(fromText, fromTree);
        // Equal outcomes alone would also pass if both readings refused a good answer or both
        // accepted a bad one, so the row says which of the two is right.
        QCOMPARE(fromText.startsWith(QStringLiteral("refused")), refused);
    }

    void milestoneShelf() {
        // A time that can't be read is left absent and doesn't refuse the item. Without the
        // unlocked key the milestone counts as locked, whatever stands under unlocked_at.
        const auto m = MilestoneShelfItem::fromJson(j(R"({"code": "dives_10", "unlocked_at": "garbled"})"));
        QVERIFY(!m.unlocked && !m.unlockedAt);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MilestoneShelfItem::fromJson(j(R"({"unlocked": 1})")));
    }

    void speciesCollection() {
        const Json taxon = {{"id", "t1"}, {"scientific_name", "Sepia officinalis"}};
        Json seen = taxon;
        seen["dive_count"] = 3;
        seen["sighting_count"] = 5;
        // Braces become an object only when every element is a pair that starts with a text;
        // otherwise they become a list. So {seen, 1} is a list of two, of which the 1 is skipped
        // on reading.
        const Json collection = {
            {"seen", {seen, 1}},
            {"by_site", {{{"site_id", "s1"}, {"missing", {taxon}}, {"dive_count", 2}}}},
            {"by_region", {{{"country_code", "NL"}, {"seen", {taxon}}, {"site_count", 1}}}}};
        UiCopy::bind(QStringLiteral("nl"));
        const auto c = LifeCollection::fromJson(collection);
        QCOMPARE(c.seen.size(), 1);
        QCOMPARE(c.seen[0].diveCount, 3);
        // A species entry is flat in the JSON but splits on reading: the counts stay on the entry,
        // and the id and names go into its taxon.
        QCOMPARE(c.seen[0].taxon.id, QStringLiteral("t1"));
        QCOMPARE(c.bySite[0].siteName, QString());
        QCOMPARE(c.bySite[0].missing.size(), 1);
        QVERIFY(!c.compare);

        Json withCompare = collection;
        withCompare["compare"] = {{"user_id", "u2"}, {"only_buddy", {taxon}}};
        const auto compared = LifeCollection::fromJson(withCompare);
        // The comparison names no display name, so the Dutch word for a buddy fills in; Dutch is
        // still bound when this line asks for the same word. A missing overlap list reads as
        // empty.
        QCOMPARE(compared.compare->displayName, UiCopy::t(QStringLiteral("buddy")));
        UiCopy::bind(QStringLiteral("en"));
        QCOMPARE(compared.compare->onlyBuddy.size(), 1);
        QVERIFY(compared.compare->overlap.isEmpty());

        // The collection is copied for every call, so a fault put in by one call can't be the
        // reason the next is refused. A failed check returns from this lambda only, and the calls
        // after it still run.
        auto refused = [&](const char *key, const Json &value) {
            Json bad = collection;
            bad[key] = value;
            QVERIFY_THROWS_EXCEPTION(JsonReadError, LifeCollection::fromJson(bad));
        };
        // A comparison may be absent, but one that is given must say whose it is: a display name
        // without a user_id is refused.
        refused("compare", {{"display_name", "Ana"}});
        refused("by_site", Json::array({{{"site_name", "Pier"}}}));
        refused("by_region", Json::array({{{"site_count", 1.5}}}));
        // A species needs its scientific name as well as its id. The next call supplies both, so
        // there the numeric first_seen_at is what gets refused.
        refused("seen", Json::array({{{"id", "t"}}}));
        refused("seen", Json::array({{{"id", "t"}, {"scientific_name", "S"}, {"first_seen_at", 3}}}));
    }
};

PELARVINDE_TEST(DashboardRecordsTest)
#include "tst_dashboardrecords.moc"
