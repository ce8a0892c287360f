/*
 * Drives one group's page: it fetches the card, then the lists the card allows, turns them into
 * rows and carries out the viewer's actions. Data runs from load() through applyCard() and
 * applyLists() into stored records, from which rebuildLists() lays out the rows; pictures follow
 * later. An action checks its conditions in a plain method, then runs a detached coroutine that
 * may ask, write and reload. The constructor itself loads nothing; retry(), reloadFromOutside() or
 * a change of groups elsewhere does. The page may close during a wait, so flows go on when
 * whileOpen() gives a value.
 */
#include "features/groups/home/grouphomepagestate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "data/coordinates.h"
#include "data/dateformat.h"
#include "features/groups/post/grouplinks.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"

#include <algorithm>
#include <QUrl>
#include <vector>

using l10n::t;

namespace {

// Builds one row from pairs of key and value. The keys have to match the role names in the lists
// just below, which the models are made with, so a new value in rebuildTabs() or rebuildLists()
// needs its role there too.
QVariantMap groupHomeRow(std::initializer_list<std::pair<const char *, QVariant>> values) {
    QVariantMap row;
    for (const auto &[key, value] : values)
        row.insert(QString::fromLatin1(key), value);
    return row;
}

QList<QByteArray> groupTabRoles() { return {"key", "tabId", "title"}; }
QList<QByteArray> groupMemberRoles() {
    return {"key", "userId", "name", "initial", "isAdmin", "isSelf", "muted", "suspended", "canRole", "roleLabel",
            "roleEnabled", "canModerate", "busy", "canChat"};
}
QList<QByteArray> groupRequestRoles() { return {"key", "userId", "name", "initial", "busy"}; }
QList<QByteArray> groupBlockedRoles() { return {"key", "userId", "name", "initial", "busy"}; }
QList<QByteArray> groupEventRoles() {
    return {"key", "eventId", "title", "when", "place", "body", "yes", "maybe", "no", "rsvp", "canRsvp", "canManage",
            "hasSite", "showActions", "cover", "hasCover"};
}
QList<QByteArray> groupPostRoles() {
    return {"key", "postId", "title", "meta", "body", "lastText", "lastWhen", "link", "heart", "thumb", "wow",
            "comments", "reaction", "canManage", "canReact", "discussion", "cover", "hasCover"};
}

// Surrounding blanks are dropped first, so " anna" gives "A"; a blank name gives "?" so that the
// mark is not left empty.
QString groupInitial(const QString &name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

// A text with the member's name in it; kept out of the coroutines, where GCC trips over
// braced lists of literals.
QString groupNamedText(const char *key, const QString &name) {
    return t(key, {{QStringLiteral("name"), name}});
}

// The place text and, when both are known, the coordinates with four decimals.
QString groupEventPlaceLine(const GroupEvent &e) {
    // Gathering the parts first keeps the separator out when one is missing: a place without
    // coordinates shows just its text, and an event with neither gives an empty line. A lone
    // latitude or longitude is left out.
    QStringList parts;
    if (!e.placeText.trimmed().isEmpty()) parts << e.placeText.trimmed();
    if (e.latitude && e.longitude) parts << formatCoord(*e.latitude, 4) + QStringLiteral(", ") + formatCoord(*e.longitude, 4);
    return parts.join(QStringLiteral(" · "));
}

// An action not compared here gets the unblock text, which is how "unblock" itself finds it, so a
// new action needs a line of its own.
const char *groupModerationDoneKey(const QString &action) {
    if (action == u"mute") return "groupModDone_mute";
    if (action == u"unmute") return "groupModDone_unmute";
    if (action == u"suspend") return "groupModDone_suspend";
    if (action == u"unsuspend") return "groupModDone_unsuspend";
    if (action == u"block") return "groupModDone_block";
    return "groupModDone_unblock";
}

// A wait's value, or the failure it ended with.
template <typename T> struct GroupFetched {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Turns a task that may throw into one that ends normally, with the exception kept as a value.
// groupPageLists() can so await several running tasks one after another, and a failure in the
// first does not throw past the others still to be collected.
template <typename T> QCoro::Task<GroupFetched<T>> groupFetched(QCoro::Task<T> task) {
    GroupFetched<T> out;
    try {
        out.value.emplace(co_await std::move(task));
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

// The three overloads give groupTake() one way to reach the rows, whether the service answers with
// a plain list or with a page around it.
template <typename T> const QList<T> &groupItems(const QList<T> &list) { return list; }
template <typename T> const QList<T> &groupItems(const GroupPaged<T> &page) { return page.items; }
const QList<GroupMembership> &groupItems(const GroupMemberListPage &page) { return page.items; }

// The rows of a list that came; the first failure noted where it is asked for.
template <typename Got, typename Rows>
void groupTake(const GroupFetched<Got> &got, std::optional<Rows> &rows, std::exception_ptr *failure) {
    // A list that failed leaves rows unset, which applyLists() reads as keep what is shown. The
    // first failure stays, so one message stands for several; a null failure pointer drops the
    // failure without a word.
    if (got.value) rows = groupItems(*got.value);
    if (failure && got.failure && !*failure) *failure = got.failure;
}

QCoro::Task<GroupHomePageState::CardAnswer> groupPageCard(HttpPelarvindeApi *api, QString accessToken,
                                                          QString groupId) {
    // The failure travels in the answer instead of being thrown, so that applyCard() can choose
    // between an error for the whole page, a line beside the old card and closing the page.
    GroupFetched<GroupCard> got = co_await groupFetched(api->getGroup(accessToken, groupId));
    co_return GroupHomePageState::CardAnswer{std::move(got.value), got.failure};
}

// The lists the card offers, side by side; a suspended member sees none.
QCoro::Task<GroupHomePageState::ListsAnswer> groupPageLists(HttpPelarvindeApi *api, QString accessToken,
                                                            GroupCard card) {
    using Answer = GroupHomePageState::ListsAnswer;
    Answer out;
    // Lists set to empty differ from unset ones: they clear the rows the page still holds from
    // before the suspension, where unset ones would keep them. No call goes out.
    if (card.isSuspended()) {
        out.members.emplace();
        out.events.emplace();
        out.news.emplace();
        out.threads.emplace();
        out.requests.emplace();
        out.blocked.emplace();
        co_return out;
    }
    const std::optional<GroupCard> held = card;
    const auto on = [&held](const char *module) {
        return GroupHomePageState::moduleOn(held, QString::fromLatin1(module));
    };
    const bool admin = card.isActive() && card.isAdmin();
    // A QCoro task starts running when it is made, so filling these optionals sets the calls going
    // together, and the awaits further down collect the answers. An optional left empty marks a
    // list that was not asked for. For example, when events fails and news brings three posts,
    // out.events stays unset, out.news holds the three and out.failure holds the failure of the
    // events.
    std::optional<QCoro::Task<GroupFetched<GroupMemberListPage>>> members;
    std::optional<QCoro::Task<GroupFetched<GroupPaged<GroupEvent>>>> events;
    std::optional<QCoro::Task<GroupFetched<GroupPaged<GroupPost>>>> news, threads;
    std::optional<QCoro::Task<GroupFetched<QList<GroupMembership>>>> requests, blocked;
    if (card.isActive() && on("members")) members.emplace(groupFetched(api->listGroupMembers(accessToken, card.id)));
    if (on("events")) events.emplace(groupFetched(api->listGroupEvents(accessToken, card.id)));
    if (on("news")) news.emplace(groupFetched(api->listGroupPosts(accessToken, card.id, QStringLiteral("news"))));
    if (on("discussions"))
        threads.emplace(groupFetched(api->listGroupPosts(accessToken, card.id, QStringLiteral("discussion"))));
    // Requests and blocked members are asked for on behalf of an active admin alone. For others
    // they end as empty lists, which also clears the rows of someone who has just lost the role.
    if (admin) {
        requests.emplace(groupFetched(api->listGroupRequests(accessToken, card.id)));
        blocked.emplace(groupFetched(api->listGroupBlocked(accessToken, card.id)));
    }
    // A list switched off shows empty; one that fails keeps its rows.
    if (members) {
        const GroupFetched<GroupMemberListPage> got = co_await std::move(*members);
        groupTake(got, out.members, &out.failure);
    } else {
        out.members.emplace();
    }
    if (events) {
        const GroupFetched<GroupPaged<GroupEvent>> got = co_await std::move(*events);
        groupTake(got, out.events, &out.failure);
    } else {
        out.events.emplace();
    }
    if (news) {
        const GroupFetched<GroupPaged<GroupPost>> got = co_await std::move(*news);
        groupTake(got, out.news, &out.failure);
    } else {
        out.news.emplace();
    }
    if (threads) {
        const GroupFetched<GroupPaged<GroupPost>> got = co_await std::move(*threads);
        groupTake(got, out.threads, &out.failure);
    } else {
        out.threads.emplace();
    }
    // The requests and the blocked are a convenience: a failure says nothing.
    if (requests) {
        const GroupFetched<QList<GroupMembership>> got = co_await std::move(*requests);
        groupTake(got, out.requests, nullptr);
    } else {
        out.requests.emplace();
    }
    if (blocked) {
        const GroupFetched<QList<GroupMembership>> got = co_await std::move(*blocked);
        groupTake(got, out.blocked, nullptr);
    } else {
        out.blocked.emplace();
    }
    co_return out;
}

// The pictures start at once (the media cache keeps to its own limit of fetches); those that
// came, once all have answered. A picture that does not come is left out; the card shows its
// plain fill.
QCoro::Task<QHash<QString, QByteArray>> groupCardPictures(HttpPelarvindeApi *api, QString accessToken,
                                                          QStringList ids) {
    // The tasks stand in the same order as ids, so the answer at index i belongs to the picture at
    // index i. A picture of no bytes is dropped like one that did not come.
    std::vector<QCoro::Task<std::optional<QByteArray>>> fetches;
    for (const QString &id : std::as_const(ids))
        fetches.push_back(api->getMediaBytesOrNone(accessToken, id, QStringLiteral("card")));
    QHash<QString, QByteArray> came;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const std::optional<QByteArray> bytes = co_await std::move(fetches[size_t(i)]);
        if (bytes && !bytes->isEmpty()) came.insert(ids.at(i), *bytes);
    }
    co_return came;
}

} // namespace

// Marks the invitation notices of one group as read and tells how many it managed. A failed
// listing gives 0 and a failed mark is passed over, so a caller can run it after its real work
// without handling a failure of the service. A notice without a group id matches nothing, not even
// an empty groupId.
QCoro::Task<int> markGroupInviteNoticesRead(QString accessToken, HttpPelarvindeApi *api, QString groupId) {
    QList<AppNotification> notices;
    try {
        notices = co_await api->listNotifications(accessToken, true);
    } catch (...) {
        co_return 0;
    }
    int marked = 0;
    for (const AppNotification &n : notices) {
        if (n.kind != u"group_invite") continue;
        const QString id = n.groupId().value_or(QString());
        if (id.isEmpty() || id != groupId) continue;
        try {
            co_await api->markNotificationRead(accessToken, n.id);
            ++marked;
        } catch (...) {
        }
    }
    co_return marked;
}

namespace {

// The writes of the page's actions, each one call or a short run of calls; they touch no
// page, which may be gone once they answer.

QCoro::Task<> groupAnswerInvite(HttpPelarvindeApi *api, QString accessToken, QString groupId, bool accept,
                                std::function<void()> noteChange) {
    // The answer must go through before anything else happens: if it throws, the notices stay as
    // they are and no other screen is told. A failure among the notices does not stop noteChange,
    // since the answer is given by then.
    if (accept)
        (void)co_await api->acceptGroupInvite(accessToken, groupId);
    else
        co_await api->rejectGroupInvite(accessToken, groupId);
    (void)co_await markGroupInviteNoticesRead(accessToken, api, groupId);
    noteChange();
}

QCoro::Task<> groupAnswerRequest(HttpPelarvindeApi *api, QString accessToken, QString groupId, QString userId,
                                 bool accept) {
    if (accept)
        (void)co_await api->acceptGroupRequest(accessToken, groupId, userId);
    else
        co_await api->rejectGroupRequest(accessToken, groupId, userId);
}

// The members the service knows of; none when it cannot say, and the page's own list stands in.
QCoro::Task<QSet<QString>> groupMemberIdsOrNone(HttpPelarvindeApi *api, QString accessToken, QString groupId) {
    try {
        co_return co_await api->listGroupMemberIds(accessToken, groupId);
    } catch (...) {
        co_return QSet<QString>();
    }
}

QCoro::Task<> groupInvite(HttpPelarvindeApi *api, QString accessToken, QString groupId, QString userId) {
    (void)co_await api->inviteGroupMember(accessToken, groupId, userId);
}

// The successor is made admin first, so the group is never left without one.
QCoro::Task<> groupHandOver(HttpPelarvindeApi *api, QString accessToken, QString groupId, QString successor,
                            std::function<void()> noteChange) {
    // These are two separate calls with no undo between them: when leaving fails after the role
    // was given, the successor is already admin and the user is still in the group.
    const QString role = QStringLiteral("admin");
    (void)co_await api->setGroupMemberRole(accessToken, groupId, role, successor);
    co_await api->leaveGroup(accessToken, groupId);
    noteChange();
}

QCoro::Task<> groupSetRole(HttpPelarvindeApi *api, QString accessToken, QString groupId, QString userId, bool admin) {
    const QString role = admin ? QStringLiteral("admin") : QStringLiteral("member");
    (void)co_await api->setGroupMemberRole(accessToken, groupId, role, userId);
}

QCoro::Task<> groupModerate(HttpPelarvindeApi *api, QString accessToken, QString action, QString groupId,
                            std::optional<Instant> end, QString userId) {
    (void)co_await api->moderateGroupMember(accessToken, action, groupId, end, userId);
}

QCoro::Task<> groupWritePost(HttpPelarvindeApi *api, QString accessToken, QString groupId, QString kind,
                             std::optional<GroupPost> existing, GroupPostDraft draft) {
    GroupPost stored;
    // A patch carries title, body and link; kind counts just for a new post, since an existing one
    // keeps the kind it has.
    if (existing) {
        GroupPostChanges changes;
        changes.title = draft.title;
        changes.body = draft.body;
        changes.linkUrl = draft.linkUrl;
        stored = co_await api->patchGroupPost(accessToken, groupId, existing->id, changes);
    } else {
        stored = co_await api->createGroupPost(accessToken, draft.body, groupId, kind, draft.linkUrl, draft.title);
    }
    // The post stays saved when its picture fails.
    const QString postId = stored.id.isEmpty() && existing ? existing->id : stored.id;
    // When the answer to a patch brings no id, the id of the existing post is used, so the picture
    // still finds its owner. The picture comes last because a new post has no id before it is
    // stored.
    co_await applyGroupCoverPick(api, accessToken, postId, QStringLiteral("group_post"), draft.cover);
}

QCoro::Task<> groupWriteEvent(HttpPelarvindeApi *api, QString accessToken, QString groupId,
                              std::optional<GroupEvent> existing, GroupEventDraft draft) {
    // The sheet gives the start in local time and the service gets UTC: 19:00 in a zone two hours
    // ahead is sent as 17:00.
    const Instant starts = Instant::fromDateTime(draft.starts).toUtc();
    GroupEvent stored;
    if (existing)
        stored = co_await api->patchGroupEvent(accessToken, draft.body, existing->id, groupId, draft.latitude,
                                               draft.longitude, draft.placeText, starts, draft.title);
    else
        stored = co_await api->createGroupEvent(accessToken, draft.body, groupId, draft.latitude, draft.longitude,
                                                draft.placeText, starts, draft.title);
    // The event stays saved when its picture fails.
    const QString eventId = stored.id.isEmpty() && existing ? existing->id : stored.id;
    co_await applyGroupCoverPick(api, accessToken, eventId, QStringLiteral("group_event"), draft.cover);
}

// Whether a new cover was chosen and stored. Only pictures that passed the service's scan
// are offered, as for posts and events.
QCoro::Task<bool> groupChangeCover(HttpPelarvindeApi *api, QString accessToken, QString groupId,
                                   GroupCoverScreens screens, std::function<bool()> shown) {
    // The chooser can stay open for long, so shown() is asked again before anything is written: a
    // page closed meanwhile changes no cover. A chooser left without a choice gives an empty pick
    // and false, which tells coverFlow() that there is nothing to reload.
    const GroupCoverChosen chosen = co_await chooseGroupCover(api, accessToken, screens, shown);
    if (!shown()) co_return false;
    GroupCoverPick pick;
    if (chosen.library) pick.libraryMediaId = chosen.library->id;
    pick.photo = chosen.photo;
    if (pick.isEmpty()) co_return false;
    co_await applyGroupCoverPick(api, accessToken, groupId, QStringLiteral("group"), pick);
    co_return true;
}

} // namespace

GroupHomePageState::GroupHomePageState(HttpPelarvindeApi *api, std::function<Session()> session, QString groupId,
                                       std::optional<GroupCard> seed, GroupPageScreens screens, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_groupId(std::move(groupId))
    , m_screens(std::move(screens))
    , m_tabs(new KeyedListModel("key", groupTabRoles(), this))
    , m_membersModel(new KeyedListModel("key", groupMemberRoles(), this))
    , m_requestsModel(new KeyedListModel("key", groupRequestRoles(), this))
    , m_blockedModel(new KeyedListModel("key", groupBlockedRoles(), this))
    , m_eventsModel(new KeyedListModel("key", groupEventRoles(), this))
    , m_postsModel(new KeyedListModel("key", groupPostRoles(), this)) {
    setFailureKey("groupLoadFailed");
    // A seed for another group is ignored. A fitting one puts the card on the page at once and
    // takes the spinner off; the lists still wait for a load().
    if (seed && seed->id == m_groupId) {
        m_card = std::move(seed);
        m_loading = false;
    }
    rebuildTabs();
    // An invitation answered or a membership changed from another screen: a page at rest
    // follows it, so that no stale banner stays.
    connect(&groupsRevision(), &RevisionCounter::changed, this, [this] {
        // noteOwnGroupsChange() raises m_notingOwnChange around its signal, so the page's own
        // writes do not start a reload here beside whatever their flow does next.
        if (!m_notingOwnChange && !isClosed()) runDetached(load(), "group page reload");
    });
}

GroupHomePageState::~GroupHomePageState() = default;

// Asked anew for each action, since the session may change while the page is open. It is empty
// without a session or an access token, and the actions that need one then do nothing.
QString GroupHomePageState::token() const {
    return m_session ? m_session().accessToken.value_or(QString()) : QString();
}

void GroupHomePageState::snack(const QString &text) const {
    if (m_screens.snack && !text.isEmpty()) m_screens.snack(text);
}

// The membership record goes before the card's own viewerStatus, which serves when the card
// carries no membership. Empty means that there is no card or that it names no status.
QString GroupHomePageState::viewerStatus() const {
    if (!m_card) return QString();
    if (m_card->membership) return m_card->membership->status;
    return m_card->viewerStatus.value_or(QString());
}

QString GroupHomePageState::markLetter() const { return groupInitial(name()); }

QString GroupHomePageState::aboutText() const {
    if (!m_card || !moduleOn(m_card, QStringLiteral("about"))) return QString();
    return m_card->about.value_or(QString()).trimmed();
}

bool GroupHomePageState::canWrite() const {
    // This check has to come first: the next line reads the membership, which a viewer outside the
    // group does not have. Either of the two mute flags is enough to take the right to write away.
    if (!m_card || !m_card->isActive()) return false;
    return !m_card->viewerMuted && !m_card->membership->muted;
}

bool GroupHomePageState::mutedBanner() const {
    if (!m_card || !m_card->membership) return false;
    return (m_card->viewerMuted || m_card->membership->muted) && m_card->membership->isActive();
}

// Empty unless the viewer is suspended. A suspension without a known end gets the open-ended text,
// the others name the end in local time.
QString GroupHomePageState::suspendedText() const {
    if (!m_card || !m_card->isSuspended()) return QString();
    if (!m_card->viewerSuspendedUntil) return t("groupSuspendedOpen");
    return t("groupSuspendedUntil", {{QStringLiteral("date"), whenText(*m_card->viewerSuspendedUntil)}});
}

QString GroupHomePageState::whenText(const Instant &at) const {
    const QDateTime local = at.toLocal().toDateTime();
    return formatDate(local) + QLatin1Char(' ') + local.toString(QStringLiteral("HH:mm"));
}

// A module counts as on unless the card says otherwise: without a card, or with a card that does
// not list the id, the answer is true. The tabs for events, news and discussions therefore show
// before the card has come.
bool GroupHomePageState::moduleOn(const std::optional<GroupCard> &card, const QString &id) {
    if (!card) return true;
    for (const GroupModule &m : card->modules)
        if (m.id == id) return m.enabled;
    return true;
}

// Settles which tabs there are and in what order; rebuildTabs(), tabId() and selectTab() go by it,
// so their indexes agree. With the modules on, an active member gets members, events, news and
// discussions, a visitor gets the last three, and a suspended member gets none.
QStringList GroupHomePageState::visibleTabIds(const std::optional<GroupCard> &card) {
    QStringList ids;
    if (card && card->isSuspended()) return ids;
    if (card && card->isActive() && moduleOn(card, QStringLiteral("members"))) ids << QStringLiteral("members");
    for (const char *id : {"events", "news", "discussions"})
        if (moduleOn(card, QString::fromLatin1(id))) ids << QString::fromLatin1(id);
    return ids;
}

// Leaves out links not yet accepted, links without a peer id and people in known. inviteFlow()
// fills known from the service and from the page, so somebody missing from one of the two is still
// caught by the other.
QList<BuddyLinkItem> GroupHomePageState::inviteCandidates(const QList<BuddyLinkItem> &links,
                                                          const QSet<QString> &known) {
    QList<BuddyLinkItem> out;
    for (const BuddyLinkItem &link : links)
        if (link.status == u"accepted" && !link.peerUserId.isEmpty() && !known.contains(link.peerUserId)) out << link;
    return out;
}

// m_tab is kept as it was set and clamped on reading. With three tabs and m_tab at 5 this gives 2.
// With no tabs it gives 0, which is no usable index, so tabId() looks for an empty list first.
int GroupHomePageState::tab() const {
    const int count = m_tabs->count();
    return count == 0 ? 0 : std::clamp(m_tab, 0, count - 1);
}

void GroupHomePageState::setTab(int tab) {
    if (tab == m_tab) return;
    m_tab = tab;
    // Comes before the signal, since rebuildLists() fills the lists of the open tab and empties
    // those of the others; a listener then finds the right rows in place.
    rebuildLists();
    Q_EMIT tabChanged();
}

QString GroupHomePageState::tabId() const {
    const QStringList ids = visibleTabIds(m_card);
    return ids.isEmpty() ? QString() : ids.at(tab());
}

void GroupHomePageState::selectTab(const QString &id) {
    const qsizetype index = visibleTabIds(m_card).indexOf(id);
    if (index >= 0) setTab(int(index));
}

QString GroupHomePageState::requestsTitle() const {
    return t("groupRequests", {{QStringLiteral("count"), QString::number(m_requests.size())}});
}

QString GroupHomePageState::blockedTitle() const {
    return t("groupBlockedTitle", {{QStringLiteral("count"), QString::number(m_blocked.size())}});
}

// Counts spans of 24 hours and not calendar days: 7 days are 604800 seconds, so the clock time
// shifts by an hour when summer time begins or ends in between. The qint64 keeps the product from
// overflowing a 32-bit int, which it would from 24856 days on.
Instant GroupHomePageState::suspensionEndAfterDays(const QDateTime &start, int days) {
    return Instant::fromDateTime(start.addSecs(qint64(days) * 24 * 3600)).toUtc();
}

// The chosen day itself still belongs to the suspension, up to 23:59 in the device's time zone.
Instant GroupHomePageState::suspensionEndOnDay(const QDate &day) {
    return Instant::fromDateTime(QDateTime(day, QTime(23, 59), Qt::LocalTime)).toUtc();
}

QDateTime GroupHomePageState::localNow() const {
    return m_screens.now ? m_screens.now() : QDateTime::currentDateTime();
}

QString GroupHomePageState::noEventsText() const {
    return t("nGroupEvents", {{QStringLiteral("count"), QStringLiteral("0")}});
}

// The rows hold finished texts in the old language, so the signals alone would not change them:
// tabs and lists are built again from the stored records.
void GroupHomePageState::retranslate() {
    rebuildTabs();
    rebuildLists();
    Q_EMIT cardChanged();
    Q_EMIT listsChanged();
}

void GroupHomePageState::rebuildTabs() {
    static const QHash<QString, const char *> labels = {{QStringLiteral("members"), "groupMembers"},
                                                        {QStringLiteral("events"), "groupEvents"},
                                                        {QStringLiteral("news"), "groupNews"},
                                                        {QStringLiteral("discussions"), "groupDiscussions"}};
    QList<QVariantMap> rows;
    for (const QString &id : visibleTabIds(m_card))
        rows << groupHomeRow({{"key", QStringLiteral("group-home-tab-") + id}, {"tabId", id}, {"title", t(labels.value(id))}});
    m_tabs->setRows(rows);
    // The selection is an index, not an id. Before the card has come index 0 is events; once the
    // card shows an active member with the members module on, members is put in front and index 0
    // means that. An index past the end falls back to the first tab.
    if (m_tab >= rows.size()) m_tab = 0;
    Q_EMIT tabChanged();
}

// True when the user is an active admin and no other is known. It counts in m_members, so it is
// false while that list is empty; leaveFlow() and roleFlow() therefore also listen for the
// service's own group_last_admin refusal. With active admins A and B it is false for both; once B
// is a plain member in the list it turns true for A.
bool GroupHomePageState::lastActiveAdmin(const QString &userId) const {
    int admins = 0;
    bool isAdmin = false;
    for (const GroupMembership &m : m_members) {
        if (!m.isActive() || !m.isAdmin()) continue;
        ++admins;
        if (m.userId == userId) isAdmin = true;
    }
    return isAdmin && admins <= 1;
}

// An active admin may change each event, another active member just their own, and a frozen group
// allows neither. The check for an empty me matters: an event without a creator would otherwise
// match a session without a user id, empty against empty.
bool GroupHomePageState::canManageEvent(const GroupEvent &event) const {
    if (!m_card || !m_card->isActive() || m_card->frozen) return false;
    const QString me = m_session ? m_session().userId.value_or(QString()) : QString();
    return m_card->isAdmin() || (!me.isEmpty() && event.createdBy.value_or(QString()) == me);
}

// The pointer goes into m_events and is good until applyLists() replaces that list, so callers use
// it or copy the event before they start to wait.
const GroupEvent *GroupHomePageState::eventOf(const QString &id) const {
    for (const GroupEvent &e : m_events)
        if (e.id == id) return &e;
    return nullptr;
}

// The same rule as canManageEvent(), with the author in place of the creator.
bool GroupHomePageState::canManagePost(const GroupPost &post) const {
    if (!m_card || !m_card->isActive() || m_card->frozen) return false;
    const QString me = m_session ? m_session().userId.value_or(QString()) : QString();
    return m_card->isAdmin() || (!me.isEmpty() && post.authorId == me);
}

// Lays out the rows from the stored records and flags. Nothing is fetched, so it can be called
// whenever a flag, a tab or a picture changes. Lists that belong to another tab are set empty
// while their records stay, so a change of tab needs no load. The join requests do not depend on
// the tab.
void GroupHomePageState::rebuildLists() {
    const Session session = m_session ? m_session() : Session();
    const QString me = session.userId.value_or(QString());
    const bool admin = isAdmin();
    const bool frozenCard = frozen();
    QList<QVariantMap> members;
    if (tabId() == u"members") {
        for (const GroupMembership &m : m_members) {
            const bool self = m.userId == me;
            // The sole active admin keeps the role entry, but it is switched off and its label
            // gives the reason. setRole() asks the same question again before it writes.
            const bool last = lastActiveAdmin(m.userId);
            members << groupHomeRow({{"key", QStringLiteral("group-member-") + m.userId},
                                     {"userId", m.userId},
                                     {"name", m.displayName},
                                     {"initial", groupInitial(m.displayName)},
                                     {"isAdmin", m.isAdmin()},
                                     {"isSelf", self},
                                     {"muted", m.muted},
                                     {"suspended", m.suspended},
                                     {"canRole", admin && isActive() && !frozenCard},
                                     {"roleLabel", m.isAdmin() ? (last ? t("groupLastAdminRole") : t("groupMakeMember"))
                                                               : t("groupMakeAdmin")},
                                     {"roleEnabled", !(m.isAdmin() && last)},
                                     {"canModerate", admin && !frozenCard && !m.isAdmin() && !self},
                                     {"busy", m_moderating.contains(m.userId)},
                                     {"canChat", !self}});
        }
    }
    m_membersModel->setRows(members);
    // A frozen group marks each request busy, using the same flag as an answer on its way, so the
    // view needs no separate rule for it.
    QList<QVariantMap> requests;
    for (const GroupMembership &m : m_requests)
        requests << groupHomeRow({{"key", QStringLiteral("group-request-") + m.userId},
                                  {"userId", m.userId},
                                  {"name", m.displayName},
                                  {"initial", groupInitial(m.displayName)},
                                  {"busy", frozenCard || m_answering.contains(m.userId)}});
    m_requestsModel->setRows(requests);
    QList<QVariantMap> blocked;
    if (tabId() == u"members" && admin) {
        for (const GroupMembership &m : m_blocked)
            blocked << groupHomeRow({{"key", QStringLiteral("group-blocked-") + m.userId},
                                     {"userId", m.userId},
                                     {"name", m.displayName},
                                     {"initial", groupInitial(m.displayName)},
                                     {"busy", frozenCard || m_moderating.contains(m.userId)}});
    }
    m_blockedModel->setRows(blocked);
    QList<QVariantMap> events;
    if (tabId() == u"events") {
        for (const GroupEvent &e : m_events)
            events << groupHomeRow({{"key", QStringLiteral("group-event-") + e.id},
                                    {"eventId", e.id},
                                    {"title", e.title},
                                    {"when", whenText(e.startsAt)},
                                    {"place", groupEventPlaceLine(e)},
                                    {"body", e.body},
                                    {"yes", QString::number(e.yesCount)},
                                    {"maybe", QString::number(e.maybeCount)},
                                    {"no", QString::number(e.noCount)},
                                    {"rsvp", e.viewerRsvp.value_or(QString())},
                                    {"canRsvp", canWrite() && !frozenCard},
                                    {"canManage", canManageEvent(e)},
                                    {"hasSite", isActive() && !frozenCard && e.siteId.has_value()},
                                    {"showActions", isActive() && !frozenCard},
                                    {"cover", pictureOf(e.coverMediaId)},
                                    {"hasCover", !pictureOf(e.coverMediaId).isEmpty()}});
    }
    m_eventsModel->setRows(events);
    QList<QVariantMap> posts;
    const bool discussion = tabId() == u"discussions";
    if (discussion || tabId() == u"news") {
        for (const GroupPost &p : discussion ? m_threads : m_news) {
            QString meta = p.authorName.trimmed();
            // Author and time are joined by a dot; without a name the time stands alone and no
            // separator is left in front of it.
            if (!meta.isEmpty()) meta += QStringLiteral(" · ");
            meta += whenText(p.createdAt);
            QString last;
            // The last comment belongs to discussions alone. The time further down asks for this
            // text too, so a time without a comment gives no line of its own.
            if (discussion && !p.lastCommentBody.isEmpty()) last = p.lastCommentAuthor + QStringLiteral(": ") + p.lastCommentBody;
            posts << groupHomeRow(
                {{"key", QStringLiteral("group-post-") + p.id},
                 {"postId", p.id},
                 {"title", (p.locked ? QStringLiteral("🔒 ") : QString()) + p.title},
                 {"meta", meta},
                 {"body", p.body},
                 {"lastText", last},
                 {"lastWhen", discussion && !last.isEmpty() && p.lastCommentAt
                                  ? t("groupLastReply") + QStringLiteral(" · ") + whenText(*p.lastCommentAt)
                                  : QString()},
                 {"link", discussion ? QString() : p.linkUrl},
                 {"heart", QString::number(p.reactions.value(QStringLiteral("heart")))},
                 {"thumb", QString::number(p.reactions.value(QStringLiteral("thumb")))},
                 {"wow", QString::number(p.reactions.value(QStringLiteral("wow")))},
                 {"comments", QString::number(p.commentsCount)},
                 {"reaction", p.viewerReaction.value_or(QString())},
                 {"canManage", canManagePost(p)},
                 {"canReact", discussion && canWrite() && !frozenCard && !p.locked},
                 {"discussion", discussion},
                 {"cover", pictureOf(p.coverMediaId)},
                 {"hasCover", !pictureOf(p.coverMediaId).isEmpty()}});
        }
    }
    m_postsModel->setRows(posts);
    Q_EMIT listsChanged();
}

// A frozen group's refusal also tells the screens that show groups.
// A frozen group's refusal also tells the screens that show groups.
void GroupHomePageState::tellFrozen(const std::exception_ptr &failure) {
    if (failureCode(failure) == QLatin1String("group_frozen")) noteOwnGroupsChange();
}

// The page shows its own flags and spinners: its writes keep out of `busy`.
ScreenState::RunStyle GroupHomePageState::inSnack(const char *fallbackKey) {
    return RunStyle{false, fallbackKey, [this](const QString &text) { snack(text); }};
}

// Adds a look at the failure to inSnack(). The hook returns false, meaning not dealt with, so the
// message is still shown after the other screens have been told. leaveFlow() and roleFlow() put in
// hooks of their own that return true for the refusal they answer themselves.
ScreenState::RunStyle GroupHomePageState::writeInSnack(const char *fallbackKey) {
    RunStyle style = inSnack(fallbackKey);
    style.takesFailure = [this](const std::exception_ptr &failure) {
        tellFrozen(failure);
        return false;
    };
    return style;
}

// Three answers can come back: true when the write went through, false when it failed and the
// style has taken care of the failure, and nothing when the page closed meanwhile. Callers have to
// keep the last two apart: testing the optional asks whether the page is still open, testing its
// value asks whether the write succeeded.
QCoro::Task<std::optional<bool>> GroupHomePageState::write(QCoro::Task<> call, RunStyle style) {
    std::function<void()> done;
    QCoro::Task<bool> acting = act(std::move(call), std::move(done), std::move(style));
    co_return co_await whileOpen(std::move(acting));
}

// Taken before a wait: while the page is open it does not reload for its own change; once
// it closed, the other screens still hear of it.
std::function<void()> GroupHomePageState::ownGroupsChangeNote() {
    // The ticket is looked at before this is used, because the page may be gone when the write
    // ends. The other branch calls a free function and needs no page.
    return [this, open = beginAction()] {
        if (open)
            noteOwnGroupsChange();
        else
            noteGroupsChanged();
    };
}

void GroupHomePageState::noteListError(const std::exception_ptr &error) {
    // The first message stays until load() clears it, so a later failure does not replace it.
    if (m_listError.isEmpty()) m_listError = describeFailure(error, "groupListsFailed");
}

void GroupHomePageState::noteOwnGroupsChange() {
    // The flag works because the page's own handler runs inside noteGroupsChanged(). With a queued
    // connection the handler would run after the flag is down again, and the page would reload for
    // its own changes.
    m_notingOwnChange = true;
    noteGroupsChanged();
    m_notingOwnChange = false;
}

void GroupHomePageState::retry() { runDetached(load(), "group page load"); }

void GroupHomePageState::reloadFromOutside() {
    if (!isClosed()) runDetached(load(), "group page reload");
}

// A load of the page takes the card first and then the lists the card offers, each as a
// load of its own: a newer load drops whatever an older one still gets back.
QCoro::Task<> GroupHomePageState::load() {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    // A page that already shows a card keeps it during a reload; the full spinner is for a page
    // without one. The error lines of the last round are cleared here, before new ones can be set,
    // and noteListError() depends on that.
    m_loading = !m_card.has_value();
    m_loadError.clear();
    m_refreshError.clear();
    m_listError.clear();
    m_listsBusy = true;
    Q_EMIT cardChanged();
    Q_EMIT listsChanged();
    // The page shows its own spinners and failure lines.
    const auto quiet = [] { return RunStyle{false, nullptr, [](const QString &) {}}; };
    bool cardCame = false;
    // The base class's load() is named in full because this class has one of its own that hides
    // it. cardCame stays false both when the card failed and when a newer load dropped the answer,
    // and either way the lists are not asked for.
    co_await ScreenState::load(
        groupPageCard(m_api, accessToken, m_groupId),
        [this, &cardCame](CardAnswer answer) { cardCame = applyCard(std::move(answer)); }, quiet());
    if (!cardCame) co_return;
    // The buddy links and the group's cover run beside the lists, so that a slow one does not hold
    // the page back. The covers of events and posts have to wait, since their ids come with the
    // lists.
    runDetached(loadBuddyLinks(accessToken), "group buddy links");
    const QString cover = m_card->coverMediaId.value_or(QString());
    if (!cover.isEmpty()) runDetached(hydrateGroupCover(accessToken, cover), "a group's cover");
    const bool listed = co_await ScreenState::load(
        groupPageLists(m_api, accessToken, *m_card), [this](ListsAnswer answer) { applyLists(std::move(answer)); },
        quiet());
    if (listed) runDetached(hydrateItemCovers(accessToken), "the covers of a group's events and posts");
}

// Takes the card or sorts its failure, and tells load() whether to go on to the lists. With a card
// on the page a failure becomes a line beside it and the old content stays; without one it becomes
// the error of the page.
bool GroupHomePageState::applyCard(CardAnswer answer) {
    if (answer.failure) {
        // No lists follow a failed card, so their spinner is taken off here; after a good one
        // applyLists() does it.
        m_listsBusy = false;
        // A private group hides itself once its invitation is declined or withdrawn.
        if (m_card && invited() && failureStatus(answer.failure) == 404) {
            m_card.reset();
            Q_EMIT cardChanged();
            Q_EMIT listsChanged();
            back();
            return false;
        }
        if (m_card) {
            m_refreshError = describeFailure(answer.failure, "groupRefreshFailed");
        } else {
            m_loading = false;
            m_loadError = describeFailure(answer.failure, "groupLoadFailed");
        }
        Q_EMIT cardChanged();
        Q_EMIT listsChanged();
        return false;
    }
    // A new cover drops the old picture at once, before the new one arrives.
    if (!m_card || m_card->coverMediaId != answer.card->coverMediaId) {
        m_coverBytes.clear();
        Q_EMIT coverChanged();
    }
    m_card = std::move(answer.card);
    m_loading = false;
    // Comes after m_card is set, since the tabs are read from it. The stored lists are still those
    // of the last load until applyLists() brings the new ones.
    rebuildTabs();
    Q_EMIT cardChanged();
    return true;
}

// An unset list is one that failed, and its old records stay. An empty list is a real answer and
// clears them: a switched-off news module, for example, arrives as an empty list and its posts
// disappear. The rows are built once at the end, when the records are in place.
void GroupHomePageState::applyLists(ListsAnswer answer) {
    if (answer.members) m_members = std::move(*answer.members);
    if (answer.events) m_events = std::move(*answer.events);
    if (answer.news) m_news = std::move(*answer.news);
    if (answer.threads) m_threads = std::move(*answer.threads);
    if (answer.requests) m_requests = std::move(*answer.requests);
    if (answer.blocked) m_blocked = std::move(*answer.blocked);
    if (answer.failure) noteListError(answer.failure);
    m_listsBusy = false;
    rebuildLists();
}


// Empty bytes stand both for an event or post without a cover and for a picture not fetched yet;
// rebuildLists() turns either into a false hasCover.
QByteArray GroupHomePageState::pictureOf(const std::optional<QString> &mediaId) const {
    return mediaId ? m_pictures.value(*mediaId) : QByteArray();
}

// Keeps a missing picture apart from one that is held, where pictureOf() gives empty bytes. The
// edit screens take the picture as an optional.
std::optional<QByteArray> GroupHomePageState::shownPicture(const std::optional<QString> &mediaId) const {
    if (!mediaId || !m_pictures.contains(*mediaId)) return std::nullopt;
    return m_pictures.value(*mediaId);
}

QCoro::Task<> GroupHomePageState::hydrateGroupCover(QString accessToken, QString mediaId) {
    if (m_pictures.contains(mediaId)) {
        // The picture is held already, perhaps from a card in a list or an earlier load. With
        // nothing new to store, the empty hash makes showPictures() look the cover up in
        // m_pictures and put it on the page.
        const QHash<QString, QByteArray> none;
        showPictures(none);
        co_return;
    }
    // On its way for a card already: it shows here too when it comes.
    if (m_picturesAsked.contains(mediaId)) co_return;
    // Noting the id keeps a reload or hydrateItemCovers() from asking for the same picture while
    // it is on its way. It is taken out once the service has answered, even with no picture, so
    // that a later load can try again.
    m_picturesAsked.insert(mediaId);
    QCoro::Task<std::optional<QByteArray>> fetching =
        m_api->getMediaBytesOrNone(accessToken, mediaId, QStringLiteral("card"));
    const std::optional<std::optional<QByteArray>> bytes = co_await whileOpen(std::move(fetching));
    // The outer optional is empty when the page closed, the inner one when the picture did not
    // come. Just the first ends the method here.
    if (!bytes) co_return;
    m_picturesAsked.remove(mediaId);
    QHash<QString, QByteArray> came;
    if (*bytes && !(*bytes)->isEmpty()) came.insert(mediaId, **bytes);
    showPictures(came);
}

// The pictures not had yet; the lists are laid out again once, when all have answered.
QCoro::Task<> GroupHomePageState::hydrateItemCovers(QString accessToken) {
    QStringList wanted;
    const auto want = [&](const std::optional<QString> &id) {
        // Skips pictures that are held or on their way, and takes an id once when several posts
        // share a cover, so that one fetch serves them all.
        if (id && !id->isEmpty() && !m_pictures.contains(*id) && !m_picturesAsked.contains(*id) &&
            !wanted.contains(*id))
            wanted << *id;
    };
    for (const GroupEvent &e : std::as_const(m_events))
        want(e.coverMediaId);
    for (const QList<GroupPost> *list : {&m_news, &m_threads})
        for (const GroupPost &p : *list)
            want(p.coverMediaId);
    if (wanted.isEmpty()) co_return;
    for (const QString &id : std::as_const(wanted))
        m_picturesAsked.insert(id);
    QCoro::Task<QHash<QString, QByteArray>> fetching = groupCardPictures(m_api, accessToken, wanted);
    const std::optional<QHash<QString, QByteArray>> came = co_await whileOpen(std::move(fetching));
    if (!came) co_return;
    for (const QString &id : std::as_const(wanted))
        m_picturesAsked.remove(id);
    showPictures(*came);
}

// Stores the pictures in m_pictures, where later reloads find them, and then updates just what
// they change. The group's cover is looked up by the id the card has now, not by the id that was
// asked for, so it also works when nothing new came.
void GroupHomePageState::showPictures(const QHash<QString, QByteArray> &came) {
    for (auto it = came.cbegin(); it != came.cend(); ++it)
        m_pictures.insert(it.key(), it.value());
    // The picture of a cover replaced meanwhile is not shown.
    const QByteArray cover = pictureOf(m_card ? m_card->coverMediaId : std::nullopt);
    if (!cover.isEmpty() && cover != m_coverBytes) {
        m_coverBytes = cover;
        Q_EMIT coverChanged();
    }
    // The rows are rebuilt when at least one of the new pictures belongs to an event or a post.
    // The group's own cover is shown outside the lists and does not cost a rebuild.
    bool shown = false;
    for (const GroupEvent &e : std::as_const(m_events))
        shown = shown || (e.coverMediaId && came.contains(*e.coverMediaId));
    for (const QList<GroupPost> *list : {&m_news, &m_threads})
        for (const GroupPost &p : *list)
            shown = shown || (p.coverMediaId && came.contains(*p.coverMediaId));
    if (shown) rebuildLists();
}

QCoro::Task<> GroupHomePageState::loadBuddyLinks(QString accessToken) {
    // The ticket tells after the wait whether the page is still there to take the links. A failure
    // keeps the old ones without a message: they serve the invitations and the member chats, and
    // the rest of the page works without them.
    const Ticket ticket = beginAction();
    try {
        QList<BuddyLinkItem> links = co_await m_api->listBuddyLinks(accessToken);
        if (ticket) m_buddyLinks = std::move(links);
    } catch (...) {
    }
}

// ---- Actions

QCoro::Task<> GroupHomePageState::thenReload(QCoro::Task<> action) {
    // Here the optional is tested and not its value: the page reloads after a refusal too, which
    // brings it back in line with the service, and stays still just when it has closed.
    const std::optional<bool> wrote = co_await write(std::move(action), writeInSnack("groupModerateError"));
    if (wrote) co_await load();
}

QCoro::Task<> GroupHomePageState::reloadAfter(QCoro::Task<bool> screen) {
    // Here the value counts as well: a screen that ended without a change costs no reload.
    const std::optional<bool> changed = co_await whileOpen(std::move(screen));
    if (changed && *changed) co_await load();
}

void GroupHomePageState::answerInvite(bool accept) {
    const QString accessToken = token();
    // An answer on its way blocks another, so a double tap sends one. The flow gets a copy of the
    // card, as m_card may be replaced while it waits.
    if (accessToken.isEmpty() || m_answeringInvite || !m_card) return;
    runDetached(answerInviteFlow(accessToken, *m_card, accept), "answering a group invitation");
}

QCoro::Task<> GroupHomePageState::answerInviteFlow(QString accessToken, GroupCard card, bool accept) {
    m_answeringInvite = true;
    Q_EMIT flagsChanged();
    // Handed to act() both as the step after success and as the step after failure, so the flag
    // comes down on either path and the invitation can be answered again after a refusal.
    const std::function<void()> answered = [this] {
        m_answeringInvite = false;
        Q_EMIT flagsChanged();
    };
    RunStyle style = inSnack("groupModerateError");
    style.afterFailure = answered;
    // The note is made as an argument, before the service is asked, so its ticket is taken while
    // the page is still open.
    QCoro::Task<> answering = groupAnswerInvite(m_api, accessToken, card.id, accept, ownGroupsChangeNote());
    if (!co_await act(std::move(answering), answered, std::move(style))) co_return;
    // After a yes the page stays and loads what a member may see. After a no there may be nothing
    // left for the viewer to look at, so it closes with a short message.
    if (accept) {
        co_await load();
    } else {
        snack(t("groupInviteRejected"));
        back();
    }
}

void GroupHomePageState::answerRequest(const QString &userId, bool accept) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || m_answering.contains(userId) || !m_card) return;
    runDetached(answerRequestFlow(accessToken, m_card->id, userId, accept), "answering a join request");
}

QCoro::Task<> GroupHomePageState::answerRequestFlow(QString accessToken, QString groupId, QString userId,
                                                    bool accept) {
    // The user id in m_answering marks this one row busy and refuses a second answer to it, while
    // the other requests can still be answered.
    m_answering.insert(userId);
    rebuildLists();
    QCoro::Task<> answering = groupAnswerRequest(m_api, accessToken, groupId, userId, accept);
    const std::optional<bool> answered = co_await write(std::move(answering), inSnack("groupModerateError"));
    if (!answered) co_return;
    // Removed at once, so the row is gone before the reload confirms it. After a failure the
    // request stays and can be answered again; the reload follows in both cases.
    if (*answered) m_requests.removeIf([&](const GroupMembership &m) { return m.userId == userId; });
    m_answering.remove(userId);
    rebuildLists();
    runDetached(load(), "group page reload");
}

void GroupHomePageState::showInviteQr() {
    if (m_card && m_card->isAdmin() && m_screens.showQr) runDetached(m_screens.showQr(*m_card), "group join code");
}

void GroupHomePageState::addMembers() {
    if (token().isEmpty() || !m_card || !m_card->isAdmin() || m_card->frozen || !m_screens.chooseAddMembers) return;
    runDetached(addMembersFlow(), "adding members to a group");
}

QCoro::Task<> GroupHomePageState::addMembersFlow() {
    QCoro::Task<QString> choosing = m_screens.chooseAddMembers();
    const std::optional<QString> how = co_await whileOpen(std::move(choosing));
    if (!how) co_return;
    // The chooser answers with a word, and one that is neither "buddy" nor "qr", such as an empty
    // one, does nothing. Both methods look at the card again, since it may have changed while the
    // chooser was open.
    if (*how == u"buddy") inviteBuddies();
    else if (*how == u"qr") showInviteQr();
}

void GroupHomePageState::inviteBuddies() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_card || !m_card->isAdmin() || m_card->frozen || !m_screens.pickInvitees) return;
    runDetached(inviteFlow(accessToken, *m_card), "inviting buddies to a group");
}

