#pragma once

#include "api/records/buddyrecords.h"
#include "root/keyedlistmodel.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The choice of linked buddies a dive is sent to: the accepted links with a peer, ticked
// in an order that the result keeps. It sends nothing itself.
class BuddySharePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by pickBuddyShareTargets")
    // Each row: peerUserId, name, ticked; keyed, so that a tick keeps the boxes and the focus.
    Q_PROPERTY(KeyedListModel *rows READ rowModel CONSTANT)
    Q_PROPERTY(bool hasEligible READ hasEligible CONSTANT)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool afterSave READ afterSave CONSTANT)
    Q_PROPERTY(bool askAfterSave READ askAfterSave WRITE setAskAfterSave NOTIFY askAfterSaveChanged)
public:
    BuddySharePickerState(const QList<BuddyLinkItem> &links, bool afterSave, bool askAfterSave,
                          std::function<void(bool)> onAskAfterSaveChanged, QObject *parent = nullptr);

    static bool eligible(const BuddyLinkItem &link);

    QVariantList rows() const;
    KeyedListModel *rowModel() const { return m_rowModel; }
    bool hasEligible() const { return !m_links.isEmpty(); }
    bool canSend() const { return !m_selected.isEmpty(); }
    bool afterSave() const { return m_afterSave; }
    bool askAfterSave() const { return m_askAfterSave; }
    void setAskAfterSave(bool ask);
    QStringList selected() const { return m_selected; }

    Q_INVOKABLE void setTicked(const QString &peerUserId, bool ticked);
    Q_INVOKABLE QStringList selectedIds() const { return m_selected; }

Q_SIGNALS:
    void changed();
    void askAfterSaveChanged();

private:
    QList<BuddyLinkItem> m_links;
    QStringList m_selected;
    bool m_afterSave;
    bool m_askAfterSave;
    std::function<void(bool)> m_onAskAfterSaveChanged;
    KeyedListModel *m_rowModel;
};

struct BuddyShareOptions {
    bool afterSave = false;   // opened after a new dive was saved: shows the ask-again switch
    bool askAfterSave = true; // the switch's starting position
    std::function<void(bool)> onAskAfterSaveChanged;
};

// Asks which linked buddies get the dive; the peer user ids in tick order, or nothing
// when skipped or dismissed (also when no buddy is eligible).
[[nodiscard]] QCoro::Task<std::optional<QStringList>> pickBuddyShareTargets(QList<BuddyLinkItem> links,
                                                                            BuddyShareOptions options);
