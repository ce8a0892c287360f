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
struct LogbookGroupScreens {
    // The group's page, shown at once with the card; completes when it closes.
    std::function<QCoro::Task<>(GroupCard card)> open;
    std::function<QCoro::Task<>()> discover;
    // The editor of a new group, offering the accepted buddy links as first members.
    std::function<QCoro::Task<>(QList<BuddyLinkItem> acceptedLinks)> create;
    // The invitation notices of the group are read: the invitation was answered.
    std::function<QCoro::Task<>(QString token, QString groupId)> settleInviteNotices;
};

// The logbook's groups tab: invitations received, requests sent and the groups the
// diver belongs to, each in its own section, then the way to discover more.
class LogbookGroupsTab : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the logbook page")
    Q_PROPERTY(KeyedListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY listsChanged)
    Q_PROPERTY(bool answering READ answering NOTIFY listsChanged)
public:
    LogbookGroupsTab(HttpPelarvindeApi *api, std::function<Session()> session, LogbookGroupScreens screens,
                     QObject *parent = nullptr);

    KeyedListModel *rows() const { return m_rows; }
    QString countText() const;
    bool answering() const { return m_answering; }
    void setSearch(const QString &text);

    [[nodiscard]] QCoro::Task<> reload();
    Q_INVOKABLE void refresh();
    // A row's own action, as Return on it: a group opens, the link discovers.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void open(const QString &groupId);
    Q_INVOKABLE void answerInvite(const QString &groupId, bool accept);
    Q_INVOKABLE void discover();
    Q_INVOKABLE void create();

Q_SIGNALS:
    void listsChanged();

private:
    void retranslate() override { rebuild(); }
    void rebuild();
    [[nodiscard]] QCoro::Task<> afterScreen(QCoro::Task<> screen);
    [[nodiscard]] QCoro::Task<> loadLinks(QString token);
    [[nodiscard]] QCoro::Task<> answerFlow(QString token, QString groupId, bool accept);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    std::function<Session()> m_session;
    LogbookGroupScreens m_screens;
    QList<GroupCard> m_groups;
    QList<BuddyLinkItem> m_links;
    QString m_search;
    bool m_answering = false;
    KeyedListModel *m_rows;
};
