/*
 * Tests the logic behind the account sheet without a window. A test prepares routes and session
 * values on an AccountFixture, opens the state, fills its fields through the setters and awaits
 * the task of one act. It then compares the requests the fake service recorded, the last message
 * told, and the sessions, sign-outs and closes passed on to the app. Awaiting a task returns when
 * the act is over, so results can be read at once; the tests that need an act still running call
 * saveProfile() instead. A route set again between two acts replaces the answer for the later one.
 */
#include "accountfixture.h"
#include "api/errortexts.h"
#include "features/dive_edit/aftersave/asksenddivestore.h"
#include "offline/offlineengine.h"
#include "offline/offlinestore.h"
#include "testregistry.h"

using namespace testing;
using l10n::t;

namespace {

// The start time is a fixed instant in milliseconds since the epoch, so the draft is the same on
// every run. It is the one field the tests set, and enough for the draft to be queued.
DiveDraft accountDraft() {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(1'700'000'000'000);
    return d;
}

// The two adjacent literals join into one address when compiled. Setup answers with it and the
// test expects it back unchanged.
const char *const otpauthAddress = "otpauth:"
                                   "//totp/x";

// Gives each request as method and path, such as "GET /auth/challenge". The list is sorted because
// requests sent together on opening may be recorded in varying order; repeated requests are kept,
// so one sent twice makes a comparison fail.
QStringList pathsOf(const FakeService &fake) {
    QStringList out;
    for (const FakeRequest &r : fake.requests())
        out << QString::fromLatin1(r.method) + ' ' + r.path;
    out.sort();
    return out;
}

} // namespace

