/*
 * Checks that surfaceIntervalMinutes gives the gap between one dive's end and the next one's start
 * in whole minutes, rounded down, or nothing when the gap is negative, longer than 12 hours or has
 * no earlier dive.
 */
#include "features/dive_edit/editor/surfaceinterval.h"
#include "testregistry.h"

class SurfaceIntervalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minutes_data() {
        QTest::addColumn<qint64>("gapSeconds");
        QTest::addColumn<qint64>("minutes"); // -1: none
        QTest::newRow("exactly 12 hours") << qint64(12 * 3600) << qint64(720);
        QTest::newRow("a second more") << qint64(12 * 3600 + 1) << qint64(-1);
        QTest::newRow("59 seconds") << qint64(59) << qint64(0);
        QTest::newRow("back to back") << qint64(0) << qint64(0);
        // 5459 s is 90 full minutes and 59 s over; the remainder is dropped.
        QTest::newRow("1 h 30 min 59 s") << qint64(5459) << qint64(90);
        QTest::newRow("overlapping dives") << qint64(-60) << qint64(-1);
    }
    void minutes() {
        QFETCH(qint64, gapSeconds);
        QFETCH(qint64, minutes);
        const Instant previousEnd = Instant::fromMsecs(1'700'000'000'000, false);
        const auto got = surfaceIntervalMinutes(previousEnd, previousEnd.addSecs(gapSeconds));
        if (minutes < 0)
            QVERIFY(!got);
        else
            QCOMPARE(got, minutes);
    }

    void noPreviousDive() { QVERIFY(!surfaceIntervalMinutes(std::nullopt, Instant::fromMsecs(0))); }

    void oneMicrosecondPastTwelveHours() {
        const Instant end = Instant::fromMsecs(1'700'000'000'000);
        // Twelve hours is 43,200,000,000 microseconds. Cutting the gap to seconds or minutes
        // before the limit check would let this one pass as 720.
        QVERIFY(!surfaceIntervalMinutes(end, end.addMicros(43'200'000'001)));
    }
};

PELARVINDE_TEST(SurfaceIntervalTest)
#include "tst_surfaceinterval.moc"
