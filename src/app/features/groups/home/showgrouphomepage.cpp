/*
 * Opens a group's home page and supplies the sheets, dialogs and links it can ask for.
 * showGroupHomePage fills a GroupPageScreens with callbacks, gives it to a new GroupHomePageState,
 * pushes the route with that state and waits until the route is finished. The helpers for sheets
 * and dialogs build a RouteSpec, await showRoute and turn the plain result into a typed one. Two
 * function-local statics are shared: the installed cross screens, copied on each call of
 * showGroupHomePage, and the table of open pages by group id.
 */
#include "features/groups/editor/groupeditsheetstate.h"
#include "features/groups/home/groupcrossscreens.h"
#include "features/groups/home/grouphomepagestate.h"
#include "features/groups/home/groupinvitesheetstate.h"
#include "features/groups/home/groupthreadsheetstate.h"
#include "features/groups/post/grouppostsheetstate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/signalwait.h"
#include "platform/urlopener.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/sheets/editorsheet.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

namespace {

// The functions in it stay empty until installGroupCrossScreens has run, so chat and showQr are
// tested before they are used.
GroupCrossScreens &groupCrossScreensSlot() {
    static GroupCrossScreens screens;
    return screens;
}

// One page per group: the open page's state and the route it shows in.
struct OpenGroupPage {
    // A QPointer turns null when its object is destroyed, so a leftover entry can be told from an
    // open page.
    QPointer<GroupHomePageState> state;
    QPointer<NavigatorRoute> route;
};

QHash<QString, OpenGroupPage> &groupPagesOpen() {
    static QHash<QString, OpenGroupPage> pages;
    return pages;
}

// The routes above the page close, newest first, as far as they let themselves: one that
// keeps unsaved work stays open, and so does all below it.
void bringGroupPageToFront(AppNavigator *navigator, NavigatorRoute *route) {
    while (navigator && navigator->top() && navigator->top() != route)
        if (!navigator->top()->dismiss()) return;
}

// Calls `then` once the window has drawn a frame with the item in it, while it lives; a
// window that draws nothing (hidden, minimised) calls it a moment later all the same.
void afterFirstFrame(QQuickItem *item, std::function<void()> then) {
    QQuickWindow *window = item ? item->window() : nullptr;
    // Shared by the frame signal and the timer: whichever comes first takes the function out, and
    // the other finds it empty and does nothing.
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    const auto run = [once] {
        if (!*once) return;
        // Moved out and cleared before the call, so that a nested run during call() finds nothing
        // to do. A moved-from std::function is not sure to be empty, hence the explicit nullptr.
        const auto call = std::move(*once);
        *once = nullptr;
        call();
    };
    // frameSwapped can be emitted on the render thread; with item as the context, run is queued to
    // the item's thread and is dropped if the item is destroyed first.
    if (window) QObject::connect(window, &QQuickWindow::frameSwapped, item, run, Qt::SingleShotConnection);
    QTimer::singleShot(1000, item, run);
}

RouteSpec groupSheetSpec(const QString &typeName, QObject *state, const QString &key, double heightFactor) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    // The state is passed twice: as a property for QML to read, and as ownedState because the
    // callers create it without a parent.
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = key;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = heightFactor;
    return routeSpec;
}

QCoro::Task<std::optional<GroupPostDraft>> groupPostSheet(HttpPelarvindeApi *api, Session session, QString kind,
                                                          std::optional<GroupPost> existing,
                                                          std::optional<QByteArray> cover) {
    GroupCoverStart start;
    start.bytes = std::move(cover);
    start.screens = groupCoverScreens();
    auto *state = new GroupPostSheetState(std::move(kind), std::move(existing), api,
                                          session.accessToken.value_or(QString()), std::move(start));
    const QVariant result =
        plainRouteResult(co_await showRoute(groupSheetSpec(QStringLiteral("GroupPostSheet"), state,
                                                           QStringLiteral("group-post-route"), 0.94)));
    const QVariantMap draft = result.toMap();
    // GroupPostSheetState::draft gives an empty map when the title or text is blank, so such a
    // result counts as no draft, the same as a closed sheet.
    if (draft.isEmpty()) co_return std::nullopt;
    co_return GroupPostDraft{draft.value(QStringLiteral("title")).toString(), draft.value(QStringLiteral("body")).toString(),
                             draft.value(QStringLiteral("linkUrl")).toString(), groupCoverPickOf(draft)};
}

