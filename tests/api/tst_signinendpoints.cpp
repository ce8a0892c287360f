#include "api/errortexts.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/signinceremonies.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;
// Expected text with the provider slot filled. The id has to equal the one outcomeOf() passes to
// oidcStart and oidcPending, or the provider rows stop matching.
QString google(const char *key) {
    return t(key, {{QStringLiteral("provider"), QStringLiteral("google")}});
}

// Runs one operation by name and tells how it ended: "ok", "mfa", "transport",
// "decoding", or the ApiException's message with "|" and its status when it has one.
QString outcomeOf(HttpPelarvindeApi &api, const QString &op) {
    // Arguments stay fixed because the table varies just the reply. The address given to resend
    // must not be blank, since a blank one is refused before anything is sent and the "resend 204"
    // row would fail.
    const QString tok = QStringLiteral("tok");
    const std::optional<QString> none;
    try {
        // A name that matches no branch ends as "unknown operation", so a misspelt op in the table
        // fails its row instead of being skipped.
        if (op == "register")
            await(api.registerAccount("a@b.c", "pw", none));
        else if (op == "magicRequest")
            await(api.requestMagicLink("a@b.c"));
        else if (op == "magicConsume")
            await(api.consumeMagicLink(none, "link"));
        else if (op == "verify")
            await(api.verifyEmail("v1"));
        else if (op == "resend")
            await(api.resendVerification(QStringLiteral("a@b.c")));
        else if (op == "resetRequest")
            await(api.requestPasswordReset("a@b.c"));
        else if (op == "resetConfirm")
            await(api.confirmPasswordReset("newpass", "rt"));
        else if (op == "oidcStart")
            await(api.oidcStart("google", none, "https://cb"));
        else if (op == "oidcPending")
            await(api.oidcPending("google", "st"));
        else if (op == "oidcHandoff")
            await(api.oidcHandoff(none, "ticket"));
        else if (op == "passkeyOptions")
            await(api.passkeyLoginOptions(none));
        else if (op == "passkeyLogin")
            await(api.passkeyLogin("ch", Json::object(), none));
        else if (op == "registerOptions")
            await(api.passkeyRegisterOptions(tok));
        else if (op == "registerPasskey")
            await(api.registerPasskey(tok, "ch", Json::object(), QStringLiteral("PC")));
        else if (op == "setupMfa")
            await(api.setupMfa(tok));
        else if (op == "confirmMfa")
            await(api.confirmMfa(tok, "123456"));
        else if (op == "disableMfa")
            await(api.disableMfa(tok, "123456", "pw"));
        else if (op == "authMethods")
            await(api.authMethods(tok));
        else if (op == "deletePasskey")
            await(api.deletePasskey(tok, "pk1"));
        else if (op == "unlinkOidc")
            await(api.unlinkOidc(tok, "google"));
        else
            return QStringLiteral("unknown operation");
        // Reached when the awaited call threw nothing. The returned value is dropped here, so "ok"
        // says nothing about its contents; the later tests check those.
        return QStringLiteral("ok");
    } catch (const MfaRequiredException &) {
        // Handlers are tried from top to bottom, so the specific types stand before ApiException.
        // If one of them derives from it, moving it below would turn its outcome into a plain
        // message.
        return QStringLiteral("mfa");
    } catch (const TransportError &) {
        // The operation let the lost connection through. Operations that translate it, such as
        // register, end in the errorServerLocal text instead.
        return QStringLiteral("transport");
    } catch (const JsonReadError &) {
        // The reply arrived but its JSON had the wrong shape, and the operation did not turn that
        // into a message of its own.
        return QStringLiteral("decoding");
    } catch (const ApiException &e) {
        // The status is appended when the exception carries one: a 410 on verify gives the
        // errConfirmFailed text followed by "|410". A row that expects bare text therefore also
        // asserts that no status was set.
        return e.statusCode ? e.message + '|' + QString::number(*e.statusCode) : e.message;
    }
}

