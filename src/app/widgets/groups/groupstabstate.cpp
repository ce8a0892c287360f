/*
 * Turns the holder's groups, the search text and the screens on offer into one flat list of rows,
 * and runs the actions started from them. setGroups, setSearch and retranslate end in rebuild,
 * which replaces the whole list. Actions run as detached coroutines counted in m_flows; once a
 * change may have happened they ask the holder to load again, and the fresh groups come back
 * through setGroups. The object may go while a coroutine waits, so each flow keeps a QPointer to
 * it.
 */
#include "widgets/groups/groupstabstate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <QPointer>

using l10n::t;

namespace {

QVariantMap groupsTabRow(const QString &key, const QString &kind, const QString &id, const QString &title,
                         const QString &subtitle = QString()) {
    // These keys repeat the names given to KeyedListModel in the constructor, so a new column goes
    // into both. Heading and link rows keep the defaults; group rows overwrite what they need
    // afterwards.
    return {{QStringLiteral("key"), key},         {QStringLiteral("kind"), kind},
            {QStringLiteral("itemId"), id},       {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("isPublic"), false},
            {QStringLiteral("isAdmin"), false},   {QStringLiteral("countText"), QString()},
            {QStringLiteral("letter"), QString()}, {QStringLiteral("coverMediaId"), QString()},
            {QStringLiteral("coverUrl"), QString()}};
}

QString groupsTabLetter(const QString &name) {
    // Trimmed first, so " reef" gives "R" and a blank name gives "?".
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

// The service address of a group's cover; empty without one.
QString groupsTabCoverUrl(const std::optional<QString> &coverMediaId) {
    const QString id = coverMediaId.value_or(QString()).trimmed();
    return id.isEmpty() ? QString() : QStringLiteral("/media/") + id + QStringLiteral("/content");
}

// The picture and the letter a group's row shows.
void groupsTabLook(QVariantMap &row, const GroupCard &g) {
    row[QStringLiteral("letter")] = groupsTabLetter(g.name);
    row[QStringLiteral("coverMediaId")] = g.coverMediaId.value_or(QString()).trimmed();
    row[QStringLiteral("coverUrl")] = groupsTabCoverUrl(g.coverMediaId);
}

bool groupsTabMatches(const GroupCard &g, const QString &query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return true;
    // The whole query must sit inside one field: "red sea" does not find a group named "Red" in
    // the region "Sea".
    for (const QString &text : {g.name, g.tagline, g.region})
        if (text.contains(q, Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

GroupsTabState::GroupsTabState(HttpPelarvindeApi *api, std::function<Session()> session, GroupsTabScreens screens,
                               bool inLogbook, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_screens(std::move(screens))
    , m_inLogbook(inLogbook)
    , m_rows(new KeyedListModel("key",
                                {"key", "kind", "itemId", "title", "subtitle", "isPublic", "isAdmin", "countText",
                                 "letter", "coverMediaId", "coverUrl"},
                                this)) {
    setFailureKey("groups");
    // held also reads busy(), so a change of busy has to reach the properties that notify through
    // listsChanged.
    connect(this, &ScreenState::busyChanged, this, &GroupsTabState::listsChanged);
}

QString GroupsTabState::countText() const {
    qsizetype n = 0;
    // Counts over all groups handed in, not over the rows, so a search does not change the number.
    // Either sign of being active is enough, and a group with both counts once.
    for (const GroupCard &g : m_groups)
        if (g.viewerStatus == u"active" || g.isActive()) ++n;
    return QString::number(n);
}

void GroupsTabState::setGroups(QList<GroupCard> groups) {
    m_groups = std::move(groups);
    // Set before rebuild, which reads it: an empty list handed in shows the "empty" row even while
    // the holder is still busy.
    m_handed = true;
    rebuild();
}

// No rebuild is needed, since no row shows the links; create reads them when it runs.
void GroupsTabState::setLinks(QList<BuddyLinkItem> links) { m_links = std::move(links); }

void GroupsTabState::setHolderBusy(bool busy) {
    if (busy == m_holderBusy) return;
    m_holderBusy = busy;
    Q_EMIT listsChanged();
}

void GroupsTabState::setSearch(const QString &text) {
    if (text == m_search) return;
    m_search = text;
    rebuild();
}

void GroupsTabState::rebuild() {
    QList<QVariantMap> rows;
    QList<GroupCard> invites, requests, active;
    for (const GroupCard &g : m_groups) {
        if (!groupsTabMatches(g, m_search)) continue;
        // The membership's own status wins, and viewerStatus counts only without a membership. A
        // group with membership "invited" and viewerStatus "active" is listed as an invitation.
        // Any status other than the three below puts the group in no section.
        const QString status = g.membership ? g.membership->status : g.viewerStatus.value_or(QString());
        if (status == u"invited") invites << g;
        else if (status == u"requested") requests << g;
        else if (status == u"active") active << g;
    }
    const QString prefix = m_inLogbook ? QStringLiteral("logbook-groups-") : QStringLiteral("groups-tab-");
    // Two different empty cases: no groups at all, and groups of which the search leaves none.
    // With three groups and the search "xyz" the second gives a single row naming the query; a
    // search of blanks matches everything and never gets there.
    if (m_groups.isEmpty()) {
        // Nothing to say while the first groups are still on their way.
        if (m_handed || (!m_holderBusy && !busy()))
            rows << groupsTabRow(prefix + QStringLiteral("empty"), QStringLiteral("groupEmpty"), QString(),
                                 t(m_inLogbook ? "logbookNoGroups" : "groupEmpty"));
    } else if (invites.isEmpty() && requests.isEmpty() && active.isEmpty() && !m_search.trimmed().isEmpty()) {
        rows << groupsTabRow(prefix + QStringLiteral("none"), QStringLiteral("groupEmpty"), QString(),
                             t("logbookNoneGroupsFor", {{QStringLiteral("query"), m_search.trimmed()}}));
    }
    if (!invites.isEmpty())
        rows << groupsTabRow(prefix + QStringLiteral("invites"), QStringLiteral("groupSection"), QString(),
                             t("groupInvitesInbound"));
    for (const GroupCard &g : invites) {
        QVariantMap row = groupsTabRow(QStringLiteral("group-invite-row-") + g.id, QStringLiteral("groupInvite"), g.id,
                                       g.name, g.tagline.trimmed().isEmpty() ? t("groupPrivate") : g.tagline);
        groupsTabLook(row, g);
        rows << row;
    }
    if (!requests.isEmpty())
        rows << groupsTabRow(prefix + QStringLiteral("requests"), QStringLiteral("groupSection"), QString(),
                             t("groupRequestsOutbound"));
    for (const GroupCard &g : requests) {
        QVariantMap row = groupsTabRow(QStringLiteral("group-request-row-") + g.id, QStringLiteral("groupRequest"),
                                       g.id, g.name, t("groupWaiting"));
        groupsTabLook(row, g);
        rows << row;
    }
    for (const GroupCard &g : active) {
        // The tagline stands in for the public or private label, so that label shows only for a
        // group whose tagline is blank.
        const QString subtitle =
            !g.tagline.trimmed().isEmpty() ? g.tagline : t(g.isPublic() ? "groupPublic" : "groupPrivate");
        QVariantMap row = groupsTabRow(QStringLiteral("group-row-") + g.id, QStringLiteral("groupActive"), g.id, g.name,
                                       subtitle);
        row[QStringLiteral("isPublic")] = g.isPublic();
        row[QStringLiteral("isAdmin")] = g.isAdmin();
        row[QStringLiteral("countText")] = QString::number(g.membersCount);
        groupsTabLook(row, g);
        rows << row;
    }
    // In the buddies sheet these two are buttons of the tab's heading.
    if (m_inLogbook && m_screens.create)
        rows << groupsTabRow(QStringLiteral("logbook-groups-new-row"), QStringLiteral("groupNew"), QString(),
                             t("groupNew"));
    if (m_inLogbook && m_screens.discover)
        rows << groupsTabRow(QStringLiteral("logbook-groups-discover-row"), QStringLiteral("groupDiscover"), QString(),
                             t("groupsDiscover"));
    m_rows->setRows(rows);
    Q_EMIT listsChanged();
}

void GroupsTabState::create() {
    if (!m_screens.create || held()) return;
    QList<BuddyLinkItem> accepted;
    // Pending or otherwise unaccepted links are left out here, because the editor offers what it
    // gets as first members.
    for (const BuddyLinkItem &link : m_links)
        if (link.status == u"accepted") accepted << link;
    ++m_flows;
    runDetached(afterScreen(m_screens.create(accepted)), "creating a group");
}

void GroupsTabState::activate(int row) {
    if (row < 0 || row >= m_rows->rows().size()) return;
    const QVariantMap &data = m_rows->rows().at(row);
    const QString kind = data.value(QStringLiteral("kind")).toString();
    // Section, empty, invitation and request rows match no branch and do nothing; an invitation
    // needs a yes or no, which comes through answerInvite.
    if (kind == u"groupActive") open(data.value(QStringLiteral("itemId")).toString());
    else if (kind == u"groupDiscover") discover();
    else if (kind == u"groupNew") create();
}

void GroupsTabState::open(const QString &groupId) {
    if (!m_screens.open) return;
    // A group opens while the holder loads too.
    for (const GroupCard &g : m_groups)
        if (g.id == groupId) {
            ++m_flows;
            runDetached(afterScreen(m_screens.open(g)), "a group page");
            // Leave the loop at once: the screen has already started and may have led to new
            // groups being handed in, which would replace the list being walked.
            return;
        }
}

void GroupsTabState::discover() {
    if (!m_screens.discover || held()) return;
    ++m_flows;
    runDetached(afterScreen(m_screens.discover()), "discovering groups");
}

void GroupsTabState::scanCode() {
    if (m_screens.scanCode && !held()) runDetached(afterScan(), "entering a join code");
}

QCoro::Task<> GroupsTabState::reloadHolder() {
    if (m_reload) co_await m_reload();
}

// Counted among the flows from before the screen started (it may announce a change at once).
QCoro::Task<> GroupsTabState::afterScreen(QCoro::Task<> screen) {
    // The screen can stay open longer than this object lives, so no member is touched after the
    // wait until the pointer is checked.
    const QPointer<GroupsTabState> self(this);
    co_await std::move(screen);
    if (!self) co_return;
    // Lowered before the reload, so reloadsWhenDone no longer promises a load for changes that
    // arrive while this one runs.
    --m_flows;
    if (!isClosed()) co_await reloadHolder();
}

QCoro::Task<> GroupsTabState::afterScan() {
    const QPointer<GroupsTabState> self(this);
    // The screen is started inside this coroutine, so the count can be raised here and still come
    // before it; afterScreen gets a running task, and its callers must count first.
    ++m_flows;
    const bool accepted = co_await m_screens.scanCode();
    if (!self) co_return;
    --m_flows;
    // Unlike afterScreen, a scan that accepted nothing changed nothing, so it causes no load.
    if (accepted && !isClosed()) co_await reloadHolder();
}

void GroupsTabState::answerInvite(const QString &groupId, bool accept) {
    const Session now = session();
    // Without a token there is no one to answer for. held covers m_answering, so a second press
    // during an answer is dropped.
    if (!now.accessToken || held()) return;
    runDetached(answerFlow(*now.accessToken, groupId, accept), "answering a group invitation");
}

// The token and id are taken by value because the coroutine runs on after answerInvite has
// returned and its references are gone.
QCoro::Task<> GroupsTabState::answerFlow(QString token, QString groupId, bool accept) {
    const Ticket ticket = beginAction();
    const QPointer<GroupsTabState> self(this);
    m_answering = true;
    ++m_flows;
    Q_EMIT listsChanged();
    // The exception is kept until the state is put back and only then shown. A 404 leaves it empty
    // with settled true, so the notices are settled and the holder loads; a 500 sets it, so the
    // message shows and no load follows.
    std::exception_ptr failure;
    bool settled = true;
    try {
        if (accept)
            (void)co_await m_api->acceptGroupInvite(token, groupId);
        else
            co_await m_api->rejectGroupInvite(token, groupId);
    } catch (const ApiException &e) {
        // An invitation withdrawn meanwhile is as good as answered.
        settled = e.statusCode == 404;
        if (!settled) failure = std::current_exception();
    } catch (...) {
        settled = false;
        failure = std::current_exception();
    }
    if (settled && m_screens.settleInviteNotices) co_await m_screens.settleInviteNotices(token, groupId);
    // Announced while this flow still counts, so a holder that asks reloadsWhenDone during the
    // announcement hears yes and can leave the load to the end of this flow.
    if (settled) noteGroupsChanged();
    if (self) --m_flows;
    // The count above needs only the object to exist; clearing the answering state, the message
    // and the reload also need the ticket to hold.
    if (!ticket) co_return;
    m_answering = false;
    Q_EMIT listsChanged();
    if (failure) {
        showSnackBar(describeFailure(failure, "groups"));
        co_return;
    }
    co_await reloadHolder();
}
