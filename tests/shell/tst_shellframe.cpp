/*
 * Checks the application shell against a fixture: its layout at widths on both sides of each
 * threshold, its navigation, keyboard shortcuts, back action and exit dialog. A test makes the
 * shell state from a ShellFixture and, where the screen matters, shows it with an AppNavigator in
 * a QmlHarness window. It then acts through clicks, keys or direct calls on the state and reads
 * the result from the items, the state or the navigator's depth. The fixture has to be set up
 * before make(), and its clock moves only when a test advances it. AppExit is one instance shared
 * by the tests, so an outbox source given to it is taken back at the end of the test.
 */
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "shell/globeselection.h"
#include "shellfixture.h"
#include "shellview.h"
#include "testpictures.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QQuickWindow>
#include <algorithm>

using namespace testing;

namespace {
// Takes the place of the screens that creation actions open: it notes the action and answers
// whether a record was saved. The flag comes as a pointer and is read on each call, so a test can
// change the answer between two actions. Both pointers must stay valid until the task has
// finished.
[[nodiscard]] QCoro::Task<bool> recordShellAction(QList<ShellAction> *opened, const bool *saves,
                                                  ShellAction action) {
    *opened << action;
    co_return *saves;
}
} // namespace

// The frame as a user meets it: the layout for the window's width, the destinations,
// the keyboard and the back action.
class ShellFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit in pairs on either side of a limit: 1100 and 1099 for the change from rail to
    // bars, 720 and 719 for the change of padding. Moving a limit by a single pixel makes a row
    // fail.
    void theFrameFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<QList<double>>("padding"); // left, top, right, bottom
        QTest::newRow("1100") << 1100 << true << QList<double>{16, 16, 16, 16};
        QTest::newRow("1099") << 1099 << false << QList<double>{16, 16, 16, 16};
        QTest::newRow("720") << 720 << false << QList<double>{16, 16, 16, 16};
        QTest::newRow("719") << 719 << false << QList<double>{4, 0, 4, 8};
    }
    void theFrameFollowsTheWidth() {
        QFETCH(int, width);
        QFETCH(bool, rail);
        QFETCH(QList<double>, padding);
        ShellFixture f;
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(width, 800));
        QVERIFY2(showShell(harness, navigator, *state), qPrintable(harness.error()));
        harness.settle();
        QCOMPARE(harness.isShown("shell-rail"), rail);
        QCOMPARE(harness.isShown("shell-top-bar"), !rail);
        QCOMPARE(harness.isShown("shell-bottom-nav"), !rail);
        QVERIFY(harness.isShown("shell-bezel"));
        const QQuickItem *frame = harness.find("shell-frame");
        QVERIFY(frame);
        // The frame's box is taken in window coordinates, so the right and bottom padding are what
        // is left up to the window's edges. At 719 by 800 the expected box runs from 4 to 715
        // across and from 0 to 792 down, which gives 4, 0, 4, 8.
        const QRectF box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        // The extra parentheses keep the commas of the braced list from being read as separators
        // between the macro's arguments.
        QCOMPARE((QList<double>{box.left(), box.top(), width - box.right(), 800 - box.bottom()}), padding);
        // The rail lists six tiles with "more" last; the bottom bar has no "more".
        if (rail) {
            QVERIFY(harness.isShown("nav-more"));
            QVERIFY(harness.isShown("identity-block"));
            QVERIFY(harness.isShown("identity-account"));
        } else {
            // A null find is stronger than "not shown": the rail and its "more" tile are not in
            // the item tree at all, rather than present and hidden.
            QVERIFY(!harness.find("nav-more"));
            QVERIFY(!harness.find("shell-rail"));
            QVERIFY(harness.isShown("top-more"));
            QVERIFY(harness.isShown("nav-new-buddy"));
        }
        QVERIFY_ACCESSIBLE_NAMES(harness.find("app-shell"));
    }

    void onlyTheCreationEntriesWhoseScreenExistsAreOffered_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("rail") << 1200;
        QTest::newRow("bottom bar") << 900;
    }
    void onlyTheCreationEntriesWhoseScreenExistsAreOffered() {
        QFETCH(int, width);
        ShellFixture f;
        auto state = f.make();
        QList<ShellAction> opened;
        bool saves = false;
        // The second argument names the actions that have a screen. Only newDive is listed, so the
        // site and buddy entries must be missing, while destinations and "more" do not depend on
        // it. The lambda is no coroutine itself; it just passes the addresses on, so the running
        // task needs nothing from the lambda's captures.
        state->setActionHandler(
            [&opened, &saves](ShellAction action) { return recordShellAction(&opened, &saves, action); },
            {ShellAction::newDive});
        AppNavigator navigator;
        QmlHarness harness(QSize(width, 800));
        QVERIFY(showShell(harness, navigator, *state));
        harness.settle();
        QVERIFY(harness.isShown("nav-new-dive"));
        QVERIFY(!harness.find("nav-new-site"));
        QVERIFY(!harness.find("nav-new-buddy"));
        QVERIFY(harness.isShown("nav-log"));
        QVERIFY(harness.isShown(width >= 1100 ? "nav-more" : "top-more"));
        QVERIFY(harness.click("nav-new-dive"));
        QTRY_COMPARE(opened, QList<ShellAction>{ShellAction::newDive});
        // An action without its screen runs nothing, whoever asks for it.
        state->runAction(QStringLiteral("newBuddy"));
        // Gives an action started by mistake the time to reach the recorder; without the wait the
        // count could still be 1 merely because nothing had run yet.
        QTest::qWait(20);
        QCOMPARE(opened.size(), 1);
    }

    void theDiversPhotoShowsWhereTheAccountOpens_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("withPhoto");
        QTest::newRow("rail, photo") << 1200 << true;
        QTest::newRow("top bar, photo") << 900 << true;
        QTest::newRow("rail, initial") << 1200 << false;
    }
    void theDiversPhotoShowsWhereTheAccountOpens() {
        QFETCH(int, width);
        QFETCH(bool, withPhoto);
        ShellFixture f;
        // The photo's id and bytes go into the session before make(), so the state is built with
        // them. The picture is plain red, so its centre has the same colour however it is scaled
        // or cropped.
        if (withPhoto) {
            QByteArray png = testing::pngBytes(8, 8, Qt::red);
            f.session.avatarMediaId = QStringLiteral("m1");
            f.session.avatarBytes = png;
        }
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(width, 800));
        QVERIFY(showShell(harness, navigator, *state));
        harness.settle();
        QQuickItem *avatar = harness.find("identity-avatar");
        QVERIFY(avatar && avatar->isVisible());
        QQuickItem *picture = findKeyedItem(avatar, QStringLiteral("person-avatar-photo"));
        QQuickItem *initial = findKeyedItem(avatar, QStringLiteral("person-avatar-initial"));
        // Both items exist in either case; the photo and the letter differ in visibility, so a
        // null pointer here means a renamed item and not a missing photo.
        QVERIFY(picture && initial);
        QCOMPARE(initial->isVisible(), !withPhoto);
        if (withPhoto) {
            // The grab below must not happen before the image has loaded, or the centre pixel
            // would show what lies behind it.
            QVERIFY(harness.waitFor([&] { return picture->property("status").toInt() == 1; })); // Image.Ready
            // The photo fills the circle: its centre is the picture's red.
            const QImage shot = harness.grab();
            const QPointF centre = avatar->mapToScene(QPointF(avatar->width() / 2, avatar->height() / 2));
            QCOMPARE(shot.pixelColor(centre.toPoint()), QColor(Qt::red));
        } else {
            QCOMPARE(initial->property("text").toString(), QStringLiteral("A"));
        }
    }

    // 519 and 520 lie on either side of the limit for the name. The account entry belongs to the
    // rail, so it stays away at both widths.
    void theTopBarShowsTheNameOnlyWhenThereIsRoom() {
        for (const int width : {519, 520}) {
            ShellFixture f;
            auto state = f.make();
            AppNavigator navigator;
            QmlHarness harness(QSize(width, 700));
            QVERIFY(showShell(harness, navigator, *state));
            harness.settle();
            QCOMPARE(harness.isShown("identity-name"), width >= 520);
            QVERIFY(!harness.isShown("identity-account"));
        }
    }

    // Left to right after the brand: help, theme, the diver, the bell, "more".
    void theTopBarKeepsItsOrder() {
        // Both widths are below 1100 and so have the top bar, one with the narrow frame padding
        // and one with the wide.
        for (const int width : {719, 900}) {
            ShellFixture f;
            auto state = f.make();
            AppNavigator navigator;
            QmlHarness harness(QSize(width, 700));
            QVERIFY(showShell(harness, navigator, *state));
            harness.settle();
            QList<double> lefts;
            for (const char *key : {"shell-help", "theme-toggle", "top-identity", "shell-inbox", "top-more"}) {
                const QQuickItem *item = harness.find(QString::fromLatin1(key));
                QVERIFY2(item && harness.isShown(QString::fromLatin1(key)), key);
                lefts << item->mapToScene(QPointF(0, 0)).x();
            }
            // Sorted alone would accept two items at the same place: 10, 40, 40 is sorted, but
            // adjacent_find stops at the equal pair. Together the two checks demand strictly
            // rising left edges.
            QVERIFY2(std::is_sorted(lefts.begin(), lefts.end()) && std::adjacent_find(lefts.begin(), lefts.end()) == lefts.end(),
                     qPrintable(QStringLiteral("%1 wide").arg(width)));
        }
    }

    void choosingADestinationAgainClearsOrScrolls() {
        ShellFixture f;
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1000, 800));
        QVERIFY(showShell(harness, navigator, *state));
        GlobeSelectionController &selection = *state->selection();

        selection.selectSite({QStringLiteral("s1"), QStringLiteral("Blue Hole")});
        // The shell starts on the globe, so this click chooses the current destination again: it
        // clears the selection and must leave the logbook's scroll counter alone.
        QVERIFY(harness.click("nav-globe"));
        QVERIFY(!selection.hasSelection());
        QCOMPARE(state->logScrollTick(), 0);
        // The logbook's slot stays inactive until the logbook is first visited.
        QVERIFY(!harness.find("logbook-slot")->property("active").toBool());

        QVERIFY(harness.click("nav-log"));
        QCOMPARE(state->destinationName(), QStringLiteral("log"));
        QVERIFY(harness.find("nav-log-active"));
        QCOMPARE(state->logScrollTick(), 0);
        // The first click on the logbook only went there and left the counter at 0. Each click
        // while it is already open adds one, so two more give 2.
        QVERIFY(harness.click("nav-log"));
        QVERIFY(harness.click("nav-log"));
        QCOMPARE(state->logScrollTick(), 2);

        // Back on the globe the logbook stays built, hidden.
        QVERIFY(harness.click("nav-globe"));
        QCOMPARE(state->logScrollTick(), 2);
        QVERIFY(harness.find("logbook-slot")->property("active").toBool());
        QVERIFY(!harness.isShown("logbook-slot"));
    }

    void theLogbookShowsOnceTheBandHasSettled() {
        ShellFixture f;
        auto state = f.make();
        state->select(ShellDestination::log);
        QVERIFY(!state->logbookArmed());
        // The wait is 200 ms on the fixture's clock: after 199 the logbook is still held back, and
        // one more millisecond releases it.
        f.platform.clock.advanceMs(199);
        QVERIFY(!state->logbookArmed());
        f.platform.clock.advanceMs(1);
        QVERIFY(state->logbookArmed());

        // Leaving within the wait cancels it; entering again waits anew.
        state->select(ShellDestination::globe);
        state->select(ShellDestination::log);
        f.platform.clock.advanceMs(150);
        state->select(ShellDestination::globe);
        // Leaving ends the wait, and on the globe the flag reads true again; the next entry sets
        // it back to false.
        QVERIFY(state->logbookArmed());
        state->select(ShellDestination::log);
        f.platform.clock.advanceMs(150);
        // Had the first wait gone on, 150 and 150 ms would have passed its 200 by now. Still being
        // unarmed shows that the second entry started its own wait, which the next 50 ms complete.
        QVERIFY(!state->logbookArmed());
        f.platform.clock.advanceMs(50);
        QVERIFY(state->logbookArmed());

        // Reduced motion shows a waiting logbook at once, and never waits again.
        state->select(ShellDestination::globe);
        state->select(ShellDestination::log);
        state->setReduceMotion(true);
        QVERIFY(state->logbookArmed());
        state->select(ShellDestination::globe);
        state->select(ShellDestination::log);
        // No clock step comes between the selection and this check, so with reduced motion the
        // logbook is armed within select() itself.
        QVERIFY(state->logbookArmed());
    }

    // A short window gives the logbook the whole height, so that it shows its rows.
    void theGlobeBandYieldsToTheLogbook() {
        // Each row is a window height with the globe band's height once the logbook is open: 248
        // at 1000, and nothing at 700 or 520. Reduced motion is set first so that settling is
        // enough to reach the final height.
        for (const auto &[height, band] : {std::pair{1000, 248.0}, std::pair{700, 0.0}, std::pair{520, 0.0}}) {
            ShellFixture f;
            auto state = f.make();
            state->setReduceMotion(true);
            AppNavigator navigator;
            QmlHarness harness(QSize(900, height));
            QVERIFY(showShell(harness, navigator, *state));
            harness.settle();
            const double body = harness.find("home-body")->height();
            // On the globe destination the globe fills the whole body; this is the state from
            // which the band shrinks.
            QCOMPARE(harness.find("globe-yield-slot")->height(), body);
            state->select(ShellDestination::log);
            harness.settle();
            QVERIFY2(harness.find("globe-yield-slot")->height() == band,
                     qPrintable(QStringLiteral("body %1: band %2")
                                    .arg(body)
                                    .arg(harness.find("globe-yield-slot")->height())));
            QVERIFY(harness.isShown("logbook-placeholder"));
        }
        // With animations the band gets there too.
        ShellFixture f;
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(900, 1000));
        QVERIFY(showShell(harness, navigator, *state));
        harness.settle();
        state->select(ShellDestination::log);
        // An animated height passes through other values first, so the test waits for the same 248
        // that the 1000 row reaches with reduced motion.
        QVERIFY(harness.waitFor([&] { return harness.find("globe-yield-slot")->height() == 248; }, 3000));
    }

    void controlKOpensTheSearchFromAnyFocus() {
        ShellFixture f;
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));
        GlobeSearchController &search = *state->search();
        // Typing puts the focus into a text field, the hardest case for the shortcut, since a
        // field would normally take the key for itself.
        QVERIFY(harness.type("probe-field", QStringLiteral("ab")));
        QCOMPARE(harness.focusedKey(), QStringLiteral("probe-field"));

        harness.press(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(search.openCount(), 1);
        // The field did not get the key.
        QCOMPARE(harness.text("probe-field"), QStringLiteral("ab"));
        harness.press(Qt::Key_K, Qt::MetaModifier);
        QCOMPARE(search.openCount(), 2);
        // K without a modifier remains ordinary text: the field grows from "ab" to "abk" and the
        // search is not opened a third time.
        harness.press(Qt::Key_K);
        QCOMPARE(search.openCount(), 2);
        QCOMPARE(harness.text("probe-field"), QStringLiteral("abk"));

        // A held K repeats without opening it again.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, QStringLiteral("k"), true);
        // The event's last argument marks it as an auto-repeat. sendEvent delivers it before
        // returning, so the count can be compared at once.
        QCoreApplication::sendEvent(harness.window(), &repeat);
        QCOMPARE(search.openCount(), 2);
    }

    void escapeClearsTheSelectionAndNothingElse() {
        ShellFixture f;
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));
        // Key presses go to the item with the focus, so the shell needs it for Escape to arrive
        // there.
        harness.find("app-shell")->forceActiveFocus();
        state->selection()->selectSite({QStringLiteral("s1"), QStringLiteral("Reef")});
        harness.press(Qt::Key_Escape);
        QVERIFY(!state->selection()->hasSelection());
        // With nothing selected Escape does nothing, unlike back(), which would then ask about
        // leaving. The depth of 0 below proves that no dialog was opened.
        harness.press(Qt::Key_Escape);
        QVERIFY(!state->selection()->hasSelection());
        QCOMPARE(state->destinationName(), QStringLiteral("globe"));
        QCOMPARE(navigator.depth(), 0);
    }

    void backClearsASelectionThenAsksOnceWithTheWindowsClose() {
        ShellFixture f;
        // Makes leaving the application a number in f.leaves that the test can compare.
        f.countLeaves();
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));
        state->selection()->selectSite({QStringLiteral("s1"), QStringLiteral("Reef")});

        // The first back is used up by the selection and opens no dialog; only the next one, with
        // nothing left to clear, asks about leaving.
        state->back();
        QVERIFY(!state->selection()->hasSelection());
        harness.settle();
        QCOMPARE(navigator.depth(), 0);

        state->back();
        QVERIFY(harness.waitForShown("exit-app-dialog"));
        auto closeAnswered = std::make_shared<bool>(false);
        // The flag is a parameter and not a capture because the lambda is a temporary: it is gone
        // once this statement ends, while the coroutine may still be waiting at its co_await.
        // Parameters are copied into the coroutine's frame, and the shared pointer keeps the flag
        // alive for whichever side finishes last.
        auto close = [](std::shared_ptr<bool> answered) -> QCoro::Task<> {
            co_await AppExit::instance().handleWindowCall(QStringLiteral("closeRequested"), QVariant());
            *answered = true;
        }(closeAnswered);
        harness.settle();
        // The window's close joins the question already on screen; a second dialog would make the
        // depth 2.
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(AppExit::instance().dialogOpen());

        // A click outside does not close it.
        harness.clickAt(QPointF(5, 795));
        QCOMPARE(navigator.depth(), 1);

        QVERIFY(harness.click("exit-app-confirm"));
        QVERIFY(harness.waitFor([&] { return *closeAnswered; }));
        // One confirmation answers both pending requests, the back action and the window's close,
        // hence 2 after a single click.
        QCOMPARE(f.leaves, 2);
        QCOMPARE(navigator.depth(), 0);
        QVERIFY(!AppExit::instance().dialogOpen());
    }

    void cancellingLeavesEverythingAsItWas() {
        ShellFixture f;
        f.countLeaves();
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));
        state->select(ShellDestination::log);
        // Back on the logbook does not return to the globe; with no selection it asks about
        // leaving straight away, and cancelling keeps the destination.
        state->back();
        QVERIFY(harness.waitForShown("exit-app-dialog"));
        QVERIFY(harness.click("exit-app-cancel"));
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));
        QCOMPARE(f.leaves, 0);
        QCOMPARE(state->destinationName(), QStringLiteral("log"));
        // A later request asks again.
        AppExit::instance().requestWindowClose();
        QVERIFY(harness.waitForShown("exit-app-dialog"));
        QVERIFY(harness.click("exit-app-cancel"));
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));
        QCOMPARE(f.leaves, 0);
    }

    void theExitDialogSaysWhatWaitsToBeSent() {
        ShellFixture f;
        f.countLeaves();
        const OfflineEngine *engine = &f.engine;
        // The source hands out a pointer into this test's fixture, while AppExit lives on after
        // the test. It is therefore cleared at the end, before the fixture goes.
        AppExit::instance().setOutboxSource([engine] { return engine; });
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));

        // Nothing waiting: the plain question.
        state->back();
        QVERIFY(harness.waitForShown("exit-app-dialog"));
        QVERIFY(!harness.isShown("exit-app-waiting"));
        QVERIFY(!harness.isShown("exit-app-refused"));
        QVERIFY(harness.click("exit-app-cancel"));
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));

        // One refused and two not sent yet.
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(1'700'000'000'000);
        (void)await(f.engine.queueCreate(draft));
        // Sending fails with 422, so the queued write is kept as refused instead of waiting. The
        // flush must run before the other two are queued, or it would try them as well. The
        // co_return is never reached, but it makes the lambda a coroutine, so the exception
        // travels through the task and is not thrown by the call itself.
        await(f.engine.flush([](OutboxOpRef) -> QCoro::Task<> {
            throw ApiException(QStringLiteral("No"), 422);
            co_return;
        }));
        (void)await(f.engine.queueCreate(draft));
        (void)await(f.engine.queueCreate(draft));
        state->back();
        QVERIFY(harness.waitForShown("exit-app-waiting"));
        // The refused write has its own line and is not counted among the waiting ones: three were
        // queued, one was refused, so the text says 2.
        QCOMPARE(harness.text("exit-app-waiting"), UiCopy::t(QStringLiteral("exitAppPendingMany"), {{QStringLiteral("count"), QStringLiteral("2")}}));
        QCOMPARE(harness.text("exit-app-refused"), UiCopy::t(QStringLiteral("exitAppFailedOne")));
        QVERIFY_ACCESSIBLE_NAMES(harness.find(QStringLiteral("exit-app-dialog")));
        QVERIFY(harness.click("exit-app-cancel"));
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));
        QCOMPARE(f.leaves, 0);
        AppExit::instance().setOutboxSource({});
    }

    void theWindowClosesAtOnceOnlyWithAnEmptyOutbox() {
        ShellFixture f;
        const OfflineEngine *engine = &f.engine;
        AppExit::instance().setOutboxSource([engine] { return engine; });
        // An empty outbox needs no question. The answer comes from AppExit and the engine alone,
        // so this test shows no window.
        QVERIFY(!AppExit::instance().closeNeedsConfirm());
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(1'700'000'000'000);
        (void)await(f.engine.queueCreate(draft));
        QVERIFY(AppExit::instance().closeNeedsConfirm());
        // A refused write still asks.
        await(f.engine.flush([](OutboxOpRef) -> QCoro::Task<> {
            throw ApiException(QStringLiteral("No"), 422);
            co_return;
        }));
        // Makes sure that the flush left the write in the outbox as failed; otherwise the next
        // check would not be about a refused write.
        QVERIFY(f.engine.hasFailed());
        QVERIFY(AppExit::instance().closeNeedsConfirm());
        AppExit::instance().setOutboxSource({});
    }

    void aSavedNewRecordReloadsTheGlobeOnce() {
        ShellFixture f;
        auto state = f.make();
        QList<ShellAction> opened;
        bool saves = false;
        state->setActionHandler(
            [&opened, &saves](ShellAction action) { return recordShellAction(&opened, &saves, action); },
            {ShellAction::newDive, ShellAction::newSite, ShellAction::newBuddy});
        QSignalSpy reloads(state->selection(), &GlobeSelectionController::reloadRequested);
        QSignalSpy more(state.get(), &AppShellState::moreRequested);
        // The recorder answers false here, as after a screen closed without saving, so the globe
        // is not reloaded. With true, the next action reloads it exactly once.
        await(state->onAction(ShellAction::newDive));
        QCOMPARE(reloads.count(), 0);
        saves = true;
        await(state->onAction(ShellAction::newSite));
        QCOMPARE(reloads.count(), 1);
        await(state->onAction(ShellAction::more));
        QCOMPARE(more.count(), 1);
        // "More" is announced by its signal and never reaches the handler, so only the two
        // creation actions are recorded.
        QCOMPARE(opened, (QList<ShellAction>{ShellAction::newDive, ShellAction::newSite}));
        QCOMPARE(reloads.count(), 1);
        // Every change of the dive list reloads too.
        f.diveList.bump();
        // This reload comes from the dive list's change alone, with no shell action involved: the
        // count goes from 1 to 2.
        QCOMPARE(reloads.count(), 2);
    }
};

// The test class with its Q_OBJECT is declared in this source and not in a header, so moc's output
// has to be included below, after the full class.
PELARVINDE_TEST(ShellFrameTest)
#include "tst_shellframe.moc"
