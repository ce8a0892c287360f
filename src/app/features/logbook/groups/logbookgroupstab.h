#pragma once

#include "widgets/groups/groupstabstate.h"

#include <QtQml/qqmlregistration.h>

// The group screens the logbook's tab opens.
using LogbookGroupScreens = GroupsTabScreens;

// The logbook's groups tab: the groups tab over the diver's groups, which it loads
// itself, filtered by the logbook's search, then the rows that create and discover more.
class LogbookGroupsTab : public GroupsTabState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the logbook page")
    // The tab's badge counts the groups the search leaves that the diver belongs to.
    Q_PROPERTY(QString countText READ shownCountText NOTIFY listsChanged)
public:
    LogbookGroupsTab(HttpPelarvindeApi *api, std::function<Session()> session, LogbookGroupScreens screens,
                     QObject *parent = nullptr);

    // The shown groups that the diver belongs to.
    int shownActiveCount() const;
    QString shownCountText() const;

    // The logbook's one direction: names A to Z when true.
    void setAZ(bool az);

    [[nodiscard]] QCoro::Task<> reload();
    Q_INVOKABLE void refresh();

private:
    [[nodiscard]] QCoro::Task<> loadLinks(QString token);

    QList<GroupCard> ordered(QList<GroupCard> groups) const;

    LoadLane m_linksLane;
    bool m_az = true;
};
