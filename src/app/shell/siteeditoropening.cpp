/*
 * Opens site pages and site editors for the shell and passes on what came of them. Each opener
 * builds a set of services whose callbacks hold weak pointers, as the app state, the logbook or
 * the globe may go while a page is open. A page's callbacks record changes in one shared flag,
 * which openSitePage reads after the page closes to reload the logbook and globe once. The globe
 * used for the editors' markers is kept apart, in a static set through setSiteEditorGlobe.
 */
#include "shell/siteeditoropening.h"

#include "features/dive_edit/editor/editorsection.h"
#include "features/life/card/taxoncardstate.h"
#include "platform/detached.h"
#include "features/logbook/logbookpagestate.h"
#include "features/sites/editor/siteeditorpagestate.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "shell/diveeditoropening.h"
#include "root/pelarvindeappstate.h"
#include "shell/globeselection.h"

#include <memory>

namespace {

// One pointer for all site editors. It is weak, so a destroyed globe reads as none and
// siteEditorMarkers returns an empty list.
QPointer<GlobeSelectionController> &siteEditorGlobe() {
    static QPointer<GlobeSelectionController> selection;
    return selection;
}

// The globe's single-site markers as the editor's copy search takes them.
QList<NamedEntity> siteEditorMarkers() {
    const QPointer<GlobeSelectionController> selection = siteEditorGlobe();
    if (!selection) return {};
    return singleSiteEntities(selection->worldMarkers());
}

// The owner must be alive here, since its api is dereferenced at once. The session is looked up at
// each call instead, and is an empty one when the owner has gone.
SiteEditorServices siteServicesOf(const QPointer<PelarvindeAppState> &owner) {
    SiteEditorServices services;
    services.api = &owner->api();
    services.session = [owner] { return owner ? owner->session() : Session(); };
    // The function itself is handed over, not its result, so the markers are those of the moment
    // it is called.
    services.markers = siteEditorMarkers;
    return services;
}

// Passes the task's answer through and notes a save on the way. The flag is only ever raised here,
// so a later visit that ends without saving does not undo an earlier save. It is shared by value,
// which keeps it alive in this coroutine's frame.
QCoro::Task<bool> markChanged(QCoro::Task<bool> task, std::shared_ptr<bool> changed) {
    const bool saved = co_await std::move(task);
    if (saved) *changed = true;
    co_return saved;
}

// The logbook's listed site of `siteId`, if it lists it.
std::optional<UserSite> listedSite(const LogbookPageState &logbook, const QString &siteId) {
    // The match is returned as a copy, so callers can use it after the logbook has changed.
    for (const UserSite &site : logbook.visibleSites())
        if (site.id == siteId) return site;
    return std::nullopt;
}

} // namespace

void setSiteEditorGlobe(QPointer<GlobeSelectionController> selection) { siteEditorGlobe() = selection; }

SiteOpening sitePageOpeningOf(const UserSite &site) {
    SiteOpening opening;
    opening.siteId = site.id;
    opening.layer = QStringLiteral("own");
    // A site without a position opens with 0 for the missing coordinate.
    opening.latitude = site.latitude.value_or(0);
    opening.longitude = site.longitude.value_or(0);
    opening.label = site.name;
    opening.diveCount = site.diveCount;
    opening.heroUrl = site.photoUrl;
    opening.countryCode = site.countryCode;
    opening.region = site.region;
    return opening;
}

QCoro::Task<bool> openNewSiteFromShell(QPointer<PelarvindeAppState> owner) {
    if (!owner) co_return false;
    const bool saved = co_await showSiteEditorPage(siteServicesOf(owner));
    co_return saved;
}