QCoro::Task<> GroupHomePageState::inviteFlow(QString accessToken, GroupCard card) {
    QCoro::Task<QSet<QString>> listing = groupMemberIdsOrNone(m_api, accessToken, card.id);
    std::optional<QSet<QString>> known = co_await whileOpen(std::move(listing));
    if (!known) co_return;
    for (const GroupMembership &m : m_members)
        known->insert(m.userId);
    QCoro::Task<std::optional<QStringList>> picking = m_screens.pickInvitees(inviteCandidates(m_buddyLinks, *known));
    const std::optional<std::optional<QStringList>> picked = co_await whileOpen(std::move(picking));
    if (!picked || !*picked || (*picked)->isEmpty()) co_return;
    // The picker hands back the single entry "qr" when the join code is wanted instead of people,
    // so this word is not taken for a user id.
    if (**picked == QStringList{QStringLiteral("qr")}) {
        showInviteQr();
        co_return;
    }
    // Every buddy is asked; the snack bar tells the first refusal only.
    QString firstFailure;
    RunStyle style = inSnack("groupInviteLinkedOnly");
    style.failed = [&firstFailure](const QString &text) {
        if (firstFailure.isEmpty()) firstFailure = text;
    };
    for (const QString &userId : **picked) {
        QCoro::Task<> inviting = groupInvite(m_api, accessToken, card.id, userId);
        // Stops just when the page closed: a refusal is a false inside the optional, and the loop
        // goes on. With three people picked and the second refused, the third is still asked and
        // the second's text is what remains in firstFailure.
        if (!co_await write(std::move(inviting), style)) co_return;
    }
    // firstFailure is empty when nobody was refused, and snack() shows nothing for an empty text.
    snack(firstFailure);
    co_await load();
}

