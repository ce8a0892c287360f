/*
 * Opens the dive editor from the shell, a site, the logbook, the figures and a trip. Each opener
 * fills the page options with what its starting place knows, adds the callbacks from
 * editorServicesOf and waits until the editor closes. The owner, the selection and the logbook are
 * held as QPointer, since they can be destroyed while a page is open; what is used after a wait is
 * tested again. The saved result decides whether the lists behind the editor reload, either here
 * or through the returned value.
 */
#include "shell/diveeditoropening.h"

#include "api/httppelarvindeapi.h"
#include "features/buddies/cards/buddycardfiles.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "features/buddies/sheet/buddiessheetstate.h"
#include "features/catalog/editors/catalogeditors.h"
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/life/card/taxoncardstate.h"
#include "features/logbook/logbookpagestate.h"
#include "features/story/storycardpagestate.h"
#include "offline/offlineengine.h"
#include "platform/detached.h"
#include "root/pelarvindeappstate.h"
#include "shell/equipmentopening.h"
#include "shell/globeselection.h"
#include "shell/siteeditoropening.h"
#include "widgets/navigator/appnavigator.h"

namespace {

// The dive editor's new buddy from a contact card, read as the buddy editor reads one.
QCoro::Task<std::optional<ContactCardPerson>> readContactCard() {
    // No card gives no person at all, while a card with missing fields gives a person with empty
    // strings there. A name read as " Anna " becomes "Anna".
    const std::optional<BuddyCard> card = co_await importBuddyCard();
    if (!card) co_return std::nullopt;
    ContactCardPerson person;
    person.name = card->name.value_or(QString()).trimmed();
    person.email = card->email.value_or(QString()).trimmed();
    person.city = card->city.value_or(QString()).trimmed();
    person.country = card->country.value_or(QString()).trimmed();
    person.certification = card->certification.value_or(QString()).trimmed();
    co_return person;
}

// A join code that links the person asked to sign once they have an account.
QCoro::Task<> showSigningJoinCode(QPointer<PelarvindeAppState> owner, QString diveId, QString buddyId,
                                  QString role) {
    if (!owner) co_return;
    JoinQrRequest request;
    request.intent = QStringLiteral("dive");
    request.diveId = std::move(diveId);
    request.buddyId = std::move(buddyId);
    request.role = std::move(role);
    co_await showJoinQrSheet(&owner->api(), owner->session(), std::move(request));
}

// The dive's operator in the operator editor; the caller loads the new name after a save.
// The logbook's schools reload too, whether the dive is saved or not: a school opened from
// there later must not carry the old record, whose save would undo this one.
[[nodiscard]] QCoro::Task<bool> operatorEditorFromDive(QPointer<PelarvindeAppState> owner,
                                                       QPointer<GlobeSelectionController> selection,
                                                       DiveSchool school) {
    if (!owner) co_return false;
    const bool saved = co_await showOperatorEditorPage(&owner->api(), owner->session(), std::move(school));
    // The selection is tested after the wait, not before, because it may have gone while the
    // operator editor was open. A cancelled editor asks for no reload.
    if (saved && selection) selection->requestReload();
    co_return saved;
}

QCoro::Task<> showStoryCardFromEditor(QPointer<PelarvindeAppState> owner, QString diveId) {
    if (!owner) co_return;
    co_await showStoryCardPage(&owner->api(), std::move(diveId), owner->session());
}

QCoro::Task<> showBuddiesFromEditor(QPointer<PelarvindeAppState> owner) {
    if (!owner) co_return;
    co_await showBuddiesSheet(&owner->api(), owner->session());
}

// The owner must be alive here, as it is dereferenced at once; the openers return early without
// one. The callbacks may run much later, so they keep a QPointer copy rather than the owner
// itself. Most of them hand that copy by value to a separate coroutine, whose frame then owns it:
// a lambda that was itself the coroutine would lose its captures once the closure was destroyed.
// Without a selection, a saved operator reloads nothing on the globe.
DiveEditorServices editorServicesOf(const QPointer<PelarvindeAppState> &owner,
                                      const QPointer<GlobeSelectionController> &selection = {}) {
    DiveEditorServices services;
    services.api = &owner->api();
    services.engine = &owner->engine();
    // Asked for at each call, so the editor sees a session replaced while it is open; once the
    // owner is gone it gets an empty one.
    services.session = [owner] { return owner ? owner->session() : Session(); };
    services.navigator = AppNavigator::current();
    if (services.navigator) services.snackBars = services.navigator->snackBars();
    services.readContactCard = readContactCard;
    services.openEquipment = [owner](QString openNew) {
        // No new item or set: the page opens on the diver's list.
        std::optional<QString> onNew;
        if (!openNew.isEmpty()) onNew = std::move(openNew);
        return openEquipmentFromShell(owner, std::move(onNew));
    };
    services.showJoinCode = [owner](QString diveId, QString buddyId, QString role) {
        return showSigningJoinCode(owner, std::move(diveId), std::move(buddyId), std::move(role));
    };
    services.openSiteInfo = [owner](SiteInfoTarget target) {
        return openSiteInfoFromDiveEditor(owner, std::move(target));
    };
    services.openOperatorEditor = [owner, selection](DiveSchool school) {
        return operatorEditorFromDive(owner, selection, std::move(school));
    };
    services.openStoryCard = [owner](QString diveId) { return showStoryCardFromEditor(owner, std::move(diveId)); };
    services.openBuddies = [owner]() -> QCoro::Task<> { return showBuddiesFromEditor(owner); };
    services.openTaxon = [owner](TaxonHit taxon) {
        // This callback returns nothing to wait on, so the card's task runs detached and the
        // editor carries on beside it.
        if (owner) runDetached(showTaxonCardPage(&owner->api(), owner->session(), std::move(taxon)), "species card");
    };
    return services;
}

// The globe's markers, which the editor's site field offers beside the service's hits.
QList<GlobeMarker> globeMarkersOf(const QPointer<GlobeSelectionController> &selection) {
    return selection ? selection->worldMarkers() : QList<GlobeMarker>();
}

} // namespace

