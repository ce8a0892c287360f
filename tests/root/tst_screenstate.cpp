#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "root/screenstate.h"
#include "taskwait.h"
#include "testregistry.h"

#include <memory>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace {

// Holds a wait until the test lets it end, with a value or a failure.
class Gate : public QObject {
    Q_OBJECT
public:
    void open(int value) {
        m_value = value;
        Q_EMIT opened();
    }
    void fail(std::exception_ptr error) {
        m_error = std::move(error);
        Q_EMIT opened();
    }
    QCoro::Task<int> wait() {
        ++waiting;
        co_await qCoro(this, &Gate::opened);
        --waiting;
        if (m_error) std::rethrow_exception(m_error);
        co_return m_value;
    }
    int waiting = 0; // waits not yet let through
Q_SIGNALS:
    void opened();

private:
    int m_value = 0;
    std::exception_ptr m_error;
};

// The least screen: it loads one number.
class NumberState : public ScreenState {
public:
    int number = -1;
    int applied = 0;

    QCoro::Task<bool> loadFrom(Gate &gate) {
        return load(
            gate.wait(),
            [this](int value) {
                number = value;
                ++applied;
            },
            "errDivesLoad");
    }
    QCoro::Task<bool> refresh(Gate &gate) {
        return load(waitOnly(&gate), [this] { ++applied; });
    }
    bool actionTicketAliveAcrossALoad(Gate &gate) {
        const Ticket action = beginAction();
        auto running = loadFrom(gate);
        gate.open(1);
        return action.alive();
    }

private:
    static QCoro::Task<> waitOnly(Gate *gate) { co_await gate->wait(); }
};

} // namespace

class ScreenStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aLoadIsBusyThenApplies() {
        NumberState state;
        Gate gate;
        QSignalSpy busy(&state, &ScreenState::busyChanged);
        auto loading = state.loadFrom(gate);
        QVERIFY(state.busy());
        gate.open(7);
        QVERIFY(testing::await(std::move(loading)));
        QVERIFY(!state.busy());
        QCOMPARE(state.number, 7);
        QCOMPARE(busy.count(), 2);
        QVERIFY(state.errorText().isEmpty());

        Gate again;
        auto refreshing = state.refresh(again);
        again.open(0);
        QVERIFY(testing::await(std::move(refreshing)));
        QCOMPARE(state.applied, 2);
    }

    void aFailureShowsTheUsersTextAndTheNextLoadClearsIt() {
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("nl"));
        NumberState state;
        Gate gate;
        auto loading = state.loadFrom(gate);
        gate.fail(std::make_exception_ptr(std::runtime_error("No such file or directory")));
        QVERIFY(!testing::await(std::move(loading)));
        QCOMPARE(state.errorText(), UiCopy::translate(QStringLiteral("nl"), QStringLiteral("errDivesLoad")));
        QCOMPARE(state.applied, 0);
        QVERIFY(!state.busy());

        Gate refused;
        auto second = state.loadFrom(refused);
        QVERIFY(state.errorText().isEmpty());
        refused.fail(std::make_exception_ptr(ApiException(QStringLiteral("Geen toegang"), 403)));
        QVERIFY(!testing::await(std::move(second)));
        QCOMPARE(state.errorText(), QStringLiteral("Geen toegang"));
    }

    void aLoadOvertakenByANewerOneIsDropped() {
        NumberState state;
        Gate older, newer;
        auto first = state.loadFrom(older);
        auto second = state.loadFrom(newer);
        newer.open(2);
        QVERIFY(testing::await(std::move(second)));
        QVERIFY(!state.busy());
        older.open(1);
        QVERIFY(!testing::await(std::move(first)));
        QCOMPARE(state.number, 2);
        QCOMPARE(state.applied, 1);
        QVERIFY(!state.busy());
    }

    void aLoadThatEndsAfterTheScreenClosedIsDropped() {
        NumberState state;
        Gate gate;
        auto loading = state.loadFrom(gate);
        state.close();
        QVERIFY(!state.busy());
        gate.open(5);
        QVERIFY(!testing::await(std::move(loading)));
        QCOMPARE(state.applied, 0);
    }

    void aLoadThatEndsAfterTheStateWentTouchesNothing() {
        auto state = std::make_unique<NumberState>();
        Gate gate;
        auto loading = state->loadFrom(gate);
        state.reset();
        gate.open(5);
        QVERIFY(!testing::await(std::move(loading)));
    }

    void anActionOutlivesNewLoadsButNotTheScreen() {
        NumberState state;
        Gate gate;
        QVERIFY(state.actionTicketAliveAcrossALoad(gate));
        state.close();
        Gate after;
        QVERIFY(!state.actionTicketAliveAcrossALoad(after));
        // The opened gates let their waits end, the one a closed screen dropped as well.
        QTRY_COMPARE(gate.waiting, 0);
        QTRY_COMPARE(after.waiting, 0);
    }
};

PELARVINDE_TEST(ScreenStateTest)
#include "tst_screenstate.moc"