void GroupHomePageState::leave() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || m_leaving || !m_card || !m_card->isActive() || m_card->frozen) return;
    runDetached(leaveFlow(accessToken, *m_card), "leaving a group");
}

QCoro::Task<> GroupHomePageState::leaveFlow(QString accessToken, GroupCard card) {
    const QString me = m_session ? m_session().userId.value_or(QString()) : QString();
    const bool otherAdmin = std::any_of(m_members.cbegin(), m_members.cend(), [&](const GroupMembership &m) {
        return m.userId != me && m.isActive() && m.isAdmin();
    });
    // An empty member list says nothing about who else is admin, for instance when the module is
    // off or the list failed. That case is left to the service, whose group_last_admin refusal
    // leads to the same choice further down.
    if (card.isAdmin() && !m_members.isEmpty() && !otherAdmin) {
        co_await lastAdminFlow(accessToken, card);
        co_return;
    }
    m_leaving = true;
    Q_EMIT flagsChanged();
    // The service knows of another way out for the last admin: the page offers it instead.
    bool lastAdmin = false;
    RunStyle style = writeInSnack("groupLeave");
    // This replaces the hook set by writeInSnack(), so it has to call tellFrozen() itself.
    // Returning true for the last admin keeps that refusal out of the snack bar, because
    // lastAdminFlow() answers it with a choice.
    style.takesFailure = [this, &lastAdmin](const std::exception_ptr &failure) {
        lastAdmin = failureCode(failure) == QLatin1String("group_last_admin");
        if (!lastAdmin) tellFrozen(failure);
        return lastAdmin;
    };
    QCoro::Task<> leaving = m_api->leaveGroup(accessToken, card.id);
    const std::optional<bool> left = co_await write(std::move(leaving), std::move(style));
    if (!left) co_return;
    // Has to be cleared before lastAdminFlow() runs, because transferFlow() gives up while
    // m_leaving is set.
    m_leaving = false;
    Q_EMIT flagsChanged();
    if (lastAdmin) {
        co_await lastAdminFlow(accessToken, card);
        co_return;
    }
    if (!*left) {
        co_await load();
        co_return;
    }
    // Other screens hear of it, while the page itself does not reload a group that has just been
    // left and closes next.
    noteOwnGroupsChange();
    back();
}

