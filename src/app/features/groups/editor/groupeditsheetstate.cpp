/*
 * Runs one form that creates a group when m_group is empty and otherwise patches or deletes that
 * group. save() and deleteGroup() check what they need and start a flow, which makes its service
 * call inside act() and reports through finished(). Deleting is split: deleteSteps() asks and
 * deletes, while deleteFlow() deals with a group that turns out to be frozen. Picked buddies live
 * in m_selection, and rebuildBuddies() copies them into the rows.
 */
#include "features/groups/editor/groupeditsheetstate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"

bool groupDeleteNameMatches(const QString &typed, const QString &name) {
    const QString wanted = name.trimmed().toLower();
    // Without this, an untouched empty field would confirm the deletion of a group whose name is
    // blank.
    if (wanted.isEmpty()) return false;
    return typed.trimmed().toLower() == wanted;
}

GroupEditSheetState::GroupEditSheetState(HttpPelarvindeApi *api, Session session, QList<BuddyLinkItem> acceptedLinks,
                                         std::optional<GroupCard> group, Screens screens, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_links(std::move(acceptedLinks))
    , m_group(std::move(group))
    , m_screens(std::move(screens))
    , m_buddies(new KeyedListModel("key", {"key", "userId", "name", "picked"}, this)) {
    setFailureKey(m_group ? "save" : "groupCreate");
    if (m_group) {
        m_name = m_group->name;
        m_tagline = m_group->tagline;
        m_visibility = m_group->isPublic() ? QStringLiteral("public") : QStringLiteral("private");
        // Members are sent only by createGroup(), so editing has no buddies to offer.
        m_links.clear();
    }
    // The peer's id makes the row key and is what createGroup() receives, so a link without one
    // cannot be picked. This has to come before the rows are built.
    m_links.removeIf([](const BuddyLinkItem &l) { return l.status != u"accepted" || l.peerUserId.isEmpty(); });
    rebuildBuddies();
}

void GroupEditSheetState::setName(const QString &text) {
    if (text == m_name) return;
    m_name = text;
    Q_EMIT formChanged();
}

void GroupEditSheetState::setTagline(const QString &text) {
    if (text == m_tagline) return;
    m_tagline = text;
    Q_EMIT formChanged();
}

void GroupEditSheetState::setVisibility(const QString &value) {
    // Anything other than "public" becomes "private", so the field holds only these two values.
    const QString v = value == u"public" ? QStringLiteral("public") : QStringLiteral("private");
    if (v == m_visibility) return;
    m_visibility = v;
    Q_EMIT formChanged();
}

void GroupEditSheetState::toggleBuddy(const QString &userId) {
    // removeOne() returns false when the id was not there, and then it is added: two taps on a
    // buddy leave it unpicked.
    if (!m_selection.removeOne(userId)) m_selection << userId;
    rebuildBuddies();
}

void GroupEditSheetState::rebuildBuddies() {
    QList<QVariantMap> rows;
    for (const BuddyLinkItem &link : m_links)
        rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("group-edit-buddy-") + link.peerUserId},
                            {QStringLiteral("userId"), link.peerUserId},
                            {QStringLiteral("name"), link.peerDisplayName},
                            {QStringLiteral("picked"), m_selection.contains(link.peerUserId)}};
    m_buddies->setRows(rows);
}

void GroupEditSheetState::save() {
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty() || m_name.trimmed().isEmpty() || busy()) return;
    runDetached(saveFlow(token), "saving a group");
}

QCoro::Task<> GroupEditSheetState::saveFlow(QString token) {
    const QString name = m_name.trimmed();
    const QString tagline = m_tagline.trimmed();
    const QString visibility = m_visibility;
    // The join mode follows the visibility, "request" for public and "invite" for private, and is
    // sent only on creation; patchGroup() is not given one.
    const QString joinMode = visibility == u"public" ? QStringLiteral("request") : QStringLiteral("invite");
    const QStringList members = m_selection;
    QCoro::Task<GroupCard> call = m_group ? m_api->patchGroup(token, m_group->id, name, tagline, visibility)
                                          : m_api->createGroup(token, joinMode, members, name, tagline, visibility);
    const bool saved = co_await act(std::move(call), [](GroupCard) {});
    if (!saved) co_return;
    // The groups have changed even if the sheet closed during the call; only the signal depends on
    // it being open.
    noteGroupsChanged();
    if (!isClosed()) Q_EMIT finished(QStringLiteral("saved"));
}

void GroupEditSheetState::deleteGroup() {
    const QString token = m_session.accessToken.value_or(QString());
    // deleteSteps() calls confirmDelete without a check, and an empty std::function would throw
    // there.
    if (token.isEmpty() || !m_group || busy() || !m_screens.confirmDelete) return;
    runDetached(deleteFlow(token, *m_group), "deleting a group");
}

QCoro::Task<> GroupEditSheetState::deleteFlow(QString token, GroupCard group) {
    // Busy from the question on: the sheet offers nothing else meanwhile.
    auto frozen = std::make_shared<bool>(false);
    RunStyle inSnack{true, "groups", [this](const QString &text) {
                         if (m_screens.snack) m_screens.snack(text);
                     }};
    // The flag is shared because this lambda moves away with the style, while the flow still reads
    // the flag after act().
    inSnack.takesFailure = [frozen](const std::exception_ptr &failure) {
        *frozen = failureCode(failure) == QLatin1String("group_frozen");
        return *frozen;
    };
    std::function<void(QString)> done = [this](QString outcome) {
        // An empty outcome means nothing was deleted, after a refused question for instance, and
        // the sheet stays open.
        if (!outcome.isEmpty()) Q_EMIT finished(outcome);
    };
    QCoro::Task<QString> steps = deleteSteps(std::move(token), std::move(group));
    const bool deleted = co_await act(std::move(steps), std::move(done), std::move(inSnack));
    // Past this line the delete has failed with group_frozen; the other endings stop here.
    if (deleted || !*frozen) co_return;
    // Frozen meanwhile: the diver is told so, and the sheet closes.
    noteGroupsChanged();
    if (m_screens.showFrozen) {
        QCoro::Task<> told = m_screens.showFrozen();
        if (!co_await whileOpen(std::move(told))) co_return;
    }
    Q_EMIT finished(QStringLiteral("frozen"));
}

QCoro::Task<QString> GroupEditSheetState::deleteSteps(QString token, GroupCard group) {
    // A group already known as frozen gets the notice without a question. The empty outcome keeps
    // the sheet open, unlike the "frozen" that deleteFlow() sends when the service refuses.
    if (group.frozen) {
        if (m_screens.showFrozen) {
            QCoro::Task<> told = m_screens.showFrozen();
            (void)co_await whileOpen(std::move(told));
        }
        co_return QString();
    }
    QCoro::Task<bool> asking = m_screens.confirmDelete(group.name);
    const std::optional<bool> confirmed = co_await whileOpen(std::move(asking));
    // No value means the sheet closed under the question, and false means the user declined.
    if (!confirmed || !*confirmed) co_return QString();
    // Taken before the wait: the snack tells of the delete even when the sheet went.
    const std::function<void(QString)> snack = m_screens.snack;
    // A failure leaves through here to act(), so neither the groups' change nor the snack is
    // announced for it.
    co_await m_api->deleteGroup(token, group.id);
    noteGroupsChanged();
    if (snack) snack(l10n::t("groupDeleted"));
    co_return QStringLiteral("deleted");
}
