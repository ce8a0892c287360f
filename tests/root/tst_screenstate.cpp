/*
 * Checks ScreenState, which runs a screen's loads and actions as coroutines and decides whether
 * their results still count. NumberState wraps its load(), act() and related calls, and a Gate
 * keeps a run open until the test lets it end, so overlaps can be set up in a fixed order. A run
 * starts at the call, marks the screen busy unless it is quiet, and then applies its value or
 * shows its failure. A newer load drops older ones in the same lane, actions outlive loads, and
 * closing drops both; the awaited bool says whether the value was applied.
 */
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
    // The value is stored before the signal, since a resumed wait reads it. A wait that begins
    // after the signal is not let through by it, so a test has to start the run first and open the
    // gate second.
    void open(int value) {
        m_value = value;
        Q_EMIT opened();
    }
    void fail(std::exception_ptr error) {
        m_error = std::move(error);
        Q_EMIT opened();
    }
    // Goes on after opened() and then throws if an error is set, otherwise returns the value. The
    // count falls before the throw, so it returns to 0 for a failed wait too.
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
    int saved = -1;
    QString label;

    void retranslate() override { label = l10n::t("errDivesLoad"); }

    // gate.wait() is an argument, so the wait has begun before load() looks at the state, even on
    // a closed screen. The lambda runs if the load is still wanted when the wait ends.
    QCoro::Task<bool> loadFrom(Gate &gate) {
        return load(
            gate.wait(),
            [this](int value) {
                number = value;
                ++applied;
            },
            "errDivesLoad");
    }
    QCoro::Task<bool> saveTo(Gate &gate) {
        return act(gate.wait(), [this](int value) { saved = value; }, "errDivesLoad");
    }
    QCoro::Task<bool> refresh(Gate &gate) {
        return load(waitOnly(&gate), [this] { ++applied; });
    }
    QCoro::Task<bool> heart(Gate &gate, QString *passing) {
        // false keeps the run from marking the screen busy. The hook receives the finished failure
        // text, worded from errDivesLoad when the failure brings none, in place of errorText().
        RunStyle quiet{false, "errDivesLoad", [passing](const QString &text) { *passing = text; }};
        return act(gate.wait(), [this](int value) { saved = value; }, std::move(quiet));
    }
    // A load whose failure also ends what waited on it.
    QCoro::Task<bool> polled(Gate &gate) {
        RunStyle inPlace;
        inPlace.failureKey = "errDivesLoad";
        inPlace.afterFailure = [this] { ++stopped; };
        return load(
            gate.wait(), [this](int value) { number = value; }, std::move(inPlace));
    }
    int stopped = 0;
    // Saves; a conflict asks a question instead of showing a text.
    QCoro::Task<bool> saveAsking(Gate &gate) {
        RunStyle style;
        style.failureKey = "errDivesLoad";
        // The type inside an exception_ptr is reached by throwing it again. true means the hook
        // has dealt with the failure and no text is shown; false sends it on to the usual failure
        // line, as for 422 or 500.
        style.takesFailure = [this](const std::exception_ptr &failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &e) {
                if (e.statusCode != 409) return false;
            } catch (...) {
                return false;
            }
            askedBusy = busy();
            ++asked;
            return true;
        };
        return act(gate.wait(), [this](int value) { saved = value; }, std::move(style));
    }
    int asked = 0;
    // Starts as true, so the test's check fails unless the hook ran and found the screen idle.
    bool askedBusy = true;
    QCoro::Task<bool> quietRefresh(Gate &gate) {
        RunStyle quiet{false, nullptr, {}};
        return load(gate.wait(), [this](int value) { number = value; }, std::move(quiet));
    }
    QCoro::Task<bool> search(Gate &gate) {
        return load(searches, gate.wait(), [this](int value) { hits = value; });
    }
    int hits = -1;
    // A lane of its own: a search drops older searches here, while the loads without a lane are
    // counted apart.
    LoadLane searches;
    // One action of two waits, with the first value kept between them.
    QCoro::Task<bool> addBoth(Gate &first, Gate &second) {
        return act(
            sumOf(&first, &second), [this](int sum) { saved = sum; }, "errDivesLoad");
    }
    // Saves, and once it saved stays busy until the screen closes.
    QCoro::Task<bool> saveAndHold(Gate &gate) {
        return act(gate.wait(), [this](int value) {
            saved = value;
            // Called while the value is applied, so a failed or dropped save leaves nothing held.
            holdBusy();
        });
    }
    // The load starts and its gate opens between taking the ticket and asking it, so true means
    // that loads do not end actions. The load's task is let go at the return without being
    // awaited; the caller watches the gate's waiting count instead.
    bool actionTicketAliveAcrossALoad(Gate &gate) {
        const Ticket action = beginAction();
        auto running = loadFrom(gate);
        gate.open(1);
        return action.alive();
    }

