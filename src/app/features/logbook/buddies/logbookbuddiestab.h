#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/chatrecords.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// The buddy screens the tab opens, installed by the shell; an unset one is not offered.
struct LogbookBuddyScreens {
    std::function<QCoro::Task<bool>(BuddyFiche buddy)> edit;
    std::function<QCoro::Task<bool>(BuddyFiche buddy)> link;
    std::function<QCoro::Task<bool>(QList<BuddyFiche> all, BuddyFiche buddy)> mergeInto;
    std::function<QCoro::Task<int>(QList<BuddyMergeCandidate> candidates)> reviewMerges;
    std::function<QCoro::Task<>(QString linkId)> accept;
    std::function<QCoro::Task<bool>(BuddyFiche buddy)> exportCard;
    // The chat with a linked buddy, found in the account's chats.
    std::function<QCoro::Task<>(ChatSummary chat, BuddyFiche buddy)> chat;
    std::function<void()> globeReload;
};

// The logbook's buddies tab: what waits in the links between accounts (merge proposals,
// requests, invitations that belong to no buddy) above the buddies, each with the actions
// its link state allows.
class LogbookBuddiesTab : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the logbook page")
    Q_PROPERTY(KeyedListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY listsChanged)
    Q_PROPERTY(QString confirmKind READ confirmKind NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmBody READ confirmBody NOTIFY confirmChanged)
    Q_PROPERTY(bool offersEdit READ offersEdit CONSTANT)
    Q_PROPERTY(bool offersLink READ offersLink CONSTANT)
    Q_PROPERTY(bool offersMerge READ offersMerge CONSTANT)
    Q_PROPERTY(bool offersCard READ offersCard CONSTANT)
    Q_PROPERTY(bool offersChat READ offersChat CONSTANT)
public:
    LogbookBuddiesTab(HttpPelarvindeApi *api, std::function<Session()> session, LogbookBuddyScreens screens,
                      QObject *parent = nullptr);

    KeyedListModel *rows() const { return m_rows; }
    // The shown buddies; nothing while the first list is on its way.
    QString countText() const;
    int visibleCount() const { return m_visibleCount; }
    const QString &confirmKind() const { return m_confirmKind; }
    QString confirmTitle() const;
    QString confirmBody() const;
    bool offersEdit() const { return bool(m_screens.edit); }
    bool offersLink() const { return bool(m_screens.link); }
    bool offersMerge() const { return bool(m_screens.mergeInto); }
    bool offersCard() const { return bool(m_screens.exportCard); }
    bool offersChat() const { return bool(m_screens.chat); }
    void setSearch(const QString &text);
    // The logbook's one direction: names A to Z when true.
    void setAZ(bool az);
    // The page's one picked row ("buddy:" and the id tints a buddy) and how a tap picks one.
    void setPicked(const QString &picked);
    void setPickRow(std::function<void(QString kind, QString id)> pickRow) { m_pickRow = std::move(pickRow); }

    // The buddies, the links and the merge proposals, side by side.
    [[nodiscard]] QCoro::Task<> reload();
    Q_INVOKABLE void refresh();

    // A row's own action, as Return on it: the banner reviews the merges, a buddy opens
    // in its editor.
    Q_INVOKABLE void activate(int row);
    // A tap on a buddy: it becomes the picked row, then opens in its editor.
    Q_INVOKABLE void open(const QString &buddyId);
    Q_INVOKABLE void reviewMerges();
    Q_INVOKABLE void acceptInbound(const QString &linkId);
    Q_INVOKABLE void declineInbound(const QString &linkId);
    Q_INVOKABLE void revokeLoose(const QString &linkId);
    Q_INVOKABLE void linkBuddy(const QString &buddyId);
    Q_INVOKABLE void revokeInvite(const QString &buddyId);
    Q_INVOKABLE void mergeInto(const QString &buddyId);
    Q_INVOKABLE void unlink(const QString &buddyId);
    Q_INVOKABLE void exportCard(const QString &buddyId);
    Q_INVOKABLE void openChat(const QString &buddyId);
    Q_INVOKABLE void edit(const QString &buddyId);
    Q_INVOKABLE void askDelete(const QString &buddyId);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelConfirm();

Q_SIGNALS:
    void listsChanged();
    void confirmChanged();

private:
    void retranslate() override {
        rebuild();
        Q_EMIT confirmChanged();
    }
    void rebuild();
    const BuddyFiche *buddyOf(const QString &id) const;
    std::optional<BuddyLinkItem> acceptedFor(const BuddyFiche &buddy) const;
    std::optional<BuddyLinkItem> outboundFor(const BuddyFiche &buddy) const;
    void askConfirm(const QString &kind, const QString &target);
    [[nodiscard]] QCoro::Task<> afterScreen(QCoro::Task<bool> screen, bool globe);
    [[nodiscard]] QCoro::Task<> afterReview(QCoro::Task<int> review);
    [[nodiscard]] QCoro::Task<> thenReload(QCoro::Task<> action, QString okText);
    [[nodiscard]] QCoro::Task<> exportThen(QCoro::Task<bool> writing);
    [[nodiscard]] static QCoro::Task<std::optional<ChatSummary>> findChat(HttpPelarvindeApi *api,
                                                                          QString token, QString peer);
    RunStyle inSnack(const char *failureKey);
    [[nodiscard]] QCoro::Task<> openChatFlow(BuddyFiche buddy);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    std::function<Session()> m_session;
    LogbookBuddyScreens m_screens;
    QList<BuddyFiche> m_buddies;
    QList<BuddyLinkItem> m_links;
    QList<BuddyMergeCandidate> m_candidates;
    QString m_search;
    bool m_az = true;
    QString m_picked;
    std::function<void(QString kind, QString id)> m_pickRow;
    int m_visibleCount = 0;
    bool m_loaded = false;
    QString m_confirmKind; // "withdraw", "unlink", "withdrawLoose", "delete" or empty
    QString m_confirmTarget;
    KeyedListModel *m_rows;
};
