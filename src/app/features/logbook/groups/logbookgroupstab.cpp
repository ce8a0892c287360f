#include "features/logbook/groups/logbookgroupstab.h"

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

QVariantMap logbookGroupRow(const QString &key, const QString &kind, const QString &id, const QString &title,
                            const QString &subtitle = QString()) {
    return {{QStringLiteral("key"), key},         {QStringLiteral("kind"), kind},
            {QStringLiteral("itemId"), id},       {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("isPublic"), false},
            {QStringLiteral("isAdmin"), false},   {QStringLiteral("countText"), QString()},
            {QStringLiteral("letter"), QString()}, {QStringLiteral("coverMediaId"), QString()},
            {QStringLiteral("coverUrl"), QString()}};
}

QString logbookGroupLetter(const QString &name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

// The service address of a group's cover; empty without one.
QString logbookGroupCoverUrl(const std::optional<QString> &coverMediaId) {
    const QString id = coverMediaId.value_or(QString()).trimmed();
    return id.isEmpty() ? QString() : QStringLiteral("/media/") + id + QStringLiteral("/content");
}

// The picture and the letter a group's row shows.
void logbookGroupLook(QVariantMap &row, const GroupCard &g) {
    row[QStringLiteral("letter")] = logbookGroupLetter(g.name);
    row[QStringLiteral("coverMediaId")] = g.coverMediaId.value_or(QString()).trimmed();
    row[QStringLiteral("coverUrl")] = logbookGroupCoverUrl(g.coverMediaId);
}

bool logbookGroupMatches(const GroupCard &g, const QString &query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return true;
    for (const QString &text : {g.name, g.tagline, g.region})
        if (text.contains(q, Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

LogbookGroupsTab::LogbookGroupsTab(HttpPelarvindeApi *api, std::function<Session()> session,
                                   LogbookGroupScreens screens, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_screens(std::move(screens))
    , m_rows(new KeyedListModel("key",
                                {"key", "kind", "itemId", "title", "subtitle", "isPublic", "isAdmin", "countText",
                                 "letter", "coverMediaId", "coverUrl"},
                                this)) {
    setFailureKey("groups");
}

QString LogbookGroupsTab::countText() const {
    qsizetype n = 0;
    for (const GroupCard &g : m_groups)
        if (g.viewerStatus == u"active" || g.isActive()) ++n;
    return QString::number(n);
}

void LogbookGroupsTab::setSearch(const QString &text) {
    if (text == m_search) return;
    m_search = text;
    rebuild();
}

void LogbookGroupsTab::rebuild() {
    QList<QVariantMap> rows;
    QList<GroupCard> invites, requests, active;
    for (const GroupCard &g : m_groups) {
        if (!logbookGroupMatches(g, m_search)) continue;
        const QString status = g.membership ? g.membership->status : g.viewerStatus.value_or(QString());
        if (status == u"invited") invites << g;
        else if (status == u"requested") requests << g;
        else if (status == u"active") active << g;
    }
    if (m_groups.isEmpty()) {
        if (!busy()) rows << logbookGroupRow(QStringLiteral("logbook-groups-empty"), QStringLiteral("groupEmpty"), QString(),
                                             t("logbookNoGroups"));
    } else if (invites.isEmpty() && requests.isEmpty() && active.isEmpty() && !m_search.trimmed().isEmpty()) {
        rows << logbookGroupRow(QStringLiteral("logbook-groups-none"), QStringLiteral("groupEmpty"), QString(),
                                t("logbookNoneGroupsFor", {{QStringLiteral("query"), m_search.trimmed()}}));
    }
    if (!invites.isEmpty())
        rows << logbookGroupRow(QStringLiteral("logbook-groups-invites"), QStringLiteral("groupSection"), QString(),
                                t("groupInvitesInbound"));
    for (const GroupCard &g : invites) {
        QVariantMap row = logbookGroupRow(QStringLiteral("group-invite-row-") + g.id, QStringLiteral("groupInvite"), g.id,
                                          g.name, g.tagline.trimmed().isEmpty() ? t("groupPrivate") : g.tagline);
        logbookGroupLook(row, g);
        rows << row;
    }
    if (!requests.isEmpty())
        rows << logbookGroupRow(QStringLiteral("logbook-groups-requests"), QStringLiteral("groupSection"), QString(),
                                t("groupRequestsOutbound"));
    for (const GroupCard &g : requests) {
        QVariantMap row = logbookGroupRow(QStringLiteral("group-request-row-") + g.id, QStringLiteral("groupRequest"),
                                          g.id, g.name, t("groupWaiting"));
        logbookGroupLook(row, g);
        rows << row;
    }
    for (const GroupCard &g : active) {
        const QString subtitle =
            !g.tagline.trimmed().isEmpty() ? g.tagline : t(g.isPublic() ? "groupPublic" : "groupPrivate");
        QVariantMap row = logbookGroupRow(QStringLiteral("group-row-") + g.id, QStringLiteral("groupActive"), g.id, g.name,
                                          subtitle);
        row[QStringLiteral("isPublic")] = g.isPublic();
        row[QStringLiteral("isAdmin")] = g.isAdmin();
        row[QStringLiteral("countText")] = QString::number(g.membersCount);
        logbookGroupLook(row, g);
        rows << row;
    }
    if (m_screens.create)
        rows << logbookGroupRow(QStringLiteral("logbook-groups-new-row"), QStringLiteral("groupNew"), QString(), t("groupNew"));
    if (m_screens.discover)
        rows << logbookGroupRow(QStringLiteral("logbook-groups-discover-row"), QStringLiteral("groupDiscover"), QString(),
                                t("groupsDiscover"));
    m_rows->setRows(rows);
    Q_EMIT listsChanged();
}

QCoro::Task<> LogbookGroupsTab::reload() {
    const Session session = m_session ? m_session() : Session();
    if (!session.accessToken) co_return;
    runDetached(loadLinks(*session.accessToken), "logbook group links");
    const bool applied = co_await load(
        m_api->listMyGroups(*session.accessToken), [this](GroupListPage page) { m_groups = std::move(page.items); },
        "groups");
    Q_UNUSED(applied)
    rebuild();
}

QCoro::Task<> LogbookGroupsTab::loadLinks(QString token) {
    const Ticket ticket = beginAction();
    try {
        QList<BuddyLinkItem> links = co_await m_api->listBuddyLinks(token);
        if (ticket) m_links = std::move(links);
    } catch (...) {
    }
}

void LogbookGroupsTab::create() {
    if (!m_screens.create) return;
    QList<BuddyLinkItem> accepted;
    for (const BuddyLinkItem &link : m_links)
        if (link.status == u"accepted") accepted << link;
    runDetached(afterScreen(m_screens.create(accepted)), "creating a group");
}

void LogbookGroupsTab::refresh() { runDetached(reload(), "logbook groups"); }

void LogbookGroupsTab::activate(int row) {
    if (row < 0 || row >= m_rows->rows().size()) return;
    const QVariantMap &data = m_rows->rows().at(row);
    const QString kind = data.value(QStringLiteral("kind")).toString();
    if (kind == u"groupActive") open(data.value(QStringLiteral("itemId")).toString());
    else if (kind == u"groupDiscover") discover();
    else if (kind == u"groupNew") create();
}

void LogbookGroupsTab::open(const QString &groupId) {
    if (!m_screens.open) return;
    for (const GroupCard &g : m_groups)
        if (g.id == groupId) {
            runDetached(afterScreen(m_screens.open(g)), "a group page");
            return;
        }
}

void LogbookGroupsTab::discover() {
    if (m_screens.discover) runDetached(afterScreen(m_screens.discover()), "discovering groups");
}

QCoro::Task<> LogbookGroupsTab::afterScreen(QCoro::Task<> screen) {
    const QPointer<LogbookGroupsTab> self(this);
    co_await std::move(screen);
    if (self && !isClosed()) co_await reload();
}

void LogbookGroupsTab::answerInvite(const QString &groupId, bool accept) {
    const Session session = m_session ? m_session() : Session();
    if (!session.accessToken || m_answering || busy()) return;
    runDetached(answerFlow(*session.accessToken, groupId, accept), "answering a group invitation");
}

QCoro::Task<> LogbookGroupsTab::answerFlow(QString token, QString groupId, bool accept) {
    const Ticket ticket = beginAction();
    m_answering = true;
    Q_EMIT listsChanged();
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
    if (settled) {
        if (m_screens.settleInviteNotices) co_await m_screens.settleInviteNotices(token, groupId);
        noteGroupsChanged();
    }
    if (!ticket) co_return;
    m_answering = false;
    Q_EMIT listsChanged();
    if (failure) {
        showSnackBar(describeFailure(failure, "groups"));
        co_return;
    }
    co_await reload();
}
