/*
 * Keeps the text typed to confirm a group's deletion and compares it with the group's name by the
 * editor's own rule.
 */
#include "features/groups/editor/groupdeletedialogstate.h"

#include "features/groups/editor/groupeditsheetstate.h"
#include "l10n/uicopy.h"

GroupDeleteDialogState::GroupDeleteDialogState(QString groupName, QObject *parent)
    : ScreenState(parent)
    , m_name(std::move(groupName)) {}

QString GroupDeleteDialogState::title() const {
    return l10n::t("groupDeleteQ", {{QStringLiteral("name"), m_name}});
}

void GroupDeleteDialogState::setTyped(const QString &text) {
    if (text == m_typed) return;
    m_typed = text;
    Q_EMIT typedChanged();
}

// Worked out on each read, so there is no stored answer to go stale.
bool GroupDeleteDialogState::matches() const { return groupDeleteNameMatches(m_typed, m_name); }
