#pragma once

#include "api/json/json.h"
#include "api/records/session.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// A one-shot cancel of a sign-in attempt: fires at most once.
class CancelSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() {
        if (m_fired) return;
        m_fired = true;
        Q_EMIT cancelled();
    }
    bool isFired() const { return m_fired; }
Q_SIGNALS:
    void cancelled();

private:
    bool m_fired = false;
};

// The sign-in steps that run outside the service: the platform's passkey ceremonies and
// the browser hand-off of a provider sign-in. The sign-in layer above the client
// implements them and installs them on the client at start-up.
class SignInCeremonies {
public:
    virtual ~SignInCeremonies() = default;
    // The authenticator's assertion for the service's sign-in options, as the JSON
    // credential the service checks. Fails with ApiException only.
    [[nodiscard]] virtual QCoro::Task<Json> performPasskeyLogin(Json options) = 0;
    // A new passkey for the service's creation options, as its JSON credential.
    [[nodiscard]] virtual QCoro::Task<Json> performPasskeyRegister(Json options) = 0;
    // The whole browser hand-off with `api`, until a session or a failure.
    [[nodiscard]] virtual QCoro::Task<Session> providerSignIn(HttpPelarvindeApi &api, QString provider,
                                                              std::optional<QString> accessToken,
                                                              CancelSignal *cancelled,
                                                              std::optional<QString> mfaCode) = 0;
};
