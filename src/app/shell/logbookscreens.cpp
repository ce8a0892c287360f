/*
 * Fills the logbook's service table, so that its page can open dialogs, editors, chats, printing
 * and slideshows through callbacks. Most of them take the session at the moment they run and pass
 * it on by value; the media editor and the groups tab are given the session function instead.
 * Print, story card and profile viewer run detached, while the other screens return their task for
 * the caller to await. The client is captured as a raw pointer and must outlive the table.
 */
#include "shell/logbookscreens.h"
#include "shell/slideshowhooks.h"

#include "features/buddies/cards/buddycardfiles.h"
#include "features/catalog/editors/catalogeditors.h"
#include "features/buddies/editor/buddyeditorstate.h"
#include "features/buddies/joining/joincodeentry.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "features/buddies/linking/buddylinking.h"
#include "features/buddies/linking/buddylinksheetstate.h"
#include "features/chat/chatsheetstate.h"
#include "features/dive_edit/delete/divedeletedialog.h"
#include "features/dive_edit/profile/viewer/profileviewerstate.h"
#include "features/media_library/mediaeditorpagestate.h"
#include "features/print/printwizardstate.h"
#include "features/slideshow/slideshowwizardstate.h"
#include "features/story/storycardpagestate.h"
#include "offline/logbookprefs.h"
#include "platform/detached.h"
#include "shell/groupopening.h"
#include "shell/logbookscroll.h"
#include "widgets/navigator/appnavigator.h"