// Has no state object, so the spec is built here instead of by groupSheetSpec. The answer is an
// empty string when the sheet closes without a result.
QCoro::Task<QString> groupAddMembersSheet() {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("GroupAddMembersSheet");
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("group-add-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = 0.72;
    co_return plainRouteResult(co_await showRoute(std::move(routeSpec))).toString();
}

QCoro::Task<std::optional<QStringList>> groupInviteSheet(QList<BuddyLinkItem> candidates) {
    auto *state = new GroupInviteSheetState(std::move(candidates));
    const QVariant result =
        plainRouteResult(co_await showRoute(groupSheetSpec(QStringLiteral("GroupInviteSheet"), state,
                                                           QStringLiteral("group-invite-route"), 0.72)));
    // Only a missing result means the sheet was closed; an empty list comes back as an empty list,
    // which the caller can tell from nullopt.
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toStringList();
}

QCoro::Task<bool> groupThreadSheet(HttpPelarvindeApi *api, std::function<Session()> session,
                                   std::function<void(QString)> snack, GroupCard card, GroupPost post) {
    // Read once, so that the comments are loaded and the sheet's actions run under the same
    // session.
    const Session now = session ? session() : Session();
    if (!now.accessToken) co_return false;
    QList<GroupComment> comments;
    // The comments are loaded before the sheet is shown, because GroupThreadSheetState builds its
    // rows once, in the constructor. A failed load shows its message, opens no sheet and returns
    // false.
    try {
        comments = (co_await api->listGroupComments(*now.accessToken, card.id, post.id)).items;
    } catch (...) {
        snack(describeFailure(std::current_exception(), "groupModerateError"));
        co_return false;
    }
    auto *state = new GroupThreadSheetState(api, now, std::move(card), std::move(post), std::move(comments), snack);
    const QVariant result = plainRouteResult(co_await showRoute(
        groupSheetSpec(QStringLiteral("GroupThreadSheet"), state, QStringLiteral("group-thread-route"), 0.92)));
    co_return result.toBool();
}

QCoro::Task<bool> groupConfirm(QString title, QString body, QString confirmLabel) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("GroupConfirmDialog");
    routeSpec.properties.insert(QStringLiteral("question"), title);
    routeSpec.properties.insert(QStringLiteral("detail"), body);
    routeSpec.properties.insert(QStringLiteral("confirmLabel"), confirmLabel);
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("group-confirm-route");
    // The value reads as AARRGGBB: alpha 0x73 is 115, and 115 / 255 is about 0.45, the same
    // dimming as behind the sheets.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    co_return plainRouteResult(co_await showRoute(std::move(routeSpec))).toBool();
}

RouteSpec groupDialogSpec(const QString &typeName, const QString &routeKey) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = routeKey;
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    return routeSpec;
}

QVariantMap groupChoice(const QString &value, const QString &key, const QString &label, const char *tone) {
    QVariantMap choice;
    choice.insert(QStringLiteral("value"), value);
    choice.insert(QStringLiteral("key"), key);
    choice.insert(QStringLiteral("label"), label);
    choice.insert(QStringLiteral("tone"), QString::fromLatin1(tone));
    return choice;
}

QString groupNamedCopy(const char *key, const QString &name) { return l10n::t(key, {{QStringLiteral("name"), name}}); }

