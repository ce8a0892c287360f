// The page's flows with mailed codes: sign-in code, address confirmation, password reset
// and mail links handed over by the root state.
#include "api/httppelarvindeapi.h"
#include "auth/login/loginpagestate.h"
#include "auth/login/mailcodes.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"

void LoginPageState::setMailLink(const QString &kind, const QString &token) {
    if (kind == m_mailKind && token == m_mailToken) return;
    m_mailKind = kind;
    m_mailToken = token;
    applyMailLink();
}

void LoginPageState::applyMailLink() {
    if (isClosed()) return;
    const QString code = normalizeEmailCode(m_mailToken);
    if (code.isEmpty() || m_mailKind.isEmpty()) return;
    // A code is applied once per page, however often it is handed over.
    if (m_lastMailCode == code) return;
    m_lastMailCode = code;
    if (m_mailKind == QLatin1String("magic")) {
        setInput(m_magicCode, code);
        m_magicSent = true;
        m_registering = false;
        setErrorText(QString());
        setInfo("codeFromEmailSigningIn");
        Q_EMIT changed();
        consumeMagicLink();
    } else if (m_mailKind == QLatin1String("verify")) {
        setInput(m_verifyCode, code);
        m_verifying = true;
        m_registering = false;
        setErrorText(QString());
        Q_EMIT changed();
        // Without a password the confirmation alone is made; the sign-in follows by hand.
        confirmVerify();
    } else if (m_mailKind == QLatin1String("reset")) {
        setInput(m_resetCode, code);
        m_resetting = true;
        m_magicSent = false;
        m_verifying = false;
        m_registering = false;
        setErrorText(QString());
        setInfo("resetCodeFromEmail");
        Q_EMIT changed();
    }
}

namespace {

// The service's answer to a mail request says nothing the page shows.
QCoro::Task<> sent(QCoro::Task<std::optional<QString>> request) {
    (void)co_await std::move(request);
}

} // namespace

void LoginPageState::mailed(QCoro::Task<std::optional<QString>> request, std::function<void()> shown) {
    runDetached(act(sent(std::move(request)),
                    [this, shown = std::move(shown)] {
                        shown();
                        Q_EMIT changed();
                    }),
                "mailed code");
}

void LoginPageState::requestMagicLink() {
    if (busy()) return;
    const QString email = trimmedEmail();
    if (email.isEmpty()) {
        refuse("enterEmailFirst");
        return;
    }
    mailed(m_api.requestMagicLink(email), [this] {
        m_magicSent = true;
        m_verifying = false;
        m_registering = false;
        setInfo("magicLinkSent");
    });
}

void LoginPageState::consumeMagicLink() {
    // No busy check: a mail link may follow a sign-in that is still being handed over.
    const QString code = normalizeEmailCode(m_magicCode);
    if (code.isEmpty()) {
        refuse("enterMagicCode");
        return;
    }
    attempt(signInStep(m_api.consumeMagicLink(secondFactorCode(), code), false), "sign-in with a code");
}

void LoginPageState::resendVerify() {
    const QString email = trimmedEmail();
    if (email.isEmpty() || busy()) return;
    mailed(m_api.resendVerification(email), [this, email] {
        setInfo("verifyMailSent", {{QStringLiteral("email"), email}});
    });
}

void LoginPageState::confirmVerify() {
    const QString code = normalizeEmailCode(m_verifyCode);
    if (code.isEmpty()) {
        refuse("enterVerifyCode");
        return;
    }
    if (busy()) return;
    runDetached(act(confirmAddress(m_api, code, trimmedEmail(), m_password, secondFactorCode()),
                    [this](SignInStep step) {
                        if (step.kind != SignInStep::SignedIn) {
                            m_verifying = false;
                            setInput(m_verifyCode, QString());
                        }
                        applyStep(step);
                    }),
                "address confirmation");
}

void LoginPageState::requestPasswordReset() {
    if (busy()) return;
    const QString email = trimmedEmail();
    if (email.isEmpty()) {
        refuse("enterEmailFirst");
        return;
    }
    mailed(m_api.requestPasswordReset(email), [this] {
        m_resetting = true;
        m_magicSent = false;
        m_verifying = false;
        m_registering = false;
        setInfo("resetCodeSent");
    });
}

void LoginPageState::confirmPasswordReset() {
    if (busy()) return;
    const QString code = normalizeEmailCode(m_resetCode);
    if (code.isEmpty()) {
        refuse("enterResetCode");
        return;
    }
    if (m_newPassword != m_confirmNewPassword) {
        refuse("errPasswordsMismatch");
        return;
    }
    const QString newPassword = m_newPassword;
    runDetached(act(resetPassword(m_api, code, trimmedEmail(), newPassword, secondFactorCode()),
                    [this, newPassword](SignInStep step) {
                        if (step.kind == SignInStep::SignedIn) {
                            handOver(step.session);
                            return;
                        }
                        // The next sign-in is by hand, with the new password kept for it.
                        m_mfaPassword = newPassword;
                        setInput(m_password, newPassword);
                        m_resetting = false;
                        if (step.kind == SignInStep::Failed)
                            setInfo("snackPasswordReset");
                        else
                            applyStep(step);
                        Q_EMIT changed();
                    }),
                "password reset");
}

void LoginPageState::cancelReset() {
    if (busy()) return;
    m_resetting = false;
    m_mfaPassword.reset();
    setErrorText(QString());
    setInfo();
    Q_EMIT changed();
}
