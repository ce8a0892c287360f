/*
 * Drives the login state object against scripted HTTP replies and checks three results: the
 * requests sent, the texts and flags the form would show, and the sessions handed over. A test
 * scripts routes on f.fake, fills fields and triggers actions on f.state, waits, then compares.
 * Tests that build the fixture with false call make() themselves, so they can put replies in place
 * or pass a mail link or join token before the state is used. Waiting comes before comparing
 * because the answers arrive asynchronously. Functions ending in _data supply the rows for the
 * test of the same name.
 */
#include "api/records/apiexception.h"
#include "auth/login/mailcodes.h"
#include "l10n/uicopy.h"
#include "loginfixture.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

} // namespace

class LoginStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so the German
    // binding made by mailCodeHelpInTheBoundLanguage does not carry over to the tests after it.
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // The rows expect two outcomes. Text holding exactly six digits is reduced to those digits,
    // whatever stands between them. Other text loses its white space but keeps its remaining
    // characters.
    void mailCodesAsTheServiceChecksThem_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("spaced six digits") << QStringLiteral("  123 456 ") << QStringLiteral("123456");
        QTest::newRow("dashes") << QStringLiteral("12-34-56") << QStringLiteral("123456");
        // One digit too many is passed on whole rather than cut to six.
        QTest::newRow("seven digits") << QStringLiteral("1234567") << QStringLiteral("1234567");
        QTest::newRow("letters") << QStringLiteral("ab cd") << QStringLiteral("abcd");
        QTest::newRow("blank") << QStringLiteral(" \t\n ") << QString();
        QTest::newRow("six digits among letters")
            << QStringLiteral("a1b2c3d4e5f6") << QStringLiteral("123456");
        // The dash stays here, unlike in the dashes row, because the text holds one digit and not
        // six. The byte-order mark, tab and line feed go.
        QTest::newRow("byte-order mark and tabs")
            << QString::fromUtf8("\xEF\xBB\xBFtok\ten-1\n") << QStringLiteral("token-1");
    }
    void mailCodesAsTheServiceChecksThem() {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QCOMPARE(normalizeEmailCode(typed), code);
    }

    // Comparing with t() alone would also pass if both sides ignored the new language, so the last
    // check asks for the German text by its language code.
    void mailCodeHelpInTheBoundLanguage() {
        QCOMPARE(mailCodeHelperText(), t("sixDigitMailCode") + '\n' + t("mailCodeSpamTip"));
        UiCopy::bind(QStringLiteral("de"));
        QCOMPARE(mailCodeHelperText(), t("sixDigitMailCode") + '\n' + t("mailCodeSpamTip"));
        QVERIFY(mailCodeHelperText().startsWith(
            UiCopy::translate(QStringLiteral("de"), QStringLiteral("sixDigitMailCode"))));
    }

    void secondFactorResendsTheKeptPassword() {
        LoginFixture f;
        // The first sign-in gets the demand for a second factor and the second gets a session, so
        // the order of this list drives the test.
        f.fake.routeSequence("POST", "/auth/login", {mfaRequired(), FakeReply::json(200, loginAnswer("a1"))});
        f.state->setEmail(QStringLiteral("  ana@example.org "));
        // The trailing space is deliberate: the address is trimmed before sending, while the
        // password must reach the service exactly as typed.
        f.state->setPassword(QStringLiteral("coral reef "));
        f.state->submit();
        QVERIFY(f.idle());
        QVERIFY(f.state->needsMfa());
        QCOMPARE(f.state->info(), t("mfaEnterCode"));
        QVERIFY(f.state->errorText().isEmpty());
        // The typed password has to outlive the first answer, because the second request repeats
        // it together with the code.
        QVERIFY(f.state->holdsKeptPassword());
        QVERIFY(!f.state->showAlternatives());

        // The password input is hidden now; what it holds no longer counts.
        f.state->setPassword(QString());
        f.state->setMfaCode(QStringLiteral(" 123456 "));
        f.state->submit();
        // Success is awaited through the session list, since busy stays on after a hand-over.
        QVERIFY(LoginFixture::until([&] { return f.sessions.size() == 1; }));
        const auto logins = f.fake.requests("POST", "/auth/login");
        QCOMPARE(logins.size(), 2);
        const Json first = bodyOf(logins[0]);
        const Json second = bodyOf(logins[1]);
        QCOMPARE(first.value("email", ""), std::string("ana@example.org"));
        // Tests for the key itself, because reading it with an empty default could not tell a
        // missing code from an empty one.
        QVERIFY(!first.contains("mfa_code"));
        QCOMPARE(second.value("password", ""), std::string("coral reef "));
        QCOMPARE(second.value("mfa_code", ""), std::string("123456"));
        QCOMPARE(f.sessions.front().accessToken.value_or(QString()), QStringLiteral("a1"));
        // The kept copy is dropped once the session exists.
        QVERIFY(!f.state->holdsKeptPassword());
    }

    // A refused password yields an error line, whereas an unconfirmed address yields an info line
    // and switches to verifying. In both rows the form keeps what was typed.
    void signInFailuresLeaveTheFormAndFoldTheAlternatives_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("verifying");
        QTest::newRow("wrong password")
            << 401 << QByteArray("{}") << t("errBadCredentials") << QString() << false;
        // The detail text matters: the demand for a second factor in confirmationFlows_data is a
        // 403 as well and differs just in this string.
        QTest::newRow("address unconfirmed")
            << 403 << QByteArray(R"({"detail":"Email verification required"})") << QString()
            << t("confirmEmailFirst") << true;
    }
    void signInFailuresLeaveTheFormAndFoldTheAlternatives() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, info);
        QFETCH(bool, verifying);
        LoginFixture f;
        f.fake.route("POST", "/auth/login", FakeReply::json(status, body));
        f.state->setEmail(QStringLiteral("ana@example.org"));
        f.state->setPassword(QStringLiteral("pw"));
        f.state->submit();
        QVERIFY(f.idle());
        QCOMPARE(f.state->errorText(), error);
        QCOMPARE(f.state->info(), info);
        QCOMPARE(f.state->verifying(), verifying);
        QCOMPARE(f.state->email(), QStringLiteral("ana@example.org"));
        QCOMPARE(f.state->password(), QStringLiteral("pw"));
        QVERIFY(f.state->alternativesCollapsed());
        QVERIFY(!f.state->showAlternatives());
        // The offer to unfold follows the verifying flag: it is there after a wrong password and
        // absent while an address waits for confirmation.
        QCOMPARE(f.state->showUnfoldAlternatives(), !verifying);
        f.state->unfoldAlternatives();
        QVERIFY(f.state->errorText().isEmpty());
        // Unfolding clears the error in both rows, but the alternatives stay hidden while
        // verifying, so the unconfirmed row expects false here.
        QCOMPARE(f.state->showAlternatives(), !verifying);
    }

    // Works through the local checks one at a time, then lets a valid form go out. The third
    // argument of make() is the join token that must come back in the request body.
    void registrationChecksBeforeSending() {
        LoginFixture f(false);
        f.make({}, {}, QStringLiteral("join-7"));
        f.fake.route("POST", "/auth/register", FakeReply::json(201, "{}"));
        f.state->toggleMode();
        QVERIFY(f.state->registering());
        f.state->setEmail(QStringLiteral(" new@example.org "));
        f.state->setPassword(QStringLiteral("long enough pw"));
        f.state->setConfirmPassword(QStringLiteral("long enough pw ")); // not trimmed
        // Two rules are broken at this point, the differing passwords and the unaccepted terms.
        // The mismatch must be the one reported, which fixes the order of the checks.
        f.state->submit();
        QCOMPARE(f.state->errorText(), t("errPasswordsMismatch"));
        f.state->setConfirmPassword(QStringLiteral("long enough pw"));
        f.state->submit();
        QCOMPARE(f.state->errorText(), t("errAcceptTerms"));
        // A count of zero shows that both refusals happened before anything was sent.
        QCOMPARE(f.fake.count("POST", "/auth/register"), 0);

        f.state->setTermsAccepted(true);
        f.state->submit();
        QVERIFY(f.idle());
        QCOMPARE(f.fake.count("POST", "/auth/register"), 1);
        const Json sent = bodyOf(f.fake.requests("POST", "/auth/register").front());
        QCOMPARE(sent.value("email", ""), std::string("new@example.org"));
        QCOMPARE(sent.value("join_token", ""), std::string("join-7"));
        // A successful registration creates no session. The form goes back to sign-in mode and
        // waits there for the address to be confirmed.
        QVERIFY(!f.state->registering());
        QVERIFY(f.state->verifying());
        QCOMPARE(f.state->info(),
                 t("confirmEmailSent", {{QStringLiteral("email"), QStringLiteral("new@example.org")}}));
        QVERIFY(f.sessions.isEmpty());
    }

    // Switching modes is not symmetrical: going into registration clears the info line and the
    // verifying flag, while going back to sign-in keeps the line that was set during registration.
    void modeSwitchKeepsOnlyTheInfoOfRegistration() {
        LoginFixture f;
        f.fake.route("POST", "/auth/login",
                     FakeReply::json(403, R"({"detail":"Email verification required"})"));
        f.fake.route("POST", "/auth/verify-email/resend", FakeReply::empty(204));
        f.state->setEmail(QStringLiteral("ana@example.org"));
        f.state->submit();
        QVERIFY(f.idle());
        QVERIFY(!f.state->info().isEmpty());
        f.state->toggleMode(); // into registration: the earlier line goes
        QVERIFY(f.state->info().isEmpty());
        QVERIFY(!f.state->verifying());
        f.state->resendVerify();
        QVERIFY(f.idle());
        // Copied before the switch, so that the later comparison is with the text as it stood in
        // registration mode.
        const QString sent = f.state->info();
        QVERIFY(!sent.isEmpty());
        f.state->toggleMode(); // back to sign-in: the line stays
        QCOMPARE(f.state->info(), sent);
        QVERIFY(!f.state->registering());
    }

    // A loginStatus of 0 means that no sign-in answer is scripted for the row. The info and error
    // columns count just for rows that end without a session.
    void confirmationFlows_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QList<int>>("verifyAnswers");
        QTest::addColumn<QByteArray>("loginAnswerBody");
        QTest::addColumn<int>("loginStatus");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("error");
        QTest::newRow("link, no password") << QString() << QList<int>{200} << QByteArray() << 0 << false
                                           << t("emailConfirmedLogin") << QString();
        QTest::newRow("link, password typed") << QStringLiteral("pw") << QList<int>{200} << loginAnswer("a1")
                                              << 200 << true << QString() << QString();
        QTest::newRow("link used before, no password")
            << QString() << QList<int>{400} << QByteArray() << 0 << false << t("emailAlreadyVerifiedSignIn")
            << QString();
        // A 400 may mean that the code was used earlier, so with a password typed the sign-in
        // decides: success opens a session in spite of the refused code.
        QTest::newRow("code used before, right password")
            << QStringLiteral("pw") << QList<int>{400} << loginAnswer("a1", true) << 200 << true << QString()
            << QString();
        // The user came to confirm an address, so the failed sign-in is reported as a failed
        // confirmation and not as bad credentials.
        QTest::newRow("code used before, wrong password")
            << QStringLiteral("bad") << QList<int>{400} << QByteArray("{}") << 401 << false << QString()
            << t("errConfirmFailed");
        // The confirmation itself worked, so the form says so and asks for the second factor
        // instead of showing an error.
        QTest::newRow("confirmed, second factor")
            << QStringLiteral("pw") << QList<int>{200} << QByteArray(R"({"detail":"MFA required"})") << 403
            << false << t("emailConfirmedMfa") << QString();
    }
    void confirmationFlows() {
        QFETCH(QString, password);
        QFETCH(QList<int>, verifyAnswers);
        QFETCH(QByteArray, loginAnswerBody);
        QFETCH(int, loginStatus);
        QFETCH(bool, signedIn);
        QFETCH(QString, info);
        QFETCH(QString, error);
        LoginFixture f(false);
        f.fake.route("POST", "/auth/verify-email", FakeReply::json(verifyAnswers.front(), "{}"));
        if (loginStatus) f.fake.route("POST", "/auth/login", FakeReply::json(loginStatus, loginAnswerBody));
        // The password is typed before the link arrives.
        f.make();
        f.state->setEmail(QStringLiteral("ana@example.org"));
        f.state->setPassword(password);
        // Handing over a verify link sends the code at once, with no submit. The password has to
        // be set before this line, because the sign-in that follows uses it.
        f.state->setMailLink(QStringLiteral("verify"), QStringLiteral(" 123 456 "));
        // Busy stays on after a hand-over: the page is about to be replaced.
        QVERIFY(LoginFixture::until([&] { return !f.state->busy() || !f.sessions.isEmpty(); }));
        QCOMPARE(bodyOf(f.fake.requests("POST", "/auth/verify-email").front()).value("token", ""),
                 std::string("123456"));
        QCOMPARE(f.sessions.size(), signedIn ? 1 : 0);
        // After a hand-over the page is replaced, so its texts are not compared.
        if (signedIn) return;
        QCOMPARE(f.state->info(), info);
        QCOMPARE(f.state->errorText(), error);
        // A used code is cleared from its field whenever the outcome is an info line. The row that
        // ends in an error makes no claim about the field.
        if (!info.isEmpty()) QVERIFY(f.state->verifyCode().isEmpty());
    }

    // A magic link is consumed on arrival, and the same code must not be sent twice. Sameness is
    // judged after clean-up, so 123456 and 123 456 count as one link.
    void aMagicLinkSignsInOnce() {
        LoginFixture f(false);
        // Echoes the received token as the access token, so that a session shows which code
        // produced it.
        f.fake.route("POST", "/auth/magic-link/consume", [](const FakeRequest &r) {
            return FakeReply::json(200, loginAnswer(QString::fromStdString(bodyOf(r).value("token", ""))));
        });
        f.make(QStringLiteral("magic"), QString::fromUtf8("\xEF\xBB\xBF 12-34-56 "));
        QVERIFY(LoginFixture::until([&] { return f.sessions.size() == 1; }));
        QCOMPARE(f.state->magicCode(), QStringLiteral("123456"));
        // The same link again: delivered twice, and spaced differently.
        f.state->setMailLink(QStringLiteral("magic"), QStringLiteral("123456"));
        f.state->setMailLink(QStringLiteral("magic"), QStringLiteral("123 456"));
        // A request that must not happen gives no signal to wait for, so the test allows some time
        // for a wrong second one to show up in the counts.
        QTest::qWait(50);
        QCOMPARE(f.fake.count("POST", "/auth/magic-link/consume"), 1);
        QCOMPARE(f.sessions.size(), 1);
        // A different code is a new link and signs in again, which shows that the block applies to
        // the code and not to links in general.
        f.state->setMailLink(QStringLiteral("magic"), QStringLiteral("654321"));
        QVERIFY(LoginFixture::until([&] { return f.sessions.size() == 2; }));
        QCOMPARE(f.sessions.last().accessToken.value_or(QString()), QStringLiteral("654321"));
    }

    // Covers the code typed by hand: a missing address and a missing code are each reported first,
    // then the second factor is asked for and sent.
    void aRequestedCodeSignsInWithTheSecondFactor() {
        LoginFixture f;
        f.fake.route("POST", "/auth/magic-link/request", FakeReply::empty(204));
        f.fake.routeSequence("POST", "/auth/magic-link/consume",
                             {mfaRequired(), FakeReply::json(200, loginAnswer("m1"))});
        f.state->requestMagicLink();
        QCOMPARE(f.state->errorText(), t("enterEmailFirst"));
        f.state->setEmail(QStringLiteral("ana@example.org"));
        f.state->requestMagicLink();
        QVERIFY(f.idle());
        QVERIFY(f.state->magicSent());
        QVERIFY(f.state->showAlternatives()); // the sent code does not hide them
        f.state->consumeMagicLink();
        QCOMPARE(f.state->errorText(), t("enterMagicCode"));
        f.state->setMagicCode(QStringLiteral("111 222"));
        f.state->consumeMagicLink();
        QVERIFY(f.idle());
        QVERIFY(f.state->needsMfa());
        f.state->setMfaCode(QStringLiteral("999000"));
        // The same action is used again after the demand for a second factor. It must resend the
        // magic code along with the new one, which the last two comparisons check.
        f.state->consumeMagicLink();
        QVERIFY(LoginFixture::until([&] { return f.sessions.size() == 1; }));
        const Json last = bodyOf(f.fake.requests("POST", "/auth/magic-link/consume").last());
        QCOMPARE(last.value("token", ""), std::string("111222"));
        QCOMPARE(last.value("mfa_code", ""), std::string("999000"));
    }

    // Confirming a reset signs in without a further submit, so a single confirmPasswordReset()
    // leads to two requests: the confirmation, then a login with the new password.
    void theResetFlowSignsInWithTheNewPassword() {
        LoginFixture f;
        f.fake.route("POST", "/auth/password-reset/request", FakeReply::empty(204));
        f.fake.route("POST", "/auth/password-reset/confirm", FakeReply::empty(204));
        f.fake.route("POST", "/auth/login", FakeReply::json(200, loginAnswer("r1")));
        f.state->setEmail(QStringLiteral("ana@example.org"));
        f.state->requestPasswordReset();
        QVERIFY(f.idle());
        QVERIFY(f.state->resetting());
        QCOMPARE(f.state->info(), t("resetCodeSent"));
        f.state->confirmPasswordReset();
        QCOMPARE(f.state->errorText(), t("enterResetCode"));
        f.state->setResetCode(QStringLiteral("777 888"));
        f.state->setNewPassword(QStringLiteral("new secret"));
        // Differs from the new password just in the case of its last letter, so a comparison that
        // ignores case would let it through.
        f.state->setConfirmNewPassword(QStringLiteral("new secreT"));
        f.state->confirmPasswordReset();
        QCOMPARE(f.state->errorText(), t("errPasswordsMismatch"));
        QCOMPARE(f.fake.count("POST", "/auth/password-reset/confirm"), 0);
        f.state->setConfirmNewPassword(QStringLiteral("new secret"));
        f.state->confirmPasswordReset();
        QVERIFY(LoginFixture::until([&] { return f.sessions.size() == 1; }));
        const Json confirm = bodyOf(f.fake.requests("POST", "/auth/password-reset/confirm").front());
        QCOMPARE(confirm.value("token", ""), std::string("777888"));
        const Json login = bodyOf(f.fake.requests("POST", "/auth/login").front());
        QCOMPARE(login.value("password", ""), std::string("new secret"));
    }

    // The reset succeeds but the login after it gets a 500. The new password is already valid, so
    // the form returns to sign-in with it filled in.
    void aResetWhoseSignInFailsLeavesResetMode() {
        LoginFixture f(false);
        f.fake.route("POST", "/auth/password-reset/confirm", FakeReply::empty(204));
        f.fake.route("POST", "/auth/login", FakeReply::json(500, "{}"));
        // Unlike verify and magic links, a reset link just fills in its code and opens reset mode,
        // because a new password is still needed.
        f.make(QStringLiteral("reset"), QStringLiteral("444555"));
        QVERIFY(LoginFixture::until([&] { return f.state->resetting(); }));
        QCOMPARE(f.state->info(), t("resetCodeFromEmail"));
        QCOMPARE(f.state->resetCode(), QStringLiteral("444555"));
        QCOMPARE(f.fake.count("POST", "/auth/password-reset/confirm"), 0); // nothing sent yet
        f.state->setNewPassword(QStringLiteral("fresh one"));
        f.state->setConfirmNewPassword(QStringLiteral("fresh one"));
        f.state->confirmPasswordReset();
        QVERIFY(f.idle());
        QVERIFY(!f.state->resetting());
        QCOMPARE(f.state->info(), t("snackPasswordReset"));
        QCOMPARE(f.state->password(), QStringLiteral("fresh one"));
        QVERIFY(f.sessions.isEmpty());
    }

    void alternativesAsTheServiceOffersThem_data() {
        QTest::addColumn<QByteArray>("challenge"); // empty: the service does not answer
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("offered");
        // Without an answer the form falls back to a fixed offer of link, Google and passkey,
        // without Microsoft. The subtitles are plain English literals and so rely on the language
        // bound in init().
        QTest::newRow("no answer") << QByteArray() << QStringLiteral("Sign-in link, Google or a passkey")
                                   << true;
        QTest::newRow("only Google")
            << QByteArray(R"({"magic_link":false,"google":true,"microsoft":false,"passkeys":false})")
            << QStringLiteral("Google") << true;
        QTest::newRow("two") << QByteArray(
                                    R"({"magic_link":true,"google":false,"microsoft":true,"passkeys":false})")
                             << QStringLiteral("Sign-in link or Microsoft") << true;
        QTest::newRow("nothing")
            << QByteArray(R"({"magic_link":false,"google":false,"microsoft":false,"passkeys":false})")
            << QString() << false;
    }
    void alternativesAsTheServiceOffersThem() {
        QFETCH(QByteArray, challenge);
        QFETCH(QString, subtitle);
        QFETCH(bool, offered);
        LoginFixture f(false);
        if (challenge.isEmpty())
            f.fake.setReachable(false);
        else
            f.fake.route("GET", "/auth/challenge", FakeReply::json(200, challenge));
        f.make();
        // Skipped when the service is unreachable, since no answer will come to change the
        // subtitle.
        if (!challenge.isEmpty())
            QVERIFY(LoginFixture::until([&] { return f.state->alternativesSubtitle() == subtitle; }));
        // Leaves time for a late change, so that the comparisons see the settled state.
        QTest::qWait(50);
        QCOMPARE(f.state->alternativesSubtitle(), subtitle);
        QCOMPARE(f.state->hasAlternatives(), offered);
        QCOMPARE(f.state->showAlternatives(), offered);
        // A folded section needs something to unfold.
        f.fake.setReachable(true);
        // The refused login folds the alternatives. With none offered, the button to unfold them
        // must stay away too.
        f.fake.route("POST", "/auth/login", FakeReply::json(401, "{}"));
        f.state->submit();
        QVERIFY(f.idle());
        QCOMPARE(f.state->showUnfoldAlternatives(), offered);
    }
};

// The class has Q_OBJECT inside a source file, so the moc output has to be included here, after
// the class is complete.
PELARVINDE_TEST(LoginStateTest)
#include "tst_loginstate.moc"
