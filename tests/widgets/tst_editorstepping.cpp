/*
 * Tests how an editor tells typed edits from values that a loader fills in, and how stepping to a
 * neighbouring item treats unsaved edits. The loading tests drive a fake editor whose loader is a
 * coroutine held at two gates: a test captures the baseline, starts the load, types into fields,
 * opens the gates in order and awaits the task before its last checks. The stepping tests move a
 * host through a short list, once directly and then through a stepper whose questions and saves
 * are lambdas, so that the number of calls can be checked too.
 */
#include "fakeplatform.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/editing/hydrationedittracking.h"
#include "widgets/editing/normedittext.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace {

// Lets a wait end when the test says so, with a value or a failure.
class EditGate : public QObject {
    Q_OBJECT
public:
    // Opens once the loader waits here: a resumed coroutine reaches its next wait only
    // after the event loop has turned.
    void open() {
        // The signal is not stored: emitted before the loader has connected, it would be lost and
        // the loader would wait for ever. This line lets a test call open() on both gates in a
        // row. On a timeout the macro returns from open() alone, with nothing emitted.
        QTRY_VERIFY(waited());
        Q_EMIT opened();
    }
    // isSignalConnected is protected in QObject, so the gate has to offer this check itself. It
    // turns true once wait() has connected to the signal.
    bool waited() const { return isSignalConnected(QMetaMethod::fromSignal(&EditGate::opened)); }
    // The waiting coroutine uses the gate, so the gate must outlive the wait; the tests declare
    // their gates before the loading task.
    QCoro::Task<void> wait() { co_await qCoro(this, &EditGate::opened); }
Q_SIGNALS:
    void opened();
};

// An editor of three fields whose loader fills two of them after two waits.
class FieldEditor : public QObject, public HydrationEditTracking {
public:
    QString name;
    QString depth;
    QString notes;
    // Tests flip these two to play an editor that does not track edits or one that has closed.
    bool tracking = true;
    bool shown = true;

    bool tracksEdits() const override { return tracking; }
    Snapshot editSnapshot() const override {
        // The texts are compared in normalized form, so 12,0 and 12 count as the same depth. The
        // keys are the ones that unsavedKeys() and editBaseline() give back.
        return {{QStringLiteral("name"), normEditText(name)},
                {QStringLiteral("depth"), normEditText(depth)},
                {QStringLiteral("notes"), normEditText(notes)}};
    }
    bool editorShown() const override { return shown; }

    // Fills the name after the first wait and the depth after the second.
    QCoro::Task<void> load(EditGate *first, EditGate *second, bool failAfterFilling) {
        // The editor may be destroyed while the coroutine is suspended, so this guard is checked
        // after each wait before a member is touched.
        const QPointer<QObject> self(this);
        co_await first->wait();
        if (!self) co_return;
        // What the lambda changes goes into the baseline, so the loaded name is no edit. Fields it
        // leaves alone keep their old baseline.
        hydrate([this] { name = QStringLiteral("Blue Hole"); });
        co_await second->wait();
        if (!self) co_return;
        // Opened only after the last wait, so that nothing typed during a wait falls inside it. As
        // a local object it also ends when the throw below unwinds the coroutine, and the depth
        // filled by then still reaches the baseline.
        HydrationEditTracking::Scope scope(*this);
        depth = QStringLiteral("12,0");
        if (failAfterFilling) throw std::runtime_error("the rest did not load");
    }
};

} // namespace

class EditorSteppingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loaderAwaitingTwiceLeavesOnlyTheTypedFieldUnsaved() {
        FieldEditor editor;
        editor.captureEditBaseline();
        EditGate first;
        EditGate second;
        // A QCoro task starts running when it is called, so the load already stands at the first
        // gate when the typing comes.
        auto loading = editor.load(&first, &second, false);
        editor.notes = QStringLiteral("typed while loading");
        first.open();
        second.open();
        testing::await(std::move(loading));
        QCOMPARE(editor.unsavedKeys(), QStringList({QStringLiteral("notes")}));
        // Retyping the loaded 12,0 as 12 is no edit.
        editor.notes.clear();
        editor.depth = QStringLiteral("12");
        QVERIFY(!editor.hasUnsavedEdits());
    }

    void loadedValueWinsOverEarlierTyping() {
        FieldEditor editor;
        editor.captureEditBaseline();
        EditGate first;
        EditGate second;
        auto loading = editor.load(&first, &second, false);
        editor.name = QStringLiteral("typed first");
        first.open();
        // open() may return before the loader has gone on. Its arrival at the second gate proves
        // that the name has been filled and folded.
        QTRY_VERIFY(second.waited());
        QCOMPARE(editor.name, QStringLiteral("Blue Hole"));
        QVERIFY(!editor.hasUnsavedEdits());
        // Typing between the waits into a field the loader leaves alone stays an edit.
        editor.name = QStringLiteral("Canyon");
        second.open();
        testing::await(std::move(loading));
        // The second fold takes the depth alone. The baseline of the name is still Blue Hole, so
        // Canyon remains an edit.
        QCOMPARE(editor.unsavedKeys(), QStringList({QStringLiteral("name")}));
    }

    void failedLoaderStillFoldsWhatItFilled() {
        FieldEditor editor;
        editor.captureEditBaseline();
        EditGate first;
        EditGate second;
        auto loading = editor.load(&first, &second, true);
        first.open();
        second.open();
        // The task keeps the exception until it is awaited, so the gates can be opened outside the
        // check.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::await(std::move(loading)));
        QCOMPARE(editor.editBaseline().value(QStringLiteral("depth")), QStringLiteral("12"));
        QVERIFY(!editor.hasUnsavedEdits());
    }

    void untrackedAndClosedEditors() {
        FieldEditor off;
        off.tracking = false;
        off.captureEditBaseline();
        off.name = QStringLiteral("typed");
        QVERIFY(!off.hasUnsavedEdits());

        FieldEditor closed;
        closed.captureEditBaseline();
        EditGate first;
        EditGate second;
        auto loading = closed.load(&first, &second, false);
        first.open();
        QTRY_VERIFY(second.waited());
        closed.shown = false; // the rest of the load ends after the editor closed
        second.open();
        testing::await(std::move(loading));
        closed.shown = true;
        QCOMPARE(closed.editBaseline().value(QStringLiteral("name")), QStringLiteral("Blue Hole"));
        // The depth was filled while the editor was not shown, so its baseline is still the empty
        // text from the capture. The name was folded before the close and stays.
        QCOMPARE(closed.editBaseline().value(QStringLiteral("depth")), QString());
    }

    void hostStepsWithinBoundsAndReportsSaves() {
        EditorStepHost host({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0, true);
        QSignalSpy saved(&host, &EditorStepHost::saved);
        QSignalSpy stepped(&host, &EditorStepHost::steppedTo);
        QVERIFY(!host.hasPrevious());
        QVERIFY(host.hasNext());
        QVERIFY(!host.step(-1, false));
        // With true as second argument the host also reports a save through saved(); the refused
        // step before it passed false.
        QVERIFY(host.step(1, true));
        QCOMPARE(host.currentItem().toString(), QStringLiteral("b"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(stepped.takeFirst().at(0).toString(), QStringLiteral("b"));
        // A replacement of another type is ignored; one of the same type replaces.
        host.itemSaved(QVariant(42));
        QCOMPARE(host.currentItem().toString(), QStringLiteral("b"));
        host.itemSaved(QStringLiteral("b2"));
        QCOMPARE(host.currentItem().toString(), QStringLiteral("b2"));
        host.close();
        // Index 1 of three still has a next item, so it is the close that refuses this step.
        QVERIFY(!host.step(1, true));
        QCOMPARE(saved.size(), 2); // the save is reported even when the host is gone
        EditorStepHost single({QStringLiteral("only")}, 0, false);
        QVERIFY(!single.hasPrevious());
        QVERIFY(!single.hasNext());
    }

    void stepperAsksBeforeLeavingUnsavedEdits_data() {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("answer"); // empty: dismissed
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<int>("expectedIndex");
        // Counts the host's saved() signals, not the calls of the save action: a save that fails
        // is called once but gives 0 here.
        QTest::addColumn<int>("expectedSaves");
        QTest::addColumn<int>("expectedAsks");
        QTest::newRow("no edits") << false << QString() << true << 1 << 0 << 0;
        QTest::newRow("dismissed") << true << QString() << true << 0 << 0 << 1;
        QTest::newRow("discard") << true << "discard" << true << 1 << 0 << 1;
        QTest::newRow("save succeeds") << true << "save" << true << 1 << 1 << 1;
        QTest::newRow("save fails") << true << "save" << false << 0 << 0 << 1;
    }
    void stepperAsksBeforeLeavingUnsavedEdits() {
        QFETCH(bool, unsaved);
        QFETCH(QString, answer);
        QFETCH(bool, saveSucceeds);
        QFETCH(int, expectedIndex);
        QFETCH(int, expectedSaves);
        QFETCH(int, expectedAsks);
        EditorStepHost host({1, 2, 3}, 0, true);
        QSignalSpy saved(&host, &EditorStepHost::saved);
        int asks = 0;
        int saves = 0;
        StepActions actions;
        actions.editorShown = [] { return true; };
        actions.saving = [] { return false; };
        actions.hasUnsavedEdits = [unsaved] { return unsaved; };
        // The lambda only passes on the task of a static function. Were it a coroutine itself, it
        // would read its captures from the closure object, which may be gone when it resumes.
        actions.askUnsaved = [&asks, answer]() -> QCoro::Task<std::optional<QString>> {
            ++asks;
            return answerWith(answer);
        };
        actions.save = [&saves, saveSucceeds]() -> QCoro::Task<bool> {
            ++saves;
            return saveWith(saveSucceeds);
        };
        EditorStepper stepper(&host, actions);
        testing::await(stepper.stepBy(1));
        QCOMPARE(host.index(), expectedIndex);
        QCOMPARE(saved.size(), expectedSaves);
        QCOMPARE(asks, expectedAsks);
        QCOMPARE(saves, answer == QLatin1String("save") ? 1 : 0);
        QVERIFY(!stepper.stepping());
    }

    void stepperStaysWhenTheDirectionIsMissingOrTheEditorSaves() {
        EditorStepHost host({1, 2}, 1, false);
        bool saving = false;
        // editorShown, askUnsaved and save stay unset: without unsaved edits the last step below
        // succeeds without them.
        StepActions actions;
        actions.saving = [&saving] { return saving; };
        actions.hasUnsavedEdits = [] { return false; };
        EditorStepper stepper(&host, actions);
        QVERIFY(!testing::await(stepper.stepBy(1)));
        saving = true;
        // From the last of two items a step back has a target, so only the saving flag can refuse
        // it. The same step succeeds once the flag is down.
        QVERIFY(!testing::await(stepper.stepBy(-1)));
        QCOMPARE(host.index(), 1);
        saving = false;
        QVERIFY(testing::await(stepper.stepBy(-1)));
        QCOMPARE(host.index(), 0);
    }

private:
    // An empty answer stands for a dismissed question and becomes no value. The parameter is taken
    // by value so that the coroutine owns its text.
    static QCoro::Task<std::optional<QString>> answerWith(QString answer) {
        if (answer.isEmpty()) co_return std::nullopt;
        co_return answer;
    }
    static QCoro::Task<bool> saveWith(bool ok) { co_return ok; }

    testing::FakePlatform m_platform;
};

PELARVINDE_TEST(EditorSteppingTest)
#include "tst_editorstepping.moc"
