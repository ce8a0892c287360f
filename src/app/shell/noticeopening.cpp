/*
 * Builds the host for notices and gives it the screens a notice can lead to, from chats, dives and
 * trips to an approved site on the globe. The host comes first, then its inbox opener, which needs
 * a pointer back to it; the inbox's notice and adoption actions then run through that host. The
 * openers for buddy chats and group screens are registered along the way. The app state, the globe
 * and the host are held through guarded pointers, since screens can stay open for long, and the
 * session is read from the app state when a screen opens.
 */
#include "shell/noticeopening.h"

#include "api/httppelarvindeapi.h"
#include "features/buddies/linking/buddylinking.h"
#include "features/buddies/sheet/buddiessheetstate.h"
#include "features/chat/chatsheetstate.h"
#include "features/groups/home/grouphomepagestate.h"
#include "features/dive_edit/signing/confirmvalidationstate.h"
#include "features/dive_edit/signing/pastevalidationstate.h"
#include "features/globe/globecamera.h"
#include "features/notices/noticehoststate.h"
#include "features/notices/openinboxstate.h"
#include "root/pelarvindeappstate.h"
#include "shell/diveeditoropening.h"
#include "shell/equipmentopening.h"
#include "shell/globeselection.h"
#include "shell/groupopening.h"
#include "shell/tripopening.h"

namespace {

Session sessionOf(const QPointer<PelarvindeAppState> &owner) {
    return owner ? owner->session() : Session();
}

[[nodiscard]] QCoro::Task<> openChatOf(QPointer<PelarvindeAppState> owner, NoticeChatTarget target) {
    if (!owner) co_return;
    ChatSheetOptions options;
    options.peerUserId = target.peerUserId;
    options.disclosureId = target.disclosureId;
    options.groupId = target.groupId;
    options.peerAvatarMediaId = target.avatarMediaId;
    options.peerAvatar = target.avatar;
    co_await showChatSheet(&owner->api(), target.linkId, target.peerName, owner->session(), std::move(options));
}

// Copies the opening field by field into a notice's chat target, so both kinds of chat go through
// the same function.
[[nodiscard]] QCoro::Task<> openBuddyChat(QPointer<PelarvindeAppState> owner, BuddyChatOpening opening) {
    NoticeChatTarget target;
    target.linkId = opening.linkId;
    target.peerName = opening.peerName;
    target.peerUserId = opening.peerUserId;
    target.disclosureId = opening.disclosureId;
    target.avatar = opening.peerAvatar;
    target.avatarMediaId = opening.peerAvatarMediaId;
    co_await openChatOf(owner, std::move(target));
}

[[nodiscard]] QCoro::Task<> openInboxOf(QPointer<PelarvindeAppState> owner, QPointer<NoticeHostState> host) {
    if (!owner || !host) co_return;
    OpenInboxHooks hooks;
    // The inbox can outlast the host, so each hook tests the guarded pointer when it runs and does
    // nothing, or returns no value, once the host is gone.
    hooks.openNotice = [host](AppNotification n) -> QCoro::Task<> {
        if (host) co_await host->openNotice(std::move(n));
    };
    hooks.accept = [host](AppNotification n) -> QCoro::Task<> {
        if (host) co_await host->accept(std::move(n));
    };
    hooks.reject = [host](AppNotification n) -> QCoro::Task<> {
        if (host) co_await host->reject(std::move(n));
    };
    hooks.adopt = [host](DiveAdoptInvite a) -> QCoro::Task<std::optional<QString>> {
        if (!host) co_return std::nullopt;
        // Adopting and declining share one method: the flag after the id tells them apart, and
        // only adopting passes the sender's name.
        co_return co_await host->settleAdopt(a.id, true, a.fromName.value_or(QString()), std::nullopt, false);
    };
    hooks.declineAdopt = [host](DiveAdoptInvite a) -> QCoro::Task<std::optional<QString>> {
        if (!host) co_return std::nullopt;
        co_return co_await host->settleAdopt(a.id, false, std::nullopt, std::nullopt, false);
    };
    HttpPelarvindeApi *api = &owner->api();
    hooks.confirmValidation = [api, owner](DiveValidation v) {
        return showConfirmValidationSheet(api, sessionOf(owner), std::move(v));
    };
    hooks.pasteCode = [api, owner] { return showPasteValidationSheet(api, sessionOf(owner)); };
    co_await showOpenInboxSheet(api, owner->session(), host->notices(), host->validations(), host->openAdopts(),
                                std::move(hooks));
}

// Text made up only of whitespace counts as missing too.
bool blank(const std::optional<QString> &text) {
    return !text || text->trimmed().isEmpty();
}

// Flies the globe to the site and selects it; the site's photo is asked for when no marker
// had one, and a failed ask leaves the selection without it.
[[nodiscard]] QCoro::Task<> showApprovedSite(QPointer<PelarvindeAppState> owner,
                                             QPointer<GlobeSelectionController> globe, NoticeSiteTarget target) {
    if (!owner || !globe) co_return;
    const GeoPosition at{target.latitude, target.longitude};
    const GlobeSiteSelection shown = siteSelectionForApprovedSuggestion(target.siteId, target.name, at,
                                                                        globe->worldMarkers());
    globe->highlightSite(shown.siteId);
    // The site is selected before its photo is requested, so the diver does not wait for the
    // network to see it.
    globe->select(shown);
    globe->requestCamera(globecamera::cameraForSearchHit(QString(), shown.position, QStringLiteral("site")));
    const QString token = owner->session().accessToken.value_or(QString());
    // No request is made when the marker already supplied a photo, or when there is no token to
    // ask with.
    if (!blank(shown.heroUrl) || token.isEmpty()) co_return;
    std::optional<QString> hero;
    try {
        const SiteDetail site = co_await owner->api().getSite(token, target.siteId);
        hero = site.heroUrl;
    } catch (const std::exception &) {
        co_return;
    }
    // Both objects may have been destroyed while the request was under way, so they are tested
    // again before use.
    if (!owner || !globe || blank(hero)) co_return;
    // The markers are read afresh, as they may have changed during the request; a photo the marker
    // has gained by then wins over the fetched one.
    globe->select(siteSelectionForApprovedSuggestion(target.siteId, target.name, at, globe->worldMarkers(), hero));
}

} // namespace

