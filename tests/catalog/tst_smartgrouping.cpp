// The smart grouping rules: which dives are free, calendar gaps across a clock change, the
// gap split, the clusters per country, the date windows of existing trips, and the texts
// and dates of a cluster.
#include "features/catalog/smart/smartgrouping.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "smartfixture.h"
#include "testregistry.h"

#include <QTest>

using namespace smarttest;

namespace {

// Keeps the order of the dives, so a comparison of ids checks sorting as well as membership.
QStringList smartIds(const QList<DiveListItem> &dives) {
    QStringList ids;
    for (const DiveListItem &d : dives) ids << d.id;
    return ids;
}

// One inner list per cluster, in the order returned. The country code is dropped here, so tests
// that care about it check it separately.
QList<QStringList> smartClusterIds(const QList<DiveCluster> &clusters) {
    QList<QStringList> out;
    for (const DiveCluster &c : clusters) out << smartIds(c.dives);
    return out;
}

} // namespace

// Each test opens a ZoneScope before it builds or groups dives, because the rules count local
// calendar days and would otherwise depend on the machine's time zone. The _data functions run
// before their test and outside that scope, so their rows may carry only wall-clock dates and
// times. The fixture names a dive after its March day: day 3 becomes "d3".
class SmartGroupingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freeDivesAreThoseInNoTripAndNotPendingEarliestFirst() {
        ZoneScope zone;
        // The days are out of order on purpose. Index 2 is day 5, which gets a trip, and index 3
        // is day 7, which is pending, so 9 and 3 remain and must come back as d3, d9.
        QList<DiveListItem> dives = divesOnMarchDays({9, 3, 5, 7});
        dives[2].tripId = QStringLiteral("t1");
        dives[3].pending = true;
        QCOMPARE(smartIds(unassignedLiveDives(dives)), QStringList({"d3", "d9"}));
        QVERIFY(unassignedLiveDives({}).isEmpty());
    }

    void calendarGapDays_data() {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<int>("days");
        const auto at = [](int month, int day, int hour, int minute = 0) {
            return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime);
        };
        QTest::newRow("same day") << at(3, 10, 8) << at(3, 10, 22) << 0;
        // One hour apart but on two dates, so the gap is 1; the row above is 14 hours on one date
        // and gives 0.
        QTest::newRow("late and early") << at(3, 10, 23, 30) << at(3, 11, 0, 30) << 1;
        QTest::newRow("three days") << at(3, 10, 22) << at(3, 13, 6) << 3;
        // The sign is kept and dates are still what counts: 56 hours back is -3 days, where whole
        // spans of 24 hours would give -2.
        QTest::newRow("backwards") << at(3, 13, 6) << at(3, 10, 22) << -3;
        // Summer time starts on 31 March 2024 in Amsterdam: that day has 23 hours.
        QTest::newRow("across summer time") << at(3, 29, 12) << at(4, 2, 12) << 4;
        // These four days last 95 hours, so dividing the elapsed time by 24 and rounding down
        // would give 3.
        QTest::newRow("midnight across summer time") << at(3, 30, 0) << at(4, 3, 0) << 4;
        // And ends on 27 October: 25 hours.
        QTest::newRow("across winter time") << at(10, 26, 23, 30) << at(10, 27, 23, 30) << 1;
    }
    void calendarGapDays() {
        ZoneScope zone;
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(int, days);
        // Built again inside the zone: the rows were made before it applied.
        const QDateTime a(first.date(), first.time(), Qt::LocalTime);
        const QDateTime b(second.date(), second.time(), Qt::LocalTime);
        // The slot has the same name and hides the free function inside the class, so the leading
        // :: is needed to reach the one under test.
        QCOMPARE(::calendarGapDays(Instant::fromDateTime(a), Instant::fromDateTime(b)), days);
    }

    // The limit is inclusive: with gap 3, days 1 and 4 stay together and days 1 and 5 split. After
    // a split, a group of fewer than two dives is dropped, which is why several rows expect
    // nothing.
    void gapSplit_data() {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QList<QStringList>>("clusters");
        QTest::newRow("none") << QList<int>{} << 3 << QList<QStringList>{};
        QTest::newRow("one dive") << QList<int>{4} << 3 << QList<QStringList>{};
        QTest::newRow("three days apart stay") << QList<int>{1, 4} << 3 << QList<QStringList>{{"d1", "d4"}};
        QTest::newRow("four days apart split") << QList<int>{1, 5} << 3 << QList<QStringList>{};
        // The gap is measured from the previous dive, not from the first of the cluster: 1 to 10
        // is nine days, but each step is three.
        QTest::newRow("a chain of days 1 4 7 10") << QList<int>{1, 4, 7, 10} << 3
                                                  << QList<QStringList>{{"d1", "d4", "d7", "d10"}};
        // Day 10 is 8 days after day 2 and 10 days before day 20, so it stands alone and appears
        // in neither cluster.
        QTest::newRow("a lone dive between") << QList<int>{1, 2, 10, 20, 21} << 3
                                             << QList<QStringList>{{"d1", "d2"}, {"d20", "d21"}};
        QTest::newRow("gap of one") << QList<int>{1, 2, 4, 5} << 1 << QList<QStringList>{{"d1", "d2"}, {"d4", "d5"}};
        QTest::newRow("wide gap") << QList<int>{1, 20} << 30 << QList<QStringList>{{"d1", "d20"}};
    }
    void gapSplit() {
        ZoneScope zone;
        QFETCH(QList<int>, days);
        QFETCH(int, gap);
        QFETCH(QList<QStringList>, clusters);
        QCOMPARE(smartClusterIds(clusterUnassignedByGap(divesOnMarchDays(days), gap)), clusters);
    }

    // With no gap allowed a cluster is one local day; every 37 minutes through the weeks of
    // both clock changes and across 1970, in zones east and west, the clusters hold exactly
    // the dives that Qt puts on the same local date.
    void clustersFollowTheLocalDateAcrossClockChanges() {
        for (const char *zoneName : {"Europe/Amsterdam", "America/St_Johns", "Australia/Lord_Howe"}) {
            ZoneScope zone(zoneName);
            QList<DiveListItem> dives;
            // The third week runs from before 1970 to after it, and the fourth lies wholly before
            // it. Their negative milliseconds catch a day number that is rounded towards zero
            // instead of down.
            for (const QDate from : {QDate(2024, 3, 27), QDate(2024, 10, 23), QDate(1969, 12, 29), QDate(1965, 7, 1)}) {
                const qint64 start = QDateTime(from, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
                // 39 steps of 37 minutes make 24 hours and 3 minutes, so the times of day shift by
                // three minutes from day to day and land at varying distances from local midnight.
                for (qint64 at = start; at < start + 7 * 86'400'000LL; at += 37 * 60'000LL) {
                    DiveListItem d;
                    d.id = QString::number(at);
                    d.startedAt = Instant::fromMsecs(at, false);
                    dives << d;
                }
            }
            QList<QStringList> expected;
            // Starts out invalid and so differs from every real date. The first dive therefore
            // opens a list before last() is called on it.
            QDate day;
            // The weeks above were added out of order, with 1965 last. This loop compares a dive
            // only with the one before it, so it needs the earliest-first order that this call
            // gives.
            for (const DiveListItem &d : unassignedLiveDives(dives)) {
                const QDate local = d.startedAt.toDateTime().date();
                if (local != day) expected << QStringList();
                expected.last() << d.id;
                day = local;
            }
            // A cluster needs at least two dives, so a local day holding a single one must not be
            // expected.
            expected.removeIf([](const QStringList &ids) { return ids.size() < 2; });
            QCOMPARE(smartClusterIds(clusterUnassignedByGap(dives, 0)), expected);
        }
    }

    void twoDivesOnOneDayFormOneClusterForAnyGap() {
        ZoneScope zone;
        const QList<DiveListItem> dives{dive("a", QDate(2024, 3, 2), QTime(9, 0)),
                                        dive("b", QDate(2024, 3, 2), QTime(14, 0))};
        // Both dives share a date, so their gap is 0 and fits within each of these limits.
        for (int gap : {1, 3, 30}) QCOMPARE(clusterUnassignedByGap(dives, gap).size(), 1);
    }

    void filedAndPendingDivesAreNeverProposed() {
        ZoneScope zone;
        QList<DiveListItem> dives = divesOnMarchDays({1, 2, 3});
        dives[1].tripId = QStringLiteral("t1");
        dives[2].pending = true;
        // Day 2 is filed and day 3 is pending, which leaves only d1, too few for a cluster.
        QVERIFY(clusterUnassignedByGap(dives, 3).isEmpty());
        QVERIFY(clusterUnassignedByCountryAndGap(dives, 3).isEmpty());
        CatalogGroup trip;
        trip.startedOn = localAt(QDate(2024, 3, 1), QTime(0, 0));
        // Without an end the window runs up to midnight at the start of 3 March. Day 2 lies inside
        // it, so its trip id alone keeps it out.
        QCOMPARE(smartIds(divesInTripWindow(trip, dives)), QStringList({"d1"}));
    }

    void countryClustersTakeTrimmedUpperCaseCodesAndSortByFirstDive() {
        ZoneScope zone;
        // " nl " joins "NL" after trimming and upper-casing. "NLD", "N", the empty code and the
        // absent one are not two letters long and get no country cluster.
        const QList<DiveListItem> dives{
            dive("nl1", QDate(2024, 3, 2), QTime(9, 0), " nl "), dive("be1", QDate(2024, 3, 1), QTime(9, 0), "BE"),
            dive("nl2", QDate(2024, 3, 3), QTime(9, 0), "NL"),   dive("be2", QDate(2024, 3, 2), QTime(15, 0), "be"),
            dive("x1", QDate(2024, 3, 2), QTime(10, 0), "NLD"),  dive("x2", QDate(2024, 3, 2), QTime(11, 0), "N"),
            dive("x3", QDate(2024, 3, 2), QTime(12, 0), ""),     dive("x4", QDate(2024, 3, 2), QTime(13, 0))};
        const QList<DiveCluster> clusters = clusterUnassignedByCountryAndGap(dives, 3);
        // The first NL dive is listed first, but BE starts on 1 March and NL on 2 March, so BE
        // leads.
        QCOMPARE(smartClusterIds(clusters), (QList<QStringList>{{"be1", "be2"}, {"nl1", "nl2"}}));
        QCOMPARE(clusters[0].countryCode, std::optional<QString>(QStringLiteral("BE")));
        QCOMPARE(clusters[1].countryCode, std::optional<QString>(QStringLiteral("NL")));
        // Left out per country, they are still free for the gap clusters.
        const QList<DiveCluster> byGap = clusterUnassignedByGap(dives, 3);
        // All eight dives fall on 1 to 3 March, so by gap alone they form one cluster across
        // countries, which carries no code.
        QCOMPARE(byGap.size(), 1);
        QVERIFY(smartIds(byGap[0].dives).contains(QStringLiteral("x3")));
        QVERIFY(!byGap[0].countryCode);
    }

    // The trip runs from 10 to 12 March. Its window opens at 00:00 one day before the start,
    // inclusive, and closes at 00:00 two days after the last day, exclusive: 9 March up to 14
    // March. Without an end the start counts as the last day, so it closes at 12 March.
    void tripWindow_data() {
        QTest::addColumn<bool>("withEnd");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("inside");
        const auto at = [](int day, int hour, int minute = 0) {
            return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
        };
        QTest::newRow("a day before opens it") << true << at(9, 0) << true;
        QTest::newRow("just before") << true << at(8, 23, 59) << false;
        QTest::newRow("last day's evening") << true << at(12, 22) << true;
        QTest::newRow("two days after, a minute short") << true << at(13, 23, 59) << true;
        QTest::newRow("two days after closes it") << true << at(14, 0) << false;
        QTest::newRow("start only, a minute short") << false << at(11, 23, 59) << true;
        QTest::newRow("start only, closed") << false << at(12, 0) << false;
        QTest::newRow("start only, opened") << false << at(9, 0) << true;
    }
    void tripWindow() {
        ZoneScope zone;
        QFETCH(bool, withEnd);
        QFETCH(QDateTime, at);
        QFETCH(bool, inside);
        CatalogGroup trip;
        trip.kind = QStringLiteral("trip");
        trip.startedOn = localAt(QDate(2024, 3, 10), QTime(0, 0));
        if (withEnd) trip.endedOn = localAt(QDate(2024, 3, 12), QTime(0, 0));
        const DiveListItem d = dive("d", at.date(), at.time());
        QCOMPARE(divesInTripWindow(trip, {d}).size(), inside ? 1 : 0);
        // Without a start there is no window, even in the rows where the end is still set.
        trip.startedOn.reset();
        QVERIFY(divesInTripWindow(trip, {d}).isEmpty());
    }

    void aClusterIsNamedAndDatedByItsFirstAndLastDive() {
        ZoneScope zone;
        QList<DiveListItem> dives = divesOnMarchDays({1, 2, 3, 4});
        // With no site name the preview falls back to the dive's number label, here for number 7.
        dives[1].siteName.reset();
        dives[1].number = 7;
        DiveCluster cluster{dives, std::nullopt};
        // Expected texts go through the same date format and copy lookup as the code under test,
        // so a change of wording does not break the test.
        const QString start = formatDate(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
        const QString end = formatDate(QDateTime(QDate(2024, 3, 4), QTime(10, 0)));
        const CopyArgs dates{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
        QCOMPARE(smartClusterName(cluster), l10n::t("smartTripName", dates));
        QCOMPARE(smartClusterTitle(cluster),
                 l10n::t("smartTripClusterLabel",
                         {{QStringLiteral("count"), QStringLiteral("4")}, {QStringLiteral("start"), start},
                          {QStringLiteral("end"), end}}));
        const QString numbered = l10n::t("diveNumberLabel", {{QStringLiteral("number"), QStringLiteral("7")}});
        // Only the first three dives are named; the ellipsis stands for the fourth.
        QCOMPARE(smartClusterPreview(cluster),
                 QStringLiteral("Site d1 · ") + numbered + QStringLiteral(" · Site d3 · …"));
        // A country code switches the name to the text with a country, which receives the code
        // itself.
        cluster.countryCode = QStringLiteral("EG");
        QCOMPARE(smartClusterName(cluster),
                 l10n::t("smartTripCountryName", {{QStringLiteral("country"), QStringLiteral("EG")},
                                                  {QStringLiteral("start"), start},
                                                  {QStringLiteral("end"), end}}));
        // A late dive keeps its own local day.
        cluster.dives.last().startedAt = localAt(QDate(2024, 3, 4), QTime(23, 30));
        // 23:30 on 4 March must still end the trip on the 4th, not spill over into the 5th.
        const SmartTripDays days = smartClusterTripDays(cluster);
        QCOMPARE(days.startedOn.toIsoDay(), QStringLiteral("2024-03-01"));
        QCOMPARE(days.endedOn.toIsoDay(), QStringLiteral("2024-03-04"));
    }
};

PELARVINDE_TEST(SmartGroupingTest)
#include "tst_smartgrouping.moc"