// The route key is derived from the dialog key: "group-suspend-dialog" gives
// "group-suspend-dialog-route".
RouteSpec groupChoiceSpec(const QString &dialogKey, const QString &question, const QString &detail,
                          const QString &cancelKey, const QVariantList &choices) {
    RouteSpec routeSpec = groupDialogSpec(QStringLiteral("GroupChoiceDialog"), dialogKey + QStringLiteral("-route"));
    routeSpec.properties.insert(QStringLiteral("dialogKey"), dialogKey);
    routeSpec.properties.insert(QStringLiteral("question"), question);
    routeSpec.properties.insert(QStringLiteral("detail"), detail);
    routeSpec.properties.insert(QStringLiteral("cancelKey"), cancelKey);
    routeSpec.properties.insert(QStringLiteral("choices"), choices);
    return routeSpec;
}

// Uses the same dialog type as groupConfirm but sets its own dialog, cancel and ok keys, so the
// block question can be told from other confirmations.
RouteSpec groupBlockSpec(const QString &name) {
    RouteSpec routeSpec = groupDialogSpec(QStringLiteral("GroupConfirmDialog"), QStringLiteral("group-block-route"));
    routeSpec.properties.insert(QStringLiteral("question"), groupNamedCopy("groupBlockQ", name));
    routeSpec.properties.insert(QStringLiteral("detail"), groupNamedCopy("groupBlockBody", name));
    routeSpec.properties.insert(QStringLiteral("confirmLabel"), l10n::t("groupBlock"));
    routeSpec.properties.insert(QStringLiteral("dialogKey"), QStringLiteral("group-block-confirm"));
    routeSpec.properties.insert(QStringLiteral("cancelKey"), QStringLiteral("group-block-cancel"));
    routeSpec.properties.insert(QStringLiteral("okKey"), QStringLiteral("group-block-yes"));
    return routeSpec;
}

RouteSpec groupSuspensionSpec(const QString &name) {
    QVariantList choices;
    // The values are the day counts as text, so 7 days gives value "7" and key
    // "group-suspend-days-7". "date" and "open" are added below as values that are not numbers, so
    // code reading the answer has to check for them before converting it.
    for (const char *days : {"1", "7", "30"}) {
        const QString count = QString::fromLatin1(days);
        choices << groupChoice(count, QStringLiteral("group-suspend-days-") + count,
                               l10n::t("groupSuspendDays", {{QStringLiteral("count"), count}}), "outlined");
    }
    choices << groupChoice(QStringLiteral("date"), QStringLiteral("group-suspend-date"), l10n::t("groupSuspendPickDate"),
                           "outlined");
    choices << groupChoice(QStringLiteral("open"), QStringLiteral("group-suspend-open"), l10n::t("groupSuspendNoEnd"),
                           "outlined");
    return groupChoiceSpec(QStringLiteral("group-suspend-dialog"), groupNamedCopy("groupSuspendQ", name), QString(),
                           QStringLiteral("group-suspend-cancel"), choices);
}

RouteSpec groupLastAdminSpec(bool canTransfer) {
    QVariantList choices;
    // With nobody to hand the group to, deleting is the one choice offered besides cancel, and the
    // detail text changes to match.
    if (canTransfer)
        choices << groupChoice(QStringLiteral("transfer"), QStringLiteral("group-transfer-admin"),
                               l10n::t("groupTransferAdmin"), "filled");
    choices << groupChoice(QStringLiteral("delete"), QStringLiteral("group-last-admin-delete"), l10n::t("groupDelete"),
                           "danger");
    return groupChoiceSpec(QStringLiteral("group-last-admin-dialog"), l10n::t("errGroupLastAdmin"),
                           l10n::t(canTransfer ? "groupLastAdminLeaveBody" : "groupLastAdminAloneBody"),
                           QStringLiteral("group-last-admin-cancel"), choices);
}

// The label is the member's display name while value and key use the user id, so two members with
// the same name stay distinct.
RouteSpec groupSuccessorSpec(const QList<GroupMembership> &candidates) {
    QVariantList choices;
    for (const GroupMembership &m : candidates)
        choices << groupChoice(m.userId, QStringLiteral("group-transfer-to-") + m.userId, m.displayName, "outlined");
    return groupChoiceSpec(QStringLiteral("group-transfer-pick"), l10n::t("groupTransferPick"), QString(),
                           QStringLiteral("group-transfer-cancel"), choices);
}

