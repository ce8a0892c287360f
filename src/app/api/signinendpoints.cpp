// Creating accounts and sessions, and the ways an account signs in.
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "api/signinceremonies.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

QString withProvider(const char *key, const QString &provider) {
    return t(key, {{QStringLiteral("provider"), provider}});
}

// Operations under the wrap rule show a failure to reach the service as text too.
[[noreturn]] void rethrowWrapped(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        throw;
    } catch (const MfaRequiredException &) {
        throw;
    } catch (const std::exception &e) {
        throw ApiException(describeFailure(e));
    } catch (...) {
        throw ApiException(t("errorLoginFailed"));
    }
}

using json::putNonEmpty;

bool isMfaRequired(const HttpResponse &r) {
    return r.status == 403 && json::detail(r.jsonBytes()) == QLatin1String("MFA required");
}

std::optional<QString> devEmailToken(const HttpResponse &r) {
    if (const auto value = r.header("x-dev-email-token")) return QString::fromUtf8(*value);
    return std::nullopt;
}

Json objectBody(const HttpResponse &r, const char *what) {
    Json body = json::parse(r.jsonBytes());
    if (!body.is_object()) throw JsonReadError(std::string(what) + ": expected an object");
    return body;
}

QString challengeOf(const Json &options) {
    const auto it = options.find("challenge");
    if (it == options.end() || !it->is_string())
        throw JsonReadError("passkey options: \"challenge\" must be text");
    return json::text(*it);
}

} // namespace

QCoro::Task<AuthChallenge> HttpPelarvindeApi::authChallenge() {
    const HttpResponse r =
        co_await sendUnauthed("GET", QStringLiteral("/auth/challenge"), HeaderMode::Bare, std::nullopt);
    if (r.status != 200) co_return AuthChallenge{};
    co_return AuthChallenge::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::registerAccount(QString email, QString password,
                                                 std::optional<QString> joinToken) {
    try {
        Json body = {{"email", json::from(email)}, {"password", json::from(password)}, {"terms_version", 1}};
        putNonEmpty(body, "join_token", joinToken);
        body["locale"] = json::from(UiCopy::boundLanguage());
        const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/register"),
                                                     HeaderMode::Api, json::dump(body));
        if (r.status == 201) co_return;
        if (r.status == 429) throw ApiException(waitRuleMessage(r, 3600));
        const QByteArray text = r.jsonBytes();
        throw ApiException(
            turnstileErrorMessage(r.status, text).value_or(registerErrorMessage(r.status, text)));
    } catch (...) {
        rethrowWrapped(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> HttpPelarvindeApi::requestMagicLink(QString email) {
    try {
        const Json body = {{"email", json::from(email)}, {"locale", json::from(UiCopy::boundLanguage())}};
        const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/magic-link/request"),
                                                     HeaderMode::Api, json::dump(body));
        if (r.status == 200 || r.status == 204) co_return devEmailToken(r);
        if (r.status == 429) throw ApiException(waitRuleMessage(r, 60));
        throw ApiException(turnstileErrorMessage(r.status, r.jsonBytes()).value_or(t("errMagicSend")));
    } catch (...) {
        rethrowWrapped(std::current_exception());
    }
}

QCoro::Task<Session> HttpPelarvindeApi::consumeMagicLink(std::optional<QString> mfaCode, QString token) {
    const quint64 epoch = m_epoch;
    try {
        Json body = {{"token", json::from(token)}};
        putNonEmpty(body, "mfa_code", mfaCode);
        const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/magic-link/consume"),
                                                     HeaderMode::Plain, json::dump(body));
        if (r.status == 200) co_return co_await signedIn(r, epoch);
        if (r.status == 400 || r.status == 422) throw ApiException(t("errMagicInvalid"));
        if (isMfaRequired(r)) throw MfaRequiredException();
        if (r.status == 403 && json::detail(r.jsonBytes()) == QLatin1String("Account is disabled"))
            throw ApiException(t("errAccountDisabled"));
        if (r.status == 429) throw ApiException(waitRuleMessage(r, 60));
        throw ApiException(t("errLoginCode"));
    } catch (...) {
        rethrowWrapped(std::current_exception());
    }
}

QCoro::Task<> HttpPelarvindeApi::verifyEmail(QString token) {
    const Json body = {{"token", json::from(token)}};
    const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/verify-email"),
                                                 HeaderMode::Plain, json::dump(body));
    if (r.status != 200) throw ApiException(t("errConfirmFailed"), r.status);
}