// A site selected on the globe becomes the new dive's site; with none selected, the site fields
// keep their defaults. Nothing reloads here: the caller learns from the result whether a dive was
// saved.
QCoro::Task<bool> openNewDiveFromShell(QPointer<PelarvindeAppState> owner,
                                       QPointer<GlobeSelectionController> selection) {
    if (!owner) co_return false;
    ShowNewDivePageOptions options;
    options.page.sites = globeMarkersOf(selection);
    if (selection && selection->siteSelection()) {
        options.page.siteId = selection->siteSelection()->siteId;
        options.page.siteLabel = selection->siteSelection()->label;
    }
    co_return co_await showNewDivePage(editorServicesOf(owner, selection), std::move(options));
}

QCoro::Task<bool> openDiveAtSite(QPointer<PelarvindeAppState> owner, QString siteId, QString siteLabel,
                                 std::optional<DiveListItem> dive, QPointer<GlobeSelectionController> selection) {
    if (!owner) co_return false;
    ShowNewDivePageOptions options;
    options.page.sites = globeMarkersOf(selection);
    options.page.siteId = siteId;
    options.page.siteLabel = siteLabel;
    // With a dive given, the editor opens that one, seeded from its list row. Without one it
    // starts a new dive and asks for the prefill from the site. The site's id and label are set in
    // both cases.
    if (dive) {
        options.page.existingDiveId = dive->id;
        options.page.seed = dive;
    } else {
        options.page.prefillFromSite = true;
    }
    co_return co_await showNewDivePage(editorServicesOf(owner), std::move(options));
}

QCoro::Task<> openDiveFromLogbook(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                  QPointer<GlobeSelectionController> selection, QString diveId,
                                  bool readOnly) {
    if (!owner || !logbook) co_return;
    // One copy of the visible rows serves as the source of the seed, the day's peers and the
    // stepping order, so these agree even if the logbook reloads while the editor is open.
    const QList<DiveListItem> visible = logbook->visibleDives();
    ShowNewDivePageOptions options;
    options.page.sites = globeMarkersOf(selection);
    options.page.existingDiveId = diveId;
    options.page.readOnly = readOnly;
    options.page.stepNewestFirst = logbook->newestFirst();
    // With the rows a, b and c and the dive b, the seed and the site come from row b. A dive that
    // is not among the visible rows opens by its id alone, without seed or site.
    for (const auto &row : visible)
        if (row.id == diveId) {
            options.page.seed = row;
            options.page.siteId = row.siteId;
            options.page.siteLabel = row.siteName;
        }
    options.page.dayPeers = visible;
    options.stepDives = visible;
    QPointer<LogbookPageState> rules(logbook);
    // Decided for each row stepped to, since the readOnly argument covers only the dive opened
    // first. A locked row is read-only in any case; a row with a sharer's label is so only while
    // the logbook lives to give that label.
    options.stepReadOnly = [rules](const DiveListItem &row) {
        return row.locked || (rules && rules->sharedByLabel(row).has_value());
    };
    // The logbook follows the editor from dive to dive.
    options.onStepTo = [rules](const DiveListItem &row) {
        if (rules) rules->followStep(row.id);
    };
    const bool saved = co_await showNewDivePage(editorServicesOf(owner, selection), std::move(options));
    if (!saved) co_return;
    // The logbook and the globe are tested separately, as either can outlive the other. Both
    // reload here because this opener returns no result for its caller to act on.
    if (logbook) logbook->reload();
    if (selection) selection->requestReload();
}

// The id, site and seed pass through just as the figures gave them. No globe markers are set, so
// the site field has none to offer from here.
QCoro::Task<bool> openDiveFromFigures(QPointer<PelarvindeAppState> owner, QPointer<GlobeSelectionController> selection,
                                      FiguresHooks::DiveOpening opening) {
    if (!owner) co_return false;
    ShowNewDivePageOptions options;
    options.page.existingDiveId = opening.existingDiveId;
    options.page.siteId = opening.siteId;
    options.page.siteLabel = opening.siteLabel;
    options.page.seed = opening.seed;
    const bool saved = co_await showNewDivePage(editorServicesOf(owner, selection), std::move(options));
    if (saved && selection) selection->requestReload();
    co_return saved;
}

// A trip hands over only the dive's id and whether it may be changed, so the editor opens without
// a seed, a site or dives to step through.
QCoro::Task<bool> openDiveFromTrip(QPointer<PelarvindeAppState> owner, QPointer<GlobeSelectionController> selection,
                                   QString diveId, bool readOnly) {
    if (!owner) co_return false;
    ShowNewDivePageOptions options;
    options.page.existingDiveId = diveId;
    options.page.readOnly = readOnly;
    const bool saved = co_await showNewDivePage(editorServicesOf(owner, selection), std::move(options));
    if (saved && selection) selection->requestReload();
    co_return saved;
}
