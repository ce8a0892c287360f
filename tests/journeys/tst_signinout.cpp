// A diver signs out from the account sheet and back in, and a new start of the application
// finds the diver still signed in with the same logbook.
#include "journey.h"
#include "root/pelarvindeappstate.h"
#include "testregistry.h"

#include <QTest>

using journeys::Journey;

class SignInOutJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signOutAndBackIn() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("returning@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString id = j.createDive(token, 12.0, 35);
        QVERIFY2(!id.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());

        // A wrong password says so and stays on the login page.
        QVERIFY2(j.waitShown(QStringLiteral("login-page")), j.why());
        QVERIFY2(j.type(QStringLiteral("email-field"), email), j.why());
        QVERIFY2(j.type(QStringLiteral("password-field"), QStringLiteral("not-the-password")), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("login-error")), j.why());
        QVERIFY(!j.text(QStringLiteral("login-error")).isEmpty());
        QVERIFY(!j.isShown(QStringLiteral("app-shell")));

        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY2(j.signOut(), j.why());
        j.shoot(QStringLiteral("signout-login"));
        // The language menu opens from the keyboard and Escape closes it, leaving the page.
        QVERIFY2(j.press(QStringLiteral("language-menu")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("language-en")), j.why());
        QVERIFY(j.isShown(QStringLiteral("language-nl")));
        j.shoot(QStringLiteral("login-language-menu"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("language-en")), j.why());
        QVERIFY(j.isShown(QStringLiteral("login-page")));
        QVERIFY(!j.find(QStringLiteral("app-shell")));
        QVERIFY(!j.find(QStringLiteral("logbook-dive-") + id));

        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(id), j.why());

        // Quit and start again: the stored session opens the shell without the login page.
        j.quit();
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("app-shell"), 20'000), j.why());
        QVERIFY(!j.isShown(QStringLiteral("login-page")));
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY2(j.signOut(), j.why());
    }
};

PELARVINDE_TEST(SignInOutJourney)
#include "tst_signinout.moc"