QCoro::Task<std::optional<QString>> HttpPelarvindeApi::resendVerification(std::optional<QString> email) {
    const QString address = email.value_or(QString()).trimmed();
    if (address.isEmpty()) throw ApiException(t("errVerifyMail"));
    const Json body = {{"email", json::from(address)}};
    const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/verify-email/resend"),
                                                 HeaderMode::Plain, json::dump(body));
    if (r.status != 200 && r.status != 204) throw ApiException(t("errVerifyMail"));
    co_return devEmailToken(r);
}

QCoro::Task<std::optional<QString>> HttpPelarvindeApi::requestPasswordReset(QString email) {
    try {
        const Json body = {{"email", json::from(email)}};
        const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/password-reset/request"),
                                                     HeaderMode::Api, json::dump(body));
        if (r.status == 200 || r.status == 204) co_return devEmailToken(r);
        if (r.status == 429) throw ApiException(waitRuleMessage(r, 60));
        throw ApiException(turnstileErrorMessage(r.status, r.jsonBytes()).value_or(t("errResetSend")));
    } catch (...) {
        rethrowWrapped(std::current_exception());
    }
}

QCoro::Task<> HttpPelarvindeApi::confirmPasswordReset(QString newPassword, QString resetToken) {
    try {
        const Json body = {{"token", json::from(resetToken)}, {"password", json::from(newPassword)}};
        const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/password-reset/confirm"),
                                                     HeaderMode::Plain, json::dump(body));
        if (r.status == 200 || r.status == 204) co_return;
        if (r.status == 429) throw ApiException(waitRuleMessage(r, 60));
        throw ApiException(passwordResetError(r.status, r.jsonBytes()));
    } catch (...) {
        rethrowWrapped(std::current_exception());
    }
}

QCoro::Task<OidcStart> HttpPelarvindeApi::oidcStart(QString provider, std::optional<QString> accessToken,
                                                    QString redirectUri) {
    const auto path = apiPath("/auth/oidc/{}/start", {provider});
    if (!path) throw ApiException(withProvider("errLoginProviderDown", provider));
    // Sent directly, not through the token core: linking a provider is not retried
    // after a refresh.
    HttpRequest request{
        "POST", url(*path), {{"Content-Type", "application/json"}}, std::nullopt, std::nullopt};
    if (accessToken && !accessToken->isEmpty())
        request.headers << qMakePair(QByteArray("Authorization"),
                                     "Bearer " + liveToken(*accessToken).toUtf8());
    const Json body = {{"redirect_uri", json::from(redirectUri)}, {"handoff", true}};
    request.body = json::dump(body);
    const HttpResponse r = co_await m_http.send(std::move(request));
    if (r.status == 200) co_return OidcStart::fromJson(json::parse(r.jsonBytes()));
    if (r.status == 429) throw ApiException(waitRuleMessage(r, 60));
    throw ApiException(withProvider("errLoginProviderDown", provider));
}

QCoro::Task<OidcPending> HttpPelarvindeApi::oidcPending(QString provider, QString state) {
    const auto path = apiPath("/auth/oidc/{}/pending", {provider});
    if (!path) throw ApiException(withProvider("errLoginProvider", provider));
    QueryItems query;
    query << qMakePair(QString::fromLatin1("state"), state);
    const HttpResponse r =
        co_await sendUnauthed("GET", *path, HeaderMode::Bare, std::nullopt, std::move(query));
    if (r.status == 204) co_return OidcPending{};
    if (r.status == 200) {
        const Json body = json::parseOrNull(r.jsonBytes());
        if (body.is_object()) co_return OidcPending::fromJson(body);
    }
    throw ApiException(withProvider("errLoginProvider", provider));
}

QCoro::Task<Session> HttpPelarvindeApi::oidcHandoff(std::optional<QString> mfaCode, QString ticket) {
    const quint64 epoch = m_epoch;
    Json body = {{"ticket", json::from(ticket)}};
    putNonEmpty(body, "mfa_code", mfaCode);
    const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/oidc/handoff"),
                                                 HeaderMode::Plain, json::dump(body));
    if (isMfaRequired(r)) throw MfaRequiredException();
    if (r.status != 200) throw ApiException(t("errLogin"));
    co_return co_await signedIn(r, epoch);
}

QCoro::Task<Session> HttpPelarvindeApi::signInWithProvider(QString provider,
                                                           std::optional<QString> accessToken,
                                                           CancelSignal *cancelled,
                                                           std::optional<QString> mfaCode) {
    if (!ceremonies) throw ApiException(withProvider("errOidcStart", provider));
    co_return co_await ceremonies->providerSignIn(*this, provider, accessToken, cancelled, mfaCode);
}

