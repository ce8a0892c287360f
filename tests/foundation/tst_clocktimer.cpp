#include "fakeplatform.h"
#include "platform/clock.h"
#include "testregistry.h"

#include <memory>

class ClockTimerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void waitsRunAsTheTestClockPassesThem() {
        testing::ManualClock clock;
        QStringList ran;
        QObject context;
        auto gone = std::make_unique<QObject>();
        clock.callAfter(30, &context, [&] { ran << "30"; });
        clock.callAfter(10, &context, [&] { ran << "10"; });
        clock.callAfter(10, nullptr, [&] { ran << "10 again"; });
        clock.callAfter(20, gone.get(), [&] { ran << "gone"; });
        gone.reset();
        clock.advanceMs(9);
        QVERIFY(ran.isEmpty());
        clock.advanceMs(25);
        QCOMPARE(ran, (QStringList{"10", "10 again", "30"}));
        QCOMPARE(clock.pendingWaits(), 0);
    }

    void aWaitScheduledByAWaitRunsWhenItsTimeComes() {
        testing::ManualClock clock;
        QStringList ran;
        clock.callAfter(10, nullptr, [&] {
            ran << QString::number(clock.nowMs() % 1000);
            clock.callAfter(5, nullptr, [&] { ran << QString::number(clock.nowMs() % 1000); });
        });
        clock.advanceMs(100);
        QCOMPARE(ran, (QStringList{"10", "15"}));
    }

    void aTimerStartsAfreshAndStops() {
        testing::FakePlatform platform;
        QObject owner;
        int fired = 0;
        platform::ClockTimer timer(&owner, [&] { ++fired; });
        timer.start(100);
        platform.clock.advanceMs(60);
        timer.start(100); // the first wait no longer counts
        platform.clock.advanceMs(60);
        QCOMPARE(fired, 0);
        QVERIFY(timer.isActive());
        platform.clock.advanceMs(40);
        QCOMPARE(fired, 1);
        QVERIFY(!timer.isActive());
        timer.start(10);
        timer.stop();
        platform.clock.advanceMs(20);
        QCOMPARE(fired, 1);
        {
            platform::ClockTimer gone(&owner, [&] { ++fired; });
            gone.start(5);
        }
        platform.clock.advanceMs(10);
        QCOMPARE(fired, 1);
    }
};

PELARVINDE_TEST(ClockTimerTest)
#include "tst_clocktimer.moc"