// The last admin may not simply leave: they delete the group or hand it to another member.
QCoro::Task<> GroupHomePageState::lastAdminFlow(QString accessToken, GroupCard card) {
    // The card is the copy from when the user asked to leave, and frozen() is the state of the
    // page now. Either is enough to stop, since the group may have been frozen during the attempt.
    if (card.frozen || frozen()) {
        if (m_screens.showFrozen) {
            QCoro::Task<> told = m_screens.showFrozen();
            if (!co_await whileOpen(std::move(told))) co_return;
        }
        co_await load();
        co_return;
    }
    const QString me = m_session ? m_session().userId.value_or(QString()) : QString();
    QList<GroupMembership> candidates;
    for (const GroupMembership &m : m_members)
        if (m.isActive() && m.userId != me) candidates << m;
    if (!m_screens.lastAdminChoice) co_return;
    // The screen is told whether there is somebody to hand the group to. A "transfer" without
    // candidates is also turned away at the end of this method.
    QCoro::Task<QString> choosing = m_screens.lastAdminChoice(!candidates.isEmpty());
    const std::optional<QString> answer = co_await whileOpen(std::move(choosing));
    // The token is asked for again because the user may have signed out while the question was
    // open.
    if (!answer || answer->isEmpty() || token().isEmpty()) co_return;
    if (*answer == u"delete") {
        if (!m_screens.deleteGroup) co_return;
        QCoro::Task<bool> deleting = m_screens.deleteGroup(card);
        const std::optional<bool> deleted = co_await whileOpen(std::move(deleting));
        if (!deleted) co_return;
        if (*deleted)
            back();
        else
            co_await load();
        co_return;
    }
    if (*answer == u"transfer" && !candidates.isEmpty()) co_await transferFlow(accessToken, card, candidates);
}

