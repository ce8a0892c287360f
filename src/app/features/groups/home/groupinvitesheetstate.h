/*
 * Keeps the buddies on offer, the ids picked from them and a row model that QML shows through
 * candidates. canSend follows the picked list and QML rereads it on selectionChanged, so a change
 * to m_selection has to be followed by that signal.
 */
#pragma once

#include "api/records/buddyrecords.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>

// The choice of linked buddies to invite to a group, kept in the order they were picked.
class GroupInviteSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the group page")
    Q_PROPERTY(KeyedListModel *candidates READ candidates CONSTANT)
    Q_PROPERTY(bool hasCandidates READ hasCandidates CONSTANT)
    Q_PROPERTY(bool canSend READ canSend NOTIFY selectionChanged)
public:
    explicit GroupInviteSheetState(QList<BuddyLinkItem> candidates, QObject *parent = nullptr);

    KeyedListModel *candidates() const { return m_rows; }
    // Declared CONSTANT, so QML does not expect it to change; m_candidates must stay as
    // constructed.
    bool hasCandidates() const { return !m_candidates.isEmpty(); }
    bool canSend() const { return !m_selection.isEmpty(); }
    const QStringList &selection() const { return m_selection; }

    Q_INVOKABLE void toggle(const QString &userId);
    Q_INVOKABLE QStringList picked() const { return m_selection; }

Q_SIGNALS:
    void selectionChanged();

private:
    void rebuild();

    QList<BuddyLinkItem> m_candidates;
    QStringList m_selection;
    KeyedListModel *m_rows;
};
