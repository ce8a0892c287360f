#include "auth/login/loginpagestate.h"

#include "api/apibase.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "api/signinceremonies.h"
#include "auth/login/attemptrace.h"
#include "auth/login/mailcodes.h"
#include "auth/login/passkeybridge.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/passkeys.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"

#include <QTimer>
#include <QUrl>

namespace {

QString passkeyChallengeOf(const Json &options) {
    const auto it = options.find("challenge");
    if (it == options.end() || !it->is_string()) throw ApiException(l10n::t("errPasskeyFail"));
    return json::text(*it);
}

} // namespace

LoginPageState::LoginPageState(HttpPelarvindeApi &api, std::function<void(Session)> onSignedIn,
                               QString joinToken, QString mailKind, QString mailToken, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_onSignedIn(std::move(onSignedIn))
    , m_joinToken(std::move(joinToken))
    , m_mailKind(std::move(mailKind))
    , m_mailToken(std::move(mailToken)) {
    DesktopSignInCeremonies::installOn(m_api);
    runDetached(loadChallenge(), "sign-in methods");
    // A mail link waits until the page has been shown once.
    QTimer::singleShot(0, this, [this] { applyMailLink(); });
}

LoginPageState::~LoginPageState() {
    close();
    ++m_externalAttempt;
    fireExternalCancel();
    m_mfaPassword.reset();
}

void LoginPageState::setInput(QString &field, const QString &value) {
    if (field == value) return;
    field = value;
    Q_EMIT inputsChanged();
}

void LoginPageState::setInfo(const QString &text) {
    m_info = text;
}

void LoginPageState::setError(const QString &text) {
    setErrorText(text);
}

void LoginPageState::setTermsAccepted(bool accepted) {
    if (m_termsAccepted == accepted) return;
    m_termsAccepted = accepted;
    Q_EMIT changed();
}

bool LoginPageState::passkeysSupported() const {
    return platform::passkeys().isSupported();
}

bool LoginPageState::hasAlternatives() const {
    return m_challenge.magicLink || m_challenge.google || m_challenge.microsoft || passkeysAvailable();
}

bool LoginPageState::showAlternatives() const {
    if (m_registering || m_verifying || m_needsMfa || m_resetting || m_alternativesCollapsed ||
        m_externalPending)
        return false;
    return hasAlternatives();
}

bool LoginPageState::showUnfoldAlternatives() const {
    return m_alternativesCollapsed && hasAlternatives() && !m_registering && !m_verifying && !m_needsMfa &&
           !m_resetting && !m_externalPending;
}

QString LoginPageState::alternativesSubtitle() const {
    QStringList items;
    if (m_challenge.magicLink) items << l10n::t("loginMagicLink");
    if (m_challenge.google) items << QStringLiteral("Google");
    if (m_challenge.microsoft) items << QStringLiteral("Microsoft");
    if (passkeysAvailable()) items << l10n::t("loginAPasskey");
    if (items.size() < 2) return items.value(0);
    const QString last = items.takeLast();
    return items.join(QStringLiteral(", ")) + QLatin1Char(' ') + l10n::t("loginOr") + QLatin1Char(' ') + last;
}

QString LoginPageState::mailCodeHelperText() const {
    return ::mailCodeHelperText();
}

std::optional<QString> LoginPageState::secondFactorCode() const {
    if (!m_needsMfa) return std::nullopt;
    return m_mfaCode.trimmed();
}

void LoginPageState::handOver(const Session &session) {
    // The kept password has done its work; the page is replaced after this.
    m_mfaPassword.reset();
    const auto onSignedIn = m_onSignedIn;
    if (onSignedIn) onSignedIn(session);
}

QCoro::Task<> LoginPageState::loadChallenge() {
    const Ticket ticket = beginAction();
    try {
        const AuthChallenge challenge = co_await m_api.authChallenge();
        if (!ticket) co_return;
        m_challenge = challenge;
        Q_EMIT changed();
    } catch (...) {
        // The defaults stay when the service cannot tell.
    }
}

void LoginPageState::submit() {
    if (busy()) return;
    if (m_needsMfa && m_mfaMethod == QLatin1String("passkey")) {
        passkeyLogin();
        return;
    }
    if (m_needsMfa && (m_mfaMethod == QLatin1String("google") || m_mfaMethod == QLatin1String("microsoft"))) {
        providerLogin(*m_mfaMethod);
        return;
    }
    const QString email = trimmedEmail();
    QString password = m_password;
    if (m_needsMfa && m_mfaPassword && !m_mfaPassword->isEmpty())
        password = *m_mfaPassword;
    else if (!password.isEmpty())
        m_mfaPassword = password;
    if (m_registering && password != m_confirmPassword) {
        setError(l10n::t("errPasswordsMismatch"));
        return;
    }
    if (m_registering && !m_termsAccepted) {
        setError(l10n::t("errAcceptTerms"));
        return;
    }
    setBusy(true);
    setError(QString());
    m_alternativesCollapsed = true;
    m_magicSent = false;
    m_resetting = false;
    m_externalPending = false;
    m_mfaMethod.reset();
    Q_EMIT changed();
    runDetached(runSubmit(email, password), "sign-in");
}

QCoro::Task<> LoginPageState::runSubmit(QString email, QString password) {
    const Ticket ticket = beginAction();
    if (m_registering) {
        try {
            std::optional<QString> joinToken;
            if (!m_joinToken.isEmpty()) joinToken = m_joinToken;
            co_await m_api.registerAccount(email, password, joinToken);
            if (!ticket) co_return;
            setBusy(false);
            m_registering = false;
            m_verifying = true;
            setError(QString());
            setInfo(l10n::t("confirmEmailSent", {{QStringLiteral("email"), email}}));
            Q_EMIT changed();
        } catch (...) {
            if (!ticket) co_return;
            setError(humanizeApiError(std::current_exception()));
            setBusy(false);
        }
        co_return;
    }
    try {
        const Session session = co_await m_api.login(email, password, secondFactorCode());
        if (!ticket) co_return;
        handOver(session);
    } catch (const EmailVerificationRequiredException &) {
        if (!ticket) co_return;
        setBusy(false);
        m_verifying = true;
        m_needsMfa = false;
        setError(QString());
        setInfo(l10n::t("confirmEmailFirst"));
        Q_EMIT changed();
    } catch (const MfaRequiredException &) {
        if (!ticket) co_return;
        setBusy(false);
        m_needsMfa = true;
        setError(QString());
        setInfo(l10n::t("mfaEnterCode"));
        Q_EMIT changed();
    } catch (...) {
        if (!ticket) co_return;
        setError(humanizeApiError(std::current_exception()));
        setBusy(false);
    }
}

void LoginPageState::toggleMode() {
    if (busy()) return;
    m_registering = !m_registering;
    m_verifying = false;
    m_needsMfa = false;
    m_magicSent = false;
    m_resetting = false;
    m_mfaPassword.reset();
    m_mfaMethod.reset();
    m_alternativesCollapsed = false;
    m_termsAccepted = false;
    setError(QString());
    if (m_registering) setInfo(QString());
    Q_EMIT changed();
}

void LoginPageState::unfoldAlternatives() {
    if (busy()) return;
    m_alternativesCollapsed = false;
    setError(QString());
    Q_EMIT changed();
}

void LoginPageState::fireExternalCancel() {
    if (m_externalCancel) m_externalCancel->fire();
}

void LoginPageState::startExternalAttempt(const QString &method, const char *infoKey) {
    ++m_externalAttempt;
    fireExternalCancel();
    // The fired signal has ended every step that raced it, so it may go.
    if (m_externalCancel) m_externalCancel.release()->deleteLater();
    m_externalCancel = std::make_unique<CancelSignal>();
    setBusy(true);
    m_externalPending = true;
    m_alternativesCollapsed = false;
    m_mfaMethod = method;
    setError(QString());
    setInfo(l10n::t(infoKey));
    Q_EMIT changed();
}

void LoginPageState::providerLogin(const QString &provider) {
    if (busy()) return;
    const std::optional<QString> mfa = secondFactorCode();
    startExternalAttempt(provider, "finishInBrowser");
    runDetached(runProviderLogin(m_externalAttempt, provider, m_externalCancel.get(), mfa),
                "provider sign-in");
}

QCoro::Task<> LoginPageState::runProviderLogin(int attempt, QString provider, CancelSignal *cancelled,
                                               std::optional<QString> mfa) {
    const Ticket ticket = beginAction();
    const auto current = [&] { return ticket.alive() && m_externalAttempt == attempt; };
    try {
        const Session session = co_await m_api.signInWithProvider(provider, std::nullopt, cancelled, mfa);
        if (!current()) co_return;
        handOver(session);
    } catch (const MfaRequiredException &) {
        if (!current()) co_return;
        setBusy(false);
        m_externalPending = false;
        m_needsMfa = true;
        setInfo(l10n::t("mfaEnterCode"));
        Q_EMIT changed();
    } catch (...) {
        if (!current()) co_return;
        setBusy(false);
        m_externalPending = false;
        m_mfaMethod.reset();
        setError(humanizeApiError(std::current_exception()));
        setInfo(QString());
        Q_EMIT changed();
    }
}

void LoginPageState::cancelExternal() {
    if (!m_externalPending) return;
    ++m_externalAttempt;
    fireExternalCancel();
    if (isClosed()) return;
    setBusy(false);
    m_externalPending = false;
    m_mfaMethod.reset();
    setInfo(QString());
    setError(l10n::t("errLoginCancelled"));
    Q_EMIT changed();
}

void LoginPageState::passkeyLogin() {
    if (busy()) return;
    const QString typed = trimmedEmail();
    const std::optional<QString> email = typed.isEmpty() ? std::nullopt : std::optional(typed);
    const std::optional<QString> mfa = secondFactorCode();
    startExternalAttempt(QStringLiteral("passkey"), "finishPasskey");
    runDetached(runPasskeyLogin(m_externalAttempt, email, mfa, m_externalCancel.get()), "passkey sign-in");
}

QCoro::Task<> LoginPageState::runPasskeyLogin(int attempt, std::optional<QString> email,
                                              std::optional<QString> mfa, CancelSignal *cancelled) {
    const Ticket ticket = beginAction();
    const auto current = [&] { return ticket.alive() && m_externalAttempt == attempt; };
    try {
        // The client's passkey sign-in step by step, so that an assertion arriving after a
        // cancel is never sent; the platform's prompt itself is not closed by the cancel.
        const Json options = co_await raceAttempt(m_api.passkeyLoginOptions(email), cancelled, 0);
        const QString challenge = passkeyChallengeOf(options);
        if (!m_api.ceremonies) throw ApiException(l10n::t("errPasskeyFail"));
        Json credential = co_await raceAttempt(m_api.ceremonies->performPasskeyLogin(options), cancelled, 0);
        const Session session =
            co_await raceAttempt(m_api.passkeyLogin(challenge, std::move(credential), mfa), cancelled, 0);
        if (!current()) co_return;
        handOver(session);
    } catch (const MfaRequiredException &) {
        if (!current()) co_return;
        setBusy(false);
        m_externalPending = false;
        m_needsMfa = true;
        setInfo(l10n::t("mfaEnterCode"));
        Q_EMIT changed();
    } catch (...) {
        if (!current()) co_return;
        setBusy(false);
        m_externalPending = false;
        m_mfaMethod.reset();
        setError(humanizeApiError(std::current_exception()));
        setInfo(QString());
        Q_EMIT changed();
    }
}

void LoginPageState::openSitePage(const QString &path) {
    const QUrl address(withoutTrailingSlashes(resolveCompiledPublicSiteUrl()) + path);
    runDetached(platform::urlOpener().openUrl(address), "open site page");
}

void LoginPageState::openTerms() {
    openSitePage(QStringLiteral("/voorwaarden"));
}

void LoginPageState::openPrivacy() {
    openSitePage(QStringLiteral("/privacy"));
}
