#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/chatrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/session.h"
#include "api/records/sharerecords.h"
#include "api/records/siterecords.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"
#include "widgets/groups/groupstabstate.h"

#include <QPointer>

#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class HttpPelarvindeApi;

// What the buddies sheet opens of screens built beside it, replaceable in tests.
struct BuddiesSheetHooks {
    // The join-code prompt: completes with whether a code was accepted.
    std::function<QCoro::Task<bool>()> scanCode;
    // The join-code sheet for a buddy link; completes when it closes.
    std::function<QCoro::Task<>()> showQr;
    // Accepting an inbound link request and the merge walk that follows.
    std::function<QCoro::Task<>(QString linkId)> acceptInvite;
    // What the groups tab opens.
    GroupsTabScreens groups;
};

// Whom a chat row of the sheet opens the chat with.
struct BuddyChatOpening {
    QString linkId; // empty for a share without a chat link
    QString peerName;
    QString peerUserId;
    QString disclosureId;
    std::optional<QByteArray> peerAvatar;
    QString peerAvatarMediaId;
};
// The chat screen, installed by the shell; without one the chat rows open nothing.
void setBuddyChatOpener(std::function<QCoro::Task<>(BuddyChatOpening)> opener);
// The group screens of the groups tab, installed by the shell; without them the tab opens
// none.
void setBuddiesGroupScreens(GroupsTabScreens screens);

// The buddies sheet: link requests, the linked buddies and the two ways to link by join
// code on its first tab; on its second what the diver shares with linked buddies; on its
// third, with the session's groups, the diver's groups.
class BuddiesSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showBuddiesSheet")
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool canShowQr READ canShowQr CONSTANT)
    Q_PROPERTY(bool loadedOnce READ loadedOnce NOTIFY listsChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY listsChanged)
    Q_PROPERTY(bool hasAccepted READ hasAccepted NOTIFY listsChanged)
    Q_PROPERTY(bool chatEmpty READ chatEmpty NOTIFY listsChanged)
    Q_PROPERTY(bool offersSites READ offersSites NOTIFY listsChanged)
    Q_PROPERTY(bool opensChats READ opensChats CONSTANT)
    Q_PROPERTY(bool showsGroups READ showsGroups CONSTANT)
    Q_PROPERTY(GroupsTabState *groups READ groups CONSTANT)
    Q_PROPERTY(KeyedListModel *inbound READ inbound CONSTANT)
    Q_PROPERTY(KeyedListModel *chats READ chats CONSTANT)
    Q_PROPERTY(KeyedListModel *grantees READ grantees CONSTANT)
    Q_PROPERTY(KeyedListModel *shareDives READ shareDives CONSTANT)
    Q_PROPERTY(KeyedListModel *shareSites READ shareSites CONSTANT)
    Q_PROPERTY(KeyedListModel *shared READ shared CONSTANT)
public:
    // Dives offered one by one on the share tab.
    static constexpr int divesOffered = 40;

    BuddiesSheetState(HttpPelarvindeApi *api, Session session, int initialTab, BuddiesSheetHooks hooks,
                      QObject *parent = nullptr);
    ~BuddiesSheetState() override;

    int tab() const { return m_tab; }
    void setTab(int tab);
    const QString &notice() const { return m_notice; }
    bool canShowQr() const { return m_session.emailVerified; }
    bool showsGroups() const { return m_session.groups; }
    GroupsTabState *groups() const { return m_groupsTab; }
    bool loadedOnce() const { return m_loadedOnce; }
    // Links or shares to show: a load running then keeps them in view.
    bool hasContent() const { return !m_links.isEmpty() || !m_shares.isEmpty(); }
    bool hasAccepted() const;
    bool chatEmpty() const;
    bool offersSites() const;
    KeyedListModel *inbound() const { return m_inbound; }
    KeyedListModel *chats() const { return m_chats; }
    KeyedListModel *grantees() const { return m_grantees; }
    KeyedListModel *shareDives() const { return m_shareDives; }
    KeyedListModel *shareSites() const { return m_shareSites; }
    KeyedListModel *shared() const { return m_shared; }
    const QStringList &selectedGrantees() const { return m_selectedGrantees; }
    const QStringList &selectedDives() const { return m_selectedDives; }
    const QStringList &selectedSites() const { return m_selectedSites; }

    // The sheet's load, in order: links (shown at once), chats, shares, dives, sites and,
    // with the session's groups, the groups.
    [[nodiscard]] QCoro::Task<> reload();
    Q_INVOKABLE void refresh();

    bool opensChats() const;
    // A row of the chat list: its chat opens, and the sheet reloads once it closed.
    Q_INVOKABLE void openChat(const QString &key);
    [[nodiscard]] QCoro::Task<> openChatThenReload(BuddyChatOpening opening);

    Q_INVOKABLE void scanCode();
    Q_INVOKABLE void showQr();
    Q_INVOKABLE void accept(const QString &linkId);
    Q_INVOKABLE void decline(const QString &linkId);

    Q_INVOKABLE void toggleGrantee(const QString &userId);
    Q_INVOKABLE void toggleDive(const QString &diveId);
    Q_INVOKABLE void toggleSite(const QString &siteId);
    Q_INVOKABLE void shareAll() { share(true); }
    Q_INVOKABLE void shareSelected() { share(false); }
    Q_INVOKABLE void stopDive(const QString &diveId, const QString &userId);
    Q_INVOKABLE void stopSite(const QString &siteId, const QString &userId);
    Q_INVOKABLE void closeSheet() { close(); }

    // Runs one write: busy, error and notice cleared, the ok text shown, the sheet reloaded.
    [[nodiscard]] QCoro::Task<> run(QCoro::Task<> action, QString okText);

Q_SIGNALS:
    void tabChanged();
    void noticeChanged();
    void listsChanged();

private:
    struct Loaded;
    void retranslate() override { rebuild(); }
    void setNotice(const QString &text);
    int lastTab() const { return m_session.groups ? 3 : 2; }
    void applyLinks(QList<BuddyLinkItem> links);
    void apply(const Loaded &loaded);
    void rebuild();
    void share(bool all);
    [[nodiscard]] QCoro::Task<> scanThenReload();
    [[nodiscard]] QCoro::Task<> showQrSheet();
    [[nodiscard]] static QCoro::Task<Loaded> fetch(QPointer<BuddiesSheetState> self, HttpPelarvindeApi *api,
                                                   QString token, bool withGroups);
    [[nodiscard]] QCoro::Task<> shareWrite(QStringList dives, QStringList grantees, bool all, QStringList sites);
    QList<BuddyLinkItem> accepted() const;

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    BuddiesSheetHooks m_hooks;
    int m_tab = 1;
    QString m_notice;
    bool m_loadedOnce = false;
    bool m_scanning = false; // a code entry runs, and the sheet loads once it ends
    QList<BuddyLinkItem> m_links;
    QList<ChatSummary> m_chatList;
    QList<ShareBuddyGroup> m_shares;
    QList<DiveListItem> m_dives;
    QList<UserSite> m_sites;
    QStringList m_selectedGrantees;
    QStringList m_selectedDives;
    QStringList m_selectedSites;
    KeyedListModel *m_inbound;
    KeyedListModel *m_chats;
    KeyedListModel *m_grantees;
    KeyedListModel *m_shareDives;
    KeyedListModel *m_shareSites;
    KeyedListModel *m_shared;
    GroupsTabState *m_groupsTab;
};

// Opens the buddies sheet on the current navigator; completes when it closes.
[[nodiscard]] QCoro::Task<> showBuddiesSheet(HttpPelarvindeApi *api, Session session, int initialTab = 1);
