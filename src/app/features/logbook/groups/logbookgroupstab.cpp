#include "features/logbook/groups/logbookgroupstab.h"

#include "api/httppelarvindeapi.h"
#include "platform/detached.h"

LogbookGroupsTab::LogbookGroupsTab(HttpPelarvindeApi *api, std::function<Session()> session,
                                   LogbookGroupScreens screens, QObject *parent)
    : GroupsTabState(api, std::move(session), std::move(screens), true, parent) {
    setReload([this] { return reload(); });
}

QCoro::Task<> LogbookGroupsTab::reload() {
    const Session now = session();
    if (!now.accessToken) co_return;
    runDetached(loadLinks(*now.accessToken), "logbook group links");
    QList<GroupCard> loaded;
    const bool applied = co_await load(
        api()->listMyGroups(*now.accessToken), [&loaded](GroupListPage page) { loaded = std::move(page.items); },
        "groups");
    if (applied) setGroups(std::move(loaded));
    else rebuild();
}

QCoro::Task<> LogbookGroupsTab::loadLinks(QString token) {
    const Ticket ticket = beginAction();
    try {
        QList<BuddyLinkItem> links = co_await api()->listBuddyLinks(token);
        if (ticket) setLinks(std::move(links));
    } catch (...) {
    }
}

void LogbookGroupsTab::refresh() { runDetached(reload(), "logbook groups"); }
