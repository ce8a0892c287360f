/*
 * Opens a trip's dossier page from the shell or the logbook and supplies what the page can start
 * from there. Both openers check the owner and then hand tripServicesOf's callbacks to the page.
 * Those callbacks reach the chat, the slideshow, the buddy code and the trip editor through small
 * coroutines that test the owner again, since it may have gone while the page was open. Changes to
 * trips or their dives ask the globe to reload.
 */
#include "shell/tripopening.h"
#include "shell/slideshowhooks.h"

#include "api/httppelarvindeapi.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "features/catalog/editors/catalogeditors.h"
#include "features/chat/chatsheetstate.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/slideshow/slideshowwizardstate.h"
#include "features/trips/tripdossierpagestate.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "platform/clipboard.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/sharesheet.h"
#include "root/pelarvindeappstate.h"
#include "shell/diveeditoropening.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

namespace {

// What the share did, in words: this desktop's stand-in puts the text on the clipboard.
[[nodiscard]] QCoro::Task<QString> tripShareText(QString text) {
    const QStringList noFiles;
    const QString noSubject;
    const bool toClipboard = platform::shareSheet().textGoesToClipboard();
    const auto outcome = co_await platform::shareSheet().share(noFiles, text, noSubject);
    // The text returned is a message to show; an empty one means there is nothing to say.
    switch (outcome) {
    case platform::ShareSheet::Outcome::Shared:
        // A copy to the clipboard leaves nothing to see, so it is put in words, while a real share
        // gets no message.
        co_return toClipboard ? l10n::t("tripShareOnClipboard") : QString();
    case platform::ShareSheet::Outcome::Unavailable: co_return l10n::t("shareUnavailableHere");
    // A dismissed share leaves the switch and ends in the same empty text.
    case platform::ShareSheet::Outcome::Dismissed: break;
    }
    co_return QString();
}

// The strings are taken by value, so they live in the coroutine's frame for as long as the chat is
// open.
[[nodiscard]] QCoro::Task<> tripChatOf(QPointer<PelarvindeAppState> owner, QString linkId, QString name,
                                       QString userId) {
    if (!owner) co_return;
    ChatSheetOptions options;
    options.peerUserId = userId;
    co_await showChatSheet(&owner->api(), linkId, name, owner->session(), std::move(options));
}

// Straight to the shot picker with the trip's dives.
[[nodiscard]] QCoro::Task<> tripSlideshowOf(QPointer<PelarvindeAppState> owner, QString tripId, QString title) {
    if (!owner) co_return;
    SlideshowOpening opening;
    opening.tripId = tripId;
    opening.title = title;
    opening.skipToShots = true;
    SlideshowHooks hooks = shellSlideshowHooks();
    co_await showSlideshowWizardPage(&owner->api(), owner->session(), std::move(opening), std::move(hooks));
}

[[nodiscard]] QCoro::Task<> tripBuddyQrOf(QPointer<PelarvindeAppState> owner) {
    if (!owner) co_return;
    co_await showJoinQrSheet(&owner->api(), owner->session());
}

// The trip editor on the dossier's trip; a save reloads the globe, and the dossier reloads
// itself.
[[nodiscard]] QCoro::Task<bool> tripEditOf(QPointer<PelarvindeAppState> owner,
                                           QPointer<GlobeSelectionController> selection, CatalogGroup trip) {
    // Without an owner the answer is the same as for an editor closed without saving.
    if (!owner) co_return false;
    const bool saved = co_await showTripEditorPage(&owner->api(), owner->session(), std::move(trip));
    // The globe is tested after the wait, as it may have gone while the editor was open.
    if (saved && selection) selection->requestReload();
    co_return saved;
}

// The owner must be alive at this point, because its api is dereferenced right away. The globe may
// be null, and then the reloads are skipped. Most callbacks just return the task of a coroutine
// above, leaving the page to await it.
TripServices tripServicesOf(QPointer<PelarvindeAppState> owner, QPointer<GlobeSelectionController> selection) {
    TripServices services;
    services.api = &owner->api();
    services.session = [owner] { return owner ? owner->session() : Session(); };
    // Bound to the navigator that is current when the services are built, so later messages go to
    // its snack bars even if another one has become current. With no navigator, or once its snack
    // bars are gone, messages are dropped.
    QPointer<SnackBars> snacks(AppNavigator::current() ? AppNavigator::current()->snackBars() : nullptr);
    services.snack = [snacks](QString text) {
        if (snacks) snacks->show(text);
    };
    // The two parts are guarded separately: the changed ids are still noted when there is no
    // globe, and the globe still reloads when the owner has gone.
    services.diveTripLinksChanged = [owner, selection](QStringList ids) {
        if (owner) noteDiveTripLinksChanged(owner->api(), ids);
        if (selection) selection->requestReload();
    };
    services.openDive = [owner, selection](QString diveId, bool readOnly) {
        return openDiveFromTrip(owner, selection, std::move(diveId), readOnly);
    };
    services.openChat = [owner](QString linkId, QString name, QString userId) {
        return tripChatOf(owner, std::move(linkId), std::move(name), std::move(userId));
    };
    services.showBuddyQr = [owner] { return tripBuddyQrOf(owner); };
    services.editTrip = [owner, selection](CatalogGroup trip) { return tripEditOf(owner, selection, std::move(trip)); };
    services.openSlideshow = [owner](QString tripId, QString title) {
        return tripSlideshowOf(owner, std::move(tripId), std::move(title));
    };
    // Copying reports nothing back, unlike shareText below, whose task completes with the message
    // for the page.
    services.copyText = [](QString text) { platform::clipboard().setText(text); };
    services.shareText = [](QString text) { return tripShareText(std::move(text)); };
    return services;
}

} // namespace

QCoro::Task<> openTripFromShell(QPointer<PelarvindeAppState> owner, QPointer<GlobeSelectionController> selection,
                                CatalogGroup trip, std::optional<QString> momentId) {
    // Has to come before tripServicesOf, which does not test the owner itself.
    if (!owner) co_return;
    // No dives are at hand on this way in, so the list is empty; the moment's id is passed on and
    // may be unset.
    co_await showTripDossierPage(tripServicesOf(owner, selection), std::move(trip), QList<DiveListItem>(),
                                 std::move(momentId));
}

QCoro::Task<> openTripFromLogbook(QPointer<PelarvindeAppState> owner, QPointer<GlobeSelectionController> selection,
                                  CatalogGroup trip, QList<DiveListItem> dives) {
    if (!owner) co_return;
    // The logbook's dives go along with the trip, and no moment is named.
    co_await showTripDossierPage(tripServicesOf(owner, selection), std::move(trip), std::move(dives));
}
