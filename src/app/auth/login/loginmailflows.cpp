// The page's flows with mailed codes: sign-in code, address confirmation, password reset
// and mail links handed over by the root state.
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "auth/login/loginpagestate.h"
#include "auth/login/mailcodes.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"

namespace {

bool isRefusedCode(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.statusCode == 400;
    } catch (...) {
        return false;
    }
}

} // namespace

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
        setError(QString());
        setInfo(l10n::t("codeFromEmailSigningIn"));
        Q_EMIT changed();
        consumeMagicLink();
    } else if (m_mailKind == QLatin1String("verify")) {
        setInput(m_verifyCode, code);
        m_verifying = true;
        m_registering = false;
        setError(QString());
        Q_EMIT changed();
        if (!m_password.isEmpty()) {
            confirmVerify();
        } else if (!busy()) {
            setBusy(true);
            setError(QString());
            runDetached(runConfirmVerifyFromMail(code, trimmedEmail(), m_password, secondFactorCode()),
                        "address confirmation");
        }
    } else if (m_mailKind == QLatin1String("reset")) {
        setInput(m_resetCode, code);
        m_resetting = true;
        m_magicSent = false;
        m_verifying = false;
        m_registering = false;
        setError(QString());
        setInfo(l10n::t("resetCodeFromEmail"));
        Q_EMIT changed();
    }
}

void LoginPageState::requestMagicLink() {
    if (busy()) return;
    const QString email = trimmedEmail();
    if (email.isEmpty()) {
        setError(l10n::t("enterEmailFirst"));
        return;
    }
    setBusy(true);
    setError(QString());
    runDetached(runRequestMagicLink(email), "sign-in code request");
}

QCoro::Task<> LoginPageState::runRequestMagicLink(QString email) {
    const Ticket ticket = beginAction();
    try {
        (void)co_await m_api.requestMagicLink(email);
        if (!ticket) co_return;
        setBusy(false);
        m_magicSent = true;
        m_verifying = false;
        m_registering = false;
        setInfo(l10n::t("magicLinkSent"));
        Q_EMIT changed();
    } catch (...) {
        if (!ticket) co_return;
        setBusy(false);
        setError(humanizeApiError(std::current_exception()));
    }
}

void LoginPageState::consumeMagicLink() {
    // No busy check: a mail link may follow a sign-in that is still being handed over.
    const QString code = normalizeEmailCode(m_magicCode);
    if (code.isEmpty()) {
        setError(l10n::t("enterMagicCode"));
        return;
    }
    setBusy(true);
    setError(QString());
    runDetached(runConsumeMagicLink(code, secondFactorCode()), "sign-in with a code");
}

QCoro::Task<> LoginPageState::runConsumeMagicLink(QString code, std::optional<QString> mfa) {
    const Ticket ticket = beginAction();
    try {
        const Session session = co_await m_api.consumeMagicLink(mfa, code);
        if (!ticket) co_return;
        handOver(session);
    } catch (const MfaRequiredException &) {
        if (!ticket) co_return;
        setBusy(false);
        m_needsMfa = true;
        setError(QString());
        setInfo(l10n::t("mfaEnterCode"));
        Q_EMIT changed();
    } catch (...) {
        if (!ticket) co_return;
        setBusy(false);
        setError(humanizeApiError(std::current_exception()));
    }
}

void LoginPageState::resendVerify() {
    const QString email = trimmedEmail();
    if (email.isEmpty() || busy()) return;
    setBusy(true);
    setError(QString());
    runDetached(runResendVerify(email), "confirmation mail");
}

QCoro::Task<> LoginPageState::runResendVerify(QString email) {
    const Ticket ticket = beginAction();
    try {
        (void)co_await m_api.resendVerification(email);
        if (!ticket) co_return;
        setBusy(false);
        setInfo(l10n::t("verifyMailSent", {{QStringLiteral("email"), email}}));
        Q_EMIT changed();
    } catch (...) {
        if (!ticket) co_return;
        setBusy(false);
        setError(humanizeApiError(std::current_exception()));
    }
}

void LoginPageState::confirmVerify() {
    const QString code = normalizeEmailCode(m_verifyCode);
    if (code.isEmpty()) {
        setError(l10n::t("enterVerifyCode"));
        return;
    }
    if (busy()) return;
    setBusy(true);
    setError(QString());
    runDetached(runConfirmVerify(code, trimmedEmail(), m_password, secondFactorCode()),
                "address confirmation");
}

