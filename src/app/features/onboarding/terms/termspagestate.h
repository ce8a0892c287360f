#pragma once

#include "api/records/session.h"
#include "root/screenstate.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Asks a signed-in diver to accept the current terms and privacy statement: closes with
// the session the service returns, or with nothing when the diver signs out.
class TermsPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showTermsPage")
    Q_PROPERTY(QString kicker READ kicker CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList bullets READ bullets CONSTANT)
    Q_PROPERTY(bool termsAgreed READ termsAgreed WRITE setTermsAgreed NOTIFY choicesChanged)
    Q_PROPERTY(bool privacyRead READ privacyRead WRITE setPrivacyRead NOTIFY choicesChanged)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY choicesChanged)
public:
    TermsPageState(HttpPelarvindeApi *api, Session session, QObject *parent = nullptr);

    QString kicker() const;
    QString title() const;
    QStringList bullets() const;
    bool termsAgreed() const { return m_termsAgreed; }
    bool privacyRead() const { return m_privacyRead; }
    void setTermsAgreed(bool agreed);
    void setPrivacyRead(bool read);
    bool canAccept() const { return m_termsAgreed && m_privacyRead && !busy() && !m_readingVersion; }
    qint64 version() const { return m_version; }
    const std::optional<Session> &accepted() const { return m_accepted; }

    Q_INVOKABLE void accept();
    [[nodiscard]] QCoro::Task<> acceptFlow();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

Q_SIGNALS:
    void choicesChanged();
    // True once accepted (the session is then `accepted()`), false for a sign-out.
    void closeRequested(bool accepted);

private:
    HttpPelarvindeApi *m_api; // owned by the root state, which outlives the page
    Session m_session;
    qint64 m_version = 1;
    bool m_termsAgreed = false;
    bool m_privacyRead = false;
    bool m_readingVersion = false;
    std::optional<Session> m_accepted;
};

// Shows the terms page over the application; the accepted session, or none to sign out.
[[nodiscard]] QCoro::Task<std::optional<Session>> showTermsPage(HttpPelarvindeApi *api, Session session);
