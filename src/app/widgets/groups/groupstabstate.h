#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/grouprecords.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// The group screens the tab opens, installed by the shell; an unset one is not offered.
struct GroupsTabScreens {
    // The group's page, shown at once with the card; completes when it closes.
    std::function<QCoro::Task<>(GroupCard card)> open;
    std::function<QCoro::Task<>()> discover;
    // The editor of a new group, offering the accepted buddy links as first members.
    std::function<QCoro::Task<>(QList<BuddyLinkItem> acceptedLinks)> create;
    // The invitation notices of the group are read: the invitation was answered.
    std::function<QCoro::Task<>(QString token, QString groupId)> settleInviteNotices;
    // Asks for a join link or code and accepts it: whether one was accepted.
    std::function<QCoro::Task<bool>()> scanCode;
};

// The diver's groups as the logbook and the buddies sheet show them: invitations
// received, requests sent and the groups the diver belongs to, each in its own section.
// It shows the groups its holder hands it and asks the holder to load again after
// anything it did that may have changed them.
class GroupsTabState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that shows the groups")
    Q_PROPERTY(KeyedListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY listsChanged)
    Q_PROPERTY(bool answering READ answering NOTIFY listsChanged)
    // The holder loads or an invitation is being answered: the actions wait.
    Q_PROPERTY(bool held READ held NOTIFY listsChanged)
    Q_PROPERTY(bool inLogbook READ inLogbook CONSTANT)
    Q_PROPERTY(bool offersCreate READ offersCreate CONSTANT)
    Q_PROPERTY(bool offersDiscover READ offersDiscover CONSTANT)
    Q_PROPERTY(bool offersScan READ offersScan CONSTANT)
public:
    GroupsTabState(HttpPelarvindeApi *api, std::function<Session()> session, GroupsTabScreens screens,
                   bool inLogbook, QObject *parent = nullptr);

    KeyedListModel *rows() const { return m_rows; }
    QString countText() const;
    bool answering() const { return m_answering; }
    bool held() const { return m_holderBusy || m_answering || busy(); }
    bool inLogbook() const { return m_inLogbook; }
    bool offersCreate() const { return bool(m_screens.create); }
    bool offersDiscover() const { return bool(m_screens.discover); }
    bool offersScan() const { return bool(m_screens.scanCode); }
    const QList<GroupCard> &groups() const { return m_groups; }

    void setGroups(QList<GroupCard> groups);
    // The holder's buddy links; those accepted are offered as a new group's first members.
    void setLinks(QList<BuddyLinkItem> links);
    void setHolderBusy(bool busy);
    // The holder's load, awaited after every change the tab made.
    void setReload(std::function<QCoro::Task<>()> reload) { m_reload = std::move(reload); }
    // Something the tab opened or sent is still running and the holder loads once it ends:
    // a groups change meanwhile needs no load of its own.
    bool reloadsWhenDone() const { return m_flows > 0; }
    // Only the groups whose name, tagline or region hold the text show.
    void setSearch(const QString &text);

    // A row's own action, as Return on it: a group opens, the link discovers.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void open(const QString &groupId);
    Q_INVOKABLE void answerInvite(const QString &groupId, bool accept);
    Q_INVOKABLE void discover();
    Q_INVOKABLE void create();
    Q_INVOKABLE void scanCode();

Q_SIGNALS:
    void listsChanged();

protected:
    void rebuild();
    HttpPelarvindeApi *api() const { return m_api; }
    Session session() const { return m_session ? m_session() : Session(); }

private:
    void retranslate() override { rebuild(); }
    [[nodiscard]] QCoro::Task<> reloadHolder();
    [[nodiscard]] QCoro::Task<> afterScreen(QCoro::Task<> screen);
    [[nodiscard]] QCoro::Task<> afterScan();
    [[nodiscard]] QCoro::Task<> answerFlow(QString token, QString groupId, bool accept);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every screen
    std::function<Session()> m_session;
    GroupsTabScreens m_screens;
    bool m_inLogbook;
    std::function<QCoro::Task<>()> m_reload;
    QList<GroupCard> m_groups;
    QList<BuddyLinkItem> m_links;
    QString m_search;
    bool m_answering = false;
    int m_flows = 0; // the flows running that end with the holder's load
    bool m_holderBusy = false;
    bool m_handed = false; // groups were handed in at least once
    KeyedListModel *m_rows;
};
