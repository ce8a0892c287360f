/*
 * Runs the page on which a signed-in diver accepts the terms. Both ticks feed canAccept, and
 * accept starts acceptFlow, which sends the version held in m_version with the session's token.
 * Success stores the returned session and then asks to close; if the terms turn out to be
 * outdated, the flow fetches the current version and leaves the page open for another press.
 * showTermsPage wraps this in an overlay route and hands back the stored session, or nothing.
 */
#include "features/onboarding/terms/termspagestate.h"

#include "api/apibase.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <memory>

using l10n::t;

// m_version reads m_session, not the parameter, which has been moved from by then. This relies on
// m_session being declared before m_version in the class.
TermsPageState::TermsPageState(HttpPelarvindeApi *api, Session session, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_version(m_session.termsCurrentVersion) {
    setFailureKey("errTermsSave");
    // canAccept also depends on busy() but notifies through choicesChanged, so a change of busy
    // has to be passed on or the button would keep its old state.
    connect(this, &ScreenState::busyChanged, this, &TermsPageState::choicesChanged);
}

QString TermsPageState::kicker() const { return t("termsKicker"); }
QString TermsPageState::title() const { return t("termsTitle"); }

QStringList TermsPageState::bullets() const {
    return {t("termsBullet1"), t("termsBullet2"), t("termsBullet3"), t("termsBullet4")};
}

void TermsPageState::setTermsAgreed(bool agreed) {
    // The ticks are frozen while a request runs.
    if (busy() || agreed == m_termsAgreed) return;
    m_termsAgreed = agreed;
    Q_EMIT choicesChanged();
}

void TermsPageState::setPrivacyRead(bool read) {
    if (busy() || read == m_privacyRead) return;
    m_privacyRead = read;
    Q_EMIT choicesChanged();
}

void TermsPageState::accept() { runDetached(acceptFlow(), "terms acceptance"); }

QCoro::Task<> TermsPageState::acceptFlow() {
    // Also stops a second press while a request or the reading of a new version is under way.
    if (!canAccept()) co_return;
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty()) {
        setErrorText(t("termsOnline"));
        co_return;
    }
    // Shared because the callback that sets it is moved into act, while this coroutine reads it
    // afterwards.
    auto outdated = std::make_shared<bool>(false);
    // The session is stored before the signal, since the handler in showTermsPage reads accepted()
    // as soon as it fires.
    std::function<void(Session)> take = [this](Session session) {
        m_accepted = std::move(session);
        Q_EMIT closeRequested(true);
    };
    // The outdated case is recognised by comparing the message with the translated errTermsUpdated
    // text, so it depends on that exact wording reaching the callback.
    RunStyle inLine{true, "errTermsSave", [this, outdated](const QString &text) {
                        *outdated = text == t("errTermsUpdated");
                        setErrorText(text);
                    }};
    QCoro::Task<Session> accepting = m_api->acceptTerms(token, m_version);
    // The flow goes on only for outdated terms; after any other failure it ends with the message
    // set above.
    if (co_await act(std::move(accepting), std::move(take), std::move(inLine)) || !*outdated) co_return;
    // The terms changed on the service meanwhile: the next press accepts the new version.
    // A press while the new version is still asked for would accept the old one again.
    m_readingVersion = true;
    // canAccept has just become false through m_readingVersion, and QML learns of it only by this
    // signal.
    Q_EMIT choicesChanged();
    std::function<void(std::optional<qint64>)> adopt = [this](std::optional<qint64> current) {
        if (current) m_version = *current;
        m_readingVersion = false;
        Q_EMIT choicesChanged();
    };
    // Unreadable, the version stays as it was.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    // The flag must be cleared on failure too, or canAccept would stay false for as long as the
    // page is open.
    quiet.afterFailure = [this] {
        m_readingVersion = false;
        Q_EMIT choicesChanged();
    };
    QCoro::Task<std::optional<qint64>> reading = m_api->currentTermsVersion(token);
    (void)co_await act(std::move(reading), std::move(adopt), std::move(quiet));
}

void TermsPageState::logout() {
    if (busy()) return;
    Q_EMIT closeRequested(false);
}

void TermsPageState::openTerms() {
    runDetached(platform::urlOpener().openUrl(QUrl(resolveCompiledPublicSiteUrl() + QStringLiteral("/voorwaarden"))),
                "terms link");
}

void TermsPageState::openPrivacy() {
    runDetached(platform::urlOpener().openUrl(QUrl(resolveCompiledPublicSiteUrl() + QStringLiteral("/privacy"))),
                "privacy link");
}

// The result of showRoute is ignored. The answer travels through the shared outcome, which
// outlives the state owned by the route and stays empty unless closeRequested(true) fires.
QCoro::Task<std::optional<Session>> showTermsPage(HttpPelarvindeApi *api, Session session) {
    auto *state = new TermsPageState(api, std::move(session));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("TermsPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = QStringLiteral("terms-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x660B1C2C);
    routeSpec.look.barrierDismissible = false;
    routeSpec.ownedState = state;
    auto outcome = std::make_shared<std::optional<Session>>();
    QObject::connect(state, &TermsPageState::closeRequested, state, [state, outcome](bool accepted) {
        if (accepted) *outcome = state->accepted();
    });
    (void)co_await showRoute(std::move(routeSpec));
    co_return *outcome;
}