// The successor is made admin first, so the group is never left without one.
QCoro::Task<> GroupHomePageState::transferFlow(QString accessToken, GroupCard card, QList<GroupMembership> candidates) {
    if (!m_screens.pickSuccessor) co_return;
    QCoro::Task<std::optional<QString>> picking = m_screens.pickSuccessor(candidates);
    const std::optional<std::optional<QString>> picked = co_await whileOpen(std::move(picking));
    // Another attempt to leave may have started while the picker was open, so m_leaving is looked
    // at after the wait and not just before it.
    if (!picked || !*picked || m_leaving) co_return;
    const QString successor = **picked;
    QString who;
    for (const GroupMembership &m : candidates)
        if (m.userId == successor) who = m.displayName;
    m_leaving = true;
    Q_EMIT flagsChanged();
    QCoro::Task<> handing = groupHandOver(m_api, accessToken, card.id, successor, ownGroupsChangeNote());
    const std::optional<bool> handed = co_await write(std::move(handing), writeInSnack("groupLeave"));
    if (!handed) co_return;
    // After a failure the flag is released and the reload shows how far the two steps came, such
    // as a successor who is admin already. After success the flag stays up, as the page closes
    // next and no second attempt should begin.
    if (!*handed) {
        m_leaving = false;
        Q_EMIT flagsChanged();
        runDetached(load(), "group page reload");
        co_return;
    }
    snack(groupNamedText("groupTransferDone", who));
    back();
}