QCoro::Task<> LoginPageState::runConfirmVerify(QString code, QString email, QString password,
                                               std::optional<QString> mfa) {
    const Ticket ticket = beginAction();
    bool alreadyConfirmed = false;
    bool secondFactor = false;
    std::exception_ptr failure;
    try {
        co_await m_api.verifyEmail(code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    if (failure && isRefusedCode(failure)) {
        // Also the answer for an address confirmed earlier: a sign-in tells which.
        try {
            const Session session = co_await m_api.login(email, password, mfa);
            if (!ticket) co_return;
            if (session.emailVerified) {
                handOver(session);
                co_return;
            }
        } catch (const MfaRequiredException &) {
            alreadyConfirmed = true;
            secondFactor = true;
        } catch (...) {
        }
        if (!ticket) co_return;
    } else if (!failure) {
        try {
            const Session session = co_await m_api.login(email, password, mfa);
            if (!ticket) co_return;
            handOver(session);
            co_return;
        } catch (const MfaRequiredException &) {
            secondFactor = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!ticket) co_return;
    }
    if (secondFactor) {
        setBusy(false);
        m_verifying = false;
        m_needsMfa = true;
        setError(QString());
        setInfo(l10n::t(alreadyConfirmed ? "emailAlreadyVerifiedLogin" : "emailConfirmedMfa"));
        setInput(m_verifyCode, QString());
        Q_EMIT changed();
        co_return;
    }
    setBusy(false);
    setError(humanizeApiError(failure));
}

QCoro::Task<> LoginPageState::runConfirmVerifyFromMail(QString code, QString email, QString password,
                                                       std::optional<QString> mfa) {
    const Ticket ticket = beginAction();
    std::exception_ptr failure;
    try {
        co_await m_api.verifyEmail(code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    if (!failure) {
        setBusy(false);
        m_verifying = false;
        setInput(m_verifyCode, QString());
        setInfo(l10n::t("emailConfirmedLogin"));
        Q_EMIT changed();
        co_return;
    }
    if (!isRefusedCode(failure)) {
        setBusy(false);
        setError(humanizeApiError(failure));
        co_return;
    }
    if (password.isEmpty()) {
        setBusy(false);
        m_verifying = false;
        setInput(m_verifyCode, QString());
        setError(QString());
        setInfo(l10n::t("emailAlreadyVerifiedSignIn"));
        Q_EMIT changed();
        co_return;
    }
    bool secondFactor = false;
    try {
        const Session session = co_await m_api.login(email, password, mfa);
        if (!ticket) co_return;
        if (session.emailVerified) {
            handOver(session);
            co_return;
        }
    } catch (const MfaRequiredException &) {
        secondFactor = true;
    } catch (...) {
    }
    if (!ticket) co_return;
    setBusy(false);
    if (secondFactor) {
        m_verifying = false;
        m_needsMfa = true;
        setError(QString());
        setInfo(l10n::t("emailAlreadyVerifiedLogin"));
        setInput(m_verifyCode, QString());
        Q_EMIT changed();
        co_return;
    }
    setError(humanizeApiError(failure));
}

void LoginPageState::requestPasswordReset() {
    if (busy()) return;
    const QString email = trimmedEmail();
    if (email.isEmpty()) {
        setError(l10n::t("enterEmailFirst"));
        return;
    }
    setBusy(true);
    setError(QString());
    runDetached(runRequestPasswordReset(email), "reset code request");
}

QCoro::Task<> LoginPageState::runRequestPasswordReset(QString email) {
    const Ticket ticket = beginAction();
    try {
        (void)co_await m_api.requestPasswordReset(email);
        if (!ticket) co_return;
        setBusy(false);
        m_resetting = true;
        m_magicSent = false;
        m_verifying = false;
        m_registering = false;
        setInfo(l10n::t("resetCodeSent"));
        Q_EMIT changed();
    } catch (...) {
        if (!ticket) co_return;
        setBusy(false);
        setError(humanizeApiError(std::current_exception()));
    }
}

void LoginPageState::confirmPasswordReset() {
    if (busy()) return;
    const QString code = normalizeEmailCode(m_resetCode);
    if (code.isEmpty()) {
        setError(l10n::t("enterResetCode"));
        return;
    }
    if (m_newPassword != m_confirmNewPassword) {
        setError(l10n::t("errPasswordsMismatch"));
        return;
    }
    setBusy(true);
    setError(QString());
    runDetached(runConfirmPasswordReset(code, trimmedEmail(), m_newPassword, secondFactorCode()),
                "password reset");
}

QCoro::Task<> LoginPageState::runConfirmPasswordReset(QString code, QString email, QString newPassword,
                                                      std::optional<QString> mfa) {
    const Ticket ticket = beginAction();
    try {
        co_await m_api.confirmPasswordReset(newPassword, code);
    } catch (...) {
        if (!ticket) co_return;
        setBusy(false);
        setError(humanizeApiError(std::current_exception()));
        co_return;
    }
    if (!ticket) co_return;
    try {
        const Session session = co_await m_api.login(email, newPassword, mfa);
        if (!ticket) co_return;
        handOver(session);
        co_return;
    } catch (const MfaRequiredException &) {
        if (!ticket) co_return;
        m_mfaPassword = newPassword;
        setInput(m_password, newPassword);
        setBusy(false);
        m_resetting = false;
        m_needsMfa = true;
        setError(QString());
        setInfo(l10n::t("mfaEnterCode"));
    } catch (const EmailVerificationRequiredException &) {
        if (!ticket) co_return;
        m_mfaPassword = newPassword;
        setInput(m_password, newPassword);
        setBusy(false);
        m_resetting = false;
        m_verifying = true;
        setInfo(l10n::t("confirmEmailFirst"));
    } catch (...) {
        if (!ticket) co_return;
        m_mfaPassword = newPassword;
        setInput(m_password, newPassword);
        setBusy(false);
        m_resetting = false;
        setError(QString());
        setInfo(l10n::t("snackPasswordReset"));
    }
    Q_EMIT changed();
}

void LoginPageState::cancelReset() {
    if (busy()) return;
    m_resetting = false;
    m_mfaPassword.reset();
    setError(QString());
    setInfo(QString());
    Q_EMIT changed();
}
