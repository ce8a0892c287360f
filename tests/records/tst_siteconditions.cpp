/*
 * Checks how the SiteConditions, SiteSeason, SiteLife and SiteBoard records read JSON, and how
 * their emptiness and lookup methods judge what was read. The tests hand small objects to fromJson
 * and then look at the fields or expect a JsonReadError. Together they draw the line between input
 * that is dropped quietly, such as a list entry that is no object, and input that refuses the
 * whole record, such as a number sent as text. The season, life and board tests also settle when a
 * record that was read counts as having nothing to show.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/siteboard.h"
#include "api/records/siteconditions.h"
#include "api/records/sitelife.h"
#include "api/records/siteseason.h"
#include "jsontext.h"
#include "testregistry.h"

namespace {

// Holds the two keys the tests need for a readable taxon. Values in extra replace or join them, so
// a test names only the key it is about.
Json taxon(const char *id, const Json &extra = Json::object()) {
    Json t = {{"id", id}, {"scientific_name", "Sepia officinalis"}};
    t.update(extra);
    return t;
}
} // namespace

// Qt Test pairs a slot with the table slot of the same name plus _data, so board and board_data
// must be renamed together.
class SiteConditionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conditions() {
        // The lone fraction in weather_code and the stray text in chips are deliberate: both are
        // accepted here, while a number in quotes is not.
        const auto c =
            SiteConditions::fromJson(j(R"({"air_celsius": 28, "weather_code": 61.7, "observed_at": "now",
            "sea_level_m": 0.4, "watch_level": "rough", "chips": [{}, "wind"],
            "forecast": [{"date": "not a date", "weather_code": 3, "uv_index": 5, "chips": [{"key": "wave", "level": "good"}]}],
            "hourly": [{"time": "09:00", "air_celsius": 27.5, "wind_kmh": 12}]})"));
        QCOMPARE(*c.airCelsius, 28.0);
        // 61.7 is cut to 61; rounding would give 62.
        QCOMPARE(*c.weatherCode, 61);
        QCOMPARE(*c.seaLevelM, 0.4);
        QVERIFY(!c.surfaceCelsius && !c.windGustKmh);
        // The text "wind" is dropped, but the empty object stays as a chip with empty key and
        // level, so one of the two entries remains.
        QCOMPARE(c.chips.size(), 1);
        QCOMPARE(c.chips[0].key, QString());
        QCOMPARE(c.chips[0].level, QString());
        // The forecast date is kept as text and is not checked to be a date.
        QCOMPARE(c.forecast[0].date, QStringLiteral("not a date"));
        QCOMPARE(c.forecast[0].chips[0].level, QStringLiteral("good"));
        QCOMPARE(c.hourly[0].time, QStringLiteral("09:00"));
        QCOMPARE(*c.hourly[0].airCelsius, 27.5);
        QCOMPARE((SiteConditionChip{"wave", "rough"}).level, QStringLiteral("rough"));

        // Each of these has one value of the wrong type, at the top level or inside a list entry.
        // The last sends an object where the forecast list belongs. One such value is enough to
        // refuse the whole record.
        for (const char *bad :
             {R"({"wind_kmh": "12"})", R"({"observed_at": 5})", R"({"weather_code": "61"})",
              R"({"forecast": [{"uv_index": "high"}]})", R"({"hourly": [{"rain_mm": "1"}]})",
              R"({"chips": [{"key": 1}]})", R"({"forecast": {}})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteConditions::fromJson(j(bad)));
    }

    void seasonEmptinessAndLookups() {
        const auto s = SiteSeason::fromJson(j(R"({"months": [{"month": 1, "observations": 0}, {"month": 2}],
            "climate": [{"month": 1}, {"month": 2, "sst_c": 24.5}],
            "dives": [{"month": 1}, {"month": 2, "own": 0, "visible": 1}, {"month": 2, "own": 5}],
            "radius_km": 25, "too_wide": false})"));
        // Only observations decide isEmpty here: month 1 has 0 and month 2 has none, so the season
        // is empty although it has climate and dive data.
        QVERIFY(s.isEmpty());
        QVERIFY(s.hasClimate());
        QVERIFY(s.hasDives());
        // Month 2 is listed twice. The lookup gives the first entry, with visible 1, and not the
        // later one with own 5.
        QCOMPARE(s.diveFor(2)->visible, 1);
        // A month without a dive entry gives a null result, so callers must test it before use.
        // lifeFor differs: it gives an empty life record.
        QVERIFY(!s.diveFor(7));
        QCOMPARE(*s.climateFor(2)->sstC, 24.5);
        QVERIFY(!s.climateFor(1)->sstC);
        QVERIFY(s.lifeFor(3).isEmpty());
        QVERIFY(SiteSeasonDiveMonth{}.isEmpty());

        // Rows alone do not count as data. A climate month without a measurement and a dive month
        // with own 0 leave both hasClimate and hasDives false.
        const auto quiet =
            SiteSeason::fromJson(j(R"({"climate": [{"month": 1}], "dives": [{"month": 1, "own": 0}]})"));
        QVERIFY(!quiet.hasClimate() && !quiet.hasDives() && quiet.isEmpty());
        QVERIFY(!SiteSeason::fromJson(j(R"({"months": [{"month": 4, "observations": 2}]})")).isEmpty());
    }

    void monthLife() {
        Json season = {{"month_life",
                        {{"1", {{"animals", {taxon("a")}}}},
                         {"x", {{"animals", {taxon("b")}}}},
                         {"2", 5},
                         {"3", {{"plants", {taxon("p1")}}}},
                         {"03", {{"plants", {taxon("p2")}}}}}}};
        const auto s = SiteSeason::fromJson(season);
        // Keys are read as month numbers. "x" is no number and the value of "2" is no object, so
        // both entries are skipped without an error, which leaves months 1 and 3.
        QCOMPARE(s.monthLife.keys(), (QList<qint64>{1, 3}));
        QCOMPARE(s.lifeFor(1).animals[0].taxon.id, QStringLiteral("a"));
        // "3" and "03" are the same month once read as numbers; the entry written later, with p2,
        // is the one that remains.
        QCOMPARE(s.lifeFor(3).plants[0].taxon.id, QStringLiteral("p2"));
        QVERIFY(s.lifeFor(2).isEmpty());

        // Leniency ends at the entries: month_life itself must be an object, and a taxon without a
        // scientific name inside a valid month still refuses the season.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteSeason::fromJson(j(R"({"month_life": [1]})")));
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError, SiteSeason::fromJson(j(R"({"month_life": {"1": {"animals": [{"id": "t"}]}}})")));
    }

    void seasonRefusals() {
        // A month number is required in months and climate rows, and whole-number fields refuse
        // any value written with a fraction, even 1.0.
        for (const char *bad : {R"({"months": [{"observations": 3}]})", R"({"months": [{"month": 1.0}]})",
                                R"({"climate": [{"sst_c": 20}]})", R"({"dives": [{"month": 1, "own": 0.5}]})",
                                R"({"sparse": "no"})", R"({"radius_km": 2.5})", R"({"source": 1})",
                                R"({"months": [{"month": 1, "relative": "0.5"}]})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteSeason::fromJson(j(bad)));
    }

    void life() {
        Json scored = taxon("t1", {{"score", 7}, {"kingdom", "plantae"}});
        const auto life =
            SiteLife::fromJson({{"animals", {taxon("t0"), "x"}}, {"plants", {scored}}, {"radius_km", 10}});
        // A taxon without a score reads as 0, and the text "x" beside it is skipped.
        QCOMPARE(life.animals[0].score, 0);
        QCOMPARE(life.plants[0].score, 7);
        QCOMPARE(life.plants[0].taxon.kingdom, QStringLiteral("plantae"));
        QVERIFY(!life.isEmpty());
        QVERIFY(SiteLife::fromJson(Json::object()).isEmpty());

        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 SiteLife::fromJson({{"animals", {taxon("t", {{"score", 1.5}})}}}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteLife::fromJson(j(R"({"plants": [{"id": "t"}]})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteLife::fromJson(j(R"({"source": 3})")));
    }

    void board_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("empty");
        // For log_count, being sent is what counts: even 0 makes the board non-empty.
        // own_log_count differs, since 0 there still leaves it empty, as the next row shows.
        QTest::newRow("count 0 sent") << QByteArray(R"({"log_count": 0})") << false;
        QTest::newRow("nothing") << QByteArray(R"({"own_log_count": 0, "top_taxa": [], "buddies": []})")
                                 << true;
        QTest::newRow("own logs") << QByteArray(R"({"own_log_count": 1})") << false;
        QTest::newRow("a band") << QByteArray(R"({"visibility_bands": [{"band": "10-20 m", "count": 3}]})")
                                << false;
        QTest::newRow("a taxon") << QByteArray(R"({"top_taxa": [{"scientific_name": "Sepia"}]})") << false;
        // The entries are dropped while reading, so both lists end up empty and the board does
        // too.
        QTest::newRow("non-objects only")
            << QByteArray(R"({"water_temp_bands": [1, "x"], "buddies": [null]})") << true;
        // The window and k describe the board but are not content, so they do not make it
        // non-empty.
        QTest::newRow("suppressed") << QByteArray(R"({"suppressed": true, "window_days": 90, "k": 5})")
                                    << true;
    }
    void board() {
        // QFETCH finds a column by the variable's name and type, so both must match the addColumn
        // calls.
        QFETCH(QByteArray, object);
        QFETCH(bool, empty);
        QCOMPARE(SiteBoard::fromJson(Json::parse(object.toStdString())).isEmpty(), empty);
    }

    void boardParts() {
        // "?" passes as last_started_at because it is text; the number 5 in the same key is
        // refused below.
        const auto b = SiteBoard::fromJson(j(R"({"buddies": [{"display_name": "Ana", "last_started_at": "?"}],
            "top_taxa": [{"vernacular_en": "Cuttlefish", "count": 4, "kingdom": "animalia"}],
            "water_temp_bands": [{}]})"));
        QCOMPARE(b.buddies[0].diveCount, 0);
        QCOMPARE(b.topTaxa[0].scientificName, QString());
        QCOMPARE(b.topTaxa[0].count, 4);
        QCOMPARE(b.waterTempBands[0].band, QString());
        for (const char *bad :
             {R"({"log_count": 1.0})", R"({"k": "5"})", R"({"buddies": [{"last_started_at": 5}]})",
              R"({"top_taxa": [{"kingdom": 1}]})", R"({"visibility_bands": [{"count": "3"}]})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteBoard::fromJson(j(bad)));
    }
};

PELARVINDE_TEST(SiteConditionsTest)
#include "tst_siteconditions.moc"
