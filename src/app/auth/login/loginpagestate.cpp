/*
 * Drives the signed-out page through password sign-in, registration, browser providers and
 * passkeys. Each sign-in runs detached and comes back to applyStep as a SignInStep, which either
 * hands the session over or changes the flags and lines that the view reads. Provider and passkey
 * attempts share one cancel signal, replaced at each start, so that a late answer of an ended
 * attempt does not disturb the page. The first password is kept for the second-factor step and
 * dropped at hand-over, on a mode switch and on destruction.
 */
#include "auth/login/loginpagestate.h"

#include "api/apibase.h"
#include "api/describefailure.h"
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

// The challenge is sent back together with the credential, so options without a string under that
// key are refused here, before the platform prompt opens.
QString passkeyChallengeOf(const Json &options) {
    const auto it = options.find("challenge");
    if (it == options.end() || !it->is_string()) throw ApiException(l10n::t("errPasskeyFail"));
    return json::text(*it);
}

// The client's passkey sign-in step by step, so that an assertion arriving after a cancel
// is never sent; the platform's prompt itself is not closed by the cancel. `api` is the
// page's long-lived client, passed by reference.
QCoro::Task<Session> passkeySignIn(HttpPelarvindeApi &api, std::optional<QString> email,
                                   std::optional<QString> mfa, QPointer<CancelSignal> cancelled) {
    const Json options = co_await raceAttempt(api.passkeyLoginOptions(email), cancelled.data(), 0);
    const QString challenge = passkeyChallengeOf(options);
    if (!api.ceremonies) throw ApiException(l10n::t("errPasskeyFail"));
    // `cancelled` is read again at each step: a QPointer turns null once the signal is deleted,
    // where a raw pointer kept across a co_await would dangle.
    Json credential = co_await raceAttempt(api.ceremonies->performPasskeyLogin(options), cancelled.data(), 0);
    co_return co_await raceAttempt(api.passkeyLogin(challenge, std::move(credential), mfa), cancelled.data(),
                                   0);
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
    // Done before any control can start a passkey or provider sign-in, because passkeySignIn
    // refuses when the client has no ceremonies.
    DesktopSignInCeremonies::installOn(m_api);
    runDetached(loadChallenge(), "sign-in methods");
    // A mail link waits until the page has been shown once.
    QTimer::singleShot(0, this, [this] { applyMailLink(); });
}

LoginPageState::~LoginPageState() {
    // The page is closed before the cancel fires, so whatever the signal wakes already meets a
    // closed page.
    close();
    ++m_externalAttempt;
    fireExternalCancel();
    m_mfaPassword.reset();
}

void LoginPageState::retranslate() {
    // Only a refusal still standing in the error line is told again; a failure text set since then
    // differs from m_refusalText and is left alone. The info line needs no such step, because
    // info() translates its key at each read.
    if (m_refusalKey && errorText() == m_refusalText) refuse(m_refusalKey);
    Q_EMIT changed();
}

void LoginPageState::setInput(QString &field, const QString &value) {
    // An unchanged value emits nothing, which keeps a two-way binding from echoing its own write.
    if (field == value) return;
    field = value;
    Q_EMIT inputsChanged();
}

QString LoginPageState::info() const {
    return m_infoKey ? l10n::t(m_infoKey, m_infoArgs) : QString();
}

void LoginPageState::setInfo(const char *key, CopyArgs args) {
    m_infoKey = key;
    m_infoArgs = std::move(args);
}

void LoginPageState::refuse(const char *key) {
    m_refusalKey = key;
    m_refusalText = l10n::t(key);
    setErrorText(m_refusalText);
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
    // This and showUnfoldAlternatives require opposite values of m_alternativesCollapsed, so the
    // list and the control that unfolds it are not shown together.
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
    // value(0) yields an empty string for an empty list, so no offered method gives no subtitle.
    // With three names A, B and C the lines below give "A, B", the word for "or", then "C".
    if (items.size() < 2) return items.value(0);
    const QString last = items.takeLast();
    return items.join(QStringLiteral(", ")) + QLatin1Char(' ') + l10n::t("loginOr") + QLatin1Char(' ') + last;
}

