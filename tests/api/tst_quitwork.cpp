/*
 * Checks that work given to holdQuitUntilDone is waited for by finishQuitWork, which yields true
 * once nothing is held and false when its milliseconds run out first. The work is a coroutine
 * parked on a ReplyGate, opened by a timer or by the test itself. Work that outlasts one wait
 * stays held for the next, so each test has to see its own work end.
 */
#include "api/quitwork.h"
#include "fakeservice.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

using testing::ReplyGate;

namespace {

// The coroutine holds its own share of the gate, but ended points into the test's stack, so the
// test must not return before the work is done.
QCoro::Task<> until(std::shared_ptr<ReplyGate> gate, bool *ended) {
    // Awaiting the signal of a gate that is already open would wait for a second emission.
    if (!gate->isOpen()) co_await qCoro(gate.get(), &ReplyGate::opened);
    *ended = true;
}

QCoro::Task<> failing(std::shared_ptr<ReplyGate> gate) {
    co_await qCoro(gate.get(), &ReplyGate::opened);
    throw std::runtime_error("keychain locked");
}

} // namespace

class QuitWorkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingHeldEndsAtOnce() {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(finishQuitWork(5'000));
        QVERIFY(clock.elapsed() < 1'000);
    }

    // The event loop runs again for held work: a write that ends later still ends.
    void heldWorkEndsBeforeTheWaitReturns() {
        auto gate = std::make_shared<ReplyGate>();
        auto other = std::make_shared<ReplyGate>();
        bool first = false;
        bool second = false;
        holdQuitUntilDone(until(gate, &first));
        holdQuitUntilDone(until(other, &second));
        QTimer::singleShot(30, gate.get(), &ReplyGate::open);
        QTimer::singleShot(60, other.get(), &ReplyGate::open);
        QVERIFY(!first && !second);
        QVERIFY(finishQuitWork(5'000));
        QVERIFY(first && second);
    }

    void aFailureCountsAsEnded() {
        auto gate = std::make_shared<ReplyGate>();
        holdQuitUntilDone(failing(gate));
        QTimer::singleShot(20, gate.get(), &ReplyGate::open);
        QTest::ignoreMessage(QtWarningMsg, "work at quit failed: keychain locked");
        QVERIFY(finishQuitWork(5'000));
    }

    void theWaitIsBounded() {
        auto gate = std::make_shared<ReplyGate>();
        bool ended = false;
        holdQuitUntilDone(until(gate, &ended));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!finishQuitWork(100));
        // Ten milliseconds of slack allow for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 90);
        QVERIFY(!ended);
        gate->open();
        QTRY_VERIFY(ended);
        // A wait of zero is enough here, because finished work is no longer held.
        QVERIFY(finishQuitWork(0));
    }
};

PELARVINDE_TEST(QuitWorkTest)
#include "tst_quitwork.moc"