// Plays the authenticator and the provider flow: each method records its arguments and returns a
// fixed answer without waiting for anything. Tests hand the client its address, so the object has
// to live as long as calls that may use it.
class ScriptedCeremonies final : public SignInCeremonies {
public:
    QCoro::Task<Json> performPasskeyLogin(Json options) override {
        loginOptions.push_back(std::move(options));
        // This id turns up in the login request body, which proves that the client forwards the
        // credential it got from the ceremony.
        co_return Json{{"id", "cred-1"}};
    }
    QCoro::Task<Json> performPasskeyRegister(Json options) override {
        registerOptions.push_back(std::move(options));
        // Differs from the login id, so a request body shows which of the two ceremonies produced
        // it.
        co_return Json{{"id", "new-cred"}};
    }
    QCoro::Task<Session> providerSignIn(HttpPelarvindeApi &api, QString provider,
                                        std::optional<QString> accessToken, CancelSignal *cancelled,
                                        std::optional<QString> mfaCode) override {
        // An absent token or code is stored as "-", which keeps it apart from one that is present
        // but empty. A full call reads {"microsoft", "tok", "111111"}.
        providerCalls << QStringList{provider, accessToken.value_or("-"), mfaCode.value_or("-")};
        // The addresses are kept for identity checks and are not dereferenced here.
        sawApi = &api;
        sawCancel = cancelled;
        Session s;
        // A token made up here, so finding it in the result shows that the session came from the
        // ceremony and not from a fake route.
        s.accessToken = QStringLiteral("via-provider");
        co_return s;
    }
    // One entry per login ceremony, so the size doubles as a call count.
    std::vector<Json> loginOptions;
    std::vector<Json> registerOptions;
    QList<QStringList> providerCalls;
    // Stays null until providerSignIn() has run.
    HttpPelarvindeApi *sawApi = nullptr;
    CancelSignal *sawCancel = nullptr;
};

// Adds one row to the refusals table. Values are streamed by position and must follow the
// addColumn order: op, status, body, retryAfter, outcome. The hint is the last parameter so that
// it can default to empty, yet it is streamed before the outcome.
void row(const char *name, const char *op, int status, const char *body, const QString &outcome,
         const QByteArray &hint = {}) {
    QTest::newRow(name) << QString::fromLatin1(op) << status << QByteArray(body) << hint << outcome;
}

QByteArray bodyOf(const FakeService &fake, const QByteArray &method, const QString &path) {
    const auto requests = fake.requests(method, path);
    return requests.isEmpty() ? QByteArray("<none>") : requests.last().body;
}

} // namespace

class SignInEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test and each data row. registrationBody() binds de-AT; without
    // the reset the next test would send "de" where it expects the locale "en".
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    // The expected texts are looked up while the table is filled, before any row runs. They match
    // as long as the rows run under the same UI language.
    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status"); // 0: no answer
        // Left empty, it makes refusals() send a reply without a body instead of a JSON one.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QString>("outcome");
        // With status 403 this detail becomes MfaRequiredException. A 403 with another detail, or
        // none, ends in an ordinary error text.
        const char *mfa = R"({"detail":"MFA required"})";
        // Used with both 400 and 403: the detail picks the text, whichever of the two statuses
        // carries it.
        const char *checkNeeded = R"({"detail":"Turnstile required"})";
        row("register 201", "register", 201, "", "ok");
        // No hint is given, so the operation's own default wait shows: 3600 seconds here, 60 for
        // the magic link request, reset confirmation and provider start.
        row("register 429 waits an hour", "register", 429, "{}", rateLimitWaitMessage(3600));
        row("register 400 human check", "register", 400, checkNeeded, t("errTurnstileRequired"));
        row("register 403 human check failed", "register", 403,
            R"({"detail":"Turnstile verification failed"})", t("errTurnstileFailed"));
        // The detail splits one status into two cases: this text means a common password, while
        // the bare 409 in the next row falls back to the conflict text.
        row("register 409 common password", "register", 409, R"({"detail":"Password too common"})",
            t("errPasswordCommon"));
        row("register 409", "register", 409, "{}", t("errRegisterConflict"));
        row("register 422", "register", 422, "{}", t("errRegister422"));
        row("register 500", "register", 500, "{}", t("errRegister"));
        // Register and both magic link calls translate a lost connection into a text; verify and
        // hand-off, further down, let the transport error through.
        row("register no answer", "register", 0, "", t("errorServerLocal"));
        row("magic request 204", "magicRequest", 204, "", "ok");
        row("magic request 429", "magicRequest", 429, "{}", rateLimitWaitMessage(60));
        row("magic request human check", "magicRequest", 403, checkNeeded, t("errTurnstileRequired"));
        row("magic request 500", "magicRequest", 500, "{}", t("errMagicSend"));
        row("magic request no answer", "magicRequest", 0, "", t("errorServerLocal"));
        row("magic consume 400", "magicConsume", 400, "{}", t("errMagicInvalid"));
        row("magic consume 422", "magicConsume", 422, "{}", t("errMagicInvalid"));
        row("magic consume second factor", "magicConsume", 403, mfa, "mfa");
        row("magic consume disabled", "magicConsume", 403, R"({"detail":"Account is disabled"})",
            t("errAccountDisabled"));
        row("magic consume 403 other", "magicConsume", 403, "{}", t("errLoginCode"));
        // The wait comes from the body, and the number is accepted as a string: "30" gives the
        // message for 30 seconds.
        row("magic consume 429 hint", "magicConsume", 429, R"({"retry_after_s":"30"})",
            rateLimitWaitMessage(30));
        row("magic consume 500", "magicConsume", 500, "{}", t("errLoginCode"));
        // A success status without a usable session is reported as a failed login, not as a
        // decoding error.
        row("magic consume unreadable 200", "magicConsume", 200, "{}", t("errorLoginFailed"));
        row("magic consume no answer", "magicConsume", 0, "", t("errorServerLocal"));
        row("verify 200", "verify", 200, "{}", "ok");
        row("verify 410 carries the status", "verify", 410, "{}", t("errConfirmFailed") + "|410");
        row("verify no answer passes on", "verify", 0, "", "transport");
        row("resend 204", "resend", 204, "", "ok");
        row("resend 500", "resend", 500, "{}", t("errVerifyMail"));
        // The last argument becomes the Retry-After header, and its 45 seconds set the wait in the
        // message.
        row("reset request 429 header", "resetRequest", 429, "{}", rateLimitWaitMessage(45), "45");
        row("reset request human check", "resetRequest", 400, checkNeeded, t("errTurnstileRequired"));
        row("reset request 500", "resetRequest", 500, "{}", t("errResetSend"));
        row("reset confirm 204", "resetConfirm", 204, "", "ok");
        // The detail selects the short-password text; the same 400 with an empty object means an
        // invalid reset.
        row("reset confirm short password", "resetConfirm", 400,
            R"({"detail":"Password must be at least 10 characters"})", t("errPasswordShort"));
        row("reset confirm 400", "resetConfirm", 400, "{}", t("errResetInvalid"));
        row("reset confirm 429", "resetConfirm", 429, "{}", rateLimitWaitMessage(60));
        row("provider start 200", "oidcStart", 200, "{\"authorization_url\":\"https://p\",\"state\":\"s\"}",
            "ok");
        row("provider start 429", "oidcStart", 429, "{}", rateLimitWaitMessage(60));
        row("provider start 500", "oidcStart", 500, "{}", google("errLoginProviderDown"));
        row("provider start 401 is not retried", "oidcStart", 401, "{}", google("errLoginProviderDown"));
        row("pending 500", "oidcPending", 500, "{}", google("errLoginProvider"));
        // A list where an object is expected, like the HTML in the next row, ends in the provider
        // text. Passkey options answer the same list with a decoding error.
        row("pending 200 list", "oidcPending", 200, "[]", google("errLoginProvider"));
        row("pending 200 not JSON", "oidcPending", 200, "<html>", google("errLoginProvider"));
        row("hand-off second factor", "oidcHandoff", 403, mfa, "mfa");
        row("hand-off 403 other", "oidcHandoff", 403, "{}", t("errLogin"));
        row("hand-off 500", "oidcHandoff", 500, "{}", t("errLogin"));
        row("hand-off no answer passes on", "oidcHandoff", 0, "", "transport");
        row("passkey options 500", "passkeyOptions", 500, "{}", t("errPasskeyDown"));
        row("passkey options 200 list", "passkeyOptions", 200, "[]", "decoding");
        row("passkey login second factor", "passkeyLogin", 403, mfa, "mfa");
        row("passkey login 400", "passkeyLogin", 400, "{}", t("errLoginPasskey"));
        row("creation options 500", "registerOptions", 500, "{}", t("errPasskeyPrep"));
        row("register passkey 200", "registerPasskey", 200, "{}", "ok");
        row("register passkey 500", "registerPasskey", 500, "{}", t("errPasskeySave"));
        row("second factor setup 201", "setupMfa", 201, "{}", t("errMfaSetup"));
        row("second factor confirm 400", "confirmMfa", 400, "{}", t("errMfaCode"));
        row("second factor off 204", "disableMfa", 204, "", "ok");
        row("second factor off 403", "disableMfa", 403, "{}", t("errMfaOff"));
        row("methods 204 is refused", "authMethods", 204, "", t("errMethodsLoad"));
        row("delete passkey 204", "deletePasskey", 204, "", "ok");
        // Deleting and unlinking take 204 as success and refuse even a 200, whereas registering a
        // passkey accepts 200.
        row("delete passkey 200 is refused", "deletePasskey", 200, "{}", t("errPasskeyDelete"));
        row("unlink 204", "unlinkOidc", 204, "", "ok");
        row("unlink 200 is refused", "unlinkOidc", 200, "{}", t("errUnlink"));
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QString, outcome);
        ApiFixture f;
        // Status 0 drops the connection. Otherwise an empty body gives a bare status and a filled
        // one a JSON reply, so 429 with "{}" is JSON and 204 with "" has no body.
        FakeReply reply = status == 0
                              ? FakeReply::drop()
                              : (body.isEmpty() ? FakeReply::empty(status) : FakeReply::json(status, body));
        if (!retryAfter.isEmpty()) reply.withHeader("Retry-After", retryAfter);
        // The wildcard answers any method and path, so a row need not name its endpoint. A
        // follow-up request by the same operation would get this reply too.
        f.fake.route("*", "/*", reply);
        QCOMPARE(outcomeOf(*f.api, op), outcome);
    }

    void challenge() {
        ApiFixture f;
        f.fake.route("GET", "/auth/challenge",
                     FakeReply::json(200, R"({"microsoft":true,"magic_link":false})"));
        // The reply leaves out google and passkeys, and both still come back true: a missing key
        // takes its default, while the two given keys are taken as sent.
        AuthChallenge offered = await(f.api->authChallenge());
        QVERIFY(offered.microsoft && !offered.magicLink && offered.google && offered.passkeys);
        f.fake.route("GET", "/auth/challenge", FakeReply::json(500, "{}"));
        // A 500 does not throw. The call falls back to the defaults, with microsoft off and the
        // other three on. Routing the same path again replaces the earlier reply.
        offered = await(f.api->authChallenge());
        QVERIFY(!offered.microsoft && offered.magicLink && offered.google && offered.passkeys);
        // With no answer at all there is no fallback, and the caller gets the transport error.
        f.fake.route("GET", "/auth/challenge", FakeReply::drop());
        QVERIFY_THROWS_EXCEPTION(TransportError, await(f.api->authChallenge()));
    }

    void registrationBody() {
        ApiFixture f;
        f.fake.route("POST", "/auth/register", FakeReply::empty(201));
        // The region is cut off before sending, so de-AT arrives as "de".
        UiCopy::bind(QStringLiteral("de-AT"));
        // An empty join token counts as none: the join_token key is left out, not sent as "".
        // Bodies are compared byte for byte, so key order matters as well.
        await(f.api->registerAccount("a@b.c", "pw", QString()));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/register"),
                 QByteArray(R"({"email":"a@b.c","password":"pw","terms_version":1,"locale":"de"})"));
        await(f.api->registerAccount("a@b.c", "pw", QStringLiteral("J1")));
        QCOMPARE(
            bodyOf(f.fake, "POST", "/auth/register"),
            QByteArray(
                R"({"email":"a@b.c","password":"pw","terms_version":1,"join_token":"J1","locale":"de"})"));
        // Registering does not sign the user in; no token is held afterwards.
        QVERIFY(f.api->heldAccessToken().isEmpty());
    }

    void mailRequestsGiveTheDevelopmentToken() {
        ApiFixture f;
        f.fake.route("POST", "/auth/magic-link/request",
                     FakeReply::empty(200).withHeader("X-Dev-Email-Token", "dev-1"));
        f.fake.route("POST", "/auth/password-reset/request", FakeReply::empty(204));
        // The header name is in lower case here and must still be found, because HTTP header names
        // ignore case.
        f.fake.route("POST", "/auth/verify-email/resend",
                     FakeReply::empty(204).withHeader("x-dev-email-token", "dev-2"));
        QCOMPARE(await(f.api->requestMagicLink("a@b.c")), std::optional<QString>("dev-1"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/magic-link/request"),
                 QByteArray(R"({"email":"a@b.c","locale":"en"})"));
        // Without the header the result is nullopt, not an empty string.
        QCOMPARE(await(f.api->requestPasswordReset("a@b.c")), std::nullopt);
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/password-reset/request"), QByteArray(R"({"email":"a@b.c"})"));
        // The blanks around the address are trimmed before sending, as the body below shows.
        QCOMPARE(await(f.api->resendVerification(QStringLiteral(" a@b.c "))),
                 std::optional<QString>("dev-2"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/verify-email/resend"), QByteArray(R"({"email":"a@b.c"})"));
    }

    void resendingWithoutAnAddressSendsNothing_data() {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("blanks") << std::optional<QString>("   ");
    }
    void resendingWithoutAnAddressSendsNothing() {
        QFETCH(std::optional<QString>, email);
        ApiFixture f;
        // A missing or all-blank address fails with the same text as a refused resend, but before
        // any request goes out, hence the count of zero.
        QCOMPARE(apiFailure(f.api->resendVerification(email))->message, t("errVerifyMail"));
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void codeSignInsTakeTheSessionOn() {
        ApiFixture f;
        f.fake.route("POST", "/auth/magic-link/consume", FakeReply::json(200, signInBody("a1", "r1")));
        f.fake.route("POST", "/auth/oidc/handoff", FakeReply::json(200, signInBody("a2", "r2")));
        f.fake.route("GET", "/me/profile", FakeReply::json(200, R"({"first_name":"Ana"})"));

        // The consume call goes on to load /me/profile, which supplies the first name, and leaves
        // the new tokens held by the client.
        Session s = await(f.api->consumeMagicLink(QStringLiteral("123456"), "link"));
        QCOMPARE(s.firstName, std::optional<QString>("Ana"));
        QCOMPARE(f.api->heldRefreshToken(), QStringLiteral("r1"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/magic-link/consume"),
                 QByteArray(R"({"token":"link","mfa_code":"123456"})"));

        // The empty code is dropped from the body, and the second sign-in replaces the held access
        // token.
        s = await(f.api->oidcHandoff(QString(), "ticket"));
        QCOMPARE(s.accessToken, std::optional<QString>("a2"));
        QCOMPARE(f.api->heldAccessToken(), QStringLiteral("a2"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/oidc/handoff"), QByteArray(R"({"ticket":"ticket"})"));
        // The list gathers over both sign-ins of this fixture, which makes four entries by now; a
        // further sign-in above would change the count.
        QCOMPARE(f.outbox.accounts, (QStringList{"u1", "u1", "u1", "u1"}));
    }

    void passwordResetConfirmationBody() {
        ApiFixture f;
        f.fake.route("POST", "/auth/password-reset/confirm", FakeReply::empty(204));
        // The new password comes first and the reset token second, the reverse of the JSON order.
        // Both are strings, so swapping them would still compile.
        await(f.api->confirmPasswordReset("np", "rt"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/password-reset/confirm"),
                 QByteArray(R"({"token":"rt","password":"np"})"));
    }

    void providerStartAndPolls() {
        ApiFixture f;
        f.fake.route("POST", "/auth/oidc/{p}/start",
                     FakeReply::json(200, "{\"authorization_url\":\"https://accounts/x\",\"state\":\"s1\"}"));
        const OidcStart start = await(f.api->oidcStart("microsoft", std::nullopt, "https://site/cb"));
        QCOMPARE(start.authorizationUrl, QStringLiteral("https://accounts/x"));
        QCOMPARE(start.state, QStringLiteral("s1"));
        // The route matches any provider in its {p} slot, so the raw path is what proves that the
        // right one was asked for.
        QCOMPARE(f.fake.requests().last().rawPath, QByteArray("/auth/oidc/microsoft/start"));
        QCOMPARE(f.fake.requests().last().body,
                 QByteArray("{\"redirect_uri\":\"https://site/cb\",\"handoff\":true}"));

        // Replies are handed out in order, one per poll. The 204 and the blank ticket both mean
        // "not yet"; the third gives "t1" after trimming, and its empty error counts as no error.
        f.fake.routeSequence("GET", "/auth/oidc/{p}/pending",
                             {FakeReply::empty(204), FakeReply::json(200, R"({"ticket":"  "})"),
                              FakeReply::json(200, R"({"ticket":" t1 ","error":""})")});
        OidcPending poll = await(f.api->oidcPending("google", "s1"));
        QVERIFY(!poll.ticket && !poll.error);
        poll = await(f.api->oidcPending("google", "s1"));
        QVERIFY(!poll.ticket && !poll.error);
        poll = await(f.api->oidcPending("google", "s1"));
        QCOMPARE(poll.ticket, std::optional<QString>("t1"));
        QVERIFY(!poll.error);
        QCOMPARE(f.fake.requests().last().query.queryItemValue("state"), QStringLiteral("s1"));
    }

    void passkeySignIn() {
        ApiFixture f;
        ScriptedCeremonies ceremonies;
        f.fake.route("POST", "/auth/passkeys/login/options",
                     FakeReply::json(200, R"({"challenge":"ch1","rpId":"x"})"));
        f.fake.route("POST", "/auth/passkeys/login", FakeReply::json(200, signInBody("a1", "r1")));
        f.fake.route("GET", "/me/profile", FakeReply::json(200, "{}"));

        // No ceremonies are set yet. The options are still requested first, as the "{}" body below
        // shows, and then the sign-in fails because nothing can run the passkey step.
        QCOMPARE(apiFailure(f.api->signInWithPasskey(std::nullopt, std::nullopt))->message,
                 t("errPasskeyFail"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/passkeys/login/options"), QByteArray("{}"));

        f.api->ceremonies = &ceremonies;
        const Session s = await(f.api->signInWithPasskey(QStringLiteral("a@b.c"), QStringLiteral("654321")));
        QCOMPARE(s.accessToken, std::optional<QString>("a1"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/passkeys/login/options"), QByteArray(R"({"email":"a@b.c"})"));
        // One entry: the failed attempt above never reached the ceremony.
        QCOMPARE(ceremonies.loginOptions.size(), size_t(1));
        QVERIFY(ceremonies.loginOptions.front().value("rpId", "") == "x");
        // The challenge is taken from the options reply and sent back beside the credential,
        // together with the second-factor code given by the caller.
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/passkeys/login"),
                 QByteArray(R"({"challenge":"ch1","credential":{"id":"cred-1"},"mfa_code":"654321"})"));

        // Options without a challenge never reach the authenticator.
        f.fake.route("POST", "/auth/passkeys/login/options", FakeReply::json(200, R"({"rpId":"x"})"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->signInWithPasskey(std::nullopt, std::nullopt)));
        // Still one, because the missing challenge raised the error before the ceremony was
        // called.
        QCOMPARE(ceremonies.loginOptions.size(), size_t(1));
    }

    void passkeyCreation() {
        ApiFixture f;
        ScriptedCeremonies ceremonies;
        f.fake.route("POST", "/auth/passkeys/register/options",
                     FakeReply::json(200, R"({"challenge":"c2"})"));
        f.fake.route("POST", "/auth/passkeys/register", FakeReply::json(200, "{}"));
        QCOMPARE(apiFailure(f.api->addPasskey("tok", "This PC"))->message, t("errPasskeyRegisterFail"));
        f.api->ceremonies = &ceremonies;
        // Runs the whole chain: fetch options, create the credential, then register it under
        // challenge "c2" with the given name.
        await(f.api->addPasskey("tok", "This PC"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/passkeys/register"),
                 QByteArray(R"({"challenge":"c2","credential":{"id":"new-cred"},"name":"This PC"})"));
        QCOMPARE(f.fake.requests().last().header("authorization"), QByteArray("Bearer tok"));
        // Calls the last step directly. An empty name is left out of the body, while an empty
        // credential object is still sent.
        await(f.api->registerPasskey("tok", "c3", Json::object(), QString()));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/passkeys/register"),
                 QByteArray(R"({"challenge":"c3","credential":{}})"));
    }

    void providerSignInRunsTheHandOffWithThisClient() {
        ApiFixture f;
        // Without ceremonies the call fails at once with the start text, and the fixture has no
        // route for it to use.
        QCOMPARE(apiFailure(f.api->signInWithProvider("google"))->message, google("errOidcStart"));
        ScriptedCeremonies ceremonies;
        f.api->ceremonies = &ceremonies;
        CancelSignal cancel;
        const Session s = await(
            f.api->signInWithProvider("microsoft", QStringLiteral("tok"), &cancel, QStringLiteral("111111")));
        QCOMPARE(s.accessToken, std::optional<QString>("via-provider"));
        QCOMPARE(ceremonies.providerCalls, (QList<QStringList>{{"microsoft", "tok", "111111"}}));
        // The ceremony must get this very client and this very cancel signal, not copies, so
        // addresses are compared.
        QCOMPARE(ceremonies.sawApi, f.api.get());
        QCOMPARE(ceremonies.sawCancel, &cancel);
        // Firing twice must be harmless, and the signal stays fired.
        cancel.fire();
        cancel.fire();
        QVERIFY(cancel.isFired());
    }

    void secondFactorEnrolment() {
        ApiFixture f;
        f.fake.route("POST", "/auth/mfa/setup",
                     FakeReply::json(200, "{\"secret\":\"S1\",\"otpauth_url\":\"otpauth://x\"}"));
        // The first confirmation has no recovery codes and gives an empty list. In the second, the
        // number 12 is turned into the string "12".
        f.fake.routeSequence(
            "POST", "/auth/mfa/confirm",
            {FakeReply::json(200, "{}"), FakeReply::json(200, R"({"recovery_codes":[12,"ab"]})")});
        f.fake.route("POST", "/auth/mfa/disable", FakeReply::empty(204));
        const MfaSetup setup = await(f.api->setupMfa("tok"));
        QCOMPARE(setup.secret, QStringLiteral("S1"));
        QCOMPARE(setup.otpauthUrl, QStringLiteral("otpauth://x"));
        QVERIFY(!setup.qrPng);
        QCOMPARE(await(f.api->confirmMfa("tok", "123456")), QStringList());
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/mfa/confirm"), QByteArray(R"({"code":"123456"})"));
        QCOMPARE(await(f.api->confirmMfa("tok", "123456")), (QStringList{"12", "ab"}));
        // The code is passed before the password, but the body carries the password first.
        await(f.api->disableMfa("tok", "123456", "pw"));
        QCOMPARE(bodyOf(f.fake, "POST", "/auth/mfa/disable"),
                 QByteArray(R"({"password":"pw","code":"123456"})"));
    }

    void signInMethods() {
        ApiFixture f;
        // The two adjacent literals join into one JSON text. The passkey has no name, so the
        // fallback "Passkey" is expected below.
        f.fake.route("GET", "/me/auth-methods",
                     FakeReply::json(200, R"({"password":true,"identities":[{"provider":"google"}],)"
                                          R"("passkeys":[{"id":"pk1"}]})"));
        const AuthMethods methods = await(f.api->authMethods("tok"));
        QVERIFY(methods.password);
        QCOMPARE(methods.identities.first().provider, QStringLiteral("google"));
        QCOMPARE(methods.passkeys.first().name, QStringLiteral("Passkey"));
    }
};

// The .moc include has to stay below the class: moc's output for a Q_OBJECT class defined in a
// .cpp needs the full definition before it.
PELARVINDE_TEST(SignInEndpointsTest)
#include "tst_signinendpoints.moc"
