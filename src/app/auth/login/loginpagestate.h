#pragma once

#include "api/records/authrecords.h"
#include "api/records/session.h"
#include "auth/login/signinstep.h"
#include "l10n/uicopy.h"
#include "root/screenstate.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CancelSignal;
class HttpPelarvindeApi;

// The signed-out page: every way into an account, each ending in a Session handed to
// `onSignedIn` or in the error line. The flags are independent; the view derives what it
// shows from their combination. `busy` and `errorText` (the error line) come from the base.
class LoginPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the root state")

    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY inputsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY inputsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY inputsChanged)
    Q_PROPERTY(QString verifyCode READ verifyCode WRITE setVerifyCode NOTIFY inputsChanged)
    Q_PROPERTY(QString mfaCode READ mfaCode WRITE setMfaCode NOTIFY inputsChanged)
    Q_PROPERTY(QString magicCode READ magicCode WRITE setMagicCode NOTIFY inputsChanged)
    Q_PROPERTY(QString resetCode READ resetCode WRITE setResetCode NOTIFY inputsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY inputsChanged)
    Q_PROPERTY(
        QString confirmNewPassword READ confirmNewPassword WRITE setConfirmNewPassword NOTIFY inputsChanged)

    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(bool registering READ registering NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(bool needsMfa READ needsMfa NOTIFY changed)
    Q_PROPERTY(bool magicSent READ magicSent NOTIFY changed)
    Q_PROPERTY(bool resetting READ resetting NOTIFY changed)
    Q_PROPERTY(bool alternativesCollapsed READ alternativesCollapsed NOTIFY changed)
    Q_PROPERTY(bool termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY changed)
    Q_PROPERTY(bool externalPending READ externalPending NOTIFY changed)

    Q_PROPERTY(bool magicLinkOffered READ magicLinkOffered NOTIFY changed)
    Q_PROPERTY(bool googleOffered READ googleOffered NOTIFY changed)
    Q_PROPERTY(bool microsoftOffered READ microsoftOffered NOTIFY changed)
    Q_PROPERTY(bool passkeysAvailable READ passkeysAvailable NOTIFY changed)
    Q_PROPERTY(bool passkeysSupported READ passkeysSupported CONSTANT)
    Q_PROPERTY(bool hasAlternatives READ hasAlternatives NOTIFY changed)
    Q_PROPERTY(bool showAlternatives READ showAlternatives NOTIFY changed)
    Q_PROPERTY(bool showUnfoldAlternatives READ showUnfoldAlternatives NOTIFY changed)
    // Texts made here, told again when the language or the offered methods change.
    Q_PROPERTY(QString alternativesSubtitle READ alternativesSubtitle NOTIFY changed)
    Q_PROPERTY(QString mailCodeHelperText READ mailCodeHelperText NOTIFY changed)

public:
    LoginPageState(HttpPelarvindeApi &api, std::function<void(Session)> onSignedIn, QString joinToken,
                   QString mailKind, QString mailToken, QObject *parent = nullptr);
    ~LoginPageState() override;

    const QString &email() const { return m_email; }
    const QString &password() const { return m_password; }
    const QString &confirmPassword() const { return m_confirmPassword; }
    const QString &verifyCode() const { return m_verifyCode; }
    const QString &mfaCode() const { return m_mfaCode; }
    const QString &magicCode() const { return m_magicCode; }
    const QString &resetCode() const { return m_resetCode; }
    const QString &newPassword() const { return m_newPassword; }
    const QString &confirmNewPassword() const { return m_confirmNewPassword; }
    void setEmail(const QString &v) { setInput(m_email, v); }
    void setPassword(const QString &v) { setInput(m_password, v); }
    void setConfirmPassword(const QString &v) { setInput(m_confirmPassword, v); }
    void setVerifyCode(const QString &v) { setInput(m_verifyCode, v); }
    void setMfaCode(const QString &v) { setInput(m_mfaCode, v); }
    void setMagicCode(const QString &v) { setInput(m_magicCode, v); }
    void setResetCode(const QString &v) { setInput(m_resetCode, v); }
    void setNewPassword(const QString &v) { setInput(m_newPassword, v); }
    void setConfirmNewPassword(const QString &v) { setInput(m_confirmNewPassword, v); }

    // The line above the form, in the bound language.
    QString info() const;
    bool registering() const { return m_registering; }
    bool verifying() const { return m_verifying; }
    bool needsMfa() const { return m_needsMfa; }
    bool magicSent() const { return m_magicSent; }
    bool resetting() const { return m_resetting; }
    bool alternativesCollapsed() const { return m_alternativesCollapsed; }
    bool termsAccepted() const { return m_termsAccepted; }
    void setTermsAccepted(bool accepted);
    bool externalPending() const { return m_externalPending; }
    // Which method asked for the second factor: "passkey", "google", "microsoft", or none.
    const std::optional<QString> &mfaMethod() const { return m_mfaMethod; }
    bool holdsKeptPassword() const { return m_mfaPassword.has_value(); }
    int externalAttempt() const { return m_externalAttempt; }

    bool magicLinkOffered() const { return m_challenge.magicLink; }
    bool googleOffered() const { return m_challenge.google; }
    bool microsoftOffered() const { return m_challenge.microsoft; }
    bool passkeysAvailable() const { return m_challenge.passkeys; }
    // Whether this computer has a passkey authenticator; the button says why not.
    bool passkeysSupported() const;
    bool hasAlternatives() const;
    bool showAlternatives() const;
    bool showUnfoldAlternatives() const;
    // The offered alternatives named in one line, in the bound language.
    QString alternativesSubtitle() const;
    QString mailCodeHelperText() const;

    // The root state hands over a mail link that came later.
    Q_INVOKABLE void setMailLink(const QString &kind, const QString &token);
    // A join link that came while the page is shown; the next registration carries it.
    void setJoinToken(const QString &token) { m_joinToken = token; }
    const QString &joinToken() const { return m_joinToken; }

    // Actions of the controls; each ends in the lines, never in a failure.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void unfoldAlternatives();
    Q_INVOKABLE void requestMagicLink();
    Q_INVOKABLE void consumeMagicLink();
    Q_INVOKABLE void confirmVerify();
    Q_INVOKABLE void resendVerify();
    Q_INVOKABLE void requestPasswordReset();
    Q_INVOKABLE void confirmPasswordReset();
    Q_INVOKABLE void cancelReset();
    Q_INVOKABLE void providerLogin(const QString &provider);
    Q_INVOKABLE void cancelExternal();
    Q_INVOKABLE void passkeyLogin();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void retranslate() override;
    void setInput(QString &field, const QString &value);
    void setInfo(const char *key = nullptr, CopyArgs args = {});
    // A refusal of the page's own, in the bound language.
    void refuse(const char *key);
    // The attempt has ended in `step`: the session handed over or the next step shown.
    void applyStep(const SignInStep &step);
    std::optional<QString> secondFactorCode() const;
    QString trimmedEmail() const { return m_email.trimmed(); }
    // Hands the session over; `this` may be gone afterwards.
    void handOver(const Session &session);
    void applyMailLink();
    void startExternalAttempt(const QString &method, const char *infoKey);
    void fireExternalCancel();
    // Runs an attempt that may end in a session or a next step.
    void attempt(QCoro::Task<SignInStep> step, const char *what);
    // Runs a request for a mail; `shown` tells the user it went.
    void mailed(QCoro::Task<std::optional<QString>> request, std::function<void()> shown);

    [[nodiscard]] QCoro::Task<> loadChallenge();
    void openSitePage(const QString &path);

    HttpPelarvindeApi &m_api;
    std::function<void(Session)> m_onSignedIn;
    QString m_joinToken;
    QString m_mailKind;
    QString m_mailToken;

    QString m_email, m_password, m_confirmPassword, m_verifyCode, m_mfaCode, m_magicCode, m_resetCode,
        m_newPassword, m_confirmNewPassword;
    const char *m_infoKey = nullptr;
    CopyArgs m_infoArgs;
    const char *m_refusalKey = nullptr;
    QString m_refusalText;
    bool m_registering = false;
    bool m_verifying = false;
    bool m_needsMfa = false;
    bool m_magicSent = false;
    bool m_resetting = false;
    bool m_alternativesCollapsed = false;
    bool m_termsAccepted = false;
    bool m_externalPending = false;
    // The first attempt's password for the second-factor step: only here, never logged.
    std::optional<QString> m_mfaPassword;
    std::optional<QString> m_mfaMethod;
    std::unique_ptr<CancelSignal> m_externalCancel;
    int m_externalAttempt = 0;
    AuthChallenge m_challenge;
    std::optional<QString> m_lastMailCode;
};
