/*
 * Builds the selection panel and the search state that sit beside the globe, and fills in the
 * callbacks through which they and the globe's timeline open other screens. The callbacks hold the
 * app state and the globe through guarded pointers and ask for the session when they need it, so a
 * later sign-in is picked up. Callbacks that return a task leave the waiting to their caller,
 * while those that return nothing start their work detached under a short label.
 */
#include "shell/globepanels.h"

#include "api/records/divelistitem.h"
#include "features/chat/chatsheetstate.h"
#include "features/dive_edit/profile/viewer/profileviewerstate.h"
#include "features/globe/panel/selectionpanelstate.h"
#include "features/globe/search/globesearchstate.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "location/outsidelinks.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "root/pelarvindeappstate.h"
#include "shell/diveeditoropening.h"
#include "shell/siteeditoropening.h"
#include "platform/urlopener.h"
#include "offline/logbookprefs.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QColor>

SelectionPanelState *makeSelectionPanel(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                        GlobeSelectionController *selection, QObject *parent) {
    SelectionPanelState::Services services;
    // The owner must be alive here, because it is dereferenced at once; the session and
    // preferences callbacks run later and test it each time.
    services.api = &owner->api();
    services.session = [owner] { return owner ? owner->session() : Session(); };
    services.prefs = [owner] { return owner ? owner->logbookPrefs() : nullptr; };
    // The callbacks can outlive the controller, so they capture a guarded pointer that becomes
    // null when it is destroyed. The panel itself receives the raw one.
    QPointer<GlobeSelectionController> globe(selection);
    services.openDive = [owner, globe](DiveListItem dive) -> QCoro::Task<bool> {
        // A dive without a site passes empty strings for the site's id and name; the dive goes
        // along as the seed.
        return openDiveAtSite(owner, dive.siteId.value_or(QString()), dive.siteName.value_or(QString()), dive, globe);
    };
    services.newDive = [owner, globe](QString siteId, QString label) -> QCoro::Task<bool> {
        // Passing no dive is what makes this a new one at the site.
        return openDiveAtSite(owner, std::move(siteId), std::move(label), std::nullopt, globe);
    };
    services.openSite = [owner, logbook, globe](GlobeSiteSelection site) -> QCoro::Task<> {
        SiteOpening opening;
        opening.siteId = site.siteId;
        opening.layer = site.layer;
        opening.latitude = site.position.latitude;
        opening.longitude = site.position.longitude;
        opening.label = site.label;
        opening.diveCount = site.diveCount;
        opening.heroUrl = site.heroUrl;
        opening.countryCode = site.countryCode;
        opening.region = site.region;
        opening.ownerName = site.buddyName;
        return openSitePage(owner, logbook, globe, std::move(opening));
    };
    services.directions = [](QString label, GeoPosition at) {
        runDetached(openSiteDirections(label, at.latitude, at.longitude), "directions");
    };
    services.tripadvisor = [](QString country, QString label) {
        runDetached(openTripadvisor(country, label), "tripadvisor");
    };
    return new SelectionPanelState(std::move(services), selection, parent);
}

GlobeSearchState *makeGlobeSearch(QPointer<PelarvindeAppState> owner, GlobeSelectionController *selection,
                                  QObject *parent) {
    GlobeSearchState::Services services;
    services.api = &owner->api();
    services.session = [owner] { return owner ? owner->session() : Session(); };
    services.prefs = &platform::preferences();
    services.snack = [](QString text) { showSnackBar(text); };
    return new GlobeSearchState(std::move(services), selection, parent);
}

namespace {

QCoro::Task<> showTimelineProfileViewer(HttpPelarvindeApi *api, Session session,
                                        DiveProfileViewerState::Options options) {
    auto *state = new DiveProfileViewerState(api, std::move(session), std::move(options));
    // Loading starts before the route is shown and is not awaited here, so the sheet need not wait
    // for the dive's data.
    runDetached(state->load(), "profile viewer load");
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("DiveProfileViewerRoute");
    routeSpec.properties.insert(QStringLiteral("viewerState"), QVariant::fromValue(state));
    // The state was created without a parent and nothing here deletes it; its lifetime is handed
    // to the route.
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("dive-profile-viewer-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = 0.82;
    co_await showRoute(std::move(routeSpec));
}

// The parameters are taken by value because the coroutine must keep them across its suspension
// while the sheet is open.
QCoro::Task<> openTimelineChat(QPointer<PelarvindeAppState> owner, QString linkId, QString peer, QString disclosure,
                               QByteArray avatar) {
    if (!owner) co_return;
    ChatSheetOptions options;
    options.disclosureId = disclosure;
    // An empty array means there is no picture, so the option then stays unset instead of holding
    // empty bytes.
    if (!avatar.isEmpty()) options.peerAvatar = avatar;
    co_await showChatSheet(&owner->api(), linkId, peer, owner->session(), std::move(options));
}

} // namespace

void installGlobeTimelineScreens(GlobePageState::Services &services, QPointer<PelarvindeAppState> owner) {
    services.openChatWith = [owner](QString linkId, QString peer, QString disclosure, QByteArray avatar) {
        runDetached(openTimelineChat(owner, linkId, peer, disclosure, avatar), "timeline chat");
    };
    services.openProfile = [owner](QString diveId, bool explorer, QString title) {
        if (!owner) return;
        DiveProfileViewerState::Options options;
        options.diveId = diveId;
        options.title = title;
        options.professional = explorer;
        // Without preferences the option keeps its default. The setting is read once, when the
        // viewer opens.
        if (LogbookPrefs *prefs = owner->logbookPrefs()) options.fahrenheit = prefs->fahrenheit();
        runDetached(showTimelineProfileViewer(&owner->api(), owner->session(), std::move(options)),
                    "timeline profile");
    };
    services.openUrl = [](QUrl url) {
        runDetached(platform::urlOpener().openUrl(std::move(url)), "timeline link");
    };
    services.snack = [](QString text) { showSnackBar(text); };
}