private:
    // Static and given a pointer, so the coroutine holds no reference to the state and can end
    // after the state is gone.
    static QCoro::Task<> waitOnly(Gate *gate) { co_await gate->wait(); }
    // A flow of two waits. whileOpen() yields nothing once the screen has closed or the state is
    // gone, so members may be touched only after that check. The 0 returned then is no result:
    // act() drops the run and its lambda is not called.
    QCoro::Task<int> sumOf(Gate *first, Gate *second) {
        QCoro::Task<int> one = first->wait();
        const std::optional<int> a = co_await whileOpen(std::move(one));
        if (!a) co_return 0;
        number = *a;
        QCoro::Task<int> two = second->wait();
        const std::optional<int> b = co_await whileOpen(std::move(two));
        if (!b) co_return 0;
        co_return *a + *b;
    }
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

    // A general exception's text is technical, so the user reads the screen's own copy; an
    // ApiException with a message shows that message.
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
        // The old text goes when the next load begins, before its outcome is known.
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
        // The newer load ends first: number becomes 2 and the screen goes idle although the older
        // wait is still open. The older value 1 then comes too late, so number stays 2 and applied
        // stays 1.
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
        // The gate outlives the state, so the wait ends after the state was destroyed. The run has
        // to notice this before its lambda, which would write to the lost object.
        state.reset();
        gate.open(5);
        QVERIFY(!testing::await(std::move(loading)));
    }

    void anActionIsNotDroppedByALoadAndKeepsTheScreenBusyUntilItEnds() {
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        NumberState state;
        Gate saving, loading, failing;
        auto save = state.saveTo(saving);
        auto load = state.loadFrom(loading);
        loading.open(3);
        QVERIFY(testing::await(std::move(load)));
        // The load has ended, but busy covers both runs and lasts until the save ends too.
        QVERIFY(state.busy());
        saving.open(9);
        QVERIFY(testing::await(std::move(save)));
        QVERIFY(!state.busy());
        QCOMPARE(state.saved, 9);
        QCOMPARE(state.number, 3);

        auto refused = state.saveTo(failing);
        failing.fail(std::make_exception_ptr(ApiException(QString(), 500)));
        QVERIFY(!testing::await(std::move(refused)));
        // A refusal without a message of its own reads as the screen's fallback, never empty.
        QCOMPARE(state.errorText(), l10n::t("errDivesLoad"));
        QCOMPARE(state.saved, 9);
    }

    // A screen that closes with its answer stays busy meanwhile, whatever else ends.
    void aHeldBusyOutlastsLaterRunsAndGoesWithTheScreen() {
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        NumberState state;
        Gate saving, loading;
        auto save = state.saveAndHold(saving);
        saving.open(4);
        QVERIFY(testing::await(std::move(save)));
        QVERIFY(state.busy());
        auto load = state.loadFrom(loading);
        loading.open(2);
        QVERIFY(testing::await(std::move(load)));
        QVERIFY(state.busy());
        // A held busy has no run whose end could release it; closing the screen is what clears it
        // here.
        state.close();
        QVERIFY(!state.busy());
    }

    void aQuietRunLeavesBusyAloneAndAHookTakesItsFailure() {
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        NumberState state;
        Gate first, heart;
        auto failing = state.loadFrom(first);
        first.fail(std::make_exception_ptr(ApiException(QStringLiteral("Offline"), 503)));
        QVERIFY(!testing::await(std::move(failing)));
        QCOMPARE(state.errorText(), QStringLiteral("Offline"));

        QString passing;
        auto liking = state.heart(heart, &passing);
        QVERIFY(!state.busy());
        heart.fail(std::make_exception_ptr(ApiException(QString(), 500)));
        QVERIFY(!testing::await(std::move(liking)));
        // The hook gets the text; the screen's own failure line stays as it was.
        QCOMPARE(passing, l10n::t("errDivesLoad"));
        QCOMPARE(state.errorText(), QStringLiteral("Offline"));

        // A quiet load that overtakes a busy one leaves the screen idle when it ends.
        Gate busyLoad, quietLoad;
        auto older = state.loadFrom(busyLoad);
        QVERIFY(state.busy());
        auto newer = state.quietRefresh(quietLoad);
        // Idle at once: the busy load no longer counts from the moment the quiet one overtook it,
        // even though its wait is still open.
        QVERIFY(!state.busy());
        quietLoad.open(4);
        QVERIFY(testing::await(std::move(newer)));
        busyLoad.open(1);
        QVERIFY(!testing::await(std::move(older)));
        QVERIFY(!state.busy());
        QCOMPARE(state.number, 4);
    }

    // A hook given the failure itself takes the ones it answers (after busy ended); the
    // others show as usual.
    void aHookGivenTheFailureTakesOnlyWhatItAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("errorText"); // "fallback": the screen's own text
        QTest::newRow("conflict") << 409 << 1 << QString() << QString();
        QTest::newRow("refused") << 422 << 0 << "Depth out of range" << "Depth out of range";
        // The word fallback is a marker. Rows are built before the test binds English, so the
        // expected text is looked up in the test itself.
        QTest::newRow("without text") << 500 << 0 << QString() << "fallback";
    }
    void aHookGivenTheFailureTakesOnlyWhatItAnswers() {
        QFETCH(int, status);
        QFETCH(int, asked);
        QFETCH(QString, message);
        QFETCH(QString, errorText);
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        NumberState state;
        Gate gate;
        auto saving = state.saveAsking(gate);
        QVERIFY(state.busy());
        gate.fail(std::make_exception_ptr(ApiException(message, status)));
        // A failure the hook has answered still counts as one: the result is false in all three
        // rows, and saved keeps its -1.
        QVERIFY(!testing::await(std::move(saving)));
        QVERIFY(!state.busy());
        QCOMPARE(state.asked, asked);
        if (asked) QVERIFY(!state.askedBusy);
        QCOMPARE(state.errorText(), errorText == QLatin1String("fallback") ? l10n::t("errDivesLoad") : errorText);
        QCOMPARE(state.saved, -1);
    }

    void aLaneDropsOnlyItsOwnOlderLoadsAndKeepsOutOfTheFailureLine() {
        NumberState state;
        Gate screen, olderSearch, newerSearch, failing;
        auto loading = state.loadFrom(screen);
        auto first = state.search(olderSearch);
        auto second = state.search(newerSearch);
        QVERIFY(state.busy());
        // The older search ends first here, yet it is dropped, as it was overtaken when the newer
        // one began and not when that one ended.
        olderSearch.open(1);
        QVERIFY(!testing::await(std::move(first)));
        newerSearch.open(2);
        QVERIFY(testing::await(std::move(second)));
        QCOMPARE(state.hits, 2);
        // The searches neither dropped the screen's load nor ended its busy.
        QVERIFY(state.busy());
        screen.open(6);
        QVERIFY(testing::await(std::move(loading)));
        QCOMPARE(state.number, 6);
        QVERIFY(!state.busy());

        auto refused = state.search(failing);
        failing.fail(std::make_exception_ptr(ApiException(QStringLiteral("Down"), 503)));
        QVERIFY(!testing::await(std::move(refused)));
        QVERIFY(state.errorText().isEmpty());
        QCOMPARE(state.hits, 2);

        Gate late, partLoad;
        auto afterClose = state.search(late);
        NumberState part;
        // The QObject parent link is what makes part belong to state, so closing state drops
        // part's load as well.
        part.setParent(&state);
        auto partLoading = part.loadFrom(partLoad);
        state.close();
        late.open(9);
        QVERIFY(!testing::await(std::move(afterClose)));
        QCOMPARE(state.hits, 2);
        // A state it owns closes with it.
        partLoad.open(3);
        QVERIFY(!testing::await(std::move(partLoading)));
        QCOMPARE(part.applied, 0);
        part.setParent(nullptr);
    }

    void aFormattedTextFollowsTheLanguageUntilTheScreenCloses() {
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        NumberState state;
        UiCopy::bind(QStringLiteral("de"));
        QCOMPARE(state.label, UiCopy::translate(QStringLiteral("de"), QStringLiteral("errDivesLoad")));
        // After close() a language change no longer reaches retranslate(), so the label stays
        // German while French is bound.
        state.close();
        UiCopy::bind(QStringLiteral("fr"));
        QCOMPARE(state.label, UiCopy::translate(QStringLiteral("de"), QStringLiteral("errDivesLoad")));
        // The bound language is shared by the tests in this program and outlives this one, so
        // English is put back.
        UiCopy::bind(QStringLiteral("en"));
    }

    // A failure shown stays in the language the diver switches to: the screen's fallback,
    // a text the client worded from the copy table, but not the service's own words.
    void aShownFailureFollowsTheLanguage_data() {
        QTest::addColumn<bool>("fromCopy");
        QTest::addColumn<QString>("german");
        QTest::newRow("fallback") << false << UiCopy::translate(QStringLiteral("de"), QStringLiteral("errDivesLoad"));
        QTest::newRow("worded by the client")
            << true << UiCopy::translate(QStringLiteral("de"), QStringLiteral("errAvatar"));
    }
    void aShownFailureFollowsTheLanguage() {
        QFETCH(bool, fromCopy);
        QFETCH(QString, german);
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        NumberState state;
        Gate gate;
        auto loading = state.loadFrom(gate);
        // The client's text arrives as a finished English string inside the exception, so
        // following the language means finding its entry in the copy table again. The other
        // failure has no text fit to show and takes errDivesLoad.
        if (fromCopy)
            gate.fail(std::make_exception_ptr(ApiException(l10n::t("errAvatar"), 500)));
        else
            gate.fail(std::make_exception_ptr(std::runtime_error("parse error")));
        QVERIFY(!testing::await(std::move(loading)));
        QVERIFY(!state.errorText().isEmpty());
        QSignalSpy changed(&state, &ScreenState::errorTextChanged);
        UiCopy::bind(QStringLiteral("de"));
        QCOMPARE(state.errorText(), german);
        QCOMPARE(changed.count(), 1);

        // The service's own words stay as they came; a cleared line stays clear.
        Gate refused;
        auto second = state.loadFrom(refused);
        refused.fail(std::make_exception_ptr(ApiException(QStringLiteral("Quota erreicht"), 403)));
        QVERIFY(!testing::await(std::move(second)));
        UiCopy::bind(QStringLiteral("fr"));
        QCOMPARE(state.errorText(), QStringLiteral("Quota erreicht"));
        Gate fine;
        auto third = state.loadFrom(fine);
        fine.open(3);
        QVERIFY(testing::await(std::move(third)));
        UiCopy::bind(QStringLiteral("en"));
        // A successful load has cleared the line; switching the language must not bring an earlier
        // failure back.
        QVERIFY(state.errorText().isEmpty());
    }

    void aFailureShownInPlaceEndsWhatWaitedOnIt() {
        NumberState state;
        Gate fine, failing, closing;
        auto first = state.polled(fine);
        fine.open(4);
        QVERIFY(testing::await(std::move(first)));
        QCOMPARE(state.stopped, 0);

        auto second = state.polled(failing);
        failing.fail(std::make_exception_ptr(std::runtime_error("parse error")));
        QVERIFY(!testing::await(std::move(second)));
        QCOMPARE(state.errorText(), l10n::t("errDivesLoad"));
        QCOMPARE(state.stopped, 1);

        // Nothing more once the screen closed.
        auto third = state.polled(closing);
        // Closed before the failure comes, so afterFailure is not called and stopped keeps the 1
        // from the second run.
        state.close();
        closing.fail(std::make_exception_ptr(std::runtime_error("parse error")));
        QVERIFY(!testing::await(std::move(third)));
        QCOMPARE(state.stopped, 1);
    }

    void aFlowGoesOnAfterEachWaitOnlyWhileTheScreenIsOpen() {
        {
            NumberState state;
            Gate first, second;
            auto adding = state.addBoth(first, second);
            first.open(2);
            // The second gate may be opened only once its wait has begun, or the signal would be
            // missed and the flow would hang. By then 2 has been applied to number, and the sum at
            // the end is 2 + 3 = 5.
            QTRY_COMPARE(second.waiting, 1);
            QCOMPARE(state.number, 2);
            QVERIFY(state.busy());
            second.open(3);
            QVERIFY(testing::await(std::move(adding)));
            QCOMPARE(state.saved, 5);
            QVERIFY(!state.busy());
        }
        {
            // Closed during the first wait: nothing after it runs, the second wait never begins.
            NumberState state;
            Gate first, second;
            auto adding = state.addBoth(first, second);
            state.close();
            // whileOpen() yields nothing for this value, so number keeps -1 and sumOf() returns
            // before it reaches the second gate.
            first.open(2);
            QVERIFY(!testing::await(std::move(adding)));
            QCOMPARE(state.number, -1);
            QCOMPARE(state.saved, -1);
            QCOMPARE(second.waiting, 0);
        }
        {
            // Gone during the second wait: its end touches nothing.
            auto state = std::make_unique<NumberState>();
            Gate first, second;
            auto adding = state->addBoth(first, second);
            first.open(2);
            QTRY_COMPARE(second.waiting, 1);
            state.reset();
            second.open(3);
            QVERIFY(!testing::await(std::move(adding)));
        }
        {
            // A failed second wait ends the flow with the screen's text for it.
            NumberState state;
            Gate first, second;
            auto adding = state.addBoth(first, second);
            first.open(2);
            QTRY_COMPARE(second.waiting, 1);
            // The exception passes through whileOpen() and sumOf() to act(), which shows it like
            // the failure of a single wait.
            second.fail(std::make_exception_ptr(std::runtime_error("parse error")));
            QVERIFY(!testing::await(std::move(adding)));
            QCOMPARE(state.errorText(), l10n::t("errDivesLoad"));
            QCOMPARE(state.saved, -1);
            QVERIFY(!state.busy());
        }
    }

    void anActionOutlivesNewLoadsButNotTheScreen() {
        NumberState state;
        Gate gate;
        QVERIFY(state.actionTicketAliveAcrossALoad(gate));
        state.close();
        Gate after;
        // On a closed screen an action's ticket is dead from the start, and the load begun with it
        // is dropped too.
        QVERIFY(!state.actionTicketAliveAcrossALoad(after));
        // The opened gates let their waits end, the one a closed screen dropped as well.
        QTRY_COMPARE(gate.waiting, 0);
        QTRY_COMPARE(after.waiting, 0);
    }
};

PELARVINDE_TEST(ScreenStateTest)
#include "tst_screenstate.moc"
