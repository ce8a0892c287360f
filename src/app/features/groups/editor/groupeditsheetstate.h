#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/grouprecords.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// Whether the typed text names the group: case and surrounding space aside; a blank name
// never matches.
bool groupDeleteNameMatches(const QString &typed, const QString &name);

// Creates a group (with linked buddies as its first members) or changes the name,
// tagline and visibility of one; in edit mode it leads to deleting the group.
class GroupEditSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCreateGroupSheet")
    Q_PROPERTY(bool creating READ creating CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString tagline READ tagline WRITE setTagline NOTIFY formChanged)
    Q_PROPERTY(QString visibility READ visibility WRITE setVisibility NOTIFY formChanged)
    Q_PROPERTY(KeyedListModel *buddies READ buddies CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    Q_PROPERTY(QString groupName READ groupName CONSTANT)
public:
    struct Screens {
        // The delete question: true once the name was typed and confirmed.
        std::function<QCoro::Task<bool>(QString groupName)> confirmDelete;
        std::function<QCoro::Task<>()> showFrozen;
        std::function<void(QString)> snack;
    };
    GroupEditSheetState(HttpPelarvindeApi *api, Session session, QList<BuddyLinkItem> acceptedLinks,
                        std::optional<GroupCard> group, Screens screens, QObject *parent = nullptr);

    bool creating() const { return !m_group; }
    const QString &name() const { return m_name; }
    const QString &tagline() const { return m_tagline; }
    const QString &visibility() const { return m_visibility; }
    void setName(const QString &text);
    void setTagline(const QString &text);
    void setVisibility(const QString &value);
    KeyedListModel *buddies() const { return m_buddies; }
    bool canDelete() const { return m_group && m_group->isAdmin() && !m_group->frozen; }
    QString groupName() const { return m_group ? m_group->name : QString(); }
    const QStringList &selection() const { return m_selection; }

    Q_INVOKABLE void toggleBuddy(const QString &userId);
    Q_INVOKABLE void save();
    Q_INVOKABLE void deleteGroup();

Q_SIGNALS:
    void formChanged();
    // The sheet closes: "saved", "deleted" or "frozen".
    void finished(const QString &outcome);

private:
    void rebuildBuddies();
    [[nodiscard]] QCoro::Task<> saveFlow(QString token);
    [[nodiscard]] QCoro::Task<> deleteFlow(QString token, GroupCard group);
    // The question and the delete: "deleted", or empty when nothing was deleted.
    [[nodiscard]] QCoro::Task<QString> deleteSteps(QString token, GroupCard group);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    QList<BuddyLinkItem> m_links;
    std::optional<GroupCard> m_group;
    Screens m_screens;
    QString m_name;
    QString m_tagline;
    QString m_visibility = QStringLiteral("private");
    QStringList m_selection;
    KeyedListModel *m_buddies;
};

// The editor in create mode; completes when it closes.
[[nodiscard]] QCoro::Task<> showCreateGroupSheet(HttpPelarvindeApi *api, Session session,
                                                 QList<BuddyLinkItem> acceptedLinks);
// The editor for a group; completes with "group-deleted" after a deletion, else empty.
[[nodiscard]] QCoro::Task<QString> showEditGroupSheet(HttpPelarvindeApi *api, Session session, GroupCard group);

// Asks for the group's name and deletes it; true once deleted. A frozen group shows the
// frozen dialog instead; other failures show in the snack bar.
[[nodiscard]] QCoro::Task<bool> confirmAndDeleteGroup(HttpPelarvindeApi *api, Session session, GroupCard group);
[[nodiscard]] QCoro::Task<> showGroupFrozenDialog();
