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

namespace {

GroupCrossScreens &groupCrossScreensSlot() {
    static GroupCrossScreens screens;
    return screens;
}

QHash<QString, QPointer<GroupHomePageState>> &groupPagesOpen() {
    static QHash<QString, QPointer<GroupHomePageState>> pages;
    return pages;
}

RouteSpec groupSheetSpec(const QString &typeName, QObject *state, const QString &key, double heightFactor) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = key;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = heightFactor;
    return routeSpec;
}

QCoro::Task<std::optional<GroupPostDraft>> groupPostSheet(QString kind, std::optional<GroupPost> existing) {
    auto *state = new GroupPostSheetState(std::move(kind), std::move(existing));
    const QVariant result =
        plainRouteResult(co_await showRoute(groupSheetSpec(QStringLiteral("GroupPostSheet"), state,
                                                           QStringLiteral("group-post-route"), 0.94)));
    const QVariantMap draft = result.toMap();
    if (draft.isEmpty()) co_return std::nullopt;
    co_return GroupPostDraft{draft.value(QStringLiteral("title")).toString(), draft.value(QStringLiteral("body")).toString(),
                             draft.value(QStringLiteral("linkUrl")).toString()};
}

QCoro::Task<std::optional<QStringList>> groupInviteSheet(QList<BuddyLinkItem> candidates) {
    auto *state = new GroupInviteSheetState(std::move(candidates));
    const QVariant result =
        plainRouteResult(co_await showRoute(groupSheetSpec(QStringLiteral("GroupInviteSheet"), state,
                                                           QStringLiteral("group-invite-route"), 0.72)));
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toStringList();
}

QCoro::Task<bool> groupThreadSheet(HttpPelarvindeApi *api, std::function<Session()> session,
                                   std::function<void(QString)> snack, GroupCard card, GroupPost post) {
    const Session now = session ? session() : Session();
    if (!now.accessToken) co_return false;
    QList<GroupComment> comments;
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
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    co_return plainRouteResult(co_await showRoute(std::move(routeSpec))).toBool();
}

QCoro::Task<> groupOpenUrl(QUrl url, QPointer<SnackBars> snacks) {
    bool opened = false;
    try {
        opened = co_await platform::urlOpener().openUrl(url);
    } catch (...) {
        opened = false;
    }
    if (!opened && snacks) snacks->show(l10n::t("groupOpenUrlFailed"));
}

} // namespace

void installGroupCrossScreens(GroupCrossScreens screens) { groupCrossScreensSlot() = std::move(screens); }

QCoro::Task<> showGroupHomePage(HttpPelarvindeApi *api, std::function<Session()> session, QString groupId,
                                std::optional<GroupChatTarget> initialChat, std::optional<GroupCard> seed) {
    auto &open = groupPagesOpen();
    if (!initialChat) {
        if (const QPointer<GroupHomePageState> page = open.value(groupId); page && !page->isClosed()) {
            page->reloadFromOutside();
            co_return;
        }
    }
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator || !api) co_return;
    QPointer<SnackBars> snacks(navigator->snackBars());
    const auto snack = [snacks](QString text) {
        if (snacks && !text.isEmpty()) snacks->show(text);
    };
    const GroupCrossScreens cross = groupCrossScreensSlot();
    auto route = std::make_shared<QPointer<NavigatorRoute>>();
    GroupPageScreens screens;
    screens.editPost = groupPostSheet;
    screens.pickInvitees = groupInviteSheet;
    screens.openThread = [api, session, snack](GroupCard card, GroupPost post) {
        return groupThreadSheet(api, session, snack, std::move(card), std::move(post));
    };
    if (cross.showQr)
        screens.showQr = [cross, session](GroupCard card) {
            return cross.showQr(session ? session() : Session(), card.id, card.name);
        };
    screens.confirm = groupConfirm;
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
    open.insert(groupId, state);
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("GroupHomePage"),
                                                {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}},
                                                QStringLiteral("group-home-route"));
    routeSpec.ownedState = state;
    const QPointer<GroupHomePageState> watched(state);
    *route = navigator->push(std::move(routeSpec));
    if (!*route) co_return;
    runDetached(state->load(), "group page load");
    if (initialChat && cross.chat)
        runDetached(cross.chat(session ? session() : Session(), *initialChat, groupId), "a member chat");
    (void)co_await platform::nextSignal(route->data(), &NavigatorRoute::finished);
    if (open.value(groupId) == watched || open.value(groupId).isNull()) open.remove(groupId);
}
