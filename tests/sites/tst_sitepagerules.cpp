// The site page's pure rules: positions in degrees and minutes in every language, notes
// cut by UTF-16 units, condition levels and forecast days, the site's clock from its
// country's zones and the daylight-saving windows, and what a suggested change carries.
#include "api/records/siterecords.h"
#include "widgets/season/seasonstripstate.h"
#include "features/sites/page/siteconditionscardstate.h"
#include "features/sites/page/sitepagerules.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace sitepage;

// QVariant has to know these types before addColumn() and QFETCH can carry them. The optional is
// needed in the tables because "no value" is a case of its own there.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

SiteConditionChip chip(const char *key, const char *level) {
    return {QString::fromLatin1(key), QString::fromLatin1(level)};
}

} // namespace

// Nearly all of these tests call free functions with plain values and need no service or event
// loop. What they share is the bound language, which is global, so tests that expect translated
// text compare with l10n::t() and cleanup() puts English back.
class SitePageRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The language test leaves the last language of its table bound; without this it would carry
    // over into the tests that follow.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void positionsInEveryLanguage_data() {
        QTest::addColumn<QString>("language");
        for (const char *language : {"nl", "en", "de", "fr", "es"}) QTest::newRow(language) << QString::fromLatin1(language);
    }
    void positionsInEveryLanguage() {
        QFETCH(QString, language);
        // Bound before the compass letters are fetched, as these are looked up in the language of
        // that moment.
        UiCopy::bind(language);
        const QString e = l10n::t("compassE"), n = l10n::t("compassN"), s = l10n::t("compassS"), w = l10n::t("compassW");
        // The fraction of a degree times 60 gives the minutes: 0.5 makes 30.000 and 0.25 makes
        // 15.000. The sign shows up only in the letter, so -4.25 is written as 4° west.
        QCOMPARE(formatDms(e, n, s, w, 52.5, -4.25), QStringLiteral("52° 30.000' %1 · 4° 15.000' %2").arg(n, w));
        // Zero and a negative zero are north and east; minutes keep a full stop.
        QCOMPARE(formatDms(e, n, s, w, -0.0, 0), QStringLiteral("0° 0.000' %1 · 0° 0.000' %2").arg(n, e));
        // 0.9249 of a degree is 55.494 minutes and 0.4241 is 25.446; three decimals are kept.
        QCOMPARE(formatDms(e, n, s, w, -33.9249, 18.4241), QStringLiteral("33° 55.494' %1 · 18° 25.446' %2").arg(s, e));
    }

    void notesAreCutByUtf16Units() {
        // Exactly 2000 units is still whole; the cut begins at 2001.
        const QString exact(2000, QLatin1Char('a'));
        QVERIFY(!notesCut(exact, false));
        QCOMPARE(notesShown(exact, false), exact);
        // A fish emoji takes two units: 1999 letters and one fish are 2001 units.
        const QString longer = QString(1999, QLatin1Char('a')) + QStringLiteral("🐟");
        QVERIFY(notesCut(longer, false));
        QCOMPARE(notesShown(longer, false).size(), 2000);
        // The second argument stands for notes shown in full. With it set, both functions leave
        // even a text over the limit alone.
        QVERIFY(!notesCut(longer, true));
        QCOMPARE(notesShown(longer, true), longer);
    }

    // The wind column chooses between the two scales. Each limit belongs to the worse level: 11.9
    // is excellent and 12 is good, 39.9 is caution and 40 is rough. NaN compares false with any
    // limit and must end at rough, while an absent value gives no level at all.
    void windAndWavesRate_data() {
        QTest::addColumn<bool>("wind");
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<std::optional<QString>>("level");
        const auto level = [](const char *l) { return std::optional<QString>(QString::fromLatin1(l)); };
        QTest::newRow("wind 11.9") << true << std::optional<double>(11.9) << level("excellent");
        QTest::newRow("wind 12") << true << std::optional<double>(12) << level("good");
        QTest::newRow("wind 39.9") << true << std::optional<double>(39.9) << level("caution");
        QTest::newRow("wind 40") << true << std::optional<double>(40) << level("rough");
        QTest::newRow("wind nan") << true << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << level("rough");
        QTest::newRow("wind absent") << true << std::optional<double>() << std::optional<QString>();
        QTest::newRow("wave 0.49") << false << std::optional<double>(0.49) << level("excellent");
        QTest::newRow("wave 2.5") << false << std::optional<double>(2.5) << level("rough");
    }
    void windAndWavesRate() {
        QFETCH(bool, wind);
        QFETCH(std::optional<double>, value);
        QFETCH(std::optional<QString>, level);
        QCOMPARE(wind ? conditionLevelWind(value) : conditionLevelWave(value), level);
    }

    void aDayUsesTheServicesLevelOnlyWithItsChips() {
        SiteConditionDay day;
        // A wave height alone gives one computed chip, and 0.6 m rates as good, so the day is good
        // too.
        day.waveHeightM = 0.6;
        QCOMPARE(dayConditionChips(day).size(), 1);
        QCOMPARE(dayConditionLevel(day), std::optional<QString>(QStringLiteral("good")));
        // A level sent without chips is not used: the computed chips decide.
        day.level = QStringLiteral("rough");
        QCOMPARE(dayConditionLevel(day), std::optional<QString>(QStringLiteral("good")));
        // Without a level from the service the worst chip decides, here the wave's caution against
        // two fair ones.
        day.chips = {chip("wind", "fair"), chip("wave", "caution"), chip("current", "fair")};
        day.level.reset();
        QCOMPARE(dayConditionLevel(day), std::optional<QString>(QStringLiteral("caution")));
        // With chips present the service's own level wins, although the worst of those chips is
        // caution.
        day.level = QStringLiteral("good");
        QCOMPARE(dayConditionLevel(day), std::optional<QString>(QStringLiteral("good")));
        // A day without any measurements has no chips and no level, which differs from a calm day
        // rated excellent.
        SiteConditionDay calm;
        QVERIFY(dayConditionChips(calm).isEmpty());
        QVERIFY(!dayConditionLevel(calm));
    }

    void theWorstChipLevel() {
        // An empty level is passed over, leaving excellent as the worst.
        QCOMPARE(worstConditionLevel({chip("wave", ""), chip("wind", "excellent")}), std::optional<QString>(QStringLiteral("excellent")));
        // A level the scale does not know does not outrank a known one, so good wins over
        // "stormy". On its own it is returned as it came, as the next check shows.
        QCOMPARE(worstConditionLevel({chip("wave", "good"), chip("wind", "stormy")}), std::optional<QString>(QStringLiteral("good")));
        QCOMPARE(worstConditionLevel({chip("wave", "stormy")}), std::optional<QString>(QStringLiteral("stormy")));
        QVERIFY(!worstConditionLevel({}));
    }

    void weatherCodesAndArrows() {
        // Codes without a text of their own, such as 58 and 84, fall back to the mixed one. An
        // absent code gives no key, so nothing is shown for it.
        QCOMPARE(weatherCopyKey(56), std::optional<QString>(QStringLiteral("wxDrizzle")));
        QCOMPARE(weatherCopyKey(58), std::optional<QString>(QStringLiteral("wxMixed")));
        QCOMPARE(weatherCopyKey(77), std::optional<QString>(QStringLiteral("wxSnow")));
        QCOMPARE(weatherCopyKey(84), std::optional<QString>(QStringLiteral("wxMixed")));
        QVERIFY(!weatherCopyKey(std::nullopt));
        // Eight sectors of 45 degrees, each centred on its direction, with the lower edge
        // included: 22.5 is the first value of north-east. North wraps round, so 337.4 is still
        // north-west and 337.5 is north again. Negative angles are turned round as well: -90 is
        // 270, west. The arrow brings its own leading space, and no direction gives an empty text.
        QCOMPARE(directionArrow(22.5), QStringLiteral(" ↗"));
        QCOMPARE(directionArrow(337.4), QStringLiteral(" ↖"));
        QCOMPARE(directionArrow(337.5), QStringLiteral(" ↑"));
        QCOMPARE(directionArrow(-90), QStringLiteral(" ←"));
        QCOMPARE(directionArrow(std::nullopt), QString());
    }

    // The steps lie at 420 and 560 and go from three columns straight to five. A width without a
    // bound gets two.
    void theNowRowColumns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("419") << 419.0 << 2;
        QTest::newRow("420") << 420.0 << 3;
        QTest::newRow("559") << 559.0 << 3;
        QTest::newRow("560") << 560.0 << 5;
        QTest::newRow("unbounded") << std::numeric_limits<double>::infinity() << 2;
    }
    void theNowRowColumns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(nowColumns(width), columns);
        // An unbounded width is reckoned as 400, so its cells are (400 - 8) / 2 = 196 wide.
        const double w = std::isfinite(width) ? width : 400;
        // The gaps of 8 between the columns come off first: at 560 with five columns that is (560
        // - 32) / 5 = 105.6.
        QCOMPARE(nowCellWidth(width), (w - (columns - 1) * 8.0) / columns);
    }

    void visibilityTexts() {
        // The unit changes at 1000 exactly; below that whole metres are shown, from there
        // kilometres with one decimal.
        QCOMPARE(SiteConditionsCardState::visibilityText(999, false), QStringLiteral("999 m"));
        QCOMPARE(SiteConditionsCardState::visibilityText(1000, false), QStringLiteral("1.0 km"));
    }

    // Case and surrounding spaces do not matter, but the form is strict: "UTC", a plain sign, the
    // hours and, if given, a colon with two digits of minutes. So "UTC+5:30" is 5 × 60 + 30 = 330,
    // while "UTC+5:3" and "UTC+530" are refused.
    void offsetsParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // -9999: none
        QTest::newRow("UTC") << "UTC" << 0;
        QTest::newRow("spaced") << " utc " << 0;
        QTest::newRow("UTC+0") << "UTC+0" << 0;
        QTest::newRow("utc-03:00") << "utc-03:00" << -180;
        QTest::newRow("UTC+5:30") << "UTC+5:30" << 330;
        QTest::newRow("UTC+5:3") << "UTC+5:3" << -9999;
        QTest::newRow("UTC+530") << "UTC+530" << -9999;
        QTest::newRow("GMT+1") << "GMT+1" << -9999;
        QTest::newRow("name") << "Europe/Paris" << -9999;
        QTest::newRow("unicode minus") << "UTC−05:00" << -9999;
    }
    void offsetsParse() {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        // The table's column is a plain int, so -9999 stands for "no offset" and is turned back
        // into an empty optional here. Zero could not serve, as UTC itself is 0.
        QCOMPARE(parseUtcOffset(text), minutes == -9999 ? std::optional<int>() : std::optional<int>(minutes));
    }

    void offsetsFormat() {
        QCOMPARE(formatUtcOffset(0), QStringLiteral("UTC+00:00"));
        // The sign applies to the whole offset: -330 minutes is minus five hours and thirty
        // minutes, not -6 and +30.
        QCOMPARE(formatUtcOffset(-330), QStringLiteral("UTC-05:30"));
        QCOMPARE(formatUtcOffset(345), QStringLiteral("UTC+05:45"));
    }

    void theSitesClock() {
        // The sun's time moves four minutes for each degree, so longitude 22.5 stands at 90
        // minutes, halfway between these two zones at 60 and 120.
        const QStringList zones{QStringLiteral("UTC+01:00"), QStringLiteral("UTC+02:00")};
        // Both 30 minutes from the solar 90: the first listed wins (no daylight saving in Asia).
        QCOMPARE(siteTimeOffset(QStringLiteral("XX"), QDate(2026, 1, 10), QStringLiteral("Asia"), zones, 10, 22.5), 60);
        // A European site gets an hour more from 25 March, not on 24 March.
        const QStringList paris{QStringLiteral("UTC+01:00")};
        // The sun's time at 2.3° is about 9 minutes, far from 60, yet the country's one zone is
        // used: the sun only chooses among the zones listed.
        QCOMPARE(siteTimeOffset(QStringLiteral("FR"), QDate(2026, 3, 24), QStringLiteral("Europe"), paris, 48.8, 2.3), 60);
        QCOMPARE(siteTimeOffset(QStringLiteral("FR"), QDate(2026, 3, 25), QStringLiteral("Europe"), paris, 48.8, 2.3), 120);
        // The window's last day is 24 October; on the 25th the extra hour is gone.
        QCOMPARE(siteTimeOffset(QStringLiteral("FR"), QDate(2026, 10, 24), QStringLiteral("Europe"), paris, 48.8, 2.3), 120);
        QCOMPARE(siteTimeOffset(QStringLiteral("FR"), QDate(2026, 10, 25), QStringLiteral("Europe"), paris, 48.8, 2.3), 60);
        // The south: January and December, not June; listed countries never.
        const QStringList sydney{QStringLiteral("UTC+10:00")};
        // The negative latitude turns the season round: January gets 600 + 60 = 660.
        QCOMPARE(siteTimeOffset(QStringLiteral("AU"), QDate(2026, 1, 5), QStringLiteral("Oceania"), sydney, -33, 151), 660);
        QCOMPARE(siteTimeOffset(QStringLiteral("AU"), QDate(2026, 6, 5), QStringLiteral("Oceania"), sydney, -33, 151), 600);
        // The code is trimmed and read in either case. Only its country keeps it at 600, as the
        // date and latitude are those of the row that gained an hour.
        QCOMPARE(siteTimeOffset(QStringLiteral(" za "), QDate(2026, 1, 5), QStringLiteral("Europe"), sydney, -33, 151), 600);
        // Nothing parses: the solar time, rounded, without daylight saving.
        QCOMPARE(siteTimeOffset(QStringLiteral("PT"), QDate(2026, 7, 1), QStringLiteral("Europe"), {QStringLiteral("WET")}, 40, -7.6),
                 -30);
    }

    void whetherTheUserIsMarked() {
        // With equal clocks the distance in longitude decides: 10.0 against 4.0 is 6 degrees and
        // not enough, 10.1 is just over it.
        QVERIFY(!timezoneShowYouLine(10.0, 60, 60, 4.0));
        QVERIFY(timezoneShowYouLine(10.1, 60, 60, 4.0));
        // Measured the short way over the date line: 179 and -174 are 7 degrees apart, not 353.
        QVERIFY(timezoneShowYouLine(179.0, 60, 60, -174.0));
        // Without the user's longitude the clocks alone decide: equal ones give no line, different
        // ones do.
        QVERIFY(!timezoneShowYouLine(std::nullopt, 60, 60, 100.0));
        QVERIFY(timezoneShowYouLine(std::nullopt, 60, 120, 4.0));
    }

    void theDifferenceText() {
        QCOMPARE(timezoneDeltaCopy(60, 60), l10n::t("siteTzSame"));
        // The first offset minus the second: 390 - 60 is 330 minutes, or 5.5 hours later. The
        // number is written with a decimal comma, whatever the language.
        QCOMPARE(timezoneDeltaCopy(390, 60),
                 l10n::t("siteTzLater", {{QStringLiteral("delta"), l10n::t("siteTzNHours", {{QStringLiteral("n"), QStringLiteral("5,5")}})}}));
        // Minus 60 minutes reads as one hour earlier: the sign picks the sentence, and a single
        // hour has its own wording.
        QCOMPARE(timezoneDeltaCopy(0, 60), l10n::t("siteTzEarlier", {{QStringLiteral("delta"), l10n::t("siteTzOneHour")}}));
    }

    void theMapsGeometry() {
        // The bands are 15 degrees wide and counted from -180: 179.9 gives 359.9 / 15, so band 23.
        // At 180 the count would reach 24 and has to wrap to 0, the same meridian as -180.
        QCOMPARE(timezoneSolarBand(180), 0);
        QCOMPARE(timezoneSolarBand(-180), 0);
        QCOMPARE(timezoneSolarBand(179.9), 23);
        // No wrapping here: 180 must land on the right edge and -180 on the left, or a line drawn
        // to the edge would jump across the map.
        QCOMPARE(timezoneLonToX(180, 240), 240.0);
        QCOMPARE(timezoneLonToX(-180, 240), 0.0);
        QCOMPARE(timezoneLatToY(0, 140), 70.0);
    }

    void whatASuggestionCarries() {
        SiteDetail site;
        site.id = QStringLiteral("c1");
        site.name = QStringLiteral("Salt Pier");
        site.countryCode = QStringLiteral("bq");
        site.latitude = 12.086;
        site.longitude = -68.282;
        // Both texts carry six decimals, the form in which the fields are prefilled, so an
        // untouched field has to read back as no change.
        const QString lat = QString::number(*site.latitude, 'f', 6), lon = QString::number(*site.longitude, 'f', 6);
        // The prefilled fields are no change.
        SiteChangeSet set = siteChangedFields(QStringLiteral("BQ"), site, lat, lon, QStringLiteral(" Salt Pier "), QString());
        // The country differs from the site's in case and the name in its outer spaces; neither
        // counts as a change.
        QVERIFY(set.changesNothing());
        QVERIFY(!set.errorKey);
        // One coordinate alone is refused; both emptied change nothing.
        set = siteChangedFields(QString(), site, lat, QString(), site.name, QString());
        QCOMPARE(set.errorKey, std::optional<QString>(QStringLiteral("siteSuggestPinPair")));
        // Emptying both fields does not ask for the position to be removed; it reads the same as
        // leaving them alone.
        QVERIFY(siteChangedFields(QString(), site, QString(), QString(), site.name, QString()).changesNothing());
        // A decimal comma, a degree sign and the typographic minus; another country, upper-cased.
        set = siteChangedFields(QStringLiteral("cw"), site, QStringLiteral("12,5°"), QStringLiteral("−3"), site.name,
                                QStringLiteral("Kralendijk"));
        QCOMPARE(set.latitude, std::optional<double>(12.5));
        QCOMPARE(set.longitude, std::optional<double>(-3));
        QCOMPARE(set.countryCode, std::optional<QString>(QStringLiteral("CW")));
        QCOMPARE(set.region, std::optional<QString>(QStringLiteral("Kralendijk")));
        // A single letter is ignored.
        QVERIFY(!siteChangedFields(QStringLiteral("c"), site, lat, lon, site.name, QString()).countryCode);
        // A site without a position: any two numbers are a change.
        SiteDetail bare;
        bare.name = QStringLiteral("Bare");
        // There is no old position to compare with, so the typed pair is taken as it is.
        set = siteChangedFields(QString(), bare, QStringLiteral("1"), QStringLiteral("2"), bare.name, QString());
        QCOMPARE(set.latitude, std::optional<double>(1));
    }
    // A season with only the climate still draws the chart: every month a stub whose
    // height follows the sea's temperature, coldest lowest; nothing at all is "empty".
    void aClimateOnlySeasonDrawsStubs() {
        // Only the climate is filled in, so a month is marked empty and still has a temperature.
        // That pair of flags is what the loop checks for all twelve.
        SeasonStripState strip;
        SiteSeason season;
        for (int month = 1; month <= 12; ++month) {
            SiteSeasonClimate climate;
            climate.month = month;
            climate.sstC = 10.0 + month; // coldest in January, warmest in December
            season.climate << climate;
        }
        strip.setSeason(season, false, false, false);
        QCOMPARE(strip.mode(), QStringLiteral("chart"));
        const QVariantList months = strip.months();
        QCOMPARE(months.size(), 12);
        for (const QVariant &entry : months) {
            const QVariantMap month = entry.toMap();
            QVERIFY(month.value(QStringLiteral("empty")).toBool());
            QVERIFY(month.value(QStringLiteral("hasTemp")).toBool());
        }
        // The heights are relative to the season's own range: January, the coldest at 11 degrees,
        // gets the lowest stub of 0.22 and not zero, so it stays visible; December at 22 degrees
        // gets the full 1.0.
        QCOMPARE(months.first().toMap().value(QStringLiteral("stub")).toDouble(), 0.22);
        QCOMPARE(months.last().toMap().value(QStringLiteral("stub")).toDouble(), 1.0);
        // The same strip is reused, which shows that a season without data also replaces the chart
        // that was there.
        strip.setSeason(SiteSeason{}, false, false, false);
        QCOMPARE(strip.mode(), QStringLiteral("empty"));
    }
};

PELARVINDE_TEST(SitePageRulesTest)
#include "tst_sitepagerules.moc"
