#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/grouprecords.h"
#include "api/records/session.h"
#include "features/groups/cover/groupcoverpicker.h"
#include "features/groups/events/groupeventsheetstate.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// A member chat to open together with a group's page.
struct GroupChatTarget {
    QString linkId;
    QString peerName;
    QString peerUserId;
    QString peerAvatarMediaId;
};

// What the post sheet hands back.
struct GroupPostDraft {
    QString title;
    QString body;
    QString linkUrl;
    GroupCoverPick cover; // the picture chosen, if any
};

// The screens the page opens, installed by its show routine; tests put fakes in.
struct GroupPageScreens {
    // The post sheet, with the existing post's cover as the page holds it: the draft, or
    // none when closed without saving.
    std::function<QCoro::Task<std::optional<GroupPostDraft>>(QString kind, std::optional<GroupPost> existing,
                                                             std::optional<QByteArray> cover)>
        editPost;
    // How members are added: "buddy" (invite linked buddies) or "qr" (show the join code);
    // empty when closed.
    std::function<QCoro::Task<QString>()> chooseAddMembers;
    // The invite sheet over the candidates: the picked user ids in the order picked, the
    // single entry "qr" when the join code was asked for, none when closed.
    std::function<QCoro::Task<std::optional<QStringList>>(QList<BuddyLinkItem> candidates)> pickInvitees;
    // The discussion sheet of a post; completes with whether something changed there.
    std::function<QCoro::Task<bool>(GroupCard card, GroupPost post)> openThread;
    std::function<QCoro::Task<>(GroupCard card)> showQr;
    // The event sheet for a new event or an existing one, with its cover as the page holds
    // it: the draft, or none when closed.
    std::function<QCoro::Task<std::optional<GroupEventDraft>>(std::optional<GroupEvent> existing,
                                                              std::optional<QByteArray> cover)>
        editEvent;
    // Where the group's cover is chosen.
    GroupCoverScreens cover;
    // The editor of the group: "group-deleted" when it deleted the group.
    std::function<QCoro::Task<QString>(GroupCard card)> editGroup;
    // A yes/no question; completes with the answer.
    std::function<QCoro::Task<bool>(QString title, QString body, QString confirmLabel)> confirm;
    // The block question for the member's name; true to block.
    std::function<QCoro::Task<bool>(QString name)> confirmBlock;
    // How long to suspend the member: "1", "7" or "30" days, "date", "open", or empty when
    // closed.
    std::function<QCoro::Task<QString>(QString name)> chooseSuspension;
    // The day a suspension ends; none when closed.
    DatePick pickDate = showDatePicker;
    // What the last admin does instead of leaving: "delete", "transfer", or empty.
    std::function<QCoro::Task<QString>(bool canTransfer)> lastAdminChoice;
    // The member who takes over as admin; none when closed.
    std::function<QCoro::Task<std::optional<QString>>(QList<GroupMembership> candidates)> pickSuccessor;
    // Asks for the group's name and deletes it; true once deleted.
    std::function<QCoro::Task<bool>(GroupCard card)> deleteGroup;
    std::function<QCoro::Task<>()> showFrozen;
    // The local time now; the clock when unset.
    std::function<QDateTime()> now;
    std::function<QCoro::Task<>(GroupChatTarget target, QString groupId)> chat;
    std::function<void(QString text)> snack;
    std::function<void(QUrl url)> openUrl;
    std::function<void()> closePage;
};

