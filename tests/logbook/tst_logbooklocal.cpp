/*
 * Runs the app's root view against the local service program and follows the demo account from
 * sign-in through the logbook to sign-out. Small helpers look items up by key in the engine's
 * first window, and clicks are sent to that window as mouse events, so hidden or disabled controls
 * make a step fail. The steps depend on their order: the service must be running before its
 * address and sign-in data can be read, and the root view is loaded before the app state is
 * started.
 */
#include "../localservice/servicerunner.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "taskwait.h"
#include "testregistry.h"
#include "theme/apptheme.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

// Gives null when no root object was loaded or the first one is not a window; value(0) does not
// assert on an empty list as at(0) would.
QQuickWindow *windowOf(QQmlApplicationEngine &engine) {
    return qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
}
// Finds an item whether it is visible or not, so a null result from a loaded window means the item
// does not exist and is not merely hidden.
QQuickItem *anyItem(QQmlApplicationEngine &engine, const QString &key) {
    QQuickWindow *window = windowOf(engine);
    return window ? findKeyedItem(window->contentItem(), key) : nullptr;
}
// An item counts as shown when it and its ancestors are visible and it has a width. Its position
// is not looked at, so one scrolled out of view still counts.
QQuickItem *shownItem(QQmlApplicationEngine &engine, const QString &key) {
    QQuickItem *item = anyItem(engine, key);
    for (QQuickItem *up = item; up; up = up->parentItem())
        if (!up->isVisible()) return nullptr;
    return item && item->width() > 0 ? item : nullptr;
}
// Clicks the middle of the item: at 40 by 20 that is the point (20, 10), mapped from the item to
// the scene. Returns false without clicking when the item is absent, hidden or disabled.
bool clickItem(QQmlApplicationEngine &engine, const QString &key) {
    QQuickItem *item = shownItem(engine, key);
    if (!item || !item->isEnabled()) return false;
    QTest::mouseClick(windowOf(engine), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

} // namespace

// The logbook in the real window against the real service program: what the shell hands
// the page reaches it.
class LogbookLocalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theShellHandsTheLogbookItsScreens() {
        // Declared first and so destroyed last, after the service, the app state and the engine.
        FakePlatform platform;
        LocalService service;
        QVERIFY2(service.start(0, {QStringLiteral("--seed-demo")}), qPrintable(service.output()));
        // The service prints the demo account's sign-in data when it seeds; the two groups capture
        // the account and the password in that order.
        const auto demo = QRegularExpression(QStringLiteral("demo account: (\\S+) password: (\\S+)"))
                              .match(service.output());
        QVERIFY2(demo.hasMatch(), qPrintable(service.output()));
        QTemporaryDir videos;
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        // A temporary folder keeps the test out of the user's own video cache.
        options.videoCacheFolder = videos.path();
        PelarvindeAppState state(std::move(options));
        // Declared after the app state, so the engine and its QML are destroyed while the state
        // they use still exists.
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        state.start();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "login-page"), 15'000);
        state.signInWithPassword(demo.captured(1), demo.captured(2));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "nav-log"), 15'000);
        // The demo account's first run on this computer: its deck is put aside.
        for (int waited = 0; waited < 2'000 && !shownItem(engine, "spotlight-page"); waited += 50) QTest::qWait(50);
        // The deck may not come up, so the loop above gives it about two seconds (40 waits of 50
        // ms) and then goes on without failing.
        if (shownItem(engine, "spotlight-page")) {
            QVERIFY(clickItem(engine, "spotlight-skip"));
            QTRY_VERIFY_WITH_TIMEOUT(!shownItem(engine, "spotlight-page"), 15'000);
        }
        QVERIFY(clickItem(engine, "nav-log"));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "logbook-page"), 15'000);
        platform.clock.advanceMs(1000); // the logbook shows once the globe band has settled
        QObject *logbook = shownItem(engine, "logbook-page")->property("state").value<QObject *>();
        QVERIFY(logbook);
        QTRY_VERIFY_WITH_TIMEOUT(logbook->property("diveCount").toInt() > 20, 15'000);
        QTRY_VERIFY(!logbook->property("loading").toBool());

        // Choosing the logbook again brings the list back to its top.
        QQuickItem *list = shownItem(engine, "logbook-list");
        QVERIFY(list);
        // A list view can move its origin, so contentY alone is not the distance from the top.
        // With both at -80, for example, the offset is 0.
        const auto offset = [list] {
            return list->property("contentY").toDouble() - list->property("originY").toDouble();
        };
        list->setProperty("contentY", list->property("originY").toDouble() + 1500);
        QTRY_VERIFY(offset() > 1000);
        QVERIFY(clickItem(engine, "nav-log"));
        QTRY_COMPARE(offset(), 0.0);

        // The first row's delete asks in the dive delete dialog; its edit opens the editor.
        const auto *rows = logbook->property("diveRows").value<QAbstractItemModel *>();
        // Header rows are mixed in with the dives, so the loop below takes the first row whose
        // kind is "dive". Roles are looked up by name, as the model is known here only through its
        // base class.
        QVERIFY(rows);
        QString diveId;
        for (int r = 0; r < rows->rowCount() && diveId.isEmpty(); ++r)
            if (rows->data(rows->index(r, 0), rows->roleNames().key("kind")).toString() == "dive")
                diveId = rows->data(rows->index(r, 0), rows->roleNames().key("dive_id")).toString();
        QVERIFY(!diveId.isEmpty());
        QTRY_VERIFY(shownItem(engine, "logbook-delete-" + diveId));
        QVERIFY(clickItem(engine, "logbook-delete-" + diveId));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "dive-delete-confirm"), 10'000);
        QVERIFY(clickItem(engine, "dive-delete-cancel"));
        // anyItem() is used here because the dialog has to be gone altogether, not just hidden.
        QTRY_VERIFY(!anyItem(engine, "dive-delete-confirm"));
        QVERIFY(clickItem(engine, "logbook-edit-" + diveId));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "edit-dive-page"), 15'000);

        state.signOut();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "login-page"), 15'000);
        // Lets the writes begun by the sign-out finish before the local objects they may use are
        // destroyed.
        await(state.sessionWritesDone());
    }
};

PELARVINDE_TEST(LogbookLocalTest)
#include "tst_logbooklocal.moc"
