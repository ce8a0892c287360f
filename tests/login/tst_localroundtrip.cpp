/*
 * Runs LoginPageState over HTTP against a service program started for the test, from registration
 * through the mailed code to a signed-in session. The page's setters and actions are called
 * directly, without QML. Each step waits for the state to settle before the next, because the
 * answers come from another process.
 */
#include "../localservice/servicerunner.h"
#include "api/httppelarvindeapi.h"
#include "auth/login/loginpagestate.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "loginfixture.h"
#include "testregistry.h"

using namespace testing;

// The page's state against the real service program: a new account, its mailed code,
// and a signed-in session, with nothing but the page's own actions.
class LocalRoundTripTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerConfirmFromTheMailboxAndSignIn() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        LocalService service;
        QVERIFY2(service.start(), qPrintable(service.output()));
        HttpPelarvindeApi::Options options;
        options.baseUrl = service.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("macos"), nullptr, options);
        // Declared before the state, whose callback holds it by reference. The state is destroyed
        // first, then the list, the API and the service.
        QList<Session> sessions;
        LoginPageState state(
            api, [&](Session s) { sessions << s; }, QString(), QString(), QString());
        // The service offers only what it serves: the mailed sign-in code.
        QVERIFY(LoginFixture::until([&] { return !state.googleOffered(); }));
        // Google has just dropped out, which shows that the service's answer has arrived, so the
        // subtitle now reflects it.
        QCOMPARE(state.alternativesSubtitle(), l10n::t("loginMagicLink"));

        const QString email = QStringLiteral("round.trip@example.org");
        const QString password = QStringLiteral("coral-reef-2024!");
        state.toggleMode();
        state.setEmail(email);
        state.setPassword(password);
        state.setConfirmPassword(password);
        // Matching passwords and accepted terms are both needed, or submit() refuses without
        // sending a registration.
        state.setTermsAccepted(true);
        state.submit();
        QVERIFY(LoginFixture::until([&] { return !state.busy(); }, 15'000));
        QVERIFY2(state.verifying(), qPrintable(state.errorText()));

        const QString code = service.mailCode(email, QStringLiteral("verify"));
        QVERIFY(!code.isEmpty());
        // The space and the line break imitate a sloppy paste; the code must be accepted in spite
        // of them.
        state.setVerifyCode(QStringLiteral(" ") + code + QStringLiteral("\n"));
        state.confirmVerify();
        // Confirming is the last action: the state signs in by itself with the password it still
        // holds, and hands over one session.
        QVERIFY2(LoginFixture::until([&] { return sessions.size() == 1; }, 15'000),
                 qPrintable(state.errorText()));
        const Session &session = sessions.front();
        QVERIFY(session.isSignedIn());
        QVERIFY(session.emailVerified);
        QVERIFY(!session.refreshToken.value_or(QString()).isEmpty());
    }
};

PELARVINDE_TEST(LocalRoundTripTest)
#include "tst_localroundtrip.moc"
