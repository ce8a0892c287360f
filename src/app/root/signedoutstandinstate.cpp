#include "root/signedoutstandinstate.h"

#include "api/httppelarvindeapi.h"
#include "platform/detached.h"

SignedOutStandInState::SignedOutStandInState(HttpPelarvindeApi &api, std::function<void(Session)> signedIn,
                                             QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_signedIn(std::move(signedIn)) {}

void SignedOutStandInState::signIn(const QString &email, const QString &password) {
    if (busy()) return;
    runDetached(signingIn(email.trimmed(), password), "signing in");
}

QCoro::Task<> SignedOutStandInState::signingIn(QString email, QString password) {
    QCoro::Task<Session> attempt = m_api.login(email, password);
    std::function<void(Session)> handOver = [this](Session session) { m_signedIn(std::move(session)); };
    (void)co_await act(std::move(attempt), std::move(handOver));
}
