/*
 * Runs the catalogue search behind a dialog and turns the dialog's answer back into a site record.
 * Text from the field goes through search() to runSearch(), which loads in a single lane, and
 * setHits() then refills the records and the model before signalling. The dialog function follows
 * that signal to keep its own copy of the hits, since the route answers with an id alone. A second
 * dialog, without a state object, asks for a plain yes or no.
 */
#include "features/sites/page/sitelinkcatalogdialogstate.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>
#include <memory>
#include <QVariant>

namespace {

// The role that names a hit's row.
const QByteArray siteLinkHitRole = QByteArrayLiteral("key");

} // namespace

SiteLinkCatalogDialogState::SiteLinkCatalogDialogState(HttpPelarvindeApi *api, QString accessToken, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_token(std::move(accessToken))
    , m_rows(new KeyedListModel(siteLinkHitRole, {siteLinkHitRole, "name", "subtitle"}, this)) {}

void SiteLinkCatalogDialogState::search(const QString &text) {
    // The length is taken after trimming, so " a " counts as one and clears the list, while "ab"
    // is asked for. The text itself goes on untrimmed.
    if (text.trimmed().size() <= 1) {
        // Too short to ask for: an answer still on its way is dropped too.
        (void)beginLoad(m_lane);
        m_searching = false;
        setHits({});
        return;
    }
    runDetached(runSearch(text), "catalogue site search");
}

QCoro::Task<QList<NamedEntity>> SiteLinkCatalogDialogState::searchCatalog(HttpPelarvindeApi *api,
                                                                          QString token, QString text) {
    QList<NamedEntity> catalog;
    // Without a service or a token this is an empty answer, not a failure, so the hits shown are
    // cleared.
    if (!api || token.isEmpty()) co_return catalog;
    for (const NamedEntity &h : co_await api->searchSites(token, text))
        if (h.source == QLatin1String("catalog")) catalog << h;
    co_return catalog;
}

QCoro::Task<> SiteLinkCatalogDialogState::runSearch(QString text) {
    m_searching = true;
    Q_EMIT changed();
    QCoro::Task<QList<NamedEntity>> searching = searchCatalog(m_api, m_token, std::move(text));
    // Not reported: the hits shown stay for another try.
    RunStyle quiet{false, nullptr, {}};
    // Just the busy mark is taken back here; m_hits and the rows stay as they were.
    quiet.afterFailure = [this] {
        m_searching = false;
        Q_EMIT changed();
    };
    std::function<void(QList<NamedEntity>)> take = [this](QList<NamedEntity> catalog) {
        m_searching = false;
        setHits(std::move(catalog));
    };
    (void)co_await load(m_lane, std::move(searching), std::move(take), std::move(quiet));
}

void SiteLinkCatalogDialogState::setHits(QList<NamedEntity> hits) {
    m_hits = std::move(hits);
    QList<QVariantMap> rows;
    rows.reserve(m_hits.size());
    for (const NamedEntity &h : std::as_const(m_hits))
        rows.append({{QString::fromLatin1(siteLinkHitRole), h.id},
                     {QStringLiteral("name"), h.name},
                     {QStringLiteral("subtitle"), h.subtitle.value_or(QString())}});
    // Records and rows are both in place before the signal, because the listener in
    // showSiteLinkCatalogDialog() reads hits() straight from it.
    m_rows->setRows(std::move(rows));
    Q_EMIT changed();
}

QCoro::Task<std::optional<NamedEntity>> showSiteLinkCatalogDialog(HttpPelarvindeApi *api, QString accessToken) {
    auto *state = new SiteLinkCatalogDialogState(api, std::move(accessToken));
    // The state goes with the dialog; the hits it showed are kept here for the answer.
    auto shown = std::make_shared<QList<NamedEntity>>();
    // Connected before the route is shown, so each change of the hits reaches the copy, an emptied
    // list included. After the wait below this copy is read, not the state.
    QObject::connect(state, &SiteLinkCatalogDialogState::changed, state, [state, shown] { *shown = state->hits(); });
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SiteLinkCatalogDialog");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("link-catalog-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    // The id is looked up among the last hits shown; one that is not among them ends as no choice.
    for (const NamedEntity &h : std::as_const(*shown))
        if (h.id == result.toString()) co_return h;
    co_return std::nullopt;
}

QCoro::Task<bool> askSiteLinkConfirm(QString fromName, QString toName) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SiteLinkConfirmDialog");
    routeSpec.properties.insert(QStringLiteral("question"),
                                l10n::t("linkDivesToCatalog", {{QStringLiteral("from"), fromName}, {QStringLiteral("to"), toName}}));
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("link-catalog-confirm-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // An invalid QVariant converts to false, so an empty answer counts as no.
    co_return answer.toBool();
}
