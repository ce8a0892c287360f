#include "taskwait.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace {

QCoro::Task<int> answerAfter(std::chrono::milliseconds wait, int value) {
    co_await QCoro::sleepFor(wait);
    co_return value;
}

QCoro::Task<> failAfter(std::chrono::milliseconds wait) {
    co_await QCoro::sleepFor(wait);
    throw std::runtime_error("refused");
}

} // namespace

class TaskWaitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void givesTheValueOrTheFailure() {
        QCOMPARE(testing::await(answerAfter(std::chrono::milliseconds(5), 7)), 7);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::await(failAfter(std::chrono::milliseconds(5))));
    }

    void aHungTaskFailsWithinItsLimit() {
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(testing::AwaitTimeout, testing::await(answerAfter(std::chrono::hours(1), 1),
                                                                       std::chrono::milliseconds(50)));
        QVERIFY(clock.elapsed() < 10'000);
    }

    void aTaskGivenUpOnMayStillEndLater() {
        QVERIFY_THROWS_EXCEPTION(
            testing::AwaitTimeout,
            testing::await(answerAfter(std::chrono::milliseconds(100), 1), std::chrono::milliseconds(1)));
        // Its late end writes to what the wait left behind, not to a finished stack frame.
        QTest::qWait(300);
    }
};

PELARVINDE_TEST(TaskWaitTest)
#include "tst_taskwait.moc"
