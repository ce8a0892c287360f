/*
 * Shows the group editor and its dialogs as routes and turns their results into plain values.
 * groupEditorSheet() hands the dialogs to GroupEditSheetState as callbacks, so the state can ask
 * and tell without knowing about routes. confirmAndDeleteGroup() puts the same question without
 * the editor and therefore sorts the failures itself.
 */
#include "features/groups/editor/groupdeletedialogstate.h"
#include "features/groups/editor/groupeditsheetstate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

namespace {

RouteSpec groupEditorDialogSpec(const QString &typeName, const QString &key) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = key;
    // The colour is read as alpha, red, green, blue: alpha 0x73 is 115 of 255, about 0.45, the
    // same dimming as behind the editor sheet.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    return routeSpec;
}

QCoro::Task<bool> groupEditorConfirmDelete(QString groupName) {
    auto *state = new GroupDeleteDialogState(std::move(groupName));
    RouteSpec routeSpec = groupEditorDialogSpec(QStringLiteral("GroupDeleteDialog"), QStringLiteral("group-delete-route"));
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.ownedState = state;
    // toBool() on an empty result is false, so the deletion needs an explicit yes.
    co_return plainRouteResult(co_await showRoute(std::move(routeSpec))).toBool();
}

QCoro::Task<> groupEditorFrozen() {
    (void)co_await showRoute(groupEditorDialogSpec(QStringLiteral("GroupFrozenDialog"), QStringLiteral("group-frozen-route")));
}

QCoro::Task<QString> groupEditorSheet(HttpPelarvindeApi *api, Session session, QList<BuddyLinkItem> links,
                                      std::optional<GroupCard> group) {
    GroupEditSheetState::Screens screens;
    // The state calls this one unchecked once deletion starts, so it has to be set.
    screens.confirmDelete = groupEditorConfirmDelete;
    screens.showFrozen = groupEditorFrozen;
    screens.snack = [](QString text) { showSnackBar(text); };
    auto *state = new GroupEditSheetState(api, std::move(session), std::move(links), std::move(group), screens);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("GroupEditSheet");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("group-edit-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    co_return plainRouteResult(co_await showRoute(std::move(routeSpec))).toString();
}

} // namespace

QCoro::Task<> showCreateGroupSheet(HttpPelarvindeApi *api, Session session, QList<BuddyLinkItem> acceptedLinks) {
    (void)co_await groupEditorSheet(api, std::move(session), std::move(acceptedLinks), std::nullopt);
}

QCoro::Task<QString> showEditGroupSheet(HttpPelarvindeApi *api, Session session, GroupCard group) {
    // The editor clears the links when it is given a group, so there are none worth passing.
    QList<BuddyLinkItem> noLinks;
    co_return co_await groupEditorSheet(api, std::move(session), std::move(noLinks), std::move(group));
}

QCoro::Task<> showGroupFrozenDialog() { co_await groupEditorFrozen(); }

QCoro::Task<bool> confirmAndDeleteGroup(HttpPelarvindeApi *api, Session session, GroupCard group) {
    // The card already says frozen, so neither the question nor the service call is made.
    if (group.frozen) {
        co_await groupEditorFrozen();
        co_return false;
    }
    const bool confirmed = co_await groupEditorConfirmDelete(group.name);
    if (!confirmed || !api || !session.accessToken) co_return false;
    // co_await is not allowed inside a catch block, so the failure is carried out of it and the
    // frozen dialog can be awaited below.
    std::exception_ptr failure;
    try {
        co_await api->deleteGroup(*session.accessToken, group.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        noteGroupsChanged();
        showSnackBar(l10n::t("groupDeleted"));
        co_return true;
    }
    if (failureCode(failure) == QLatin1String("group_frozen")) {
        // The card passed in did not say frozen, so the groups are marked as changed before the
        // dialog holds up this flow.
        noteGroupsChanged();
        co_await groupEditorFrozen();
        co_return false;
    }
    // The remaining failures are only described to the user; the groups are not marked as changed.
    showSnackBar(describeFailure(failure, "groups"));
    co_return false;
}