QCoro::Task<Json> HttpPelarvindeApi::passkeyLoginOptions(std::optional<QString> email) {
    Json body = Json::object();
    putNonEmpty(body, "email", email);
    const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/passkeys/login/options"),
                                                 HeaderMode::Plain, json::dump(body));
    if (r.status != 200) throw ApiException(t("errPasskeyDown"));
    co_return objectBody(r, "passkey options");
}

QCoro::Task<Session> HttpPelarvindeApi::passkeyLogin(QString challenge, Json credential,
                                                     std::optional<QString> mfaCode) {
    const quint64 epoch = m_epoch;
    Json body = {{"challenge", json::from(challenge)}, {"credential", std::move(credential)}};
    putNonEmpty(body, "mfa_code", mfaCode);
    const HttpResponse r = co_await sendUnauthed("POST", QStringLiteral("/auth/passkeys/login"),
                                                 HeaderMode::Plain, json::dump(body));
    if (isMfaRequired(r)) throw MfaRequiredException();
    if (r.status != 200) throw ApiException(t("errLoginPasskey"));
    co_return co_await signedIn(r, epoch);
}

QCoro::Task<Session> HttpPelarvindeApi::signInWithPasskey(std::optional<QString> email,
                                                          std::optional<QString> mfaCode) {
    const Json options = co_await passkeyLoginOptions(email);
    const QString challenge = challengeOf(options);
    if (!ceremonies) throw ApiException(t("errPasskeyFail"));
    Json credential = co_await ceremonies->performPasskeyLogin(options);
    co_return co_await passkeyLogin(challenge, std::move(credential), mfaCode);
}

QCoro::Task<Json> HttpPelarvindeApi::passkeyRegisterOptions(QString accessToken) {
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/auth/passkeys/register/options"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errPasskeyPrep"));
    co_return objectBody(r, "passkey creation options");
}

QCoro::Task<> HttpPelarvindeApi::registerPasskey(QString accessToken, QString challenge, Json credential,
                                                 std::optional<QString> name) {
    Json body = {{"challenge", json::from(challenge)}, {"credential", std::move(credential)}};
    putNonEmpty(body, "name", name);
    const HttpResponse r = co_await authedPost(QStringLiteral("/auth/passkeys/register"),
                                               std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(t("errPasskeySave"));
}

QCoro::Task<> HttpPelarvindeApi::addPasskey(QString accessToken, QString name) {
    const Json options = co_await passkeyRegisterOptions(accessToken);
    const QString challenge = challengeOf(options);
    if (!ceremonies) throw ApiException(t("errPasskeyRegisterFail"));
    Json credential = co_await ceremonies->performPasskeyRegister(options);
    co_await registerPasskey(accessToken, challenge, std::move(credential), name);
}

QCoro::Task<MfaSetup> HttpPelarvindeApi::setupMfa(QString accessToken) {
    const HttpResponse r = co_await authedPost(QStringLiteral("/auth/mfa/setup"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errMfaSetup"));
    co_return MfaSetup::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<QStringList> HttpPelarvindeApi::confirmMfa(QString accessToken, QString code) {
    const Json body = {{"code", json::from(code)}};
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/auth/mfa/confirm"), std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(t("errMfaCode"));
    const Json answer = json::parse(r.jsonBytes());
    co_return JsonFields(answer, "MfaConfirm").textList("recovery_codes");
}

QCoro::Task<> HttpPelarvindeApi::disableMfa(QString accessToken, QString code, QString password) {
    const Json body = {{"password", json::from(password)}, {"code", json::from(code)}};
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/auth/mfa/disable"), std::move(accessToken), json::dump(body));
    if (r.status != 200 && r.status != 204) throw ApiException(t("errMfaOff"));
}

QCoro::Task<AuthMethods> HttpPelarvindeApi::authMethods(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/auth-methods"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errMethodsLoad"));
    co_return AuthMethods::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::deletePasskey(QString accessToken, QString passkeyId) {
    const auto path = apiPath("/me/auth-methods/passkeys/{}", {passkeyId});
    if (!path) throw ApiException(t("errPasskeyDelete"));
    AuthedRequest request{"DELETE", *path};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errPasskeyDelete"));
}

QCoro::Task<> HttpPelarvindeApi::unlinkOidc(QString accessToken, QString provider) {
    const auto path = apiPath("/me/auth-methods/oidc/{}", {provider});
    if (!path) throw ApiException(t("errUnlink"));
    AuthedRequest request{"DELETE", *path};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errUnlink"));
}