void GroupHomePageState::setRole(const QString &userId, bool admin) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_card || !m_card->isAdmin() || m_card->frozen) return;
    // Taking the role from the last known admin is stopped without asking the service; giving the
    // role has no such limit. When the page's list is out of date, roleFlow() still handles the
    // service's refusal.
    if (!admin && lastActiveAdmin(userId)) {
        snack(t("groupLastAdminRole"));
        return;
    }
    runDetached(roleFlow(accessToken, m_card->id, userId, admin), "changing a group role");
}

QCoro::Task<> GroupHomePageState::roleFlow(QString accessToken, QString groupId, QString userId, bool admin) {
    // The name is copied before the first wait, because a reload can replace m_members and leave
    // this pointer dangling.
    const GroupMembership *m = memberOf(userId);
    const QString who = m ? m->displayName : QString();
    if (m_screens.confirm) {
        const QString question = t(admin ? "groupMakeAdminQ" : "groupMakeMemberQ");
        const QString body = groupNamedText(admin ? "groupMakeAdminBody" : "groupMakeMemberBody", who);
        const QString label = t(admin ? "groupMakeAdmin" : "groupMakeMember");
        QCoro::Task<bool> asking = m_screens.confirm(question, body, label);
        const std::optional<bool> yes = co_await whileOpen(std::move(asking));
        if (!yes || !*yes) co_return;
    }
    RunStyle style = inSnack("groupModerateError");
    // The refusal for the last admin gets its own text, and true reports it as dealt with, so the
    // general message does not follow. Other failures return false and take the usual way.
    style.takesFailure = [this](const std::exception_ptr &failure) {
        if (failureCode(failure) != QLatin1String("group_last_admin")) return false;
        snack(t("groupLastAdminRole"));
        return true;
    };
    QCoro::Task<> changing = groupSetRole(m_api, accessToken, groupId, userId, admin);
    const std::optional<bool> changed = co_await write(std::move(changing), std::move(style));
    if (!changed) co_return;
    if (*changed) snack(t("groupRoleChanged"));
    co_await load();
}

