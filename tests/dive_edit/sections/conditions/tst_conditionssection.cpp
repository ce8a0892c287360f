/*
 * Drives the conditions section of the dive editor without its view. Stored values go in through
 * applyStored, typed ones through the setters, and writeDraft turns the result into the draft that
 * is compared here, so the tests cover the way from service to screen text and back. The context
 * handed to these calls carries the level and the units, which decide what is written and how it
 * is shown. The air temperature tests add a fake service and check which of several replies may
 * fill a field.
 */
#include "api/json/jsonfull.h"
#include "api/records/divedraft.h"
#include "api/records/placerecords.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>

using testing::FakeReply;
using testing::SheetFixture;

namespace {

// Temperature and the other measures have separate flags, so a test can switch to Fahrenheit while
// lengths and weights stay metric. A dive is either new or stored here, so isNew is derived from
// stored.
DiveEditorContext conditionsContext(const QString &level, bool stored, bool fahrenheit = false,
                                    bool imperial = false) {
    DiveEditorContext c;
    c.logLevel = level;
    c.isNew = !stored;
    c.stored = stored;
    c.fahrenheit = fahrenheit;
    c.imperial = imperial;
    return c;
}

// The services point into the fixture, and the session is read from it again at each call. The
// fixture must therefore outlive the section, which the tests ensure by declaring it first.
DiveEditorServices conditionsServices(SheetFixture &f) {
    DiveEditorServices s;
    s.api = f.api.get();
    s.engine = &f.outbox;
    s.session = [&f] { return f.session; };
    return s;
}

// The values are picked to be awkward. 23.96, 12.34 and 5.99 lose digits when shown with one
// decimal, "wild" and "Half sunny" match no option, and current level 5 belongs to two options.
Json storedConditions() {
    return Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","rating":4,
        "water_temp_c":23.96,"weights":[{"position":0,"weight_kg":5.99}],"air_temp_c":24,"visibility_hor_m":12.34,"visibility_ver_m":8,
        "current":5,"wavesize":4,"sea_state":"wild","weather":"Half sunny","tissue_model":"ZH-L16B",
        "extras":{"dive_type":"boat"}})");
}

} // namespace

class ConditionsSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchingStoredValues_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("sea label") << "sea"
                                   << "Grote golven (zwaar)"
                                   << "big_waves";
        // Matching ignores letter case and the spaces around the text.
        QTest::newRow("sea label, other case") << "sea"
                                               << " grote GOLVEN (zwaar) "
                                               << "big_waves";
        QTest::newRow("sea level") << "sea"
                                   << "4"
                                   << "big_waves";
        // A level of 0 selects nothing, although choosing "no_waves" writes wave size 0.
        QTest::newRow("sea zero") << "sea"
                                  << "0"
                                  << "";
        QTest::newRow("blank") << "sea"
                               << "  "
                               << "";
        // Level 5 stands for both "strong" and "medium_to_strong", so the number alone gives no
        // key. The section itself settles on one of them when it loads a dive.
        QTest::newRow("current shared level") << "current"
                                              << "5"
                                              << "";
        QTest::newRow("current label") << "current"
                                       << "Sterk"
                                       << "strong";
        QTest::newRow("current key") << "current"
                                     << "mild"
                                     << "mild";
        // Unlike a sea level, this number finds no weather option.
        QTest::newRow("weather level") << "weather"
                                       << "3"
                                       << "";
        QTest::newRow("weather key") << "weather"
                                     << "fog"
                                     << "fog";
    }
    void matchingStoredValues() {
        QFETCH(QString, list);
        QFETCH(QString, value);
        QFETCH(QString, key);
        const auto &options = list == QLatin1String("sea")       ? seaStateOptions()
                              : list == QLatin1String("current") ? currentOptions()
                                                                 : weatherOptions();
        // A missing match is turned into an empty string, so an empty key in a row means that no
        // option was found.
        QCOMPARE(matchConditionKey(options, value).value_or(QString()), key);
    }

    void storedDiveShowsInEntryUnits_data() {
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<bool>("imperial");
        QTest::addColumn<QString>("water");
        QTest::addColumn<QString>("air");
        QTest::addColumn<QString>("visHor");
        QTest::newRow("metric") << false << false << "24.0"
                                << "24.0"
                                << "12.3";
        // 23.96 °C gives 75.128, shown as 75.1, whereas the rounded 24.0 would give 75.2. In the
        // same way 12.34 m gives 40.5 ft, but 12.3 m would give 40.4. The conversion must start
        // from the stored value, not from the metric text.
        QTest::newRow("imperial and Fahrenheit") << true << true << "75.1"
                                                 << "75.2"
                                                 << "40.5";
    }
    void storedDiveShowsInEntryUnits() {
        QFETCH(bool, fahrenheit);
        QFETCH(bool, imperial);
        QFETCH(QString, water);
        QFETCH(QString, air);
        QFETCH(QString, visHor);
        // Empty services are enough here, since nothing in the test asks for an air temperature.
        DiveConditionsSection section({});
        section.applyStored(storedConditions(),
                            conditionsContext(QStringLiteral("advanced"), true, fahrenheit, imperial));
        QCOMPARE(section.waterText(), water);
        QCOMPARE(section.airText(), air);
        QCOMPARE(section.visHorText(), visHor);
        // 5.99 kg is about 13.206 lb, hence 13.2. The weight follows the imperial flag, not the
        // Fahrenheit one.
        QCOMPARE(section.weightText(), imperial ? QStringLiteral("13.2") : QStringLiteral("6.0"));
        QCOMPARE(section.diveType(), QStringLiteral("boat"));
        QCOMPARE(section.ratingValue(), 4);
        // The stored level 5 is ambiguous. With no earlier choice in the section,
        // "medium_to_strong" is taken.
        QCOMPARE(section.current(), QStringLiteral("medium_to_strong"));
        QCOMPARE(section.sea(), QStringLiteral("big_waves")); // from the wave size, the text names none
        // "Half sunny" is no known option, so the choice stays empty; the next test checks that
        // the stored text still survives a save.
        QCOMPARE(section.weather(), QString());
        QCOMPARE(section.tissueModel(), QStringLiteral("ZH-L16B"));
    }

    // Opening and saving changes nothing the service holds; a change sends the new value.
    void unchangedFieldsGoBackAsStored() {
        DiveConditionsSection section({});
        const auto celsius = conditionsContext(QStringLiteral("professional"), true);
        const auto fahrenheit = conditionsContext(QStringLiteral("professional"), true, true, true);
        section.applyStored(storedConditions(), celsius);
        // Going to the other units and back rewrites the texts twice. A draft read from those
        // texts would hold 24.0 instead of 23.96, so the section has to know that the diver
        // changed nothing.
        section.unitsChanged(celsius, fahrenheit);
        section.unitsChanged(fahrenheit, celsius);
        DiveDraft draft;
        section.writeDraft(draft, celsius);
        QCOMPARE(*draft.waterTempC, 23.96);
        QCOMPARE(*draft.visibilityHorM, 12.34);
        QCOMPARE(*draft.weightKg, 5.99);
        QCOMPARE(*draft.current, 5);
        QCOMPARE(*draft.wavesize, 4);
        // The text "wild" goes back as it came, although the section shows "big_waves" for it
        // because of the wave size.
        QCOMPARE(*draft.seaState, QStringLiteral("wild"));
        QCOMPARE(*draft.weather, QStringLiteral("Half sunny"));

        section.setWaterText(QStringLiteral("25"));
        section.setWeather(QStringLiteral("rain"));
        // The sea choice feeds two draft fields, the key in seaState and its level in wavesize.
        // Both must change together, here to "no_waves" and 0.
        section.setSea(QStringLiteral("no_waves"));
        // The draft from the first write is used again, so the new values must replace those
        // already in it.
        section.writeDraft(draft, celsius);
        QCOMPARE(*draft.waterTempC, 25.0);
        QCOMPARE(*draft.weather, QStringLiteral("rain"));
        QCOMPARE(*draft.seaState, QStringLiteral("no_waves"));
        QCOMPARE(*draft.wavesize, 0);
    }

    // "strong" and "medium_to_strong" share the stored level; a loaded "strong" stays.
    void strongCurrentKeepsItsMeaning() {
        DiveConditionsSection section({});
        const auto ctx = conditionsContext(QStringLiteral("advanced"), true);
        // The choice is made before the stored dive is laid down, as when a saved dive comes back
        // from the service with only the level 5.
        section.setCurrent(QStringLiteral("strong"));
        section.applyStored(storedConditions(), ctx);
        QCOMPARE(section.current(), QStringLiteral("strong"));
        DiveDraft draft;
        section.writeDraft(draft, ctx);
        QCOMPARE(*draft.current, 5);
        // A second load must not lose the choice either, so writing the draft in between may not
        // reset it.
        section.applyStored(storedConditions(), ctx);
        QCOMPARE(section.current(), QStringLiteral("strong"));

        // "mild" has level 2, which does not fit the stored 5. The earlier choice is then dropped
        // and the level decides again.
        section.setCurrent(QStringLiteral("mild"));
        section.applyStored(storedConditions(), ctx);
        QCOMPARE(section.current(), QStringLiteral("medium_to_strong"));
    }

    void draftByLevel_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("conditions");  // current, weather, sea, wave size, vertical visibility
        QTest::addColumn<bool>("basicsOfNew"); // rating, temperatures, horizontal visibility
        QTest::addColumn<bool>("tissue");
        QTest::addColumn<QStringList>("untouched");
        // A new basic dive sends none of the optional fields, even though the test fills them in,
        // and it has no stored values to leave alone.
        QTest::newRow("new basic") << "basic" << false << false << false << false << QStringList();
        // A stored basic dive still sends the basic fields. The ones withheld at this level are
        // named as untouched, so an empty draft field can be told from one the diver cleared.
        QTest::newRow("stored basic")
            << "basic" << true << false << true << false
            << QStringList{"current", "sea_state", "tissue_model", "visibility_ver_m", "wavesize", "weather"};
        QTest::newRow("new advanced") << "advanced" << false << true << true << true << QStringList();
        // The tissue model is filled in the draft and also listed as untouched at this level; a
        // stored professional dive lists nothing.
        QTest::newRow("stored advanced")
            << "advanced" << true << true << true << true << QStringList{"tissue_model"};
        QTest::newRow("stored professional")
            << "professional" << true << true << true << true << QStringList();
    }
    void draftByLevel() {
        QFETCH(QString, level);
        QFETCH(bool, stored);
        QFETCH(bool, conditions);
        QFETCH(bool, basicsOfNew);
        QFETCH(bool, tissue);
        QFETCH(QStringList, untouched);
        DiveConditionsSection section({});
        section.setRatingValue(3);
        section.setWaterText(QStringLiteral("21"));
        // A comma is accepted as the decimal sign, so this text must reach the draft as 25.5.
        section.setAirText(QStringLiteral("25,5"));
        section.setVisHorText(QStringLiteral("10"));
        section.setVisVerText(QStringLiteral("5"));
        section.setWeightText(QStringLiteral("6"));
        section.setCurrent(QStringLiteral("mild"));
        section.setSea(QStringLiteral("small_to_normal"));
        section.setWeather(QStringLiteral("sunny"));
        DiveDraft draft;
        section.writeDraft(draft, conditionsContext(level, stored));
        // No dive type was set above, so "shore" is the section's starting value, and it is
        // written at every level tested.
        QCOMPARE(draft.diveType, QStringLiteral("shore"));
        QCOMPARE(draft.current.has_value(), conditions);
        QCOMPARE(draft.weather.has_value(), conditions);
        QCOMPARE(draft.seaState.has_value(), conditions);
        QCOMPARE(draft.wavesize.has_value(), conditions);
        QCOMPARE(draft.visibilityVerM.has_value(), conditions);
        QCOMPARE(draft.rating.has_value(), basicsOfNew);
        QCOMPARE(draft.waterTempC.has_value(), basicsOfNew);
        QCOMPARE(draft.airTempC.has_value(), basicsOfNew);
        QCOMPARE(draft.visibilityHorM.has_value(), basicsOfNew);
        // The weight follows the same column as the rating and the temperatures.
        QCOMPARE(draft.weightKg.has_value(), basicsOfNew);
        QCOMPARE(draft.tissueModel.has_value(), tissue);
        QStringList keys = draft.untouchedKeys.values();
        // Sorting makes the comparison independent of the order in which the container hands out
        // its keys.
        keys.sort();
        QCOMPARE(keys, untouched);
        if (conditions) {
            // "mild" and "small_to_normal" both have level 2 in their own lists.
            QCOMPARE(*draft.current, 2);
            QCOMPARE(*draft.wavesize, 2);
            QCOMPARE(*draft.airTempC, 25.5);
        }
    }

    void temperatureSwitchConverts() {
        DiveConditionsSection section({});
        const auto c = conditionsContext(QStringLiteral("advanced"), false);
        const auto f = conditionsContext(QStringLiteral("advanced"), false, true);
        section.setWaterText(QStringLiteral("21"));
        // Text that is no number cannot be converted and must come through the switch unchanged,
        // rather than being cleared.
        section.setAirText(QStringLiteral("warm"));
        section.unitsChanged(c, f);
        QCOMPARE(section.waterText(), QStringLiteral("69.8"));
        QCOMPARE(section.airText(), QStringLiteral("warm"));
        section.unitsChanged(f, c);
        // 21 °C becomes 69.8 °F and returns as 21.0. The number is the same, but the text now has
        // the one decimal of a converted value.
        QCOMPARE(section.waterText(), QStringLiteral("21.0"));
    }

    // Suggestions fill only empty or suggested fields, in the dive's temperature unit,
    // and only the newest request counts.
    void airSuggestions() {
        SheetFixture f;
        // The latitude decides the reply: 20 answers at once with its own surface temperature, 10
        // answers late and has only an air temperature.
        f.fake.route("GET", "/meteo/air-temp", [](const testing::FakeRequest &r) {
            const bool second =
                r.query.queryItemValue(QStringLiteral("latitude")).startsWith(QLatin1Char('2'));
            if (second)
                return FakeReply::json(200, R"({"celsius":20,"surface_celsius":22,"label":"Meteo B"})");
            return FakeReply::json(200, R"({"celsius":30,"surface_source":"air-fallback"})").after(300);
        });
        DiveConditionsSection section(conditionsServices(f));
        section.setContext(conditionsContext(QStringLiteral("basic"), false, true));
        section.setSitePosition(10.0, 5.0);
        // The first request is left running while the position changes, so its slow reply arrives
        // after the newer one.
        auto first = section.refreshAirTemp();
        section.setSitePosition(20.0, 5.0);
        testing::await(section.refreshAirTemp());
        // Waiting for the outdated request as well makes sure its 30 °C has had its chance to
        // overwrite the fields before they are checked.
        testing::await(std::move(first));
        // The reply's 20 °C and 22 °C appear as 68.0 and 71.6, as the context asks for Fahrenheit.
        QCOMPARE(section.airText(), QStringLiteral("68.0"));
        QCOMPARE(section.surfaceText(), QStringLiteral("71.6"));
        QVERIFY(section.airSuggested());
        QCOMPARE(section.airSuggestionTip(), QStringLiteral("Meteo B"));

        // Typing makes the air field the diver's own. The surface field was not typed in and stays
        // open to the next suggestion.
        section.setAirText(QStringLiteral("70"));
        QVERIFY(!section.airSuggested());
        section.setSitePosition(10.0, 5.0);
        testing::await(section.refreshAirTemp());
        QCOMPARE(section.airText(), QStringLiteral("70"));
        // The reply has no surface temperature, so its air value of 30 °C stands in, shown as
        // 86.0, and the label says that no sea value was found.
        QCOMPARE(section.surfaceText(), QStringLiteral("86.0")); // still the suggestion's: replaced
        QCOMPARE(*section.surfaceSuggestionLabel(), UiCopy::t(QStringLiteral("airTempNoSea")));
    }

    void suggestionNeedsAPosition() {
        SheetFixture f;
        DiveConditionsSection section(conditionsServices(f));
        testing::await(section.refreshAirTemp());
        // Without a site position no request may leave at all, not even one that would fail.
        QCOMPARE(f.fake.requests().size(), 0);
    }
};

PELARVINDE_TEST(ConditionsSectionTest)
#include "tst_conditionssection.moc"
