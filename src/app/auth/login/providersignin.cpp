#include "auth/login/providersignin.h"

#include "api/apibase.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "api/records/authrecords.h"
#include "auth/login/attemptrace.h"
#include "l10n/uicopy.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"

namespace {

QString providerText(const char *key, const QString &provider) {
    return l10n::t(key, {{QStringLiteral("provider"), provider}});
}

bool onServiceDomain(const QString &address) {
    const QString host = QUrl(address).host().toLower();
    return isHostedPelarvindeHost(host) || host.endsWith(QLatin1String(".pelarvinde.app"));
}

// A poll whose answer is late counts as "not finished yet".
[[nodiscard]] QCoro::Task<OidcPending> pollOnce(HttpPelarvindeApi &api, QString provider, QString state,
                                                CancelSignal *cancelled) {
    try {
        co_return co_await raceAttempt(api.oidcPending(provider, state), cancelled,
                                       ProviderSignInLimits::pollMs);
    } catch (const SignInStepTimedOut &) {
        co_return OidcPending{};
    }
}

// Long-lived owner passed by reference: the client outlives every sign-in.
[[nodiscard]] QCoro::Task<QString> waitForTicket(HttpPelarvindeApi &api, QString provider, QString state,
                                                 CancelSignal *cancelled) {
    const qint64 deadline = platform::clock().nowMs() + ProviderSignInLimits::waitForBrowserMs;
    try {
        while (platform::clock().nowMs() < deadline) {
            const OidcPending pending = co_await pollOnce(api, provider, state, cancelled);
            const QString error = pending.error.value_or(QString());
            if (!error.isEmpty()) {
                if (error == QLatin1String("access_denied") || error == QLatin1String("user_cancelled"))
                    throwSignInCancelled();
                throw ApiException(providerText("errOidcFailHint", provider));
            }
            const QString ticket = pending.ticket.value_or(QString());
            if (!ticket.isEmpty()) co_return ticket;
            co_await pauseOrCancel(ProviderSignInLimits::pauseMs, cancelled);
        }
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        // A lost connection during a poll is not retried.
        throw ApiException(providerText("errOidcFailHint", provider));
    }
    throw ApiException(providerText("errOidcSlow", provider));
}

} // namespace

QString oidcBrowserCallback(const QString &baseUrl, const QString &provider) {
    QString base = withoutTrailingSlashes(baseUrl);
    if (onServiceDomain(base)) base = withoutTrailingSlashes(resolveCompiledPublicSiteUrl());
    return base + QStringLiteral("/auth/oidc/") + provider + QStringLiteral("/callback");
}

QCoro::Task<bool> openAuthorizationUrl(QUrl address) {
    co_return co_await platform::urlOpener().openUrl(address);
}

QCoro::Task<Session> oidcLoopbackLogin(HttpPelarvindeApi &api, QString provider,
                                       std::optional<QString> accessToken, CancelSignal *cancelled,
                                       std::optional<QString> mfaCode) {
    const QString callback = oidcBrowserCallback(api.baseUrl(), provider);
    const OidcStart start = co_await raceAttempt(api.oidcStart(provider, accessToken, callback), cancelled,
                                                 ProviderSignInLimits::startMs);
    const bool opened = co_await raceAttempt(openAuthorizationUrl(QUrl(start.authorizationUrl)), cancelled,
                                             ProviderSignInLimits::browserMs);
    if (!opened) throw ApiException(providerText("errOidcStart", provider));
    const QString ticket = co_await waitForTicket(api, provider, start.state, cancelled);
    co_return co_await raceAttempt(api.oidcHandoff(mfaCode, ticket), cancelled,
                                   ProviderSignInLimits::handoffMs);
}
