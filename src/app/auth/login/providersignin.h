#pragma once

#include "api/records/session.h"
#include "api/signinceremonies.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Limits of one sign-in through an outside provider, in milliseconds.
struct ProviderSignInLimits {
    static constexpr qint64 startMs = 12'000;
    static constexpr qint64 browserMs = 12'000;
    static constexpr qint64 pollMs = 8'000;
    static constexpr qint64 pauseMs = 750;
    static constexpr qint64 waitForBrowserMs = 120'000;
    static constexpr qint64 handoffMs = 12'000;
};

// Where the provider's page returns to: the service's public web site for a base on the
// service's own domain, else the base itself (a development server).
QString oidcBrowserCallback(const QString &baseUrl, const QString &provider);

// Opens the provider's page in the desktop's browser; whether it opened.
[[nodiscard]] QCoro::Task<bool> openAuthorizationUrl(QUrl address);

// The whole browser hand-off: start at the service, open the browser, poll until the
// browser step ends, exchange the ticket. Fails with ApiException, MfaRequiredException,
// or the time-out or transport failure of the start, the browser or the hand-off.
[[nodiscard]] QCoro::Task<Session> oidcLoopbackLogin(HttpPelarvindeApi &api, QString provider,
                                                     std::optional<QString> accessToken,
                                                     CancelSignal *cancelled, std::optional<QString> mfaCode);
