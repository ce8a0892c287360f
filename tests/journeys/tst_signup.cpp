// A new diver signs up from the login page with the code the service mails, and lands in
// an empty logbook.
#include "journey.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QTest>

using journeys::Journey;

class SignUpJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signUpWithTheMailedCode() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("login-page")), j.why());

        const QString email = QStringLiteral("new.diver@example.org");
        QVERIFY2(j.press(QStringLiteral("auth-mode-toggle")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("password-confirm-field")), j.why());
        QVERIFY2(j.type(QStringLiteral("email-field"), email), j.why());
        QVERIFY2(j.type(QStringLiteral("password-field"), journeys::kPassword), j.why());
        QVERIFY2(j.type(QStringLiteral("password-confirm-field"), journeys::kPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("register-terms-check")), j.why());
        j.shoot(QStringLiteral("signup-form"));
        QVERIFY2(j.press(QStringLiteral("register-button")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("login-verify-field")),
                 qPrintable(j.text(QStringLiteral("login-error"))));
        j.shoot(QStringLiteral("signup-code"));

        const QString code = j.service.mailCode(email, QStringLiteral("verify"));
        QVERIFY(!code.isEmpty());
        QVERIFY2(j.type(QStringLiteral("login-verify-field"), code), j.why());
        QCOMPARE(j.text(QStringLiteral("login-verify-field")), code);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("app-shell"), 20'000),
                 qPrintable(j.text(QStringLiteral("login-error"))));
        // A new account is shown the first-run deck; "later" leaves the tour for another time.
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-page")), j.why());
        QVERIFY2(j.press(QStringLiteral("spotlight-skip")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("spotlight-page")), j.why());
        QVERIFY(!j.shown(QStringLiteral("coach-tour")));

        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-empty")), j.why());
        j.shoot(QStringLiteral("signup-logbook"));

        // The code is what the field's helper line asks for.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch(), qPrintable(code));
    }
};

PELARVINDE_TEST(SignUpJourney)
#include "tst_signup.moc"