// The home page of one group: its card, the viewer's banners, and the member, event,
// news and discussion lists. Every change is sent to the service and followed by a
// reload of the whole page.
class GroupHomePageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showGroupHomePage")
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY cardChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY cardChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY cardChanged)
    Q_PROPERTY(QString refreshError READ refreshError NOTIFY cardChanged)
    Q_PROPERTY(QString listError READ listError NOTIFY listsChanged)
    Q_PROPERTY(bool listsBusy READ listsBusy NOTIFY listsChanged)
    Q_PROPERTY(QString name READ name NOTIFY cardChanged)
    Q_PROPERTY(QString markLetter READ markLetter NOTIFY cardChanged)
    Q_PROPERTY(QString tagline READ tagline NOTIFY cardChanged)
    Q_PROPERTY(QString region READ region NOTIFY cardChanged)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY cardChanged)
    Q_PROPERTY(QString membersCount READ membersCount NOTIFY cardChanged)
    Q_PROPERTY(QString eventsCount READ eventsCount NOTIFY cardChanged)
    Q_PROPERTY(QString discussionsCount READ discussionsCount NOTIFY cardChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY cardChanged)
    Q_PROPERTY(QString aboutText READ aboutText NOTIFY cardChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY cardChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY cardChanged)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY cardChanged)
    Q_PROPERTY(bool invited READ invited NOTIFY cardChanged)
    Q_PROPERTY(bool requested READ requested NOTIFY cardChanged)
    Q_PROPERTY(bool mutedBanner READ mutedBanner NOTIFY cardChanged)
    Q_PROPERTY(QString suspendedText READ suspendedText NOTIFY cardChanged)
    Q_PROPERTY(bool answeringInvite READ answeringInvite NOTIFY flagsChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY flagsChanged)
    Q_PROPERTY(KeyedListModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString tabId READ tabId NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabIds READ tabIds NOTIFY tabChanged)
    Q_PROPERTY(KeyedListModel *members READ members CONSTANT)
    Q_PROPERTY(KeyedListModel *requests READ requests CONSTANT)
    Q_PROPERTY(KeyedListModel *blocked READ blocked CONSTANT)
    Q_PROPERTY(QString blockedTitle READ blockedTitle NOTIFY listsChanged)
    Q_PROPERTY(KeyedListModel *events READ events CONSTANT)
    Q_PROPERTY(KeyedListModel *posts READ posts CONSTANT)
    Q_PROPERTY(QString requestsTitle READ requestsTitle NOTIFY listsChanged)
    Q_PROPERTY(QString noEventsText READ noEventsText NOTIFY listsChanged)
    Q_PROPERTY(bool canCreateEvent READ canCreateEvent NOTIFY cardChanged)
    // The group's cover in the "card" picture, once fetched.
    Q_PROPERTY(QByteArray coverBytes READ coverBytes NOTIFY coverChanged)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY coverChanged)
    Q_PROPERTY(bool canChangeCover READ canChangeCover NOTIFY cardChanged)
    Q_PROPERTY(bool coverBusy READ coverBusy NOTIFY flagsChanged)