void GroupHomePageState::moderate(const QString &userId, const QString &action) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_card || !m_card->isAdmin() || m_card->frozen || m_moderating.contains(userId))
        return;
    runDetached(moderateFlow(accessToken, m_card->id, userId, action), "moderating a group member");
}

QCoro::Task<> GroupHomePageState::moderateFlow(QString accessToken, QString groupId, QString userId, QString action) {
    const GroupMembership *m = memberOf(userId);
    QString who = m ? m->displayName : QString();
    // Somebody to be unblocked may no longer be among the members, so the blocked list is searched
    // for the name too. As in roleFlow(), the name is copied before the first wait.
    if (!m)
        for (const GroupMembership &b : m_blocked)
            if (b.userId == userId) who = b.displayName;
    // Stays empty for an open-ended suspension and for the actions other than "suspend".
    std::optional<Instant> end;
    if (action == u"suspend") {
        // Every end counts from the moment the question opened.
        const QDateTime start = localNow();
        if (!m_screens.chooseSuspension) co_return;
        QCoro::Task<QString> choosing = m_screens.chooseSuspension(who);
        const std::optional<QString> choice = co_await whileOpen(std::move(choosing));
        if (!choice || choice->isEmpty()) co_return;
        if (*choice == u"date") {
            if (!m_screens.pickDate) co_return;
            const QDate today = start.date();
            DatePickRequest request;
            // The range runs from tomorrow to 732 days ahead, with a week ahead as the suggestion.
            // Asked on the 10th, the picker begins at the 11th and proposes the 17th.
            request.first = start.addSecs(24 * 3600).date();
            request.initial = start.addSecs(7 * 24 * 3600).date();
            request.last = start.addSecs(qint64(732) * 24 * 3600).date();
            request.title = t("groupSuspendPickDate");
            request.keyPrefix = QStringLiteral("group-suspend-date");
            QCoro::Task<std::optional<QDate>> dating = m_screens.pickDate(std::move(request));
            const std::optional<std::optional<QDate>> day = co_await whileOpen(std::move(dating));
            // A day that is not after today ends the flow even if the picker hands it back, so a
            // suspension by date runs at least to the end of tomorrow.
            if (!day || !*day || !(*day)->isValid() || **day <= today) co_return;
            end = suspensionEndOnDay(**day);
        } else if (*choice != u"open") {
            // The remaining choices are a count of days written as text: "7" ends the suspension 7
            // times 24 hours after start. Text that is no number, or a count of zero or less, ends
            // the flow with nothing written.
            bool number = false;
            const int days = choice->toInt(&number);
            if (!number || days <= 0) co_return;
            end = suspensionEndAfterDays(start, days);
        }
    } else if (action == u"block") {
        if (!m_screens.confirmBlock) co_return;
        QCoro::Task<bool> asking = m_screens.confirmBlock(who);
        const std::optional<bool> yes = co_await whileOpen(std::move(asking));
        if (!yes || !*yes) co_return;
    }
    // Checked again because the mark is set after the questions, not before them: two flows for
    // the same member can both be waiting in a dialog. The one answered while the other is still
    // writing stops here.
    if (m_moderating.contains(userId)) co_return;
    m_moderating.insert(userId);
    rebuildLists();
    QCoro::Task<> moderating = groupModerate(m_api, accessToken, action, groupId, end, userId);
    const std::optional<bool> done = co_await write(std::move(moderating), writeInSnack("groupModerateError"));
    if (!done) co_return;
    m_moderating.remove(userId);
    if (*done) {
        snack(groupNamedText(groupModerationDoneKey(action), who));
        // Blocking and unblocking are also told to the other screens that show groups. Muting and
        // suspending leave it at the reload of this page.
        if (action == u"block" || action == u"unblock") noteOwnGroupsChange();
    }
    co_await load();
}

// Looks through news and discussions alike. The pointer goes into those lists and is good until
// applyLists() replaces them, so callers that start a flow hand it a copy of the post.
const GroupPost *GroupHomePageState::postOf(const QString &id) const {
    for (const QList<GroupPost> *list : {&m_news, &m_threads})
        for (const GroupPost &p : *list)
            if (p.id == id) return &p;
    return nullptr;
}

// Searches the loaded members and not the blocked ones. The pointer holds until the next
// applyLists(), so it must not be used after a wait.
const GroupMembership *GroupHomePageState::memberOf(const QString &userId) const {
    for (const GroupMembership &m : m_members)
        if (m.userId == userId) return &m;
    return nullptr;
}

void GroupHomePageState::newPost(const QString &kind) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_card || m_card->frozen || !m_screens.editPost) return;
    // News is written by admins; another kind needs a viewer who is an active member and not
    // muted.
    if (kind == u"news" ? !isAdmin() : !canWrite()) return;
    runDetached(postFlow(accessToken, *m_card, kind, std::nullopt), "writing a group post");
}

void GroupHomePageState::editPost(const QString &postId) {
    const QString accessToken = token();
    const GroupPost *post = postOf(postId);
    if (accessToken.isEmpty() || !m_card || !post || !canManagePost(*post) || !m_screens.editPost) return;
    runDetached(postFlow(accessToken, *m_card, post->kind, *post), "editing a group post");
}

QCoro::Task<> GroupHomePageState::postFlow(QString accessToken, GroupCard card, QString kind,
                                           std::optional<GroupPost> existing) {
    // The editor gets the picture the page already holds; one that has not been fetched yet counts
    // as none, so opening the editor does not wait for it.
    const std::optional<QByteArray> cover = existing ? shownPicture(existing->coverMediaId) : std::nullopt;
    QCoro::Task<std::optional<GroupPostDraft>> editing = m_screens.editPost(kind, existing, cover);
    const std::optional<std::optional<GroupPostDraft>> draft = co_await whileOpen(std::move(editing));
    if (!draft || !*draft) co_return;
    QCoro::Task<> writing = groupWritePost(m_api, accessToken, card.id, kind, std::move(existing), **draft);
    // As in thenReload(), the optional is tested and not its value: a refused write is followed by
    // a reload too, and just a closed page leaves it out.
    if (co_await write(std::move(writing), writeInSnack("groupModerateError"))) co_await load();
}