QString LoginPageState::mailCodeHelperText() const {
    // The leading :: picks the free function; without it this method would call itself.
    return ::mailCodeHelperText();
}

// Outside the second-factor step the result is nullopt, not an empty code, so the same sign-in
// calls serve both passes.
std::optional<QString> LoginPageState::secondFactorCode() const {
    if (!m_needsMfa) return std::nullopt;
    return m_mfaCode.trimmed();
}

void LoginPageState::handOver(const Session &session) {
    // The kept password has done its work; the page is replaced after this.
    m_mfaPassword.reset();
    // Called through a local copy, since the callback may destroy the page, and m_onSignedIn with
    // it, while it is still running.
    const auto onSignedIn = m_onSignedIn;
    if (onSignedIn) onSignedIn(session);
}

void LoginPageState::attempt(QCoro::Task<SignInStep> step, const char *what) {
    runDetached(act(std::move(step), [this](SignInStep done) { applyStep(done); }), what);
}

void LoginPageState::applyStep(const SignInStep &step) {
    switch (step.kind) {
    case SignInStep::Dropped:
        // Returns before the pending flag is cleared, so an ended attempt cannot reset the flag of
        // the one that replaced it.
        return;
    case SignInStep::SignedIn:
        handOver(step.session);
        // No member may be touched after the hand-over, so this case skips the common tail.
        return;
    case SignInStep::NeedsMfa:
        // m_mfaMethod stays as it is, which lets submit() repeat the sign-in by the method that
        // asked for the code.
        m_needsMfa = true;
        setInfo(step.infoKey);
        break;
    case SignInStep::NeedsVerification:
        m_verifying = true;
        m_needsMfa = false;
        setInfo("confirmEmailFirst");
        break;
    case SignInStep::Confirmed:
        setInfo(step.infoKey);
        break;
    case SignInStep::Failed:
        m_mfaMethod.reset();
        showFailure(step.failure);
        setInfo();
        break;
    }
    m_externalPending = false;
    Q_EMIT changed();
}

// Not the page's load: the form stays usable while the methods are asked for.
QCoro::Task<> LoginPageState::loadChallenge() {
    QCoro::Task<AuthChallenge> asking = m_api.authChallenge();
    std::function<void(AuthChallenge)> take = [this](AuthChallenge challenge) {
        m_challenge = std::move(challenge);
        Q_EMIT changed();
    };
    // The defaults stay when the service cannot tell.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    (void)co_await act(std::move(asking), std::move(take), std::move(quiet));
}

void LoginPageState::submit() {
    if (busy()) return;
    // A second factor repeats the whole sign-in by its first method; passkeyLogin and
    // providerLogin add the typed code through secondFactorCode().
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
    // In the second-factor step the kept password wins over the field. If "abc" was sent first and
    // the field is then emptied, "abc" still goes out with the code.
    if (m_needsMfa && m_mfaPassword && !m_mfaPassword->isEmpty())
        password = *m_mfaPassword;
    else if (!password.isEmpty())
        m_mfaPassword = password;
    if (m_registering && password != m_confirmPassword) {
        refuse("errPasswordsMismatch");
        return;
    }
    if (m_registering && !m_termsAccepted) {
        refuse("errAcceptTerms");
        return;
    }
    // Reached only after the local checks, so a refused form keeps its layout.
    m_alternativesCollapsed = true;
    m_magicSent = false;
    m_resetting = false;
    m_externalPending = false;
    // A second factor asked for by this password sign-in must come back through login(), not
    // through an earlier provider or passkey.
    m_mfaMethod.reset();
    Q_EMIT changed();
    if (!m_registering) {
        attempt(signInStep(m_api.login(email, password, secondFactorCode()), true), "sign-in");
        return;
    }
    std::optional<QString> joinToken;
    if (!m_joinToken.isEmpty()) joinToken = m_joinToken;
    runDetached(act(m_api.registerAccount(email, password, joinToken),
                    [this, email] {
                        // `email` is captured by value, so the message names the registered
                        // address even if the field has been edited meanwhile.
                        m_registering = false;
                        m_verifying = true;
                        setInfo("confirmEmailSent", {{QStringLiteral("email"), email}});
                        Q_EMIT changed();
                    }),
                "registration");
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
    setErrorText(QString());
    // Only entering registration clears the info line; going back to sign-in leaves it standing.
    if (m_registering) setInfo();
    Q_EMIT changed();
}