public:
    GroupHomePageState(HttpPelarvindeApi *api, std::function<Session()> session, QString groupId,
                       std::optional<GroupCard> seed, GroupPageScreens screens, QObject *parent = nullptr);
    ~GroupHomePageState() override;

    // The card of one load, or why it did not come.
    struct CardAnswer {
        std::optional<GroupCard> card;
        std::exception_ptr failure;
    };
    // The lists of one load; a list that failed is left unset and keeps what it showed.
    struct ListsAnswer {
        std::optional<QList<GroupMembership>> members;
        std::optional<QList<GroupEvent>> events;
        std::optional<QList<GroupPost>> news;
        std::optional<QList<GroupPost>> threads;
        std::optional<QList<GroupMembership>> requests;
        std::optional<QList<GroupMembership>> blocked;
        std::exception_ptr failure; // the first of the lists that say when they fail
    };

    const QString &groupId() const { return m_groupId; }
    const std::optional<GroupCard> &card() const { return m_card; }
    bool hasCard() const { return m_card.has_value(); }
    bool loading() const { return m_loading; }
    const QString &loadError() const { return m_loadError; }
    const QString &refreshError() const { return m_refreshError; }
    const QString &listError() const { return m_listError; }
    bool listsBusy() const { return m_listsBusy; }
    QString name() const { return m_card ? m_card->name : QString(); }
    QString markLetter() const;
    QString tagline() const { return m_card ? m_card->tagline.trimmed() : QString(); }
    QString region() const { return m_card ? m_card->region.trimmed() : QString(); }
    bool isPublic() const { return m_card && m_card->isPublic(); }
    QString membersCount() const { return QString::number(m_card ? m_card->membersCount : 0); }
    QString eventsCount() const { return QString::number(m_card ? m_card->eventsCount : 0); }
    QString discussionsCount() const { return QString::number(m_card ? m_card->discussionsCount : 0); }
    bool frozen() const { return m_card && m_card->frozen; }
    QString aboutText() const;
    bool isAdmin() const { return m_card && m_card->isAdmin(); }
    bool isActive() const { return m_card && m_card->isActive(); }
    bool canWrite() const;
    bool invited() const { return viewerStatus() == u"invited"; }
    bool requested() const { return viewerStatus() == u"requested"; }
    bool mutedBanner() const;
    QString suspendedText() const;
    bool answeringInvite() const { return m_answeringInvite; }
    bool leaving() const { return m_leaving; }
    KeyedListModel *tabs() const { return m_tabs; }
    int tab() const;
    void setTab(int tab);
    QString tabId() const;
    QStringList tabIds() const { return visibleTabIds(m_card); }
    KeyedListModel *members() const { return m_membersModel; }
    KeyedListModel *requests() const { return m_requestsModel; }
    KeyedListModel *blocked() const { return m_blockedModel; }
    QString blockedTitle() const;
    KeyedListModel *events() const { return m_eventsModel; }
    KeyedListModel *posts() const { return m_postsModel; }
    QString requestsTitle() const;
    QString noEventsText() const;
    bool canCreateEvent() const { return canWrite() && !frozen(); }
    const QByteArray &coverBytes() const { return m_coverBytes; }
    bool hasCover() const { return !m_coverBytes.isEmpty(); }
    bool canChangeCover() const { return isAdmin() && !frozen(); }
    bool coverBusy() const { return m_coverBusy; }

    // Whether a module is switched on for the card: on unless listed and switched off.
    static bool moduleOn(const std::optional<GroupCard> &card, const QString &id);
    // The ids of the tabs the card shows, in their fixed order.
    static QStringList visibleTabIds(const std::optional<GroupCard> &card);
    // Who of the accepted buddy links may be invited: not in the known set, in link order.
    static QList<BuddyLinkItem> inviteCandidates(const QList<BuddyLinkItem> &links, const QSet<QString> &known);

    // The end of a suspension chosen at `start`: n × 24 hours later for a number of days,
    // 23:59 local time on a picked day; both in UTC.
    static Instant suspensionEndAfterDays(const QDateTime &start, int days);
    static Instant suspensionEndOnDay(const QDate &day);

    [[nodiscard]] QCoro::Task<> load();
    void reloadFromOutside();

    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectTab(const QString &id);
    Q_INVOKABLE void answerInvite(bool accept);
    Q_INVOKABLE void answerRequest(const QString &userId, bool accept);
    // The members tab's "add members": asks how, then invites buddies or shows the code.
    Q_INVOKABLE void addMembers();
    Q_INVOKABLE void inviteBuddies();
    Q_INVOKABLE void showInviteQr();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void setRole(const QString &userId, bool admin);
    Q_INVOKABLE void moderate(const QString &userId, const QString &action);
    Q_INVOKABLE void newPost(const QString &kind);
    Q_INVOKABLE void editPost(const QString &postId);
    Q_INVOKABLE void openPost(const QString &postId);
    Q_INVOKABLE void react(const QString &postId, const QString &kind);
    Q_INVOKABLE void openLink(const QString &postId);
    Q_INVOKABLE void rsvp(const QString &eventId, const QString &status);
    Q_INVOKABLE void newEvent();
    Q_INVOKABLE void editEvent(const QString &eventId);
    Q_INVOKABLE void deleteEvent(const QString &eventId);
    Q_INVOKABLE void addEventToHorizon(const QString &eventId);
    Q_INVOKABLE void openMemberChat(const QString &userId);
    Q_INVOKABLE void editGroup();
    // Chooses the group's cover from the library or the device.
    Q_INVOKABLE void changeCover();
    Q_INVOKABLE void back();

Q_SIGNALS:
    void cardChanged();
    void listsChanged();
    void flagsChanged();
    void tabChanged();
    void coverChanged();