// The slots share no members. Those that need a fixture make their own, and a test with data rows
// runs once for each row, so request counts, sessions and messages start from nothing every time.
class AccountStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutTokenOnlyTheChallengeLoadsAndNothingIsSent() {
        AccountFixture f;
        f.session.accessToken.reset();
        // Saved before open() under the user's id, so that the state can find it when it starts.
        // It shows that this setting comes from the device and needs no token.
        AskSendDiveStore(QStringLiteral("u1")).save(false);
        auto &s = f.open();
        QCOMPARE(pathsOf(f.fake), QStringList{QStringLiteral("GET /auth/challenge")});
        QCOMPARE(s.askSendAfterSave(), false);
        // The name is there although no profile was loaded, so it comes from the session.
        QCOMPARE(s.firstName(), QStringLiteral("Ana"));
        QVERIFY(!s.analyticsEnabled());
        await(s.saveProfileTask());
        await(s.startMfaTask());
        // The word is right on purpose: the deletion then stops for want of a token and not
        // because of the confirmation.
        s.setDeleteConfirm(QStringLiteral("DELETE"));
        await(s.deleteAccountTask());
        // The one request is the challenge sent on opening. Without a token the three acts end
        // without a request and without a message.
        QCOMPARE(f.fake.requests().size(), 1);
        QVERIFY(s.messages().isEmpty());
    }

    // Each answer leaves something out, to show what the state falls back to: the profile has no
    // last name, a provider is unknown, the passkey has no name, and the privacy answer is empty.
    void openingLoadsFillTheSheet() {
        AccountFixture f;
        f.fake.route("GET", "/me/profile",
                     FakeReply::json(200, R"({"first_name":"Anna","profile_public":true,"locale":"nl"})"));
        f.fake.route("GET", "/me/auth-methods",
                     FakeReply::json(200, R"({"password":false,"identities":[{"provider":"google"},)"
                                          R"({"provider":"acme"}],"passkeys":[{"id":"p1"}]})"));
        f.fake.route("GET", "/auth/challenge", FakeReply::json(200, R"({"microsoft":true})"));
        f.fake.route("GET", "/me",
                     FakeReply::json(200, R"({"storage":{"used_bytes":10,"limit_bytes":100}})"));
        f.fake.route("GET", "/me/privacy", FakeReply::json(200, "{}"));
        auto &s = f.open();
        QCOMPARE(s.firstName(), QStringLiteral("Anna"));
        QCOMPARE(s.lastName(), QStringLiteral("Diver")); // the profile has none: the field keeps its text
        QVERIFY(s.profilePublic());
        QVERIFY(!s.hasPassword());
        QVERIFY(s.microsoftOffered());
        const QVariantList ids = s.identities();
        QCOMPARE(ids.size(), 2);
        // A known provider gets its proper title, while an unknown one is shown by the name the
        // server sent, so it can still be told apart and removed. A passkey without a name is
        // shown as "Passkey".
        QCOMPARE(ids.at(0).toMap().value("title").toString(), QStringLiteral("Google"));
        QCOMPARE(ids.at(1).toMap().value("title").toString(), QStringLiteral("acme"));
        QCOMPARE(s.passkeys().at(0).toMap().value("name").toString(), QStringLiteral("Passkey"));
        QVERIFY(s.storageKnown());
        QCOMPARE(s.productAnalytics(), std::optional<bool>(true)); // no value in the answer
    }

    void profileSave_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("sent");
        QTest::newRow("blank first name") << QStringLiteral("   ") << QStringLiteral("X") << false;
        QTest::newRow("empty last name") << QStringLiteral(" Bo ") << QString() << true;
    }
    void profileSave() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, sent);
        AccountFixture f;
        // The answer is built from the request, so the saved values are the ones that were really
        // sent. A fixed answer could hide a wrong or missing field.
        f.fake.route("PATCH", "/me/profile", [](const FakeRequest &r) {
            const Json b = accountBodyOf(r);
            return FakeReply::json(200, json::dump(Json{{"first_name", b["first_name"]},
                                                        {"last_name", b["last_name"]},
                                                        {"profile_public", b["profile_public"]}}));
        });
        auto &s = f.open();
        s.setFirstName(first);
        s.setLastName(last);
        await(s.saveProfileTask());
        const auto patches = f.fake.requests("PATCH", "/me/profile");
        QCOMPARE(patches.size(), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(f.lastMessage(), t("snackEnterFirstName"));
            // A refused save sends nothing and hands on no session, so the rest of the app keeps
            // the old name.
            QVERIFY(f.sessions.isEmpty());
            return;
        }
        const Json body = accountBodyOf(patches.first());
        // Compares the whole body, so an extra or missing field fails as well. " Bo " is sent
        // trimmed, and the empty last name is sent as an empty string and not left out, which is
        // what lets a user clear it.
        QCOMPARE(json::dump(body),
                 QByteArray(R"({"first_name":"Bo","last_name":"","profile_public":false})"));
        QCOMPARE(f.lastMessage(), t("snackProfileSaved"));
        QCOMPARE(f.sessions.last().firstName, std::optional<QString>(QStringLiteral("Bo")));
        QVERIFY(!s.busy());
    }

    // Going public needs a yes and going back does not. Declined, the switch stays off; accepted,
    // it turns on; turned off again, the number of questions stays at 2.
    void publicSwitchAsksOnlyWhenTurnedOn() {
        AccountFixture f;
        auto &s = f.open();
        f.confirmAnswer = false;
        await(s.togglePublicTask(true));
        QCOMPARE(f.asked.size(), 1);
        QCOMPARE(f.asked.first().key, QStringLiteral("profile-public-confirm"));
        QVERIFY(!s.profilePublic());
        f.confirmAnswer = true;
        await(s.togglePublicTask(true));
        QVERIFY(s.profilePublic());
        await(s.togglePublicTask(false));
        QCOMPARE(f.asked.size(), 2);
        QVERIFY(!s.profilePublic());
        // The switch changes the form and nothing else: the value reaches the server with the next
        // save of the profile.
        QCOMPARE(f.fake.count("PATCH", "/me/profile"), 0);
    }

    void emailChangeRefusals_data() {
        // Each row has a single fault, so the message shows which check refused it. The first two
        // give a password, and the third a usable new address.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("key");
        QTest::newRow("differs only in case") << QStringLiteral(" ANA@Example.org ") << QStringLiteral("pw")
                                              << QStringLiteral("snackEmailUnchanged");
        QTest::newRow("no dot after the at sign") << QStringLiteral("ana@example") << QStringLiteral("pw")
                                                  << QStringLiteral("snackEnterValidEmail");
        QTest::newRow("no password") << QStringLiteral("new@example.org") << QString()
                                     << QStringLiteral("snackConfirmWithPassword");
    }
    void emailChangeRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, key);
        AccountFixture f;
        auto &s = f.open();
        s.setNewEmail(typed);
        s.setEmailPassword(password);
        await(s.changeEmailTask());
        // The row holds a translation key as a QString while t() takes a plain C string. The
        // temporary byte array lives until the whole expression has ended, so the pointer stays
        // valid during the call.
        QCOMPARE(f.lastMessage(), t(key.toLatin1().constData()));
        QCOMPARE(f.fake.count("POST", "/me/email"), 0);
    }

    void emailChangeAwaitsItsCodeThenConfirmsWithoutPassword() {
        AccountFixture f;
        // An account without a password has nothing to confirm the change with, so the sheet must
        // not ask for one. The same empty field is refused in the rows above, where the account
        // has a password.
        f.fake.route("GET", "/me/auth-methods", FakeReply::json(200, R"({"password":false})"));
        f.fake.route("POST", "/me/email",
                     FakeReply::json(200, R"({"email":"ana@example.org","email_verified":true,)"
                                          R"("pending_email":"new@example.org"})"));
        f.fake.route("POST", "/auth/verify-email", FakeReply::json(200, "{}"));
        auto &s = f.open();
        s.setNewEmail(QStringLiteral("new@example.org"));
        await(s.changeEmailTask());
        // The password is sent as an empty string and not left out of the body.
        QCOMPARE(json::dump(accountBodyOf(f.fake.requests("POST", "/me/email").first())["current_password"]),
                 QByteArray(R"("")"));
        // The new address waits beside the old one until its code is confirmed. The typed field is
        // emptied, as the change has been taken.
        QCOMPARE(s.pendingEmail(), std::optional<QString>(QStringLiteral("new@example.org")));
        QVERIFY(s.newEmail().isEmpty());
        QCOMPARE(f.lastMessage(), t("snackCodeSentTo", {{"email", "new@example.org"}}));
        // Codes are often typed or pasted in groups; the spaces are taken out, so "12 34 56" is
        // sent as "123456".
        s.setEmailCode(QStringLiteral("12 34 56"));
        await(s.confirmVerifyTask());
        QCOMPARE(json::dump(accountBodyOf(f.fake.requests("POST", "/auth/verify-email").first())["token"]),
                 QByteArray(R"("123456")"));
        // The answer to the code was an empty object, so the new address comes from the pending
        // one the state had kept. It moves into place, is no longer pending, and goes out with the
        // session.
        QCOMPARE(s.email(), std::optional<QString>(QStringLiteral("new@example.org")));
        QVERIFY(!s.hasPendingEmail());
        QCOMPARE(f.sessions.last().email, std::optional<QString>(QStringLiteral("new@example.org")));
        QCOMPARE(f.lastMessage(), t("snackEmailConfirmed"));
    }

    // A 400 leaves open whether the address was confirmed in some other way, so the outcome rests
    // on what GET /me says. The pending column is empty when the account's own address is being
    // confirmed, and holds the new address while a change is under way.
    void verificationRefusedWith400_data() {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<bool>("verified");
        QTest::newRow("verified after all")
            << QString() << QByteArray(R"({"email":"ana@example.org","email_verified":true})") << true;
        QTest::newRow("not verified")
            << QString() << QByteArray(R"({"email":"ana@example.org","email_verified":false})") << false;
        // The old address is confirmed all along: that says nothing of the new one's code.
        QTest::newRow("new address still waiting")
            << QStringLiteral("new@example.org")
            << QByteArray(R"({"email":"ana@example.org","email_verified":true})") << false;
        QTest::newRow("new address in place")
            << QStringLiteral("new@example.org")
            << QByteArray(R"({"email":"New@example.org","email_verified":true})") << true;
    }
    void verificationRefusedWith400() {
        QFETCH(QString, pending);
        QFETCH(QByteArray, me);
        QFETCH(bool, verified);
        AccountFixture f;
        // When a change is under way the old address counts as confirmed from the start. Otherwise
        // it is the one still to be confirmed.
        f.session.emailVerified = pending.isEmpty() ? false : true;
        f.fake.route("GET", "/me", FakeReply::json(200, me));
        f.fake.route("POST", "/auth/verify-email", FakeReply::json(400, R"({"detail":"bad token"})"));
        // Here the address fields sit inside "user", whereas the test of the plain email change
        // has them at the top level. The state has to read both shapes.
        f.fake.route("POST", "/me/email",
                     FakeReply::json(200, R"({"user":{"email":"ana@example.org","email_verified":true},)"
                                          R"("pending_email":"new@example.org"})"));
        auto &s = f.open();
        if (!pending.isEmpty()) {
            s.setNewEmail(pending);
            s.setEmailPassword(QStringLiteral("pw"));
            await(s.changeEmailTask());
            QCOMPARE(s.pendingEmailText(), pending);
            // Forgets what the change itself handed on, so the checks below see only what the
            // confirmation does.
            f.sessions.clear();
        }
        s.setEmailCode(QStringLiteral("123456"));
        await(s.confirmVerifyTask());
        // emailVerified() speaks of the address in use, so it is true in both rows with a change
        // under way. Whether the new address went through shows in hasPendingEmail(): with the new
        // address still waiting, the state is verified and pending at once.
        QCOMPARE(s.emailVerified(), pending.isEmpty() ? verified : true);
        QCOMPARE(s.hasPendingEmail(), !pending.isEmpty() && !verified);
        if (verified) {
            QCOMPARE(f.lastMessage(), t("emailAlreadyVerifiedLogin"));
            QVERIFY(f.sessions.last().emailVerified);
            if (!pending.isEmpty()) QCOMPARE(s.emailText(), pending);
        } else {
            // The wording of the refusal is left open, but there has to be one, it must not claim
            // success, and no session may go out.
            QVERIFY(f.lastMessage() != t("emailAlreadyVerifiedLogin"));
            QVERIFY(!f.lastMessage().isEmpty());
            QVERIFY(f.sessions.isEmpty());
        }
        QVERIFY(!s.busy());
    }

    void confirmingTheAddressThenSavingTheProfileKeepsItVerified() {
        AccountFixture f;
        f.session.emailVerified = false;
        f.fake.route("POST", "/auth/verify-email", FakeReply::json(200, "{}"));
        // The answer says nothing of the address. The save must build on the session left by the
        // confirmation and not on the one the sheet was opened with, where the address was still
        // unverified.
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, R"({"first_name":"Ana"})"));
        auto &s = f.open();
        s.setEmailCode(QStringLiteral("123456"));
        await(s.confirmVerifyTask());
        await(s.saveProfileTask());
        // One session for each act. The token is compared too, since a session rebuilt from the
        // profile answer alone would lose it.
        QCOMPARE(f.sessions.size(), 2);
        QVERIFY(f.sessions.last().emailVerified);
        QCOMPARE(f.sessions.last().accessToken, f.session.accessToken);
    }

    void passwordChecksBeforeSending() {
        AccountFixture f;
        f.fake.route("POST", "/me/password", FakeReply::empty(204));
        auto &s = f.open();
        s.setCurrentPassword(QStringLiteral("old"));
        s.setNewPassword(QStringLiteral("new password"));
        // The space at the end counts: passwords are compared as typed, without trimming, since a
        // space can be part of one. Trimmed, the two would match and the user would end up with a
        // password other than the one repeated.
        s.setConfirmPassword(QStringLiteral("new password "));
        await(s.changePasswordTask());
        QCOMPARE(f.lastMessage(), t("snackPasswordsMismatch"));
        QCOMPARE(f.fake.count("POST", "/me/password"), 0);
        s.setConfirmPassword(QStringLiteral("new password"));
        await(s.changePasswordTask());
        QCOMPARE(f.lastMessage(), t("snackPasswordChanged"));
        // A successful change empties the fields, so the passwords do not stay in the open sheet.
        QVERIFY(s.currentPassword().isEmpty() && s.newPassword().isEmpty());
        QCOMPARE(f.fake.count("GET", "/me/auth-methods"), 2); // reloaded after the change
    }

    void resetFollowedBySignIn_data() {
        // After the reset the sheet signs in with the new password. A 403 means the password was
        // right and a two-factor code is still due; a 401 means that the sign-in failed.
        QTest::addColumn<int>("loginStatus");
        QTest::newRow("needs two-factor code") << 403;
        QTest::newRow("fails otherwise") << 401;
    }
    void resetFollowedBySignIn() {
        QFETCH(int, loginStatus);
        AccountFixture f;
        f.fake.route("POST", "/auth/password-reset/request", FakeReply::empty(204));
        f.fake.route("POST", "/auth/password-reset/confirm", FakeReply::json(200, "{}"));
        f.fake.route("POST", "/auth/login",
                     loginStatus == 403 ? FakeReply::json(403, R"({"detail":"MFA required"})")
                                        : FakeReply::json(401, R"({"detail":"Invalid credentials"})"));
        auto &s = f.open();
        await(s.requestPasswordResetTask());
        // Once the code has been requested the sheet asks for it together with the new password,
        // which the setters below fill in.
        QVERIFY(s.resetMode());
        QCOMPARE(f.lastMessage(), t("resetCodeSent"));
        s.setResetCode(QStringLiteral("654321"));
        s.setNewPassword(QStringLiteral("a long new secret"));
        s.setConfirmPassword(QStringLiteral("a long new secret"));
        await(s.confirmResetPasswordTask());
        QCOMPARE(json::dump(
                     accountBodyOf(f.fake.requests("POST", "/auth/password-reset/confirm").first())["token"]),
                 QByteArray(R"("654321")"));
        if (loginStatus == 403) {
            // The password has been changed by now, so the sheet stays open for the one thing
            // still due and does not start the reset again.
            QVERIFY(s.resetNeedsMfa());
            QCOMPARE(f.closes, 0);
            QCOMPARE(f.lastMessage(), t("mfaEnterCode"));
            f.fake.route("POST", "/auth/login",
                         FakeReply::json(200, R"({"user":{"id":"u1","email":"ana@example.org"},)"
                                              R"("access_token":"t2","refresh_token":"r2"})"));
            // The code is trimmed and goes out with a second sign-in, whose tokens replace the old
            // ones. The user stays signed in, so the sheet closes without a sign-out.
            s.setResetMfaCode(QStringLiteral(" 111222 "));
            await(s.submitResetMfaTask());
            QCOMPARE(json::dump(accountBodyOf(f.fake.requests("POST", "/auth/login").last())["mfa_code"]),
                     QByteArray(R"("111222")"));
            QCOMPARE(f.sessions.last().accessToken, std::optional<QString>(QStringLiteral("t2")));
            QCOMPARE(f.closes, 1);
            QCOMPARE(f.signOuts, 0);
        } else {
            // The reset worked but the sign-in did not, so the user is signed out to sign in
            // again. The message goes to the messenger outside the sheet, since the sheet closes
            // and its own bar goes with it.
            QCOMPARE(f.outer.text(), t("snackPasswordReset"));
            QCOMPARE(f.closes, 1);
            QCOMPARE(f.signOuts, 1);
        }
    }

    // Without an address there is nowhere to send a code. The sheet asks for one and stays out of
    // reset mode, which would otherwise wait for a code that was not sent.
    void resetWithoutAddressAsksForOne() {
        AccountFixture f;
        f.session.email.reset();
        auto &s = f.open();
        await(s.requestPasswordResetTask());
        QCOMPARE(f.lastMessage(), t("enterEmailFirst"));
        QVERIFY(!s.resetMode());
    }

    void mfaSetupConfirmAndRecoveryCodes() {
        AccountFixture f;
        f.fake.route("POST", "/auth/mfa/setup",
                     FakeReply::json(200, json::dump(Json{{"secret", "JBFHX9CSUMMI2IFV"},
                                                          {"otpauth_url", otpauthAddress}})));
        // The first code is refused and the second accepted, so one setup goes through both
        // answers.
        f.fake.routeSequence("POST", "/auth/mfa/confirm",
                             {FakeReply::json(400, R"({"detail":"bad code"})"),
                              FakeReply::json(200, R"({"recovery_codes":["aaaa-1111","bbbb-2222"]})")});
        auto &s = f.open();
        await(s.confirmMfaTask()); // no setup, no code: nothing
        await(s.startMfaTask());
        QVERIFY(s.mfaSetupShown());
        QCOMPARE(s.mfaOtpauthUrl(), QString::fromLatin1(otpauthAddress));
        QCOMPARE(s.mfaSecret(), QStringLiteral("JBFHX9CSUMMI2IFV"));
        await(s.confirmMfaTask());
        QCOMPARE(f.fake.count("POST", "/auth/mfa/confirm"), 0); // an empty code sends nothing
        s.setMfaCode(QStringLiteral("000000"));
        await(s.confirmMfaTask());
        // A wrong code keeps the setup and its secret on show, so the user can try the next code
        // without adding the account to the authenticator again.
        QCOMPARE(f.lastMessage(), t("errMfaCode"));
        QVERIFY(s.mfaSetupShown());
        s.setMfaCode(QStringLiteral(" 123456 "));
        await(s.confirmMfaTask());
        QCOMPARE(json::dump(accountBodyOf(f.fake.requests("POST", "/auth/mfa/confirm").last())["code"]),
                 QByteArray(R"("123456")"));
        QVERIFY(s.mfaEnabled());
        QVERIFY(!s.mfaSetupShown());
        // The recovery codes are kept in the order the server gave them. The secret's part of the
        // sheet is gone by then, and the session carries the new setting on to the app.
        QCOMPARE(s.recoveryCodes(), (QStringList{"aaaa-1111", "bbbb-2222"}));
        QVERIFY(f.sessions.last().mfaEnabled);
        QCOMPARE(f.lastMessage(), t("snackMfaOn"));
    }

    void turningMfaOffFromAFreshSheet_data() {
        // Turning two-factor off takes a code, and a password too if the account has one. The last
        // row shows that an account without a password is let through with the code alone.
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no code") << true << QString() << QStringLiteral("pw") << false;
        QTest::newRow("no password") << true << QStringLiteral("123456") << QString() << false;
        QTest::newRow("code and password")
            << true << QStringLiteral(" 123456 ") << QStringLiteral("pw") << true;
        QTest::newRow("account without password") << false << QStringLiteral("123456") << QString() << true;
    }
    void turningMfaOffFromAFreshSheet() {
        QFETCH(bool, hasPassword);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        AccountFixture f;
        // Two-factor is on from the session, with no setup run in this sheet. The act must
        // therefore work from the typed code and password and not from anything a setup left
        // behind.
        f.session.mfaEnabled = true;
        f.fake.route("GET", "/me/auth-methods",
                     FakeReply::json(200, hasPassword ? R"({"password":true})" : R"({"password":false})"));
        f.fake.route("POST", "/auth/mfa/disable", FakeReply::empty(204));
        auto &s = f.open();
        s.setMfaCode(code);
        s.setCurrentPassword(password);
        await(s.disableMfaTask());
        const auto posts = f.fake.requests("POST", "/auth/mfa/disable");
        QCOMPARE(posts.size(), sent ? 1 : 0);
        QCOMPARE(s.mfaEnabled(), !sent);
        if (!sent) {
            // A missing code and a missing password get the same message, which names what is
            // needed, and two-factor stays on.
            QCOMPARE(f.lastMessage(), t("snackMfaOffNeed"));
            return;
        }
        const Json body = accountBodyOf(posts.first());
        QCOMPARE(json::dump(body["code"]), QByteArray(R"("123456")"));
        // The expected value goes through the same conversion as the typed one, so the row with no
        // password is not tied to one way of writing an empty value.
        QCOMPARE(json::dump(body["password"]), json::dump(json::from(password)));
        QVERIFY(!f.sessions.last().mfaEnabled);
        QCOMPARE(f.lastMessage(), t("snackMfaOff"));
    }

    void removingASignInWayAsksFirstAndKeepsTheLastOne() {
        AccountFixture f;
        // Two ways to sign in and no password, so either one may be removed while the other
        // remains.
        f.fake.route("GET", "/me/auth-methods",
                     FakeReply::json(200, R"({"password":false,"identities":[{"provider":"google"}],)"
                                          R"("passkeys":[{"id":"p1","name":"Laptop"}]})"));
        f.fake.route("DELETE", "/me/auth-methods/passkeys/{id}", FakeReply::empty(204));
        f.fake.route("DELETE", "/me/auth-methods/oidc/{provider}", FakeReply::empty(204));
        auto &s = f.open();
        f.confirmAnswer = false;
        await(s.deletePasskeyTask(QStringLiteral("p1")));
        // The question comes before the request: with a no as the answer, nothing is sent. Its
        // text has the passkey's name, as the id would tell the user nothing.
        QCOMPARE(f.asked.size(), 1);
        QCOMPARE(f.asked.first().key, QStringLiteral("account-passkey-delete-confirm"));
        QVERIFY(f.asked.first().body.contains(QStringLiteral("Laptop")));
        QCOMPARE(f.fake.count("DELETE", "/me/auth-methods/passkeys/p1"), 0);
        f.confirmAnswer = true;
        await(s.unlinkIdentityTask(QStringLiteral("google")));
        QCOMPARE(f.asked.last().key, QStringLiteral("account-unlink-confirm"));
        QCOMPARE(f.fake.count("DELETE", "/me/auth-methods/oidc/google"), 1);
    }

    void theLastSignInWayIsNotRemoved() {
        AccountFixture f;
        f.fake.route("GET", "/me/auth-methods",
                     FakeReply::json(200, R"({"password":false,"passkeys":[{"id":"p1","name":"Laptop"}]})"));
        auto &s = f.open();
        // The passkey is the only way in. The refusal comes before the question, so the user is
        // not asked to confirm something that cannot be done.
        await(s.deletePasskeyTask(QStringLiteral("p1")));
        QCOMPARE(f.lastMessage(), t("accountLastSignInMethod"));
        QVERIFY(f.asked.isEmpty());
        QCOMPARE(f.fake.count("DELETE", "/me/auth-methods/passkeys/p1"), 0);
    }

    void analyticsRefusalRevertsTheSwitch() {
        AccountFixture f;
        f.fake.route("PUT", "/me/privacy", FakeReply::json(500, "{}"));
        auto &s = f.open();
        QVERIFY(s.analyticsEnabled());
        await(s.setProductAnalyticsTask(false));
        // When the server refuses, the switch returns to the value it had, so it does not show a
        // choice that was not stored. The saving flag is cleared as well, which leaves the switch
        // ready for the second try below.
        QCOMPARE(s.productAnalytics(), std::optional<bool>(true));
        QCOMPARE(f.lastMessage(), t("productAnalyticsFailed"));
        QVERIFY(!s.savingAnalytics());
        f.fake.route("PUT", "/me/privacy", FakeReply::json(200, R"({"product_analytics":false})"));
        await(s.setProductAnalyticsTask(false));
        QCOMPARE(s.productAnalytics(), std::optional<bool>(false));
    }

    void storageFigures_data() {
        // Units go up by 1024: 1023 is still shown in bytes, 1536 / 1024 gives 1.5 kB, 10 times
        // 1024 squared gives 10 MB, and 1024 cubed gives 1 GB. Whole figures are shown without a
        // decimal.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1023 B") << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("1.5 kB") << qint64(1536) << QStringLiteral("1.5 kB");
        QTest::newRow("10 MB") << qint64(10485760) << QStringLiteral("10 MB");
        QTest::newRow("1 GB") << qint64(1073741824) << QStringLiteral("1 GB");
    }
    void storageFigures() {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(formatStorageBytes(bytes), shown);
    }

    void storageBar_data() {
        // The warning starts at 80 percent of the limit, so 79 of 100 passes without one. The
        // server's own flag raises it at any level, here at 1 percent. Media or database bytes in
        // the answer are what make the breakdown appear.
        QTest::addColumn<QByteArray>("storage");
        QTest::addColumn<bool>("warn");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("breakdown");
        QTest::newRow("79 %") << QByteArray(R"({"used_bytes":79,"limit_bytes":100})") << false << 0.79
                              << false;
        QTest::newRow("80 %") << QByteArray(R"({"used_bytes":80,"limit_bytes":100,"media_bytes":1})") << true
                              << 0.8 << true;
        QTest::newRow("warning flag")
            << QByteArray(R"({"used_bytes":1,"limit_bytes":100,"warn":true})") << true << 0.01 << false;
        // Without a limit there is nothing to divide by, so the fraction stays at 0 and no warning
        // is given, however much is used.
        QTest::newRow("no limit") << QByteArray(R"({"used_bytes":5,"db_bytes":5})") << false << 0.0 << true;
    }
    void storageBar() {
        QFETCH(QByteArray, storage);
        QFETCH(bool, warn);
        QFETCH(double, fraction);
        QFETCH(bool, breakdown);
        AccountFixture f;
        f.fake.route("GET", "/me", FakeReply::json(200, QByteArray(R"({"storage":)") + storage + "}"));
        auto &s = f.open();
        QVERIFY(s.storageKnown());
        QCOMPARE(s.storageWarn(), warn);
        // Fractions are doubles from a division, so they are compared within a small tolerance and
        // not for equality.
        QVERIFY(qAbs(s.storageFraction() - fraction) < 1e-9);
        QCOMPARE(!s.storageBreakdown().isEmpty(), breakdown);
        if (!s.storage()->limitBytes)
            QCOMPARE(s.storageUsage(), t("storageUsedUnlimited", {{"used", "5 B"}}));
    }

    void clearingTheCacheRunsBesideAnOperation() {
        AccountFixture f;
        int cleared = 0;
        f.clearCaches = [&cleared]() -> QCoro::Task<> {
            ++cleared;
            co_return;
        };
        // The answer comes after 300 ms, which keeps the save running while the cache is cleared.
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, "{}").after(300));
        auto &s = f.open();
        // Started without waiting, because an awaited save would be over before the cache is
        // touched. Clearing has its own flag, clearingCache(), so busy() does not hold it back.
        s.saveProfile();
        QVERIFY(s.busy());
        await(s.clearCacheTask());
        QCOMPARE(cleared, 1);
        QVERIFY(!s.clearingCache());
        QCOMPARE(f.lastMessage(), t("clearCacheDone"));
        // Waits for the save to end, so that its answer does not arrive while the fixture is being
        // taken down.
        QVERIFY(AccountFixture::until([&] { return !s.busy(); }));
    }

    void languageSavedOnlyWhenItDiffers() {
        AccountFixture f;
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, R"({"locale":"de"})"));
        auto &s = f.open();
        await(s.saveAccountLanguageTask(QStringLiteral("en"))); // the profile has "en"
        QCOMPARE(f.fake.count("PATCH", "/me/profile"), 0);
        // The answer confirms "de", so that is the language the account has from here on. A
        // further save for "fr" differs from it and is sent, and when it fails the user is told.
        await(s.saveAccountLanguageTask(QStringLiteral("de")));
        QCOMPARE(json::dump(accountBodyOf(f.fake.requests("PATCH", "/me/profile").first())["locale"]),
                 QByteArray(R"("de")"));
        f.fake.route("PATCH", "/me/profile", FakeReply::json(500, "{}"));
        await(s.saveAccountLanguageTask(QStringLiteral("fr")));
        QCOMPARE(f.lastMessage(), t("accountNoticeLanguageFailed"));
    }

    void deletionConfirmationAndPayload_data() {
        // An empty message marks a row that goes through, and then body is the exact payload
        // expected. In the other rows the message names the refusal and body is not used.
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<bool>("mfa");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("body");
        // The word is trimmed and compared without regard to case, but the server gets the fixed
        // form: " delete " goes out as "DELETE".
        QTest::newRow("spaces and lower case")
            << true << false << QStringLiteral(" delete ") << QString() << QString()
            << QByteArray(R"({"password":"pw","confirm":"DELETE"})");
        QTest::newRow("other word") << true << false << QStringLiteral("remove") << QString()
                                    << QStringLiteral("snackTypeDelete") << QByteArray();
        QTest::newRow("two-factor code")
            << true << true << QStringLiteral("DELETE") << QString() << QString()
            << QByteArray(R"({"password":"pw","confirm":"DELETE","mfa_code":"123456"})");
        // A code of nothing but spaces counts as no code. The next row trims " 999 " to "999".
        QTest::newRow("no password, no code")
            << false << false << QStringLiteral("DELETE") << QStringLiteral("  ")
            << QStringLiteral("errDeleteCodeRequired") << QByteArray();
        QTest::newRow("no password, mailed code")
            << false << false << QStringLiteral("DELETE") << QStringLiteral(" 999 ") << QString()
            << QByteArray(R"({"password":"","confirm":"DELETE","email_code":"999"})");
    }
    void deletionConfirmationAndPayload() {
        QFETCH(bool, hasPassword);
        QFETCH(bool, mfa);
        QFETCH(QString, word);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QByteArray, body);
        AccountFixture f;
        f.session.mfaEnabled = mfa;
        f.fake.route("GET", "/me/auth-methods",
                     FakeReply::json(200, hasPassword ? R"({"password":true})" : R"({"password":false})"));
        f.fake.route("DELETE", "/me", FakeReply::empty(204));
        auto &s = f.open();
        s.setDeleteConfirm(word);
        // Typed in every row, also for accounts without a password. There the body still has an
        // empty password, so what is left in that field is not sent.
        s.setDeletePassword(QStringLiteral("pw"));
        s.setDeleteCode(code);
        s.setMfaCode(mfa ? QStringLiteral(" 123456 ") : QString());
        await(s.deleteAccountTask());
        const auto deletes = f.fake.requests("DELETE", "/me");
        if (!message.isEmpty()) {
            QCOMPARE(f.lastMessage(), t(message.toLatin1().constData()));
            QCOMPARE(deletes.size(), 0);
            QCOMPARE(f.signOuts, 0);
            return;
        }
        QCOMPARE(deletes.size(), 1);
        // The whole body is compared, so the two-factor and mailed codes must be absent when the
        // account does not call for them.
        QCOMPARE(json::dump(accountBodyOf(deletes.first())), body);
        QCOMPARE(f.signOuts, 1);
        QCOMPARE(f.closes, 1);
    }

    void deletionDropsUnsentWorkOnlyOnceConfirmed() {
        AccountFixture f;
        OfflineEngine engine;
        f.engine = &engine;
        // A dive waiting to be sent stands for work that would be lost with the account. It goes
        // into the queue before the sheet opens.
        await(engine.queueCreate(accountDraft()));
        QCOMPARE(engine.store().pendingCount(), 1);
        f.fake.route("DELETE", "/me", FakeReply::json(400, R"({"detail":"Current password is wrong"})"));
        auto &s = f.open();
        s.setDeleteConfirm(QStringLiteral("DELETE"));
        await(s.deleteAccountTask());
        QCOMPARE(f.lastMessage(), t("errCurrentPassword"));
        // The server refused, so the account still exists and the queued dive must still be there
        // to send. Dropping it before the answer would lose it for nothing.
        QCOMPARE(engine.store().pendingCount(), 1);
        QCOMPARE(f.signOuts, 0);
        f.fake.route("DELETE", "/me", FakeReply::empty(204));
        // Goes through without setting the word again, so a refused attempt leaves the
        // confirmation in place. Now that the server has agreed, the queue is emptied and the user
        // signed out.
        await(s.deleteAccountTask());
        QCOMPARE(engine.store().pendingCount(), 0);
        QCOMPARE(f.signOuts, 1);
    }

    void deletionCodeForAccountsWithoutPassword() {
        AccountFixture f;
        f.fake.route("GET", "/me/auth-methods", FakeReply::json(200, R"({"password":false})"));
        // The first request succeeds and the second is told to wait, as happens when a code is
        // asked for twice in a row.
        f.fake.routeSequence("POST", "/me/delete-code",
                             {FakeReply::json(200, "{}"), FakeReply::json(429, "{}")});
        auto &s = f.open();
        QVERIFY(!s.deleteCodeRequested());
        await(s.sendDeleteCodeTask());
        // The address is kept so the sheet can say where the code went. It is the account's own,
        // as no other was given.
        QCOMPARE(s.deleteCodeSentTo(), std::optional<QString>(QStringLiteral("ana@example.org")));
        await(s.sendDeleteCodeTask());
        QCOMPARE(f.lastMessage(), t("errAccountDeleteBusy"));
        // Cleared after a failure too, or the button could not be used again.
        QVERIFY(!s.sendingDeleteCode());
    }

    void answersAfterClosingChangeNothing() {
        AccountFixture f;
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, "{}").after(200));
        auto &s = f.open();
        s.saveProfile();
        // Closes the sheet while the save is still under way: its answer is due after 200 ms.
        s.dismiss();
        // Waits twice as long as the answer takes, so it has come in by the time of the checks. It
        // must neither hand on a session nor tell anything in a sheet that is gone.
        QTest::qWait(400);
        QVERIFY(f.sessions.isEmpty());
        QVERIFY(s.messages().isEmpty());
    }
};

PELARVINDE_TEST(AccountStateTest)
#include "tst_accountstate.moc"
