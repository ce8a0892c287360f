/*
 * Loads the diver's groups and buddy links and hands them to the base tab, with the groups sorted
 * in the logbook's direction. A reload starts the links on a lane of their own and waits for the
 * groups alone. The counts are taken from the rows the base has built, so they follow the search.
 */
#include "features/logbook/groups/logbookgroupstab.h"

#include "api/httppelarvindeapi.h"
#include "features/logbook/logbookrules.h"
#include "platform/detached.h"

#include <algorithm>

LogbookGroupsTab::LogbookGroupsTab(HttpPelarvindeApi *api, std::function<Session()> session,
                                   LogbookGroupScreens screens, QObject *parent)
    : GroupsTabState(api, std::move(session), std::move(screens), true, parent) {
    setReload([this] { return reload(); });
}

int LogbookGroupsTab::shownActiveCount() const {
    int n = 0;
    for (const QVariantMap &row : rows()->rows())
        if (row.value(QStringLiteral("kind")).toString() == u"groupActive") ++n;
    return n;
}

// Blank while the first groups are on their way, so the badge does not show a zero that is not
// known yet.
QString LogbookGroupsTab::shownCountText() const {
    if (busy() && groups().isEmpty()) return QString();
    return tabCountText(shownActiveCount());
}

// Works on its own copy and sorts stably, so groups with equal names keep the order they arrived
// in.
QList<GroupCard> LogbookGroupsTab::ordered(QList<GroupCard> groups) const {
    std::stable_sort(groups.begin(), groups.end(), [this](const GroupCard &a, const GroupCard &b) {
        return logbookNameBefore(a.name, b.name, m_az);
    });
    return groups;
}

void LogbookGroupsTab::setAZ(bool az) {
    if (az == m_az) return;
    m_az = az;
    // Before the first groups arrive there is nothing to order, and nothing may claim there are none.
    if (!groups().isEmpty()) setGroups(ordered(groups()));
}

QCoro::Task<> LogbookGroupsTab::reload() {
    const Session now = session();
    if (!now.accessToken) co_return;
    // Detached, so slow or failing links do not hold the groups back.
    runDetached(loadLinks(*now.accessToken), "logbook group links");
    QList<GroupCard> loaded;
    std::function<void(GroupListPage)> take = [&loaded](GroupListPage page) {
        loaded = std::move(page.items);
    };
    const bool applied = co_await load(api()->listMyGroups(*now.accessToken), std::move(take), "groups");
    // A list that was not applied leaves the old groups in place; the rows are still built again.
    if (applied) setGroups(ordered(std::move(loaded)));
    else rebuild();
}

QCoro::Task<> LogbookGroupsTab::loadLinks(QString token) {
    QCoro::Task<QList<BuddyLinkItem>> listing = api()->listBuddyLinks(token);
    // Quiet: without the links the cards only miss their buddies' marks; a newer reload's answer wins.
    std::function<void(QList<BuddyLinkItem>)> take = [this](QList<BuddyLinkItem> links) {
        setLinks(std::move(links));
    };
    RunStyle quiet{false, nullptr, {}};
    (void)co_await load(m_linksLane, std::move(listing), std::move(take), std::move(quiet));
}

void LogbookGroupsTab::refresh() { runDetached(reload(), "logbook groups"); }