QCoro::Task<QString> groupChooseOn(RouteSpec routeSpec) {
    co_return plainRouteResult(co_await showRoute(std::move(routeSpec))).toString();
}

QCoro::Task<bool> groupConfirmBlock(QString name) {
    co_return plainRouteResult(co_await showRoute(groupBlockSpec(name))).toBool();
}

QCoro::Task<QString> groupChooseSuspension(QString name) { co_return co_await groupChooseOn(groupSuspensionSpec(name)); }

QCoro::Task<QString> groupLastAdminChoice(bool canTransfer) {
    co_return co_await groupChooseOn(groupLastAdminSpec(canTransfer));
}

QCoro::Task<std::optional<QString>> groupPickSuccessor(QList<GroupMembership> candidates) {
    const QString picked = co_await groupChooseOn(groupSuccessorSpec(candidates));
    // An empty string is a dialog closed without a choice; nullopt keeps it from being taken for a
    // user id.
    if (picked.isEmpty()) co_return std::nullopt;
    co_return picked;
}

QCoro::Task<> groupOpenUrl(QUrl url, QPointer<SnackBars> snacks) {
    bool opened = false;
    try {
        // A throw and a false answer end alike, in the same message. The snack bars may be
        // destroyed while the opening is awaited, so their pointer is tested only afterwards.
        opened = co_await platform::urlOpener().openUrl(url);
    } catch (...) {
        opened = false;
    }
    if (!opened && snacks) snacks->show(l10n::t("groupOpenUrlFailed"));
}

} // namespace

QCoro::Task<std::optional<GroupEventDraft>> showGroupEventSheet(HttpPelarvindeApi *api, Session session,
                                                               std::optional<GroupEvent> existing,
                                                               std::optional<QByteArray> cover) {
    GroupEventSheetState::Screens screens;
    GroupCoverStart start;
    start.bytes = std::move(cover);
    start.screens = groupCoverScreens();
    auto *state = new GroupEventSheetState(api, std::move(session), std::move(existing), std::move(screens),
                                           std::move(start));
    const QVariantMap result = plainRouteResult(co_await showRoute(groupSheetSpec(
                                                    QStringLiteral("GroupEventSheet"), state,
                                                    QStringLiteral("group-event-route"), 0.94)))
                                   .toMap();
    // An empty map is a sheet closed without a draft, so draftFromResult sees only a filled one.
    if (result.isEmpty()) co_return std::nullopt;
    co_return GroupEventSheetState::draftFromResult(result);
}

// Replaces the whole set. Pages already open keep the copy their callbacks captured, so this has
// to run before a page opens if that page is to use the new screens.
void installGroupCrossScreens(GroupCrossScreens screens) { groupCrossScreensSlot() = std::move(screens); }