namespace {

// The chat with a buddy of the list: the chat's own picture, else the buddy's.
QCoro::Task<> openBuddyChatSheet(HttpPelarvindeApi *api, Session session, ChatSummary chat, BuddyFiche buddy) {
    ChatSheetOptions options;
    options.peerUserId = chat.peerUserId;
    options.disclosureId = chat.disclosureId.value_or(QString());
    options.peerAvatar = chat.avatarBytes ? chat.avatarBytes : buddy.avatarBytes;
    // Falls back in two steps: the chat's id if it has one, else the buddy's, else an empty
    // string. With no id on the chat and "m7" on the buddy the result is "m7". The bytes above are
    // chosen separately, so bytes and id can come from different records.
    options.peerAvatarMediaId = chat.peerAvatarMediaId.value_or(buddy.avatarMediaId.value_or(QString()));
    co_await showChatSheet(api, chat.linkId, chat.peerDisplayName, std::move(session), std::move(options));
}

QCoro::Task<> showLogbookProfileViewer(HttpPelarvindeApi *api, Session session,
                                       DiveProfileViewerState::Options options) {
    auto *state = new DiveProfileViewerState(api, std::move(session), std::move(options));
    // The load is started and not awaited, so the sheet can appear while the data is still on its
    // way.
    runDetached(state->load(), "profile viewer load");
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("DiveProfileViewerRoute");
    routeSpec.properties.insert(QStringLiteral("viewerState"), QVariant::fromValue(state));
    // Created without a parent, the state is left to the route to own; it must not be deleted here
    // as well.
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("dive-profile-viewer-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = 0.82;
    co_await showRoute(std::move(routeSpec));
}

// A stored buddy as a contact card: its values as they are.
BuddyCard cardOfBuddy(const BuddyFiche &b) {
    BuddyCardFields f;
    f.name = b.name;
    f.email = b.email;
    f.phone = b.phone;
    f.phoneWork = b.phoneWork;
    f.address = b.address;
    f.city = b.city;
    f.country = b.country;
    f.website = b.website;
    f.certification = b.certification;
    f.certNumber = b.certNumber;
    // Only the calendar day is kept, without the time; a buddy without a birthday leaves the
    // card's field at its default.
    if (b.birthday) f.birthday = b.birthday->toDateTime().date();
    f.sex = b.sex;
    return buddyCardFromFiche(f);
}

} // namespace

void installLogbookScreens(LogbookPageState::Services &services, HttpPelarvindeApi *api,
                           std::function<Session()> session, std::function<LogbookPrefs *()> prefs) {
    // The table stores the address of the single fold object, the same one that QML reaches, so
    // what the logbook reports is what the home view reads.
    services.scrollFold = &LogbookScrollCollapse::instance();
    // The caller supplies the token for the dialog and for the deletion below, so neither asks for
    // the session here.
    services.askDiveDelete = [api](QString token, QString body, QString diveId) {
        return showDiveDeleteDialog(api, std::move(token), std::move(body), std::move(diveId));
    };
    services.deleteDive = [api](QString token, bool withMedia, QString diveId) {
        return deleteDiveWithChoice(api, std::move(token), withMedia, std::move(diveId));
    };
    // Guards against an empty session function, which would throw when called. It is copied into
    // the callbacks, because they run after this function has returned.
    const auto now = [session] { return session ? session() : Session(); };
    LogbookBuddyScreens &buddies = services.buddyScreens;
    buddies.edit = [api, now](BuddyFiche buddy) { return showBuddyEditorPage(api, now(), std::move(buddy)); };
    buddies.link = [api, now](BuddyFiche buddy) { return showBuddyLinkSheet(api, now(), std::move(buddy)); };
    buddies.mergeInto = [api, now](QList<BuddyFiche> all, BuddyFiche buddy) {
        return pickBuddyToMerge(api, now(), std::move(all), std::move(buddy));
    };
    buddies.reviewMerges = [api, now](QList<BuddyMergeCandidate> candidates) {
        return proposeBuddyMerges(api, now(), std::nullopt, std::move(candidates));
    };
    buddies.accept = [api, now](QString linkId) { return acceptBuddyInvite(api, now(), std::move(linkId)); };
    buddies.exportCard = [](BuddyFiche buddy) { return exportBuddyCard(cardOfBuddy(buddy)); };
    buddies.chat = [api, now](ChatSummary chat, BuddyFiche buddy) { return openBuddyChatSheet(api, now(), chat, buddy); };
    services.groupScreens = groupsTabScreens(api, session);
    // This has to follow the assignment above, which replaces the whole set of group screens and
    // would wipe out an opener set earlier.
    services.groupScreens.scanCode = [api, now] { return scanCodeAccepted(api, now()); };
    services.mediaScreens.edit = [api, session](LogbookMedia item, QList<LogbookMedia> shown) {
        MediaEditorServices editor;
        editor.api = api;
        // The editor gets the function and not a session, so it can ask again while it stays open.
        editor.session = session;
        return showMediaEditorPage(std::move(editor), std::move(item), std::move(shown));
    };
    LogbookCatalogScreens &catalog = services.catalogScreens;
    catalog.editCategory = [api, now](CatalogGroup group) { return showCategoryEditorPage(api, now(), std::move(group)); };
    catalog.editTrip = [api, now](CatalogGroup group) { return showTripEditorPage(api, now(), std::move(group)); };
    catalog.editOperator = [api, now](DiveSchool school) {
        return showOperatorEditorPage(api, now(), std::move(school));
    };
    LogbookAddScreens &add = services.addScreens;
    // The add screens use the same editors as the edit callbacks above, but without a record to
    // start from.
    add.newCategory = [api, now] { return showCategoryEditorPage(api, now()); };
    add.newTrip = [api, now] { return showTripEditorPage(api, now()); };
    add.newOperator = [api, now] { return showOperatorEditorPage(api, now()); };
    add.newMedia = [api, session] {
        MediaEditorServices editor;
        editor.api = api;
        editor.session = session;
        return showMediaEditorPage(std::move(editor));
    };
    add.enterJoinCode = [api, now] { return scanCodeAccepted(api, now()); };
    add.showJoinCode = [api, now] { return showJoinQrSheet(api, now()); };
    // An absent list and an empty list reach the wizard as different values; nothing here turns
    // one into the other.
    services.openPrint = [api, now](std::optional<QStringList> diveIds, std::optional<QStringList> siteIds) {
        runDetached(showPrintWizardPage(api, now(), std::move(diveIds), std::move(siteIds)), "logbook print");
    };
    services.openSlideshow = [api, now](SlideshowOpening opening) {
        return showSlideshowWizardPage(api, now(), std::move(opening), shellSlideshowHooks());
    };
    // Copies the callback just set, so it must come after that assignment; placed earlier, it
    // would copy whatever the service held before.
    catalog.openSlideshow = services.openSlideshow;
    services.openStoryCard = [api, now](QString diveId) {
        runDetached(showStoryCardPage(api, std::move(diveId), now()), "logbook story card");
    };
    services.openProfileViewer = [api, session, prefs](DiveListItem dive, QString title) {
        DiveProfileViewerState::Options options;
        options.diveId = dive.id;
        options.title = std::move(title);
        // The comparison is exact: a dive with another log level gives false.
        options.professional = dive.logLevel == QLatin1String("professional");
        const LogbookPrefs *settings = prefs ? prefs() : nullptr;
        // The preferences are looked up when the viewer opens. With no function, or one that
        // returns null, the option is false.
        options.fahrenheit = settings && settings->fahrenheit();
        runDetached(showLogbookProfileViewer(api, session ? session() : Session(), std::move(options)),
                    "logbook profile viewer");
    };
}
