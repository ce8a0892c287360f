/*
 * Runs the root QML view over the root state and a fake service, and checks which page, dialog or
 * notice the window shows. Two ways lead to the controls: control() looks objects up by name below
 * the root object, and item() walks the window's visual tree, where open popups also hang. The
 * first test mostly sets properties and fires signals; the others use RootWindow, which waits for
 * an active window, so that mouse and key events arrive as from a user.
 */
#include "qmlharness.h"
#include "rootfixture.h"
#include "rootview.h"
#include "theme/apptheme.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

using testing::FakeReply;
using testing::RootFixture;

namespace {

QObject *control(QQmlApplicationEngine &engine, const char *key) {
    return engine.rootObjects().value(0)->findChild<QObject *>(QString::fromLatin1(key));
}

// An object that does not exist counts as not shown, so !shown() holds both for a hidden control
// and for one that was never created.
bool shown(QQmlApplicationEngine &engine, const char *key) {
    const QObject *found = control(engine, key);
    return found && found->property("visible").toBool();
}

// Fires the button's clicked signal without a mouse event, so it needs no active window, and it
// works on a button that is hidden or covered too. A failed QVERIFY leaves only this helper; the
// test goes on, marked as failed.
void press(QQmlApplicationEngine &engine, const char *key) {
    QObject *button = control(engine, key);
    QVERIFY2(button, key);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

QQuickWindow *windowOf(QQmlApplicationEngine &engine) {
    return qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
}

// The keyed item anywhere in the window, the open popups included.
QQuickItem *item(QQmlApplicationEngine &engine, const char *key) {
    QQuickWindow *window = windowOf(engine);
    return window ? testing::findKeyedItem(window->contentItem(), QString::fromLatin1(key)) : nullptr;
}

// The width check keeps out items that are visible but not laid out yet; a click at the middle of
// such an item would miss.
bool onScreen(QQmlApplicationEngine &engine, const char *key) {
    const QQuickItem *found = item(engine, key);
    return found && found->isVisible() && found->width() > 0;
}

// A mouse click in the middle of a control on screen.
void clickOn(QQmlApplicationEngine &engine, const char *key) {
    QTRY_VERIFY2(onScreen(engine, key), key);
    QQuickItem *target = item(engine, key);
    // Scene coordinates are the window's coordinates, which mouseClick expects. An unscaled item
    // of 100 by 40 at scene position (20, 300) is clicked at (70, 320).
    QTest::mouseClick(windowOf(engine), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

// Types into a field as the keyboard would.
void typeInto(QQmlApplicationEngine &engine, const char *key, const QString &text) {
    QQuickItem *field = item(engine, key);
    QVERIFY2(field, key);
    field->forceActiveFocus(Qt::TabFocusReason);
    // Sends one key event per character to the window, which passes it to the field focused above.
    // toLatin1() limits the text to Latin-1 characters.
    for (const QChar c : text)
        QTest::keyClick(windowOf(engine), c.toLatin1());
}

// The root view over the root state, shown and active, from the login page on.
struct RootWindow {
    // The order matters: the view loads, the state starts, and the wait lasts until the window is
    // active and the login page is on screen. If the view does not load, ready stays false and
    // windowOf() has no window to give, so a test must check ready before it touches the window.
    // The storage has to be without a session, or the login page would not come.
    explicit RootWindow(RootFixture &f) {
        auto &state = f.make();
        AppTheme::useThemeController(engine, state.theme());
        ready = loadRootView(engine);
        if (!ready) return;
        state.start();
        windowOf(engine)->requestActivate();
        ready = QTest::qWaitForWindowActive(windowOf(engine)) &&
                QTest::qWaitFor([this] { return onScreen(engine, "login-page"); });
    }
    // The engine goes with this object while the state belongs to the fixture, so a RootWindow has
    // to end before its fixture does and before the state is reset.
    QQmlApplicationEngine engine;
    bool ready = false;
};

} // namespace

class RootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowFollowsTheRootState() {
        RootFixture f;
        auto &state = f.make();
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        // The state has not started, so the spinner is the first thing the window shows.
        QVERIFY(shown(engine, "root-spinner"));

        state.start();
        QTRY_VERIFY(shown(engine, "login-page"));
        f.fake.route("POST", "/auth/login", FakeReply::json(200, RootFixture::signInAnswer("acc", "r1")));
        control(engine, "email-field")->setProperty("text", QStringLiteral("ana@example.org"));
        control(engine, "password-field")->setProperty("text", QStringLiteral("pw"));
        press(engine, "login-button");
        QTRY_VERIFY(shown(engine, "app-shell"));
        QCOMPARE(control(engine, "identity-name")->property("text").toString(), QStringLiteral("Ana"));

        // A join link asks; cancelling it sends nothing.
        state.acceptLink(QUrl(QStringLiteral("https://pelarvinde.app/j/tokV")));
        QTRY_VERIFY(shown(engine, "join-link-dialog"));
        press(engine, "join-link-cancel");
        QTRY_VERIFY(!shown(engine, "join-link-dialog"));
        QVERIFY(!state.joinOfferOpen());

        // Escape declines too, Enter on the focused button accepts.
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        // Key events need an active window, which press() above did without.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        state.acceptLink(QUrl(QStringLiteral("https://pelarvinde.app/j/tokW")));
        QTRY_VERIFY(shown(engine, "join-link-dialog"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!state.joinOfferOpen());
        QVERIFY(state.pendingJoinToken().isEmpty());

        // Expiry: one dialog, whose one button leads to the sign-in.
        state.api().onSessionExpired();
        QTRY_VERIFY(shown(engine, "session-expired-dialog"));
        // Escape cannot leave it; Enter answers it.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::qWait(50);
        QVERIFY(shown(engine, "session-expired-dialog"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(shown(engine, "login-page"));
        // Counted this late, after several waits, so a request wrongly sent by either dialog would
        // have arrived.
        QCOMPARE(f.fake.count("POST", "/me/join/tokV/accept"), 0);
        QCOMPARE(f.fake.count("POST", "/me/join/tokW/accept"), 0);

        // A forced update covers everything.
        ClientUpdateInfo force;
        force.update = QStringLiteral("force");
        force.notes = QStringLiteral("Call support");
        state.takeUpdateAdvice(force);
        QTRY_VERIFY(shown(engine, "update-force-barrier"));
        QCOMPARE(control(engine, "update-force-body")->property("text").toString(),
                 QStringLiteral("Call support"));
        // Only update and notes were filled in, so the barrier has no download to offer and shows
        // the notes as its text.
        QVERIFY(!shown(engine, "update-download"));
    }

    void theJoinDialogStartsOnCancelAndAnAcceptedJoinIsShown() {
        RootFixture f;
        // One route with a {token} placeholder serves both links, and the counts below use the
        // full paths to tell tokF from tokH.
        f.fake.route("POST", "/me/join/{token}/accept",
                     FakeReply::json(200, "{\"group_id\":\"g7\",\"group_name\":\"Reefers\"}"));
        RootWindow w(f);
        QVERIFY(w.ready);
        f.signIn();
        QTRY_VERIFY(onScreen(w.engine, "app-shell"));
        f.platform.appLinks.deliver(QUrl(QStringLiteral("https://pelarvinde.app/j/tokF")));
        QTRY_VERIFY(shown(w.engine, "join-link-dialog"));
        // The focus has to be on cancel before Return is sent, since the key answers with whatever
        // button holds it.
        QTRY_VERIFY(item(w.engine, "join-link-cancel")->hasActiveFocus());
        QVERIFY_ACCESSIBLE_NAMES(item(w.engine, "join-link-cancel")->window()->contentItem());
        // Enter answers with the focused button: nothing is accepted by accident.
        QTest::keyClick(windowOf(w.engine), Qt::Key_Return);
        QTRY_VERIFY(!shown(w.engine, "join-link-dialog"));
        QTest::qWait(50);
        QCOMPARE(f.fake.count("POST", "/me/join/tokF/accept"), 0);

        f.platform.appLinks.deliver(QUrl(QStringLiteral("https://pelarvinde.app/j/tokH")));
        QTRY_VERIFY(shown(w.engine, "join-link-dialog"));
        clickOn(w.engine, "join-link-accept");
        QTRY_VERIFY(onScreen(w.engine, "root-notice"));
        QCOMPARE(item(w.engine, "root-notice")->property("text").toString(), QStringLiteral("You joined Reefers."));
        QCOMPARE(f.fake.count("POST", "/me/join/tokH/accept"), 1);
    }

    void theLoginPagesLanguageMenuKeepsTheChoice() {
        RootFixture f;
        {
            RootWindow w(f);
            QVERIFY(w.ready);
            QCOMPARE(item(w.engine, "login-button")->property("text").toString(), QStringLiteral("Log in"));
            clickOn(w.engine, "language-menu");
            clickOn(w.engine, "language-de");
            QTRY_COMPARE(item(w.engine, "login-button")->property("text").toString(), QStringLiteral("Anmelden"));
            QCOMPARE(f.platform.preferences.value(QStringLiteral("app_ui_language")).toString(),
                     QStringLiteral("de"));
            // Another appearance keeps the language.
            clickOn(w.engine, "theme-toggle");
            QTest::qWait(50);
            QCOMPARE(item(w.engine, "login-button")->property("text").toString(), QStringLiteral("Anmelden"));
        }
        // Only the state is destroyed; the language choice has to come back from the fixture's
        // preferences, which stay.
        f.state.reset();
        // The next start opens in German, with German marked in the menu.
        RootWindow again(f);
        QVERIFY(again.ready);
        QCOMPARE(item(again.engine, "login-button")->property("text").toString(), QStringLiteral("Anmelden"));
        clickOn(again.engine, "language-menu");
        QTRY_VERIFY(onScreen(again.engine, "language-de"));
        QVERIFY(item(again.engine, "language-de")->property("checked").toBool());
        QVERIFY(!item(again.engine, "language-system")->property("checked").toBool());
        // Back to the system's language, which here is English.
        clickOn(again.engine, "language-system");
        QTRY_COMPARE(item(again.engine, "login-button")->property("text").toString(), QStringLiteral("Log in"));
        // The choice itself is stored, not the language it led to, so a later change of the
        // system's language can still be followed.
        QCOMPARE(f.platform.preferences.value(QStringLiteral("app_ui_language")).toString(),
                 QStringLiteral("system"));
    }

    void theLoginPageOpensWithTheAddressFocusedAndAJoinLinkGoesWithTheRegistration() {
        RootFixture f;
        f.fake.route("POST", "/auth/register", FakeReply::json(200, "{}"));
        RootWindow w(f);
        QVERIFY(w.ready);
        QTRY_VERIFY(item(w.engine, "email-field")->hasActiveFocus());
        // The link comes while the page is already shown.
        f.platform.appLinks.deliver(QUrl(QStringLiteral("https://pelarvinde.app/j/tokR")));
        clickOn(w.engine, "auth-mode-toggle");
        QTRY_VERIFY(onScreen(w.engine, "register-button"));
        typeInto(w.engine, "email-field", QStringLiteral("new@example.org"));
        typeInto(w.engine, "password-field", QStringLiteral("long enough pw"));
        typeInto(w.engine, "password-confirm-field", QStringLiteral("long enough pw"));
        clickOn(w.engine, "register-terms-check");
        clickOn(w.engine, "register-button");
        QTRY_COMPARE(f.fake.count("POST", "/auth/register"), 1);
        // The token came by link and was not typed, so finding tokR in the body shows that the
        // pending join token was added to the form's values.
        const QByteArray body = f.fake.requests("POST", "/auth/register").first().body;
        QVERIFY2(body.contains("\"join_token\":\"tokR\""), body.constData());
        QVERIFY(body.contains("new@example.org"));
    }
};

PELARVINDE_TEST(RootViewTest)
#include "tst_rootview.moc"
