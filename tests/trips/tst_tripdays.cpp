// Trip days as the diver's local calendar days, the trip's span and figures, the members
// built from moments, and the zoom the trip map suggests.
#include "features/trips/tripdays.h"
#include "features/trips/tripmapcanvas.h"
#include "testregistry.h"

#include <QTest>
#include <ctime>

namespace {

// Local time in a zone with summer time for the length of a test.
class TripZoneScope {
public:
    // TZ belongs to the whole process, so only one zone can hold at a time. Scopes used one after
    // another each need a block of their own, so that the first is undone before the next begins.
    explicit TripZoneScope(const char *zone)
        : m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // Changing the environment alone is not enough: the C library keeps the zone it has read
        // until tzset() reads TZ again.
        tzset();
    }
    // Runs on the early return of a failed QCOMPARE too, so a failing test does not leave its zone
    // to the tests after it.
    ~TripZoneScope() {
        // qgetenv gives an empty array for an unset TZ as well as for an empty one, so both end up
        // unset here.
        if (m_old.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

// The text must parse: the result is dereferenced without a check.
Instant tripUtc(const char *iso) {
    return *Instant::parseIso(QString::fromLatin1(iso));
}

// Sets only the id, kind and time. The default kind is not a dive, so tripMembers makes no member
// from such a moment; tests fill in dive id, place or cover themselves.
TripMoment tripMomentAt(const QString &id, const char *iso, const QString &kind = QStringLiteral("surface")) {
    TripMoment m;
    m.id = id;
    m.kind = kind;
    m.occurredAt = tripUtc(iso);
    return m;
}

} // namespace

class TripDaysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void momentsAcrossMidnightFallOnTwoDaysHereAndOneThere() {
        // Both moments lie on 10 June in UTC, so taking days from the UTC date would give one day
        // in Amsterdam and fail.
        const QList<TripMoment> moments{tripMomentAt(QStringLiteral("a"), "2024-06-10T21:30:00Z"),
                                        tripMomentAt(QStringLiteral("b"), "2024-06-10T22:30:00Z")};
        {
            // 23:30 and 00:30 in Amsterdam (summer time, UTC+2).
            TripZoneScope zone("Europe/Amsterdam");
            const QList<QDate> momentDays = tripMomentDays(moments);
            // One date comes back per moment, in the moments' order. Repeats stay in until
            // tripDistinctDays folds them, as in the New York case below.
            QCOMPARE(momentDays, (QList<QDate>{QDate(2024, 6, 10), QDate(2024, 6, 11)}));
            QCOMPARE(tripDistinctDays(momentDays), momentDays);
        }
        {
            // 17:30 and 18:30 in New York: one day.
            TripZoneScope zone("America/New_York");
            QCOMPARE(tripDistinctDays(tripMomentDays(moments)), QList<QDate>{QDate(2024, 6, 10)});
        }
    }

    // The night the clocks change: a moment before it and one after, each on its own local day.
    void momentsAroundAClockChangeFallOnTheirLocalDays_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QDate>("firstDay");
        QTest::addColumn<QDate>("secondDay");
        // 00:30 on 31 March in winter time (UTC+1), then 00:30 on 1 April in summer time (UTC+2).
        QTest::newRow("spring") << "2024-03-30T23:30:00Z" << "2024-03-31T22:30:00Z" << QDate(2024, 3, 31)
                                << QDate(2024, 4, 1);
        // 23:30 on 26 October in summer time, then 23:30 on 27 October in winter time.
        QTest::newRow("autumn") << "2024-10-26T21:30:00Z" << "2024-10-27T22:30:00Z" << QDate(2024, 10, 26)
                                << QDate(2024, 10, 27);
    }
    void momentsAroundAClockChangeFallOnTheirLocalDays() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QDate, firstDay);
        QFETCH(QDate, secondDay);
        TripZoneScope zone("Europe/Amsterdam");
        // qPrintable points into a temporary that lasts until the end of this statement, which is
        // long enough because tripMomentAt parses the text at once.
        const QList<TripMoment> moments{tripMomentAt(QStringLiteral("a"), qPrintable(before)),
                                        tripMomentAt(QStringLiteral("b"), qPrintable(after))};
        // The moments are 23 hours apart in spring and 25 in autumn. Keeping the first one's UTC
        // offset for both would put the second on 31 March instead of 1 April, and on 28 October
        // instead of 27.
        QCOMPARE(tripMomentDays(moments), (QList<QDate>{firstDay, secondDay}));
    }

    void aSpanAcrossTheClockChangeCountsCalendarDays_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("moment");
        // Qt Test checks each value's type against its column, hence the qint64(...) around the
        // numbers in the rows.
        QTest::addColumn<qint64>("days");
        // The clocks go forward on 31 March 2024 and back on 27 October 2024.
        QTest::newRow("spring") << "2024-03-29" << "2024-04-01T10:00:00Z" << qint64(4);
        // Both ends count: 25, 26, 27 and 28 October make four days.
        QTest::newRow("autumn") << "2024-10-25" << "2024-10-28T10:00:00Z" << qint64(4);
        // Local midnight is 22:00 UTC the day before, so 24.5 hours pass within this 25-hour day.
        // Dividing elapsed time by 24 hours would count a second day.
        QTest::newRow("same day") << "2024-10-27" << "2024-10-27T22:30:00Z" << qint64(1);
    }
    void aSpanAcrossTheClockChangeCountsCalendarDays() {
        QFETCH(QString, start);
        QFETCH(QString, moment);
        QFETCH(qint64, days);
        // Must come before the parsing below, since a bare date is read in the zone of that
        // moment.
        TripZoneScope zone("Europe/Amsterdam");
        // A trip date reads as local midnight of that date.
        const Instant startedOn = *Instant::parseIso(start);
        const Instant at = *Instant::parseIso(moment);
        QCOMPARE(tripDayCount({at}, startedOn, std::nullopt, true), days);
        // The later instant goes first here.
        QCOMPARE(tripSpanDays(at, startedOn), days);
    }

    void aTripWithoutValuesCountsByItsDives() {
        // With no moments and no dates, the last argument decides alone: false gives 0 days, true
        // gives 1.
        QCOMPARE(tripDayCount({}, std::nullopt, std::nullopt, false), qint64(0));
        QCOMPARE(tripDayCount({}, std::nullopt, std::nullopt, true), qint64(1));
        const TripSpan span = tripSpanBounds({}, std::nullopt, std::nullopt);
        QVERIFY(!span.first && !span.second);
        const Instant only = *Instant::parseIso(QStringLiteral("2024-05-01"));
        // A start date by itself makes one day, even with the last argument false.
        QCOMPARE(tripDayCount({}, only, std::nullopt, false), qint64(1));
    }

    void membersComeFromDiveMomentsElseFromTheTripsDives() {
        DiveListItem known;
        known.id = QStringLiteral("d1");
        known.hasProfile = true;
        // The only site id among the members. The place "Blue Hole" has no id and adds nothing, so
        // the site count below is 1, not 2.
        known.siteId = QStringLiteral("s1");
        known.tripId = QStringLiteral("t1");
        DiveListItem other;
        other.id = QStringLiteral("d9");
        other.tripId = QStringLiteral("t2");
        TripMoment unknown = tripMomentAt(QStringLiteral("m2"), "2024-06-10T09:00:00Z", QStringLiteral("dive"));
        unknown.diveId = QStringLiteral("d2");
        unknown.place = QStringLiteral("  Blue Hole ");
        // Without a dive id, the member built from this moment takes the moment's own id, m3.
        TripMoment noId = tripMomentAt(QStringLiteral("m3"), "2024-06-10T14:00:00Z", QStringLiteral("dive"));
        TripMoment first = tripMomentAt(QStringLiteral("m1"), "2024-06-09T09:00:00Z", QStringLiteral("dive"));
        first.diveId = QStringLiteral("d1");
        const QList<TripMoment> moments{first, unknown, noId,
                                        tripMomentAt(QStringLiteral("s"), "2024-06-10T12:00:00Z")};
        // Members follow the order of the dive moments. d1 is found among the handed-in dives and
        // keeps their details, d2 and m3 are built, and d9 stays out because it belongs to t2.
        const QList<DiveListItem> members = tripMembers(moments, {known, other}, QStringLiteral("t1"));
        QCOMPARE(members.size(), 3);
        QCOMPARE(members[0].id, QStringLiteral("d1"));
        QVERIFY(members[0].hasProfile);
        // Built from the moment: its place as the site name, this trip as its trip.
        QCOMPARE(members[1].id, QStringLiteral("d2"));
        // The spaces around the place are kept as they came.
        QCOMPARE(members[1].siteName, std::optional<QString>(QStringLiteral("  Blue Hole ")));
        QCOMPARE(members[1].tripId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(members[2].id, QStringLiteral("m3"));
        // Site ids when some member has one.
        QCOMPARE(tripSiteCount(members), qint64(1));
        // No dive moments: the handed-in dives of this trip.
        const QList<DiveListItem> filed =
            tripMembers({tripMomentAt(QStringLiteral("s"), "2024-06-10T12:00:00Z")}, {known, other}, QStringLiteral("t1"));
        QCOMPARE(filed.size(), 1);
        QCOMPARE(filed[0].id, QStringLiteral("d1"));
        // A moment is found by its dive's id too: d2 leads to m2.
        QCOMPARE(tripMomentById(moments, QStringLiteral("d2"))->id, QStringLiteral("m2"));
        QVERIFY(!tripMomentById(moments, QStringLiteral("nothing")));
    }

    void coversPreferADivesPhotoAndReadTheMediaId() {
        TripMoment surface = tripMomentAt(QStringLiteral("s"), "2024-06-10T08:00:00Z");
        surface.coverUrl = QStringLiteral("https://example.org/beach.jpg");
        TripMoment dive = tripMomentAt(QStringLiteral("d"), "2024-06-10T10:00:00Z", QStringLiteral("dive"));
        dive.photoCount = 2;
        dive.coverUrl = QStringLiteral("http://127.0.0.1/media/abc-1/content?variant=card");
        // The surface moment is earlier and first in the list, yet the dive's cover wins; on its
        // own, the surface cover is used.
        QCOMPARE(tripDayCoverUrl({surface, dive}), dive.coverUrl);
        QCOMPARE(tripDayCoverUrl({surface}), surface.coverUrl);
        // The id is the path part between /media/ and /content; the query is left out. An address
        // without that shape, or no address, gives none.
        QCOMPARE(tripCoverMediaId(dive.coverUrl), std::optional<QString>(QStringLiteral("abc-1")));
        QVERIFY(!tripCoverMediaId(surface.coverUrl));
        QVERIFY(!tripCoverMediaId(std::nullopt));
    }

    void theMapSuggestsAZoomForTheExtent_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("zoom");
        // A single pin has no extent, and zero must still give a usable zoom.
        QTest::newRow("one pin") << 0.0 << 12;
        QTest::newRow("a bay") << 0.05 << 11;
        // Doubling the extent from 0.05 to 0.1 drops the zoom by two, from 11 to 9.
        QTest::newRow("a coast") << 0.1 << 9;
        QTest::newRow("a country") << 10.0 << 5;
        QTest::newRow("an ocean") << 60.0 << 2;
    }
    void theMapSuggestsAZoomForTheExtent() {
        QFETCH(double, span);
        QFETCH(int, zoom);
        QCOMPARE(tripMapSuggestedZoom(span), zoom);
    }
};

// Q_OBJECT in a .cpp file needs its moc output included after the class, as below.
PELARVINDE_TEST(TripDaysTest)
#include "tst_tripdays.moc"