void GroupHomePageState::openPost(const QString &postId) {
    const GroupPost *post = postOf(postId);
    if (!post || !m_card) return;
    // A discussion opens a screen of its own. Other posts have none, so opening one leads to the
    // editor for those who may change it and does nothing for the rest.
    if (post->kind == u"discussion") {
        if (m_screens.openThread) runDetached(threadFlow(*m_card, *post), "a group discussion");
    } else if (canManagePost(*post)) {
        editPost(postId);
    }
}

QCoro::Task<> GroupHomePageState::threadFlow(GroupCard card, GroupPost post) {
    // The thread screen answers whether something changed there, and reloadAfter() fetches the
    // page again just in that case.
    co_await reloadAfter(m_screens.openThread(std::move(card), std::move(post)));
}

void GroupHomePageState::react(const QString &postId, const QString &kind) {
    const QString accessToken = token();
    const GroupPost *post = postOf(postId);
    if (accessToken.isEmpty() || !m_card || !post || m_card->frozen || !canWrite() || post->locked) return;
    // The selected reaction taken again withdraws it.
    const std::optional<QString> sent = post->viewerReaction == kind ? std::nullopt : std::optional<QString>(kind);
    // With "heart" selected, "heart" again sends no kind at all, while "wow" sends "wow". The
    // counts are not changed here; they come with the reload.
    runDetached(reactFlow(accessToken, m_card->id, sent, postId), "reacting to a group post");
}

QCoro::Task<> GroupHomePageState::reactFlow(QString accessToken, QString groupId, std::optional<QString> kind,
                                            QString postId) {
    co_await thenReload(reactCall(accessToken, groupId, kind, postId));
}

// The service call gives back a value, while thenReload() takes a task without one. This wrapper
// waits for the call and drops the value; a failure still passes through it to write().
QCoro::Task<> GroupHomePageState::reactCall(QString accessToken, QString groupId, std::optional<QString> kind,
                                            QString postId) {
    (void)co_await m_api->reactGroupPost(accessToken, groupId, kind, postId);
}

void GroupHomePageState::openLink(const QString &postId) {
    const GroupPost *post = postOf(postId);
    if (!post) return;
    // The link is text from a post, so it is opened just when groupHttpUri() makes an address of
    // it; otherwise nothing happens.
    const std::optional<QUrl> url = groupHttpUri(post->linkUrl);
    if (url && m_screens.openUrl) m_screens.openUrl(*url);
}

void GroupHomePageState::rsvp(const QString &eventId, const QString &status) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_card || !m_card->isActive() || m_card->frozen) return;
    runDetached(thenReload(m_api->putGroupRsvp(accessToken, eventId, m_card->id, status)), "answering a group event");
}

void GroupHomePageState::newEvent() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_card || !canCreateEvent() || !m_screens.editEvent) return;
    runDetached(eventFlow(accessToken, *m_card, std::nullopt), "writing a group event");
}

void GroupHomePageState::editEvent(const QString &eventId) {
    const QString accessToken = token();
    const GroupEvent *event = eventOf(eventId);
    if (accessToken.isEmpty() || !m_card || !event || !canManageEvent(*event) || !m_screens.editEvent) return;
    runDetached(eventFlow(accessToken, *m_card, *event), "editing a group event");
}

QCoro::Task<> GroupHomePageState::eventFlow(QString accessToken, GroupCard card, std::optional<GroupEvent> existing) {
    const std::optional<QByteArray> cover = existing ? shownPicture(existing->coverMediaId) : std::nullopt;
    QCoro::Task<std::optional<GroupEventDraft>> editing = m_screens.editEvent(existing, cover);
    const std::optional<std::optional<GroupEventDraft>> draft = co_await whileOpen(std::move(editing));
    if (!draft || !*draft) co_return;
    QCoro::Task<> writing = groupWriteEvent(m_api, accessToken, card.id, std::move(existing), **draft);
    // Reloads after a refused write as well, for the same reason as in postFlow().
    if (co_await write(std::move(writing), writeInSnack("groupEvents"))) co_await load();
}

void GroupHomePageState::deleteEvent(const QString &eventId) {
    const QString accessToken = token();
    const GroupEvent *event = eventOf(eventId);
    if (accessToken.isEmpty() || !m_card || !event || !canManageEvent(*event)) return;
    runDetached(deleteEventFlow(accessToken, m_card->id, *event), "deleting a group event");
}

// Deleting cannot be undone, so it asks first.
QCoro::Task<> GroupHomePageState::deleteEventFlow(QString accessToken, QString groupId, GroupEvent event) {
    // Without a screen to ask with, nothing is deleted.
    if (!m_screens.confirm) co_return;
    const QString question = t("groupDeleteEvent");
    const QString label = t("delete");
    QCoro::Task<bool> asking = m_screens.confirm(question, event.title, label);
    const std::optional<bool> yes = co_await whileOpen(std::move(asking));
    if (!yes || !*yes) co_return;
    QCoro::Task<> deleting = m_api->deleteGroupEvent(accessToken, event.id, groupId);
    const std::optional<bool> deleted = co_await write(std::move(deleting), writeInSnack("groupEvents"));
    // Here the value counts: the list is fetched again after a deletion, while a refusal leaves
    // the rows as they are and just shows its message.
    if (deleted && *deleted) co_await load();
}

void GroupHomePageState::addEventToHorizon(const QString &eventId) {
    const QString accessToken = token();
    const GroupEvent *event = eventOf(eventId);
    // An event without a site has nothing to add. The conditions are those behind hasSite in
    // rebuildLists(), checked again because the rows may be older than the card.
    if (accessToken.isEmpty() || !m_card || !event || !event->siteId || !isActive() || frozen()) return;
    runDetached(horizonFlow(accessToken, m_card->id, eventId), "an event's site to the horizon");
}

QCoro::Task<> GroupHomePageState::horizonFlow(QString accessToken, QString groupId, QString eventId) {
    QCoro::Task<> adding = m_api->addGroupEventHorizon(accessToken, eventId, groupId);
    const std::optional<bool> added = co_await write(std::move(adding), inSnack("groupAddToHorizon"));
    if (added && *added) co_await load();
}

void GroupHomePageState::openMemberChat(const QString &userId) {
    if (!m_screens.chat) return;
    // A chat belongs to an accepted buddy link, which gives the target its id, name and picture. A
    // member without such a link gets no chat, and neither does anyone before loadBuddyLinks() has
    // answered.
    for (const BuddyLinkItem &link : m_buddyLinks)
        if (link.status == u"accepted" && link.peerUserId == userId) {
            GroupChatTarget target{link.id, link.peerDisplayName, link.peerUserId,
                                   link.peerAvatarMediaId.value_or(QString())};
            runDetached(m_screens.chat(target, m_groupId), "a member chat");
            return;
        }
}

void GroupHomePageState::editGroup() {
    if (!m_card || !m_card->isAdmin() || m_card->frozen || !m_screens.editGroup) return;
    runDetached(editFlow(*m_card), "editing a group");
}

QCoro::Task<> GroupHomePageState::editFlow(GroupCard card) {
    QCoro::Task<QString> editing = m_screens.editGroup(std::move(card));
    const std::optional<QString> outcome = co_await whileOpen(std::move(editing));
    if (!outcome) co_return;
    // A group deleted in the editor has nothing left to load, so the page closes. Another outcome,
    // such as an editor left without saving, leads to a reload.
    if (*outcome == u"group-deleted") {
        back();
        co_return;
    }
    co_await load();
}

void GroupHomePageState::changeCover() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_card || !canChangeCover() || m_coverBusy || !m_screens.cover.chooseSource) return;
    runDetached(coverFlow(accessToken, m_card->id), "changing a group's cover");
}

// Only pictures that passed the service's scan are offered, as for posts and events.
QCoro::Task<> GroupHomePageState::coverFlow(QString accessToken, QString groupId) {
    // The flag is up from the chooser to the end of the reload, and changeCover() looks at it, so
    // a second chooser cannot be opened over the first.
    m_coverBusy = true;
    Q_EMIT flagsChanged();
    const std::function<bool()> shown = [open = beginAction()] { return open.alive(); };
    // Choosing and writing run as one action, so a failure in either reaches the snack bar. The
    // shown function carries a ticket instead of the page, and can therefore still be asked after
    // the page has closed.
    QCoro::Task<bool> changing = groupChangeCover(m_api, accessToken, groupId, m_screens.cover, shown);
    bool changed = false;
    std::function<void(bool)> took = [&changed](bool value) { changed = value; };
    QCoro::Task<bool> acting = act(std::move(changing), std::move(took), writeInSnack("groupCoverChange"));
    const std::optional<bool> done = co_await whileOpen(std::move(acting));
    if (!done) co_return;
    // A chooser left without a choice ends well but with changed still false, and then nothing
    // needs to be fetched.
    if (*done && changed) {
        QCoro::Task<> reloading = load();
        if (!co_await whileOpen(std::move(reloading))) co_return;
    }
    m_coverBusy = false;
    Q_EMIT flagsChanged();
}

void GroupHomePageState::back() {
    // Closing is left to whoever supplied the page's screens; without closePage the page stays
    // open.
    if (m_screens.closePage) m_screens.closePage();
}
