/*
 * Drives the account sheet's state through the real HTTP client against a local service, where the
 * fixture's own tests would use canned replies. Each test registers an account, verifies it with
 * the mailed code and signs in, then follows two-factor sign-in through setup, removal or account
 * deletion. One-time codes are computed from the secret the service hands out, for the present
 * time or one step ahead. From the fixture only the waiting helper is used.
 */
#include "accountfixture.h"
#include "api/records/apiexception.h"
#include "servicerunner.h"
#include "testregistry.h"
#include "totp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QtNumeric>

using namespace testing;
using l10n::t;

namespace {

const QString accountPassword = QStringLiteral("coral-reef-2024!");

} // namespace

class AccountLocalServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoFactorOnThenOffFromAFreshSheet() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        LocalService svc;
        QVERIFY(svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = svc.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, options);
        const QString email = QStringLiteral("mfa-sheet@example.org");
        await(api.registerAccount(email, accountPassword, std::nullopt));
        const QString mailed = svc.mailCode(email, QStringLiteral("verify"));
        QVERIFY(!mailed.isEmpty());
        await(api.verifyEmail(mailed));
        const Session signedIn = await(api.login(email, accountPassword));

        // Declared before the sheets, whose callbacks hold a reference to it.
        QList<Session> reported;
        // Builds a sheet from nothing but the given session, so whatever the second one knows must
        // come from that session or the service.
        const auto open = [&](const Session &session) {
            AccountSheetDeps deps;
            deps.api = &api;
            deps.session = session;
            deps.onSession = [&reported](Session s) { reported << s; };
            auto state = std::make_unique<AccountSheetState>(std::move(deps));
            state->startLoads();
            AccountFixture::until([&] { return !state->loading(); });
            return state;
        };

        auto first = open(signedIn);
        QVERIFY(!first->mfaEnabled());
        await(first->startMfaTask());
        QVERIFY(first->mfaSetupShown());
        const QString secret = first->mfaSecret();
        QVERIFY(!secret.isEmpty());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The secret is the one the sheet shows, as an authenticator app would take it over.
        first->setMfaCode(totpCode(secret, now));
        await(first->confirmMfaTask());
        QVERIFY(first->mfaEnabled());
        QCOMPARE(first->recoveryCodes().size(), 10);
        QVERIFY(reported.last().mfaEnabled);
        // Gone before the second sheet opens, so no setup state can be carried over.
        first.reset();

        // A sheet opened afresh knows nothing of the setup: the code and password typed in it suffice.
        auto second = open(reported.last());
        QVERIFY(second->mfaEnabled());
        QVERIFY(second->recoveryCodes().isEmpty());
        // The code of the next 30-second step, not the one already spent on confirming. The test
        // counts on the service accepting a code one step ahead of its clock.
        second->setMfaCode(totpCode(secret, now + 30));
        second->setCurrentPassword(accountPassword);
        await(second->disableMfaTask());
        QCOMPARE(second->messages().last(), t("snackMfaOff"));
        QVERIFY(!second->mfaEnabled());
        QVERIFY(!reported.last().mfaEnabled);
        // Signing in no longer asks for a code.
        const Session again = await(api.login(email, accountPassword));
        QVERIFY(!again.mfaEnabled);
    }

    void deletionTakesThePasswordAndTheTwoFactorCode() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        LocalService svc;
        QVERIFY(svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = svc.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, options);
        const QString email = QStringLiteral("leaving@example.org");
        await(api.registerAccount(email, accountPassword, std::nullopt));
        await(api.verifyEmail(svc.mailCode(email, QStringLiteral("verify"))));
        Session session = await(api.login(email, accountPassword));
        const MfaSetup setup = await(api.setupMfa(*session.accessToken));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        (void)await(api.confirmMfa(*session.accessToken, totpCode(setup.secret, now)));
        // The session was issued before two-factor sign-in was turned on, so the flag is set by
        // hand to let the sheet start out knowing about it.
        session.mfaEnabled = true;

        int signOuts = 0;
        AccountSheetDeps deps;
        deps.api = &api;
        deps.session = session;
        deps.onSignOut = [&signOuts] { ++signOuts; };
        AccountSheetState sheet(std::move(deps));
        sheet.startLoads();
        AccountFixture::until([&] { return !sheet.loading(); });
        // Blanks around the word and lower case must not stand in the way: the refusals below have
        // to come from the password and the code.
        sheet.setDeleteConfirm(QStringLiteral(" delete "));
        sheet.setDeletePassword(QStringLiteral("not the password"));
        sheet.setMfaCode(totpCode(setup.secret, now + 30));
        await(sheet.deleteAccountTask());
        // With a valid code and a wrong password, the message names the password.
        QCOMPARE(sheet.messages().last(), t("errCurrentPassword"));
        sheet.setDeletePassword(accountPassword);
        // Now the password is right and the code is wrong, so the other check is the one that
        // refuses.
        sheet.setMfaCode(QStringLiteral("000000"));
        await(sheet.deleteAccountTask());
        QCOMPARE(sheet.messages().last(), t("errMfaCode"));
        // Neither refused attempt may sign the user out.
        QCOMPARE(signOuts, 0);
        // The same code as in the first attempt, which failed on the password; that refusal must
        // not have used the code up.
        sheet.setMfaCode(totpCode(setup.secret, now + 30));
        await(sheet.deleteAccountTask());
        QCOMPARE(signOuts, 1);
        // Signing in with the right password now fails, which shows that the account itself is
        // gone and not just the session.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(api.login(email, accountPassword)));
    }
};

PELARVINDE_TEST(AccountLocalServiceTest)
#include "tst_accountlocalservice.moc"