// The owner must not be null, as its api is taken immediately; the logbook and the globe may be.
// The callbacks share the caller's flag, and the caller decides after the page closes what a
// raised flag means.
SiteDetailServices sitePageServicesOf(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                      QPointer<GlobeSelectionController> selection, std::shared_ptr<bool> changed) {
    SiteDetailServices services;
    services.api = &owner->api();
    services.session = [owner] { return owner ? owner->session() : Session(); };
    services.prefs = [owner] { return owner ? owner->logbookPrefs() : nullptr; };
    // No dive is passed, so this one starts a new dive at the site; openDive below differs in
    // handing over the listed dive.
    services.newDive = [owner, selection, changed](QString siteId, QString label) -> QCoro::Task<bool> {
        return markChanged(openDiveAtSite(owner, std::move(siteId), std::move(label), std::nullopt, selection),
                           changed);
    };
    services.openDive = [owner, selection, changed](DiveListItem dive, QString siteId,
                                                    QString label) -> QCoro::Task<bool> {
        return markChanged(openDiveAtSite(owner, std::move(siteId), std::move(label), std::move(dive), selection),
                           changed);
    };
    // The editor steps through the logbook's sites, as when it opened from there.
    services.editSite = [owner, logbook, changed](UserSite site, bool focusPin) -> QCoro::Task<bool> {
        QList<UserSite> steps;
        if (logbook)
            for (const UserSite &shown : logbook->visibleSites())
                if (shown.id == site.id) steps = logbook->visibleSites();
        return markChanged(showSiteEditorPage(siteServicesOf(owner), std::move(site), steps, focusPin), changed);
    };
    services.openTaxon = [owner](TaxonHit taxon) {
        if (owner) runDetached(showTaxonCardPage(&owner->api(), owner->session(), std::move(taxon)), "species card");
    };
    services.requestGlobeReload = [selection] {
        if (selection) selection->requestReload();
    };
    services.focusGlobe = [selection](GeoPosition at) {
        if (selection) selection->requestFocus(at);
    };
    // A copy counts as a change whatever its result says.
    services.copied = [changed](SiteCopyResult, bool) { *changed = true; };
    return services;
}

QCoro::Task<> openSitePage(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                           QPointer<GlobeSelectionController> selection, SiteOpening opening) {
    if (!owner) co_return;
    auto changed = std::make_shared<bool>(false);
    co_await showSiteDetailPage(sitePageServicesOf(owner, logbook, selection, changed), std::move(opening));
    // Read after the page has closed, so several changes made from it lead to one reload.
    if (!*changed) co_return;
    // Both pointers are tested again because either object may have been destroyed during the
    // wait.
    if (logbook) logbook->reload();
    if (selection) selection->requestReload();
}

QCoro::Task<> openSiteFromLogbook(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                  QPointer<GlobeSelectionController> selection, QString siteId) {
    if (!owner || !logbook) co_return;
    const std::optional<UserSite> existing = listedSite(*logbook, siteId);
    // An id the logbook does not list opens nothing.
    if (!existing) co_return;
    co_await openSitePage(owner, logbook, selection, sitePageOpeningOf(*existing));
}

QCoro::Task<> editSiteFromLogbook(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                  QPointer<GlobeSelectionController> selection, QString siteId) {
    if (!owner || !logbook) co_return;
    const std::optional<UserSite> existing = listedSite(*logbook, siteId);
    if (!existing) co_return;
    // Takes the site and the steps as they are listed now; the reloads below wait for the save.
    const bool saved = co_await showSiteEditorPage(siteServicesOf(owner), *existing, logbook->visibleSites());
    if (!saved) co_return;
    if (selection) selection->requestReload();
    if (logbook) logbook->reload();
}

// The target chooses between two ways: its editor, which answers with saved, or its page, which
// answers with a copy if one was made. Without an owner the untouched outcome is returned.
QCoro::Task<SiteInfoOutcome> openSiteInfoFromDiveEditor(QPointer<PelarvindeAppState> owner, SiteInfoTarget target) {
    SiteInfoOutcome outcome;
    if (!owner) co_return outcome;
    if (target.editor) {
        UserSite site;
        site.id = target.siteId;
        site.name = target.title;
        site.latitude = target.latitude;
        site.longitude = target.longitude;
        site.diveCount = 0;
        outcome.saved = co_await showSiteEditorPage(siteServicesOf(owner), std::move(site));
        co_return outcome;
    }
    SiteOpening opening;
    opening.siteId = target.siteId;
    opening.layer = target.layer;
    // The page's opening needs plain numbers, whereas the editor above takes the position as
    // optional and can tell that it is missing.
    opening.latitude = target.latitude.value_or(0);
    opening.longitude = target.longitude.value_or(0);
    opening.label = target.title;
    auto changed = std::make_shared<bool>(false);
    // Shared with the callback below, which fills it while the page is open; without a copy it
    // comes back as it was created.
    auto copied = std::make_shared<SiteInfoOutcome>();
    // With no logbook and no globe, an editor opened from this page has no sites to step through,
    // and requests to reload or focus the globe do nothing.
    SiteDetailServices services = sitePageServicesOf(owner, nullptr, nullptr, changed);
    // Replaces the callback set by sitePageServicesOf, so it has to raise the flag itself besides
    // keeping the copied site. A second copy overwrites the first.
    services.copied = [changed, copied](SiteCopyResult copy, bool moved) {
        *changed = true;
        copied->copy = copy.site;
        copied->moved = moved;
    };
    co_await showSiteDetailPage(std::move(services), std::move(opening));
    co_return *copied;
}
