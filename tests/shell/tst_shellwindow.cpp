/*
 * Loads the root view into a QML engine against a fake service and checks what the window does
 * after a sign-in and when it is closed. Both tests go in the same order: routes are set on the
 * fixture before `make()`, the view is loaded before `start()`, and the sign-in waits until
 * restoring has ended. Items are looked up by object name, and QTRY polling lets the event loop
 * bring them up.
 */
#include "../root/rootfixture.h"
#include "rootview.h"
#include "shell/appexit.h"
#include "theme/apptheme.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

using testing::RootFixture;

namespace {
// The first root object is used unchecked, so call this only after `loadRootView` has succeeded.
// An item that is not created yet counts as not shown, which lets callers poll with QTRY_VERIFY.
bool windowShows(QQmlApplicationEngine &engine, const char *key) {
    auto *item = engine.rootObjects().value(0)->findChild<QQuickItem *>(QString::fromLatin1(key));
    return item && item->isVisible();
}
} // namespace

// The real window: closing it while the outbox holds unsent work asks first.
class ShellWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The shell opened for a sign-in starts the sequence after it once, without its view's help.
    void theShellOpenedForASignInReportsActivityOnce() {
        RootFixture f;
        f.fake.route("POST", "/me/activity/heartbeat", testing::FakeReply::empty(204));
        f.fake.route("POST", "/auth/login", testing::FakeReply::json(200, RootFixture::signInAnswer("acc1", "r1")));
        auto &state = f.make();
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        state.start();
        QTRY_VERIFY(!state.restoring());
        // The baseline: starting without a session sends no heartbeat, so the one counted later
        // comes from the sign-in.
        QCOMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 0);
        state.signInWithPassword(QStringLiteral("ana@example.org"), QStringLiteral("pw"));
        QTRY_VERIFY(windowShows(engine, "app-shell"));
        QTRY_COMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 1);
        // QTRY_COMPARE stops at the first match, so a second heartbeat shortly after would slip by
        // without this pause.
        QTest::qWait(100);
        QCOMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 1);
    }

    void closingTheWindowWithUnsentWorkAsks() {
        RootFixture f;
        f.fake.route("POST", "/me/activity/heartbeat", testing::FakeReply::empty(204));
        int leaves = 0;
        AppExit::instance().setLeaveHandler([&leaves] { ++leaves; });
        auto &state = f.make();
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QVERIFY(window);
        state.start();
        QTRY_VERIFY(!state.restoring());
        f.signIn();
        QTRY_VERIFY(windowShows(engine, "app-shell"));

        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(1'700'000'000'000);
        (void)testing::await(state.engine().queueCreate(draft));
        QVERIFY(state.engine().hasPending());

        window->close();
        QTRY_VERIFY(windowShows(engine, "exit-app-dialog"));
        QVERIFY(window->isVisible());
        auto *cancel = engine.rootObjects().value(0)->findChild<QObject *>(QStringLiteral("exit-app-cancel"));
        QVERIFY(cancel);
        // Emits the button's signal by name, without a mouse event; the call returns false if
        // there is no such signal.
        QVERIFY(QMetaObject::invokeMethod(cancel, "clicked"));
        QTRY_VERIFY(!AppExit::instance().dialogOpen());
        QVERIFY(window->isVisible());
        QCOMPARE(leaves, 0);

        window->close();
        QTRY_VERIFY(windowShows(engine, "exit-app-dialog"));
        auto *confirm =
            engine.rootObjects().value(0)->findChild<QObject *>(QStringLiteral("exit-app-confirm"));
        QVERIFY(confirm);
        QVERIFY(QMetaObject::invokeMethod(confirm, "clicked"));
        QTRY_COMPARE(leaves, 1);
        // The instance outlives this test and its handler refers to the local counter, so the
        // handler is emptied before `leaves` goes out of scope.
        AppExit::instance().setLeaveHandler({});
    }
};

PELARVINDE_TEST(ShellWindowTest)
#include "tst_shellwindow.moc"
