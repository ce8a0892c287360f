#pragma once

#include "api/records/session.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// The plain e-mail and password sign-in the window shows until the login page takes its
// place; a signed-in session goes to `signedIn`.
class SignedOutStandInState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root state")
public:
    // `api` is the run's client, which outlives the state.
    SignedOutStandInState(HttpPelarvindeApi &api, std::function<void(Session)> signedIn, QObject *parent = nullptr);

    Q_INVOKABLE void signIn(const QString &email, const QString &password);

private:
    [[nodiscard]] QCoro::Task<> signingIn(QString email, QString password);

    HttpPelarvindeApi &m_api;
    std::function<void(Session)> m_signedIn;
};
