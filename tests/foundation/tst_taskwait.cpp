#include "taskwait.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <qcoro/qcorosignal.h>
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

// Never lets its waiter go on its own: only the test releases it, once the wait gave up.
class Hold : public QObject {
    Q_OBJECT
public:
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

QCoro::Task<int> answerWhenReleased(Hold *hold, bool *ended) {
    co_await qCoro(hold, &Hold::released);
    *ended = true;
    co_return 1;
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
        Hold hold;
        bool ended = false;
        QVERIFY_THROWS_EXCEPTION(testing::AwaitTimeout, testing::await(answerWhenReleased(&hold, &ended),
                                                                       std::chrono::milliseconds(50)));
        QVERIFY(clock.elapsed() < 10'000);
        QVERIFY(!ended);
        // Released, the abandoned task ends and frees its frame before the hold goes.
        hold.release();
        QTRY_VERIFY(ended);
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
