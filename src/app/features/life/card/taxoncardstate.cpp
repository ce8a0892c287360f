/*
 * Backs a species card that shows the caller's copy of a taxon at once and swaps in the service's
 * record when it arrives. The getters read m_taxon directly, so replacing that one member and
 * emitting taxonChanged updates the whole page. The open methods take their addresses from the
 * same record and do nothing when it gives none.
 */
#include "features/life/card/taxoncardstate.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/sheets/editorsheet.h"

#include <QUrlQuery>

namespace {
const QString wormsHost = QStringLiteral("www.marinespecies.org");
} // namespace

TaxonCardState::TaxonCardState(HttpPelarvindeApi *api, Session session, TaxonHit taxon, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_taxon(std::move(taxon)) {}

QString TaxonCardState::displayName() const {
    if (m_taxon.vernacularNl) return *m_taxon.vernacularNl;
    if (m_taxon.vernacularEn) return *m_taxon.vernacularEn;
    return m_taxon.scientificName;
}

QString TaxonCardState::photoHeading() const {
    return photo().isEmpty() ? QString() : UiCopy::t(QStringLiteral("photo"));
}

// A text without a scheme, such as a bare host name, parses as a relative path with an empty host
// and is refused. An ftp address passes the host test but fails the scheme test.
std::optional<QUrl> TaxonCardState::articleUrl() const {
    const QString text = m_taxon.aboutUrl.value_or(QString()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != u"https" && url.scheme() != u"http") return std::nullopt;
    return url;
}

// Only the number comes from the record: an id of 1234 gives the query p=taxdetails&id=1234.
std::optional<QUrl> TaxonCardState::registerUrl() const {
    if (!m_taxon.wormsAphiaId) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(wormsHost);
    url.setPath(QStringLiteral("/aphia.php"));
    url.setQuery(QStringLiteral("p=taxdetails&id=") + QString::number(*m_taxon.wormsAphiaId));
    return url;
}

QString TaxonCardState::registerText() const {
    return m_taxon.wormsAphiaId ? QStringLiteral("WoRMS Aphia ") + QString::number(*m_taxon.wormsAphiaId) : QString();
}

QCoro::Task<> TaxonCardState::start() {
    const QString token = m_session.accessToken.value_or(QString());
    // m_loading starts out true, so this early way out must clear it and signal too, or the card
    // would stay loading.
    if (token.isEmpty() || !m_api) {
        m_loading = false;
        Q_EMIT taxonChanged();
        co_return;
    }
    std::optional<TaxonHit> fresh;
    // The lambda may write to fresh by reference because this coroutine's frame lives on while
    // load() is awaited. The empty callback drops the failure text: the card still has the
    // caller's species to show.
    const bool applied = co_await load(m_api->getTaxon(token, m_taxon.id),
                                       [&fresh](std::optional<TaxonHit> record) { fresh = std::move(record); },
                                       RunStyle{false, nullptr, [](const QString &) {}});
    if (isClosed()) co_return;
    if (applied && fresh) {
        // A reload without the article keeps the one already shown.
        if (!fresh->aboutExtract || fresh->aboutExtract->isEmpty()) {
            // The three fields move as a set so that title, text and link belong to one article; a
            // new link that came without a text is replaced too.
            fresh->aboutTitle = m_taxon.aboutTitle;
            fresh->aboutExtract = m_taxon.aboutExtract;
            fresh->aboutUrl = m_taxon.aboutUrl;
        }
        m_taxon = std::move(*fresh);
    }
    m_loading = false;
    Q_EMIT taxonChanged();
}

void TaxonCardState::openArticle() {
    if (const auto url = articleUrl()) runDetached(platform::urlOpener().openUrl(*url), "species article");
}

void TaxonCardState::openRegister() {
    if (const auto url = registerUrl()) runDetached(platform::urlOpener().openUrl(*url), "species register");
}

void TaxonCardState::openPhoto() {
    if (!photo().isEmpty()) openPhotoViewer({photo()}, 0);
}

QCoro::Task<> showTaxonCardPage(HttpPelarvindeApi *api, Session session, TaxonHit taxon) {
    auto *state = new TaxonCardState(api, std::move(session), std::move(taxon));
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("TaxonCardPage"),
                                                {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}},
                                                QStringLiteral("taxon-card-route"));
    // The state has no QObject parent; the route is given it here as its owned state.
    routeSpec.ownedState = state;
    runDetached(state->start(), "species card");
    (void)co_await showRoute(std::move(routeSpec));
}