QCoro::Task<> showGroupHomePage(HttpPelarvindeApi *api, std::function<Session()> session, QString groupId,
                                std::optional<GroupChatTarget> initialChat, std::optional<GroupCard> seed) {
    // Refers to a static table, so the reference stays valid over the co_await at the end.
    auto &open = groupPagesOpen();
    AppNavigator *navigator = AppNavigator::current();
    const GroupCrossScreens cross = groupCrossScreensSlot();
    // A group whose page is open gets that page again, in front, with the chat asked for.
    if (const OpenGroupPage page = open.value(groupId); page.state && !page.state->isClosed() && page.route && page.route->isActive()) {
        bringGroupPageToFront(navigator, page.route);
        page.state->reloadFromOutside();
        if (initialChat && cross.chat)
            runDetached(cross.chat(session ? session() : Session(), *initialChat, groupId), "a member chat");
        co_return;
    }
    if (!navigator || !api) co_return;
    QPointer<SnackBars> snacks(navigator->snackBars());
    // Holds a QPointer, since the page's callbacks may run after the snack bars are gone; empty
    // texts are dropped.
    const auto snack = [snacks](QString text) {
        if (snacks && !text.isEmpty()) snacks->show(text);
    };
    // closePage needs the route, but the route is pushed only after the state that holds closePage
    // is made. The shared slot closes that gap: it is null until push fills it.
    auto route = std::make_shared<QPointer<NavigatorRoute>>();
    GroupPageScreens screens;
    // The session function is called each time the sheet is opened, so a session that changed
    // while the page was open is picked up.
    screens.editPost = [api, session](QString kind, std::optional<GroupPost> existing, std::optional<QByteArray> cover) {
        return groupPostSheet(api, session ? session() : Session(), std::move(kind), std::move(existing),
                              std::move(cover));
    };
    screens.chooseAddMembers = groupAddMembersSheet;
    screens.pickInvitees = groupInviteSheet;
    screens.editEvent = [api, session](std::optional<GroupEvent> existing, std::optional<QByteArray> cover) {
        return showGroupEventSheet(api, session ? session() : Session(), std::move(existing), std::move(cover));
    };
    screens.cover = groupCoverScreens();
    screens.openThread = [api, session, snack](GroupCard card, GroupPost post) {
        return groupThreadSheet(api, session, snack, std::move(card), std::move(post));
    };
    // Left empty when no QR screen is installed, so the page state can tell that there is none.
    if (cross.showQr)
        screens.showQr = [cross, session](GroupCard card) {
            return cross.showQr(session ? session() : Session(), card.id, card.name);
        };
    screens.confirm = groupConfirm;
    screens.confirmBlock = groupConfirmBlock;
    screens.chooseSuspension = groupChooseSuspension;
    screens.lastAdminChoice = groupLastAdminChoice;
    screens.pickSuccessor = groupPickSuccessor;
    screens.deleteGroup = [api, session](GroupCard card) {
        return confirmAndDeleteGroup(api, session ? session() : Session(), std::move(card));
    };
    screens.showFrozen = showGroupFrozenDialog;
    screens.editGroup = [api, session](GroupCard card) {
        return showEditGroupSheet(api, session ? session() : Session(), std::move(card));
    };
    if (cross.chat)
        screens.chat = [cross, session](GroupChatTarget target, QString id) {
            return cross.chat(session ? session() : Session(), std::move(target), std::move(id));
        };
    screens.snack = snack;
    screens.openUrl = [snacks](QUrl url) { runDetached(groupOpenUrl(std::move(url), snacks), "a group link"); };
    screens.closePage = [route] {
        if (*route) (*route)->close();
    };
    auto *state = new GroupHomePageState(api, session, groupId, std::move(seed), std::move(screens));
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("GroupHomePage"),
                                                {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}},
                                                QStringLiteral("group-home-route"));
    routeSpec.ownedState = state;
    const QPointer<GroupHomePageState> watched(state);
    *route = navigator->push(std::move(routeSpec));
    // Nothing was pushed, so the page is not entered in the table.
    if (!*route) co_return;
    open.insert(groupId, OpenGroupPage{watched, *route});
    // Detached, so that this coroutine can go on to the chat and to waiting for the route while
    // the load runs.
    runDetached(state->load(), "group page load");
    // The chat comes over the page once the page shows.
    if (initialChat && cross.chat) {
        // A weak copy, tested again when the frame comes: a page closed in the meantime must not
        // bring up the chat.
        const QPointer<NavigatorRoute> shown = *route;
        afterFirstFrame((*route)->item(), [cross, session, target = *initialChat, groupId, shown] {
            if (shown && shown->isActive())
                runDetached(cross.chat(session ? session() : Session(), target, groupId), "a member chat");
        });
    }
    (void)co_await platform::nextSignal(route->data(), &NavigatorRoute::finished);
    // The entry may by now belong to a newer page of the same group, which must stay listed. It is
    // removed only if it still holds this page's state or a destroyed one.
    if (open.value(groupId).state == watched || open.value(groupId).state.isNull()) open.remove(groupId);
}
