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

bool shown(QQmlApplicationEngine &engine, const char *key) {
    const QObject *found = control(engine, key);
    return found && found->property("visible").toBool();
}

void press(QQmlApplicationEngine &engine, const char *key) {
    QObject *button = control(engine, key);
    QVERIFY2(button, key);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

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
        QVERIFY(!shown(engine, "update-download"));
    }
};

PELARVINDE_TEST(RootViewTest)
#include "tst_rootview.moc"
