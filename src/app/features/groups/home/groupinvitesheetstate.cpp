/*
 * Turns a fixed list of buddy links into selectable rows, rebuilding them all from the candidates
 * and the current selection after each toggle.
 */
#include "features/groups/home/groupinvitesheetstate.h"

GroupInviteSheetState::GroupInviteSheetState(QList<BuddyLinkItem> candidates, QObject *parent)
    : ScreenState(parent)
    , m_candidates(std::move(candidates))
    , m_rows(new KeyedListModel("key", {"key", "userId", "name", "picked"}, this)) {
    rebuild();
}

void GroupInviteSheetState::toggle(const QString &userId) {
    // removeOne returns false when the id was absent, so it is appended; toggling A, B, A, A
    // leaves B, A, in picking order.
    if (!m_selection.removeOne(userId)) m_selection << userId;
    rebuild();
    Q_EMIT selectionChanged();
}

void GroupInviteSheetState::rebuild() {
    QList<QVariantMap> rows;
    for (const BuddyLinkItem &link : m_candidates) {
        // A blank name falls back to the masked email, then to the user id.
        const QString name = link.peerDisplayName.trimmed().isEmpty() ? link.peerEmailMasked.value_or(link.peerUserId)
                                                                       : link.peerDisplayName;
        rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("group-invite-peer-") + link.peerUserId},
                            {QStringLiteral("userId"), link.peerUserId},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("picked"), m_selection.contains(link.peerUserId)}};
    }
    m_rows->setRows(rows);
}