private:
    void retranslate() override;
    QString viewerStatus() const;
    QString token() const;
    void snack(const QString &text) const;
    void noteListError(const std::exception_ptr &error);
    // A frozen group's refusal tells the screens that show groups.
    void tellFrozen(const std::exception_ptr &failure);
    // A write's failure in the snack bar; the second also tells of a frozen group.
    RunStyle inSnack(const char *fallbackKey);
    RunStyle writeInSnack(const char *fallbackKey);
    // Runs one write: whether it went through, or none once the page closed.
    [[nodiscard]] QCoro::Task<std::optional<bool>> write(QCoro::Task<> call, RunStyle style);
    std::function<void()> ownGroupsChangeNote();
    void rebuildTabs();
    void rebuildLists();
    const GroupPost *postOf(const QString &id) const;
    const GroupMembership *memberOf(const QString &userId) const;
    QString whenText(const Instant &at) const;
    bool canManagePost(const GroupPost &post) const;
    bool canManageEvent(const GroupEvent &event) const;
    const GroupEvent *eventOf(const QString &id) const;
    [[nodiscard]] QCoro::Task<> eventFlow(QString token, GroupCard card, std::optional<GroupEvent> existing);
    [[nodiscard]] QCoro::Task<> deleteEventFlow(QString token, QString groupId, GroupEvent event);
    [[nodiscard]] QCoro::Task<> horizonFlow(QString token, QString groupId, QString eventId);
    bool lastActiveAdmin(const QString &userId) const;
    // Whether the lists should follow.
    bool applyCard(CardAnswer answer);
    void applyLists(ListsAnswer answer);
    [[nodiscard]] QCoro::Task<> loadBuddyLinks(QString token);
    [[nodiscard]] QCoro::Task<> lastAdminFlow(QString token, GroupCard card);
    [[nodiscard]] QCoro::Task<> transferFlow(QString token, GroupCard card, QList<GroupMembership> candidates);
    QDateTime localNow() const;
    [[nodiscard]] QCoro::Task<> answerInviteFlow(QString token, GroupCard card, bool accept);
    // Tells the other screens of a change this page made and reloads after on its own.
    void noteOwnGroupsChange();
    [[nodiscard]] QCoro::Task<> answerRequestFlow(QString token, QString groupId, QString userId, bool accept);
    [[nodiscard]] QCoro::Task<> inviteFlow(QString token, GroupCard card);
    [[nodiscard]] QCoro::Task<> leaveFlow(QString token, GroupCard card);
    [[nodiscard]] QCoro::Task<> roleFlow(QString token, QString groupId, QString userId, bool admin);
    [[nodiscard]] QCoro::Task<> moderateFlow(QString token, QString groupId, QString userId, QString action);
    [[nodiscard]] QCoro::Task<> addMembersFlow();
    [[nodiscard]] QCoro::Task<> postFlow(QString token, GroupCard card, QString kind, std::optional<GroupPost> existing);
    [[nodiscard]] QCoro::Task<> threadFlow(GroupCard card, GroupPost post);
    [[nodiscard]] QCoro::Task<> reactFlow(QString accessToken, QString groupId, std::optional<QString> kind, QString postId);
    [[nodiscard]] QCoro::Task<> reactCall(QString accessToken, QString groupId, std::optional<QString> kind, QString postId);
    [[nodiscard]] QCoro::Task<> thenReload(QCoro::Task<> action);
    [[nodiscard]] QCoro::Task<> editFlow(GroupCard card);
    [[nodiscard]] QCoro::Task<> reloadAfter(QCoro::Task<bool> screen);
    [[nodiscard]] QCoro::Task<> coverFlow(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<> hydrateGroupCover(QString accessToken, QString mediaId);
    [[nodiscard]] QCoro::Task<> hydrateItemCovers(QString accessToken);
    // The "card" picture of a media id fetched while the page is open; empty when none came.
    QByteArray pictureOf(const std::optional<QString> &mediaId) const;
    // Keeps the pictures that came and shows them where the page uses them: the lists are
    // laid out again once.
    void showPictures(const QHash<QString, QByteArray> &came);
    std::optional<QByteArray> shownPicture(const std::optional<QString> &mediaId) const;

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    std::function<Session()> m_session;
    QString m_groupId;
    GroupPageScreens m_screens;
    std::optional<GroupCard> m_card;
    QList<GroupMembership> m_members;
    QList<GroupEvent> m_events;
    QList<GroupPost> m_news;
    QList<GroupPost> m_threads;
    QList<GroupMembership> m_requests;
    QList<GroupMembership> m_blocked;
    QList<BuddyLinkItem> m_buddyLinks;
    QSet<QString> m_answering;
    QSet<QString> m_moderating;
    bool m_loading = true;
    bool m_listsBusy = false;
    bool m_answeringInvite = false;
    bool m_notingOwnChange = false;
    bool m_leaving = false;
    bool m_coverBusy = false;
    QByteArray m_coverBytes;
    // The "card" pictures of the group's, events' and posts' covers by media id, fetched
    // once while the page lives, and the ids on their way.
    QHash<QString, QByteArray> m_pictures;
    QSet<QString> m_picturesAsked;
    QString m_loadError;
    QString m_refreshError;
    QString m_listError;
    int m_tab = 0;
    KeyedListModel *m_tabs;
    KeyedListModel *m_membersModel;
    KeyedListModel *m_requestsModel;
    KeyedListModel *m_blockedModel;
    KeyedListModel *m_eventsModel;
    KeyedListModel *m_postsModel;
};

// Opens the page of a group, with the member chat over it once it shows when one is asked
// for; completes when the page closes. When the group's page is open already, that page
// comes to the front, reloads and opens the chat asked for, and this completes at once.
[[nodiscard]] QCoro::Task<> showGroupHomePage(HttpPelarvindeApi *api, std::function<Session()> session,
                                              QString groupId, std::optional<GroupChatTarget> initialChat = std::nullopt,
                                              std::optional<GroupCard> seed = std::nullopt);

// Marks the unread invitation notices of the group read; how many were marked.
[[nodiscard]] QCoro::Task<int> markGroupInviteNoticesRead(QString accessToken, HttpPelarvindeApi *api, QString groupId);
