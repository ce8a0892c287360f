/*
 * Drives the whole window against a real local service process: it signs in with the demo account,
 * walks through the shell to the logbook and signs out again. The account's name and password are
 * read from what the service prints at its start. The steps build on one another, as each waits
 * for the item that the next one clicks or reads. The service answers in real time, hence the long
 * timeouts, while the logbook's entrance also needs the fake platform's clock to be moved by hand.
 */
#include "../localservice/servicerunner.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "taskwait.h"
#include "testregistry.h"
#include "theme/apptheme.h"
#include "theme/themecontroller.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {
// Gives null when there is no window, no such item, or the item is hidden or has no width. That
// makes it usable as a condition to poll; code that uses the result directly has to wait for it
// first.
QQuickItem *shownItem(QQmlApplicationEngine &engine, const char *key) {
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    QQuickItem *item = window ? findKeyedItem(window->contentItem(), QString::fromLatin1(key)) : nullptr;
    return item && item->isVisible() && item->width() > 0 ? item : nullptr;
}
// With PELARVINDE_SHOTS=DIR: the shell with the demo logbook, light and dark, large and small.
void shoot(QQuickWindow *window, PelarvindeAppState &state) {
    const QString dir = qEnvironmentVariable("PELARVINDE_SHOTS");
    // Without the variable the pictures are skipped, so a plain run does not spend the waits
    // below.
    if (dir.isEmpty()) return;
    for (const auto mode : {ThemeController::Mode::Light, ThemeController::Mode::Dark}) {
        state.theme()->setMode(mode);
        for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
            window->resize(size);
            // The grab takes what is drawn at that moment, so the new theme and size get time to
            // settle first.
            QTest::qWait(600);
            // The two-argument arg() fills %1 and %2 together, and the later calls fill %3 and %4
            // in turn, giving for example shell-logbook-light-1600x1000.png in the chosen folder.
            window->grabWindow().save(QStringLiteral("%1/shell-logbook-%2-%3x%4.png")
                                          .arg(dir, mode == ThemeController::Mode::Light ? "light" : "dark")
                                          .arg(size.width())
                                          .arg(size.height()));
        }
    }
    state.theme()->setMode(ThemeController::Mode::Light);
}
} // namespace

// The window against the real service program: the demo account signs in to the shell
// and signs out to the login page.
class ShellLocalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDemoAccountSignsInToTheShellAndOut() {
        FakePlatform platform;
        LocalService service;
        QVERIFY2(service.start(0, {QStringLiteral("--seed-demo")}), qPrintable(service.output()));
        // The first group captures the account and the second the password. Each stops at white
        // space, so "demo account: a password: b" gives "a" and "b".
        const auto demo = QRegularExpression(QStringLiteral("demo account: (\\S+) password: (\\S+)"))
                              .match(service.output());
        QVERIFY2(demo.hasMatch(), qPrintable(service.output()));
        // Declared before the state, so the folder is removed after the state that uses it is
        // gone.
        QTemporaryDir videos;
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        options.videoCacheFolder = videos.path();
        PelarvindeAppState state(std::move(options));
        // Declared after the state, so the engine and its QML objects are destroyed first and do
        // not outlive the state they show.
        QQmlApplicationEngine engine;
        // The controller has to be in place before the root view loads, and the state starts once
        // there is a view to follow it.
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        state.start();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "login-page"), 15'000);

        state.signInWithPassword(demo.captured(1), demo.captured(2));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "app-shell"), 15'000);
        QTRY_VERIFY(shownItem(engine, "shell-rail"));
        // New dives, sites and buddies open their editors.
        QTRY_VERIFY(shownItem(engine, "nav-new-dive"));
        // Leaves out the checks of visibility and width made by shownItem: the entries asked for
        // here need to exist in the window, not to be in view.
        const auto anywhere = [&engine](const char *key) {
            auto *shown = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
            return shown ? findKeyedItem(shown->contentItem(), QString::fromLatin1(key)) : nullptr;
        };
        QVERIFY(anywhere("nav-log"));
        QVERIFY(anywhere("nav-new-site"));
        QVERIFY(shownItem(engine, "nav-new-buddy"));
        QVERIFY(shownItem(engine, "globe-yield-slot"));
        const auto *name =
            engine.rootObjects().value(0)->findChild<QObject *>(QStringLiteral("identity-name"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), state.session().identityName());
        // Two empty strings would pass the comparison above, so the name must also hold something.
        QVERIFY(!state.session().identityName().isEmpty());

        // The demo account's first run on this computer: its deck is put aside.
        QTRY_VERIFY(shownItem(engine, "spotlight-skip"));
        {
            QQuickItem *skip = shownItem(engine, "spotlight-skip");
            auto *shown = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
            QVERIFY(shown);
            // mouseClick takes window coordinates, so the centre of the item is mapped to the
            // scene first.
            QTest::mouseClick(shown, Qt::LeftButton, {},
                              skip->mapToScene(QPointF(skip->width() / 2, skip->height() / 2)).toPoint());
            // The deck has to be gone before the next click, which is meant for the navigation
            // beneath it.
            QTRY_VERIFY(!shownItem(engine, "spotlight-page"));
        }

        // The logbook destination lists the demo account's dives from the service.
        QTRY_VERIFY(shownItem(engine, "nav-log"));
        QQuickItem *logNav = shownItem(engine, "nav-log");
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QVERIFY(window);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          logNav->mapToScene(QPointF(logNav->width() / 2, logNav->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "logbook-page"), 15'000);
        platform.clock.advanceMs(1000); // the logbook shows once the globe band has settled
        QTRY_COMPARE(shownItem(engine, "logbook-slot")->opacity(), 1.0);
        // The page exposes its state as a QObject, so the test can read the count and the loading
        // flag by property name without knowing the C++ type.
        QObject *logbook = shownItem(engine, "logbook-page")->property("state").value<QObject *>();
        QVERIFY(logbook);
        QTRY_VERIFY_WITH_TIMEOUT(logbook->property("diveCount").toInt() > 20, 15'000);
        // The count can pass 20 while dives are still arriving; waiting for the end of loading
        // lets the pictures show the finished list.
        QTRY_VERIFY(!logbook->property("loading").toBool());
        shoot(window, state);

        state.signOut();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "login-page"), 15'000);
        // findChild also finds hidden objects, so this asks for the shell to be removed and not
        // merely covered by the login page.
        QTRY_VERIFY(!engine.rootObjects().value(0)->findChild<QObject *>(QStringLiteral("app-shell")));
        // Lets the session's pending writes finish before the state and the service go out of
        // scope.
        await(state.sessionWritesDone());
    }
};

PELARVINDE_TEST(ShellLocalTest)
#include "tst_shelllocal.moc"