void LoginPageState::unfoldAlternatives() {
    if (busy()) return;
    m_alternativesCollapsed = false;
    setErrorText(QString());
    Q_EMIT changed();
}

void LoginPageState::fireExternalCancel() {
    if (m_externalCancel) m_externalCancel->fire();
}

void LoginPageState::startExternalAttempt(const QString &method, const char *infoKey) {
    // Counted up before the signal fires, so code woken by it already sees a newer attempt number.
    ++m_externalAttempt;
    fireExternalCancel();
    // The fired signal has ended every step that raced it, so it may go.
    if (m_externalCancel) m_externalCancel.release()->deleteLater();
    // Each attempt needs its own signal, as a fired one is spent. The old one goes through
    // deleteLater, so it outlives any call still unwinding from fire().
    m_externalCancel = std::make_unique<CancelSignal>();
    m_externalPending = true;
    m_alternativesCollapsed = false;
    // Noted at the start, because a NeedsMfa answer does not set it.
    m_mfaMethod = method;
    setErrorText(QString());
    setInfo(infoKey);
    Q_EMIT changed();
}

void LoginPageState::providerLogin(const QString &provider) {
    if (busy()) return;
    const std::optional<QString> mfa = secondFactorCode();
    startExternalAttempt(provider, "finishInBrowser");
    QPointer<CancelSignal> cancelled(m_externalCancel.get());
    attempt(externalSignInStep(m_api.signInWithProvider(provider, std::nullopt, cancelled, mfa), cancelled),
            "provider sign-in");
}

void LoginPageState::cancelExternal() {
    if (!m_externalPending) return;
    ++m_externalAttempt;
    fireExternalCancel();
    // Firing may run other code at once; a page closed by then gets no more lines.
    if (isClosed()) return;
    // Cleared here because a dropped step leaves the flag alone.
    m_externalPending = false;
    m_mfaMethod.reset();
    setInfo();
    refuse("errLoginCancelled");
    Q_EMIT changed();
}

void LoginPageState::passkeyLogin() {
    if (busy()) return;
    const QString typed = trimmedEmail();
    // A blank address is passed as nullopt, so a passkey sign-in can start without one.
    const std::optional<QString> email = typed.isEmpty() ? std::nullopt : std::optional(typed);
    const std::optional<QString> mfa = secondFactorCode();
    startExternalAttempt(QStringLiteral("passkey"), "finishPasskey");
    QPointer<CancelSignal> cancelled(m_externalCancel.get());
    attempt(externalSignInStep(passkeySignIn(m_api, email, mfa, cancelled), cancelled), "passkey sign-in");
}

void LoginPageState::openSitePage(const QString &path) {
    // `path` starts with a slash, so the base loses its trailing ones: a base ending in "/" plus
    // "/privacy" gets one slash, not two.
    const QUrl address(withoutTrailingSlashes(resolveCompiledPublicSiteUrl()) + path);
    runDetached(platform::urlOpener().openUrl(address), "open site page");
}

void LoginPageState::openTerms() {
    openSitePage(QStringLiteral("/voorwaarden"));
}

void LoginPageState::openPrivacy() {
    openSitePage(QStringLiteral("/privacy"));
}
