/*
 * Drives sign-in through an outside provider and through passkeys from the login page state down
 * to the requests the fake service records. A provider attempt asks for a start address, opens the
 * browser, polls for a ticket and exchanges it for a session; a passkey attempt fetches options,
 * prompts the authenticator and sends the assertion. The tests script the service, the
 * authenticator and the clock, then check the session or error text and which requests were made.
 * Failures and cancels must end before the final exchange.
 */
#include "api/apibase.h"
#include "api/connectivityfailure.h"
#include "api/records/apiexception.h"
#include "auth/login/attemptrace.h"
#include "auth/login/passkeybridge.h"
#include "auth/login/providersignin.h"
#include "l10n/uicopy.h"
#include "loginfixture.h"
#include "taskwait.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// Expected texts are looked up by key with the provider filled in, so rewording the copy does not
// break the rows.
QString google(const char *key) {
    return t(key, {{QStringLiteral("provider"), QStringLiteral("google")}});
}

// Both values are looked for later: the address must reach the browser opener, and st-1 must come
// back in the query of the poll.
QByteArray startAnswer() {
    return json::dump(Json{{"authorization_url", "https://accounts.example/auth?x=1"}, {"state", "st-1"}});
}

FakeReply ticket(const char *value) {
    return FakeReply::json(200, QByteArray(R"({"ticket":")") + value + R"("})");
}

// A provider sign-in that reaches the polling; the pending answers are the test's.
void routeProvider(LoginFixture &f, QList<FakeReply> pending) {
    // Routes are set with a placeholder for the provider, while requests are counted under the
    // real path with google in it.
    f.fake.route("POST", "/auth/oidc/{provider}/start", FakeReply::json(200, startAnswer()));
    f.fake.routeSequence("GET", "/auth/oidc/{provider}/pending", std::move(pending));
    f.fake.route("POST", "/auth/oidc/handoff", FakeReply::json(200, loginAnswer("o1")));
}

// Lets the poll pauses pass until `polls` polls were made.
bool pollUntil(LoginFixture &f, int polls) {
    const auto made = [&] { return f.fake.count("GET", "/auth/oidc/google/pending"); };
    // At most 200 rounds of 250 ms, which is 50 s on the platform clock. Polls that do not come
    // make the function return false instead of hanging the test.
    for (int round = 0; round < 200; ++round) {
        if (made() >= polls) return true;
        const int before = made();
        f.advance(250);
        // A loaded machine answers slower than the clock moves: give the answer a moment,
        // as the next poll only follows it.
        (void)QTest::qWaitFor([&] { return made() > before; }, 50);
    }
    return made() >= polls;
}

// Installs a scripted authenticator in place of the fake platform's.
struct WithPasskeys {
    // Create it after the fixture, whose platform and routes it changes, and before the passkey
    // attempt begins. A test that wants other login answers sets its route after this.
    explicit WithPasskeys(LoginFixture &f)
        : fixture(f) {
        // Only the passkeys entry changes; the other services are carried over as they were.
        platform::Services services = f.platform.registry();
        services.passkeys = &passkeys;
        f.platform.install(services);
        f.fake.route("POST", "/auth/passkeys/login/options",
                     FakeReply::json(200, R"({"challenge":"ch-1","rpId":"pelarvinde.app","timeout":60000})"));
        f.fake.route("POST", "/auth/passkeys/login", FakeReply::json(200, loginAnswer("p1")));
    }
    // The body runs before the passkeys member is destroyed, so the platform gives up its pointer
    // while the object still exists.
    ~WithPasskeys() { fixture.platform.install(fixture.platform.registry()); }
    LoginFixture &fixture;
    ScriptedPasskeys passkeys;
};

} // namespace

class ExternalSignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    void callbackAddresses_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("callback");
        // Both trailing slashes are dropped, so that exactly one stands before the path.
        QTest::newRow("development server") << "http://127.0.0.1:8080//"
                                            << "http://127.0.0.1:8080/auth/oidc/google/callback";
        // For this base the callback lies on the public site and not on the given address, so the
        // expected value is built from the compiled one.
        QTest::newRow("service's own domain") << "https://api.pelarvinde.app/"
                                              << withoutTrailingSlashes(resolveCompiledPublicSiteUrl()) +
                                                     QStringLiteral("/auth/oidc/google/callback");
    }
    void callbackAddresses() {
        QFETCH(QString, base);
        QFETCH(QString, callback);
        QCOMPARE(oidcBrowserCallback(base, QStringLiteral("google")), callback);
    }

    void aTicketAfterThreePollsSignsIn() {
        LoginFixture f;
        routeProvider(f, {FakeReply::empty(204), FakeReply::empty(204), ticket("t-1")});
        f.state->providerLogin(QStringLiteral("google"));
        // Checked with no turn of the event loop in between: the pending mark and the hint are set
        // before providerLogin returns.
        QVERIFY(f.state->externalPending());
        QCOMPARE(f.state->info(), t("finishInBrowser"));
        QVERIFY(pollUntil(f, 3));
        QVERIFY(LoginFixture::until([&] { return f.sessions.size() == 1; }));
        // Exactly three and not merely at least three, since polling has to stop once the ticket
        // is there.
        QCOMPARE(f.fake.count("GET", "/auth/oidc/google/pending"), 3);
        QCOMPARE(f.platform.urlOpener.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://accounts.example/auth?x=1"))});
        const Json start = bodyOf(f.fake.requests("POST", "/auth/oidc/google/start").front());
        QCOMPARE(QString::fromStdString(start.value("redirect_uri", "")),
                 f.fake.baseUrl().toString() + QStringLiteral("/auth/oidc/google/callback"));
        QCOMPARE(f.fake.requests("GET", "/auth/oidc/google/pending").front().query.queryItemValue("state"),
                 QStringLiteral("st-1"));
        QCOMPARE(bodyOf(f.fake.requests("POST", "/auth/oidc/handoff").front()).value("ticket", ""),
                 std::string("t-1"));
    }

    void cancelMidPollNeverExchangesALaterTicket() {
        LoginFixture f;
        routeProvider(f, {FakeReply::empty(204)});
        f.state->providerLogin(QStringLiteral("google"));
        QVERIFY(pollUntil(f, 2));
        f.state->cancelExternal();
        QCOMPARE(f.state->errorText(), t("errLoginCancelled"));
        QVERIFY(!f.state->externalPending());
        QVERIFY(!f.state->busy());
        // The ticket appears only after the cancel. Ten seconds on the clock give a poll left
        // running the chance to fetch and exchange it, which the zero count rules out.
        f.fake.routeSequence("GET", "/auth/oidc/{provider}/pending", {ticket("late")});
        f.advance(10'000);
        QCOMPARE(f.fake.count("POST", "/auth/oidc/handoff"), 0);
        QVERIFY(f.sessions.isEmpty());
        QCOMPARE(f.state->errorText(), t("errLoginCancelled"));
    }

    void providerAttemptFailures_data() {
        QTest::addColumn<QList<FakeReply>>("pending");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<qint64>("waitMs");
        QTest::addColumn<QString>("error");
        // The opener reports failure here, so the attempt must end at once instead of polling for
        // a browser that is not there.
        QTest::newRow("browser did not open")
            << QList<FakeReply>{FakeReply::empty(204)} << false << qint64(0) << google("errOidcStart");
        // 121 s is one second past the limit in the row's name, and the pending answer carries no
        // ticket in all that time.
        QTest::newRow("no ticket in 120 s")
            << QList<FakeReply>{FakeReply::empty(204)} << true << qint64(121'000) << google("errOidcSlow");
        // A wait of 0 leaves the clock alone, so in this row and the two after it the first poll
        // has to settle the attempt.
        QTest::newRow("user cancelled in the browser")
            << QList<FakeReply>{FakeReply::json(200, R"({"error":"user_cancelled"})")} << true << qint64(0)
            << t("errLoginCancelled");
        QTest::newRow("provider error")
            << QList<FakeReply>{FakeReply::json(200, R"({"error":"server_error"})")} << true << qint64(0)
            << google("errOidcFailHint");
        // The answer is valid JSON but an array, so it can hold neither a ticket nor an error
        // name.
        QTest::newRow("unreadable pending answer") << QList<FakeReply>{FakeReply::json(200, "[1]")} << true
                                                   << qint64(0) << google("errLoginProvider");
    }
    void providerAttemptFailures() {
        QFETCH(QList<FakeReply>, pending);
        QFETCH(bool, browserOpens);
        QFETCH(qint64, waitMs);
        QFETCH(QString, error);
        LoginFixture f;
        routeProvider(f, pending);
        f.platform.urlOpener.succeed = browserOpens;
        f.state->setEmail(QStringLiteral("kept@example.org"));
        f.state->providerLogin(QStringLiteral("google"));
        // The clock waits for the first poll, because moving it earlier could use up the limit of
        // the start step, which ends in a different error. Each round then moves 121000 / 40 =
        // 3025 ms, in six steps of 500 and one of 25.
        if (waitMs > 0) {
            QVERIFY(
                LoginFixture::until([&] { return f.fake.count("GET", "/auth/oidc/google/pending") > 0; }));
            // Polls run on the event loop between the steps; the clock moves until the end.
            for (int round = 0; round < 400 && f.state->busy(); ++round)
                f.advance(waitMs / 40, 500);
        }
        QVERIFY(f.idle(8000));
        QCOMPARE(f.state->errorText(), error);
        QVERIFY(!f.state->externalPending());
        // Failure clears the hint but keeps the typed e-mail, so the user can try another way
        // without entering it again.
        QVERIFY(f.state->info().isEmpty());
        QCOMPARE(f.state->email(), QStringLiteral("kept@example.org"));
        QCOMPARE(f.fake.count("POST", "/auth/oidc/handoff"), 0);
    }

    // A step past its limit is a service out of reach by its type, whatever its text says.
    void aStartThatDoesNotAnswerInTimeSaysTheServiceIsOutOfReach() {
        LoginFixture f;
        f.fake.route("POST", "/auth/oidc/{provider}/start", FakeReply::silent());
        f.state->providerLogin(QStringLiteral("google"));
        // The clock moves only once the request has reached the service, which never answers it;
        // what ends the attempt is then the limit and not a reply.
        QVERIFY(LoginFixture::until([&] { return f.fake.count("POST", "/auth/oidc/google/start") == 1; }));
        f.advance(ProviderSignInLimits::startMs + 1000, 1000);
        QVERIFY(f.idle());
        QCOMPARE(f.state->errorText(), t("errorServerLocal"));
        QVERIFY(!f.state->externalPending());
        // The outbox takes it for the same.
        QVERIFY(isConnectivityFailure(SignInStepTimedOut()));
    }

    void aProviderAskingForTheSecondFactorIsRepeatedWithTheCode() {
        LoginFixture f;
        routeProvider(f, {ticket("t-1")});
        // Replaces the handoff route that routeProvider set, so it must come after that call. The
        // first exchange asks for a code, the second returns a session.
        f.fake.routeSequence("POST", "/auth/oidc/handoff",
                             {mfaRequired(), FakeReply::json(200, loginAnswer("o2"))});
        f.state->providerLogin(QStringLiteral("google"));
        QVERIFY(f.idle());
        QVERIFY(f.state->needsMfa());
        // The page remembers which way asked for the code; submit uses this to repeat the provider
        // sign-in.
        QCOMPARE(f.state->mfaMethod().value_or(QString()), QStringLiteral("google"));
        f.state->setMfaCode(QStringLiteral(" 246810"));
        f.state->submit(); // "Log in" repeats the provider sign-in
        QVERIFY(LoginFixture::until([&] { return f.sessions.size() == 1; }));
        // Two starts show that the whole provider round is repeated and not just the exchange. The
        // code arrives without the leading space it was typed with.
        QCOMPARE(f.fake.count("POST", "/auth/oidc/google/start"), 2);
        QCOMPARE(bodyOf(f.fake.requests("POST", "/auth/oidc/handoff").last()).value("mfa_code", ""),
                 std::string("246810"));
        QCOMPARE(f.fake.count("POST", "/auth/login"), 0);
    }

    void passkeyCeremonyFailures_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("platformError");
        QTest::addColumn<bool>("holdOpen");
        QTest::addColumn<QString>("error");
        QTest::newRow("dismissed prompt") << true << false << QString() << false << t("errLoginCancelled");
        QTest::newRow("platform time-out") << false << true << QStringLiteral("the operation ended")
                                           << false << t("errPasskeySlow");
        // The platform's wording decides nothing.
        QTest::newRow("a failure whose text names a timeout")
            << false << false << QStringLiteral("InvalidStateError: timeout value is malformed") << false
            << t("errPasskeyFail");
        QTest::newRow("no passkey for this service")
            << false << false << QStringLiteral("NotAllowedError: no credentials") << false << t("errPasskeyFail");
        // The authenticator gives no answer here, so the sign-in's own limit must end the wait,
        // with the same text as a time-out reported by the platform.
        QTest::newRow("prompt left open for 45 s") << false << false << QString() << true << t("errPasskeySlow");
    }
    void passkeyCeremonyFailures() {
        QFETCH(bool, cancelled);
        QFETCH(bool, timedOut);
        QFETCH(QString, platformError);
        QFETCH(bool, holdOpen);
        QFETCH(QString, error);
        LoginFixture f;
        WithPasskeys keys(f);
        // The result and the hold are scripted before passkeyLogin, since an answer that is not
        // held is read as soon as the ceremony begins.
        keys.passkeys.next.cancelled = cancelled;
        keys.passkeys.next.timedOut = timedOut;
        keys.passkeys.next.error = platformError;
        keys.passkeys.hold = holdOpen;
        f.state->passkeyLogin();
        QCOMPARE(f.state->info(), t("finishPasskey"));
        // Waits for the prompt before the clock moves, so the time counts against the ceremony and
        // not against the options request that comes first.
        QVERIFY(LoginFixture::until([&] { return keys.passkeys.requests.size() == 1; }));
        if (holdOpen) f.advance(passkeyCeremonyLimitMs + 1000, 1000);
        QVERIFY(f.idle());
        QCOMPARE(f.state->errorText(), error);
        QVERIFY(!f.state->externalPending());
        QCOMPARE(f.fake.count("POST", "/auth/passkeys/login"), 0);
        // In the held row the scripted answer is still waiting for the signal, and this lets it
        // finish while the object exists. In the other rows nothing waits.
        keys.passkeys.release();
    }

    void passkeySignInSendsTheAssertionAndTheSecondFactor() {
        LoginFixture f;
        WithPasskeys keys(f);
        // An empty handle leaves userHandle out of the credential, and the check further down
        // expects it to stay out of the request as well.
        keys.passkeys.next = assertion(QString());
        f.fake.routeSequence("POST", "/auth/passkeys/login",
                             {mfaRequired(), FakeReply::json(200, loginAnswer("p2"))});
        f.state->passkeyLogin();
        QVERIFY(f.idle());
        QVERIFY(f.state->needsMfa());
        // Without an e-mail the options ask for any passkey of this computer.
        QVERIFY(!bodyOf(f.fake.requests("POST", "/auth/passkeys/login/options").front()).contains("email"));
        // The prompt gets the service's challenge and a mediation value that the options answer
        // did not hold. No credential list is added, as the service named none.
        const Json request = json::parseOrNull(keys.passkeys.requests.front().toUtf8());
        QCOMPARE(request.value("challenge", ""), std::string("ch-1"));
        QCOMPARE(request.value("mediation", ""), std::string("optional"));
        QVERIFY(!request.contains("allowCredentials"));

        // The spaces around the address are deliberate: the second options request must carry it
        // trimmed.
        f.state->setEmail(QStringLiteral(" ana@example.org "));
        f.state->setMfaCode(QStringLiteral("135790"));
        f.state->submit(); // repeats the passkey prompt with the code
        QVERIFY2(LoginFixture::until([&] { return f.sessions.size() == 1; }),
                 qPrintable(f.state->errorText()));
        // The code is not added to the old assertion: a second prompt is made, and its result goes
        // out together with the code.
        QCOMPARE(keys.passkeys.requests.size(), 2);
        QCOMPARE(bodyOf(f.fake.requests("POST", "/auth/passkeys/login/options").last()).value("email", ""),
                 std::string("ana@example.org"));
        const Json sent = bodyOf(f.fake.requests("POST", "/auth/passkeys/login").last());
        QCOMPARE(sent.value("mfa_code", ""), std::string("135790"));
        QCOMPARE(sent.value("challenge", ""), std::string("ch-1"));
        const Json credential = sent.at("credential");
        // The scripted credential has neither a type nor extension results, so both must be filled
        // in before it is sent.
        QCOMPARE(credential.value("type", ""), std::string("public-key"));
        QVERIFY(!credential.at("response").contains("userHandle"));
        QVERIFY(credential.at("clientExtensionResults").empty());
    }

    void cancelDropsALateAssertionAndAPasskeyCanFollow() {
        LoginFixture f;
        WithPasskeys keys(f);
        routeProvider(f, {FakeReply::empty(204)});
        // The first attempt is cancelled while it polls, to show that a cancelled provider sign-in
        // does not block the passkey attempt after it.
        f.state->providerLogin(QStringLiteral("google"));
        QVERIFY(pollUntil(f, 1));
        f.state->cancelExternal();
        // A passkey attempt starts at once; the prompt stays open while the test cancels it.
        keys.passkeys.next = assertion();
        keys.passkeys.hold = true;
        f.state->passkeyLogin();
        QVERIFY(f.state->externalPending());
        QVERIFY(LoginFixture::until([&] { return keys.passkeys.requests.size() == 1; }));
        f.state->cancelExternal();
        QCOMPARE(f.state->errorText(), t("errLoginCancelled"));
        // The held answer is a usable assertion, so only the cancel before it can keep it from
        // being sent.
        keys.passkeys.release();
        // Real time for the woken ceremony to run on; without it the zero count could hold just
        // because nothing had happened yet.
        QTest::qWait(100);
        QCOMPARE(f.fake.count("POST", "/auth/passkeys/login"), 0);
        QVERIFY(f.sessions.isEmpty());
    }

    void creationOptionsWithoutAUserFailBeforeAnyPrompt() {
        LoginFixture f;
        WithPasskeys keys(f);
        std::optional<QString> failure;
        // The user entry must be an object, so the plain string "bob" is refused. If nothing were
        // thrown, failure would stay empty and the comparison below would fail.
        try {
            (void)await(
                performPasskeyRegister(Json{{"challenge", "c"}, {"rp", {{"id", "x"}}}, {"user", "bob"}}));
        } catch (const ApiException &e) {
            failure = e.message;
        }
        QCOMPARE(failure.value_or(QString()), t("errPasskeyRegisterFail"));
        QVERIFY(keys.passkeys.requests.isEmpty());

        // The same authenticator now answers valid options. Its credential has an id but no rawId,
        // which is filled in from the id, while transports and extension results must pass through
        // unchanged.
        keys.passkeys.next.ok = true;
        keys.passkeys.next.credentialJson = QStringLiteral(
            R"({"id":"n1","response":{"clientDataJSON":"c","attestationObject":"a","transports":["internal"]},)"
            R"("clientExtensionResults":{"prf":{"enabled":true}}})");
        const Json created = await(performPasskeyRegister(Json{{"challenge", "c"},
                                                               {"rp", {{"id", "x"}, {"name", "X"}}},
                                                               {"user", {{"id", "u"}, {"name", "b"}}}}));
        QCOMPARE(created.value("rawId", ""), std::string("n1"));
        QVERIFY(created.at("response").at("transports") == Json::array({"internal"}));
        QVERIFY(created.at("clientExtensionResults") == (Json{{"prf", {{"enabled", true}}}}));
        // The options named no credentials to exclude, and the platform is handed an empty array
        // instead of a missing key.
        const Json asked = json::parseOrNull(keys.passkeys.requests.front().toUtf8());
        QVERIFY(asked.at("excludeCredentials") == Json::array());
    }

    void withoutAnAuthenticatorThePasskeyButtonSaysWhy() {
        // No scripted authenticator is installed, so the fake platform's own services apply. What
        // the service offers and what the computer can do are separate answers, and here they
        // differ.
        LoginFixture f;
        QVERIFY(f.state->passkeysAvailable()); // the service offers them by default
        QVERIFY(!f.state->passkeysSupported());
    }
};

PELARVINDE_TEST(ExternalSignInTest)
#include "tst_externalsignin.moc"