// The first marker with the site's id supplies the layer, position and label. The name passed in
// replaces only an empty label, and the position passed in is used only when no marker matches.
GlobeSiteSelection siteSelectionForApprovedSuggestion(const QString &siteId, const QString &name, GeoPosition position,
                                                      const QList<GlobeMarker> &markers,
                                                      const std::optional<QString> &heroUrl) {
    const GlobeMarker *marker = nullptr;
    for (const GlobeMarker &m : markers)
        if (m.siteId == siteId) {
            marker = &m;
            break;
        }
    GlobeSiteSelection site;
    if (marker) site = GlobeSiteSelection::fromMarker(*marker);
    else site.layer = QStringLiteral("external");
    site.siteId = siteId;
    if (!marker) site.position = position;
    if (!marker || marker->label.isEmpty()) site.label = name;
    // The marker's photo comes first, then the one passed in, then none. A marker with "a" gives
    // "a" even if "b" is passed; a blank marker photo with "b" gives "b"; two blanks give no
    // value, never an empty string.
    site.heroUrl = !marker || blank(marker->photoUrl) ? (blank(heroUrl) ? std::nullopt : heroUrl) : marker->photoUrl;
    return site;
}

NoticeHostState *makeNoticeHost(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                QPointer<GlobeSelectionController> selection, QObject *parent) {
    // Without an owner the result is null and no openers are registered, so the caller has to
    // expect null.
    if (!owner) return nullptr;
    HttpPelarvindeApi *api = &owner->api();
    NoticeScreens screens;
    screens.equipment = [owner](std::optional<QString> itemId) {
        return openEquipmentFromShell(owner, std::nullopt, std::move(itemId));
    };
    screens.pasteValidation = [api, owner] { return showPasteValidationSheet(api, sessionOf(owner)); };
    screens.confirmValidation = [api, owner](DiveValidation v) {
        return showConfirmValidationSheet(api, sessionOf(owner), std::move(v));
    };
    screens.dive = [owner, logbook, selection](QString diveId, bool readOnly) {
        return openDiveFromLogbook(owner, logbook, selection, std::move(diveId), readOnly);
    };
    screens.chat = [owner](NoticeChatTarget target) { return openChatOf(owner, std::move(target)); };
    screens.trip = [owner, selection](CatalogGroup trip, std::optional<QString> momentId) {
        return openTripFromShell(owner, selection, std::move(trip), std::move(momentId));
    };
    screens.site = [owner, selection](NoticeSiteTarget site) { return showApprovedSite(owner, selection, std::move(site)); };
    screens.buddies = [api, owner](int tab) { return showBuddiesSheet(api, sessionOf(owner), tab); };
    screens.group = [api, owner](QString groupId, std::optional<NoticeChatTarget> chat) {
        std::optional<GroupChatTarget> target;
        // A chat with an empty link id is treated as no chat, and the group page then opens
        // without a target.
        if (chat && !chat->linkId.isEmpty())
            target = GroupChatTarget{chat->linkId, chat->peerName, chat->peerUserId, chat->avatarMediaId};
        return showGroupHomePage(api, [owner] { return sessionOf(owner); }, std::move(groupId), std::move(target));
    };
    screens.proposeMerges = [api, owner](QString buddyId) {
        return proposeBuddyMerges(api, sessionOf(owner), std::move(buddyId), std::nullopt, true);
    };
    auto *host = new NoticeHostState(api, [owner] { return sessionOf(owner); }, std::move(screens), parent);
    // The opener is stored in the host itself, so it captures a guarded pointer, which does not
    // keep the host alive.
    QPointer<NoticeHostState> watched(host);
    host->setInboxOpener([owner, watched] { return openInboxOf(owner, watched); });
    // These openers are registered outside the host and refer to the owner only, so they do not
    // depend on the host's lifetime.
    setBuddyChatOpener([owner](BuddyChatOpening opening) { return openBuddyChat(owner, std::move(opening)); });
    installGroupOpenings(api, [owner] { return sessionOf(owner); });
    return host;
}
