/*
 * Opens the site detail page as a route and finishes when that route does. Before building the
 * page state it fills each callback the caller left empty with a default that shows a dialog,
 * sheet, editor, snack bar or link, so a caller can replace any one of them alone. The helpers
 * above it turn route results into plain values for those defaults.
 */
#include "features/sites/page/sitedetailpagestate.h"

#include "api/httppelarvindeapi.h"
#include "features/sites/editor/siteeditorpagestate.h"
#include "features/sites/page/sitelinkcatalogdialogstate.h"
#include "features/sites/page/sitesuggestchangesheetstate.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/sheets/editorsheet.h"

#include <QPointer>

namespace {

QCoro::Task<std::optional<bool>> askCopyDialog(bool catalog, qint64 diveCount) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SiteCopyDialog");
    routeSpec.properties.insert(QStringLiteral("catalog"), catalog);
    routeSpec.properties.insert(QStringLiteral("diveCount"), diveCount);
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("site-copy-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // An invalid or null result means the dialog ended without an answer. It becomes nullopt, so
    // callers can tell it apart from an explicit false.
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toBool();
}

QCoro::Task<bool> suggestSheet(HttpPelarvindeApi *api, QString token, SiteDetail site) {
    auto *state = new SiteSuggestChangeSheetState(api, std::move(token), std::move(site));
    QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    EditorSheetOptions options;
    options.key = QStringLiteral("site-suggest-route");
    const QVariant result =
        co_await showEditorBottomSheet(QStringLiteral("SiteSuggestChangeSheet"), properties, options, state);
    // An invalid QVariant converts to false, so a sheet that ends without a result counts as no
    // suggestion made.
    co_return plainRouteResult(result).toBool();
}

QCoro::Task<bool> editOwnSite(HttpPelarvindeApi *api, std::function<Session()> session, UserSite site, bool focusPin) {
    SiteEditorServices services;
    services.api = api;
    services.session = std::move(session);
    const QList<UserSite> noSteps;
    co_return co_await showSiteEditorPage(services, site, noSteps, focusPin);
}

} // namespace

QCoro::Task<> showSiteDetailPage(SiteDetailServices services, SiteOpening opening) {
    AppNavigator *navigator = AppNavigator::current();
    // The defaults below capture the API pointer and the route needs a navigator, so with either
    // missing the coroutine ends without opening anything.
    if (!navigator || !services.api) co_return;
    HttpPelarvindeApi *api = services.api;
    if (!services.askCopy) services.askCopy = askCopyDialog;
    if (!services.suggestChange)
        services.suggestChange = [api, session = services.session](SiteDetail site) {
            return suggestSheet(api, session().accessToken.value_or(QString()), std::move(site));
        };
    if (!services.editSite)
        services.editSite = [api, session = services.session](UserSite site, bool focusPin) {
            return editOwnSite(api, session, std::move(site), focusPin);
        };
    if (!services.pickCatalogSite)
        services.pickCatalogSite = [api, session = services.session]() {
            return showSiteLinkCatalogDialog(api, session().accessToken.value_or(QString()));
        };
    if (!services.confirmLink) services.confirmLink = askSiteLinkConfirm;
    // A guarded pointer, because the callback may outlive the snack bar host; after the host is
    // destroyed, messages are dropped.
    QPointer<SnackBars> snacks(navigator->snackBars());
    if (!services.snack)
        services.snack = [snacks](QString text) {
            if (snacks) snacks->show(text);
        };
    if (!services.openUrl)
        services.openUrl = [](QUrl url) { runDetached(platform::urlOpener().openUrl(std::move(url)), "site link"); };
    if (!services.openSite) {
        // Copied after the other defaults are set, so a nested page reuses the same callbacks.
        // openSite is still empty in the copy, which makes each nested page build its own and
        // keeps the function from having to contain itself.
        const SiteDetailServices nested = services;
        services.openSite = [nested](SiteOpening next) { return showSiteDetailPage(nested, std::move(next)); };
    }
    auto *state = new SiteDetailPageState(services, std::move(opening));
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("SiteDetailPage"),
                                                {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}},
                                                QStringLiteral("site-detail-route"));
    routeSpec.ownedState = state;
    // Must come before the await below, which does not resume until the route is done.
    state->start();
    (void)co_await showRoute(std::move(routeSpec));
}
