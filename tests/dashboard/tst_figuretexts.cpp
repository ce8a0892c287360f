/*
 * Checks the functions that turn figures into words for the dashboard and the statistics page, and
 * the rules for the getting-started steps and their hidden flag. Nothing is drawn here: values go
 * in and texts, keys or lists come out. The texts depend on the language bound in UiCopy, which is
 * shared state, so a slot that switches to Dutch binds English again before it goes on.
 * Preferences are kept in a fake platform.
 */
#include "data/dateformat.h"
#include "features/dashboard/overview/dashboardpagestate.h"
#include "features/dashboard/overview/gettingstarted.h"
#include "features/dashboard/stats/statspagestate.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

using l10n::t;
using testing::FakePlatform;

class FigureTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each greeting is tested at both ends of its range: morning up to hour 11, afternoon from 12
    // to 17, evening from 18. Only the hour is passed, so 11:59 is simply 11.
    void greetingFollowsTheLocalHour_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("key");
        QTest::newRow("midnight") << 0 << "goodMorning";
        QTest::newRow("11:59") << 11 << "goodMorning";
        QTest::newRow("12:00") << 12 << "goodAfternoon";
        QTest::newRow("17:59") << 17 << "goodAfternoon";
        QTest::newRow("18:00") << 18 << "goodEvening";
        QTest::newRow("23:00") << 23 << "goodEvening";
    }
    void greetingFollowsTheLocalHour() {
        QFETCH(int, hour);
        QFETCH(QString, key);
        QCOMPARE(QString::fromLatin1(dashboardtexts::greetingKey(hour)), key);
    }

    // Durations come in seconds and are cut down to whole minutes, so 59 is 0 min and 3900 is one
    // hour and 300 / 60 = 5 minutes.
    void durations() {
        QCOMPARE(dashboardtexts::durationLabel(0), QStringLiteral("0 min"));
        QCOMPARE(dashboardtexts::durationLabel(59), QStringLiteral("0 min"));
        QCOMPARE(dashboardtexts::durationLabel(3600), QStringLiteral("1 h 0 min"));
        QCOMPARE(dashboardtexts::durationLabel(3900), QStringLiteral("1 h 5 min"));
        UiCopy::bind(QStringLiteral("nl"));
        QCOMPARE(dashboardtexts::durationLabel(3900), QStringLiteral("1 u 5 min"));
        // The checks that follow, here and in later slots, expect English.
        UiCopy::bind(QStringLiteral("en"));
        QCOMPARE(statstexts::durationLabel(59), QStringLiteral("0 min"));
        QCOMPARE(statstexts::durationLabel(3600),
                 t("durationHoursMinutes", {{QStringLiteral("h"), QStringLiteral("1")}, {QStringLiteral("m"), QStringLiteral("0")}}));
        // 5400 s is 90 minutes, split into 1 h and 30 min.
        QCOMPARE(statstexts::durationLabel(5400),
                 t("durationHoursMinutes", {{QStringLiteral("h"), QStringLiteral("1")}, {QStringLiteral("m"), QStringLiteral("30")}}));
    }

    void monthLabelsFollowTheLanguage() {
        QCOMPARE(dashboardtexts::monthLabel(QStringLiteral("2025-03")), QStringLiteral("Mar"));
        UiCopy::bind(QStringLiteral("nl"));
        QCOMPARE(dashboardtexts::monthLabel(QStringLiteral("2025-03")), QStringLiteral("mrt"));
        UiCopy::bind(QStringLiteral("en"));
        // A month that does not exist leaves the part after the dash, and a text without a dash
        // comes back whole.
        QCOMPARE(dashboardtexts::monthLabel(QStringLiteral("2025-13")), QStringLiteral("13"));
        QCOMPARE(dashboardtexts::monthLabel(QStringLiteral("2025")), QStringLiteral("2025"));
    }

    // Bounds are in metres and converted for imperial units: 10 m is 32.8 ft, shown as 33, and 40
    // m is 131.2 ft, shown as 131. A closed band shows bare numbers, while the open one carries
    // its unit.
    void depthBands_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi"); // below 0: the open band
        QTest::addColumn<bool>("imperial");
        QTest::addColumn<QString>("label");
        QTest::newRow("0-10 m") << 0.0 << 10.0 << false << QStringLiteral("0\u201310");
        QTest::newRow("40 m+") << 40.0 << -1.0 << false << QStringLiteral("40 m+");
        QTest::newRow("0-33 ft") << 0.0 << 10.0 << true << QStringLiteral("0\u201333");
        QTest::newRow("131 ft+") << 40.0 << -1.0 << true << QStringLiteral("131 ft+");
    }
    void depthBands() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, imperial);
        QFETCH(QString, label);
        StatsDepthBandView band;
        band.loM = lo;
        // An upper bound that is left unset makes the band open.
        if (hi >= 0) band.hiM = hi;
        QCOMPARE(statstexts::bandLabel(band, imperial), label);
    }

    void sacShowsLitresWithOneDecimal() {
        // The figure comes in thousandths of a litre per minute; 15460 is 15.46 and rounds to
        // 15.5.
        QCOMPARE(statstexts::sacText(18000), QStringLiteral("18.0 l/min"));
        QCOMPARE(statstexts::sacText(15460), QStringLiteral("15.5 l/min"));
    }

    // Up to 48 samples are kept as they are; one more and they are averaged by calendar month.
    void gasTrendsBucketFromFortyNineSamples() {
        QList<statstexts::TrendSample> samples;
        // One sample a day from 1 April, each with its day number as value: 0 to 29 fall in April
        // and 30 to 47 in May.
        for (int i = 0; i < 48; ++i)
            samples.append({QDateTime(QDate(2023, 4, 1).addDays(i), QTime(10, 0)), double(i)});
        QCOMPARE(statstexts::bucketGasTrend(samples).size(), 48);
        QCOMPARE(statstexts::trendLabels(samples).first(), formatMonthDay(samples.first().at));
        // The 49th sample tips the list into monthly buckets and opens a third month, June.
        samples.append({QDateTime(QDate(2023, 6, 20), QTime(10, 0)), 100.0});
        const QList<statstexts::TrendSample> months = statstexts::bucketGasTrend(samples);
        QCOMPARE(months.size(), 3);
        // A bucket is dated to midnight on the first of its month, whatever days its samples fall
        // on.
        QCOMPARE(months[0].at, QDateTime(QDate(2023, 4, 1), QTime(0, 0)));
        QCOMPARE(months[0].value, 14.5); // days 0..29 of April
        QCOMPARE(months[2].at.date(), QDate(2023, 6, 1));
        // Three points get the numeric form of the date; thirteen, like the 48 above, get the
        // other one.
        QCOMPARE(statstexts::trendLabels(months)[0], formatNumericMonthDay(months[0].at));
        // Shrinking drops the tail, so samples 0 to 12 remain with their dates unchanged.
        samples.resize(13);
        QCOMPARE(statstexts::trendLabels(samples)[0], formatMonthDay(samples[0].at));
    }

    // A known two-letter code, even in lower case, takes its name from the table over the one the
    // service sent. A code the table lacks, or one of three letters, keeps the service's name.
    void countryNamesComeFromTheTable() {
        StatsCountryRankView nl{QStringLiteral("nl"), QStringLiteral("service name"), 3};
        QVERIFY(statstexts::countryName(nl) != QStringLiteral("service name"));
        StatsCountryRankView unknown{QStringLiteral("QQ"), QStringLiteral("Elsewhere"), 1};
        QCOMPARE(statstexts::countryName(unknown), QStringLiteral("Elsewhere"));
        StatsCountryRankView longer{QStringLiteral("NLD"), QStringLiteral("Nederland"), 1};
        QCOMPARE(statstexts::countryName(longer), QStringLiteral("Nederland"));
    }

    void gettingStartedSteps() {
        DashboardView fresh;
        // The leading colons are needed because this slot has the same name and would hide the
        // free function.
        auto steps = ::gettingStartedSteps(fresh, false);
        QCOMPARE(steps.size(), 4);
        for (const auto &[step, done] : steps)
            QVERIFY(!done);
        DashboardView lastOnly;
        // A last dive is enough to complete the dive step, even while the dive count is still 0.
        lastOnly.lastDive = DashboardLastDiveView{};
        QVERIFY(::gettingStartedSteps(lastOnly, false)[1].second);
        DashboardView counted;
        counted.stats.diveCount = 1;
        counted.buddyAccepted = 1;
        steps = ::gettingStartedSteps(counted, true);
        // Steps are looked up by position, so their order is part of what is checked here. Step 2
        // stays open because nothing above completes it.
        QVERIFY(steps[0].second && steps[1].second && !steps[2].second && steps[3].second);
    }

    void theHiddenFlagIsPerAccountAndOnlyTrue() {
        FakePlatform platform;
        // A blank or absent account id gives the bare key; otherwise the id is trimmed and
        // appended.
        QCOMPARE(gettingStartedHiddenKey(QStringLiteral("  ")), QStringLiteral("getting_started_hidden"));
        QCOMPARE(gettingStartedHiddenKey(std::nullopt), QStringLiteral("getting_started_hidden"));
        QCOMPARE(gettingStartedHiddenKey(QStringLiteral(" u7 ")), QStringLiteral("getting_started_hidden_u7"));
        QVERIFY(!loadGettingStartedHidden(QStringLiteral("u7")));
        // A stored false must read as not hidden, so having the key is not enough.
        platform.preferences.setValue(QStringLiteral("getting_started_hidden_u8"), false);
        saveGettingStartedHidden(QStringLiteral("u7"));
        QVERIFY(loadGettingStartedHidden(QStringLiteral("u7")));
        QVERIFY(!loadGettingStartedHidden(QStringLiteral("u8")));
        QCOMPARE(platform.preferences.value(QStringLiteral("getting_started_hidden_u7")), QVariant(true));
    }

private:
    // Lives as long as the test object, so that slots without a platform of their own run with one
    // in place.
    FakePlatform m_platform;
};

PELARVINDE_TEST(FigureTextsTest)
#include "tst_figuretexts.moc"
