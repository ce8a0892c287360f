/*
 * Holds the buddies sheet together: link requests, chats, sharing of dives and sites, and the
 * groups tab. reload() fetches the records, applyLinks() and apply() store them, and rebuild()
 * turns records and ticked selections into the rows of the list models. The diver's writes go
 * through run(), which carries out the action, shows a notice and reloads, so the lists follow
 * what the service now holds. Screens outside the sheet are reached through hooks and installed
 * openers, which may be empty and are tested before use.
 */
#include "features/buddies/sheet/buddiessheetstate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "features/buddies/buddysheetroute.h"
#include "features/buddies/joining/joincodeentry.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "features/buddies/linking/buddylinking.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"
#include "widgets/chat/chatbody.h"

#include <QSet>
#include <algorithm>

using l10n::t;

namespace {

// The models are created with these roles and row() fills the same ten names, so a role added here
// has to be added there too.
QList<QByteArray> rowRoles() {
    return {"key", "itemId", "peerId", "kind", "title", "subtitle", "ticked", "badge", "photo", "pieces"};
}

// Sets every role, also the ones a kind of row has no use for, so all rows have the same shape.
// "pieces" stays an empty list unless rebuild() replaces it for a chat.
QVariantMap row(const QString &key, const QString &itemId, const QString &kind, const QString &title,
                const QString &subtitle, bool ticked = false, const QString &peerId = QString(), int badge = 0,
                const std::optional<QByteArray> &photo = std::nullopt) {
    return {{QStringLiteral("key"), key},         {QStringLiteral("itemId"), itemId},
            {QStringLiteral("peerId"), peerId},   {QStringLiteral("kind"), kind},
            {QStringLiteral("title"), title},     {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("ticked"), ticked},   {QStringLiteral("badge"), badge},
            {QStringLiteral("photo"), photo.value_or(QByteArray())},
            {QStringLiteral("pieces"), QVariantList()}};
}

// Converted to local time first, so a dive close to midnight shows the day it had for the diver.
// No instant gives an empty text.
QString dayOf(const std::optional<Instant> &at) {
    return at ? formatDate(at->toLocal().toDateTime()) : QString();
}

// A blank site name counts as none. Without a number the label is filled with an empty text, and
// trimmed() takes away the space this can leave at its end.
QString diveTitle(const std::optional<QString> &siteName, const std::optional<qint64> &number) {
    if (siteName && !siteName->trimmed().isEmpty()) return *siteName;
    return t("diveNumberLabel", {{QStringLiteral("number"), number ? QString::number(*number) : QString()}})
        .trimmed();
}

// Only exactly 1 has its own wording; 0 takes the plural text.
QString countOfDives(qint64 count) {
    return count == 1 ? t("logbookOneDive") : t("nDivesPlain", {{QStringLiteral("count"), QString::number(count)}});
}

} // namespace

// The part of a load that is applied in one go. The links are missing on purpose: fetch() hands
// them to applyLinks() ahead of the rest.
struct BuddiesSheetState::Loaded {
    QList<ChatSummary> chats;
    QList<ShareBuddyGroup> shares;
    QList<DiveListItem> dives;
    QList<UserSite> sites;
    QList<GroupCard> groups;
};

// The tab is clamped to 1 to 3, or 1 to 2 without groups: a request for 3 then opens 2. The groups
// tab gets its session and hooks from the members, since the parameters have been moved from by
// then.
BuddiesSheetState::BuddiesSheetState(HttpPelarvindeApi *api, Session session, int initialTab,
                                     BuddiesSheetHooks hooks, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_hooks(std::move(hooks))
    , m_tab(std::clamp(initialTab, 1, m_session.groups ? 3 : 2))
    , m_inbound(new KeyedListModel("key", rowRoles(), this))
    , m_chats(new KeyedListModel("key", rowRoles(), this))
    , m_grantees(new KeyedListModel("key", rowRoles(), this))
    , m_shareDives(new KeyedListModel("key", rowRoles(), this))
    , m_shareSites(new KeyedListModel("key", rowRoles(), this))
    , m_shared(new KeyedListModel("key", rowRoles(), this))
    , m_groupsTab(new GroupsTabState(api, [session = m_session] { return session; }, m_hooks.groups, false, this)) {
    setFailureKey("errBuddyLink");
    // The groups tab has no load of its own here: it asks the sheet, so one load refreshes both
    // and their lists agree.
    m_groupsTab->setReload([this] { return reload(); });
    // Passes the sheet's busy state on, so the tab knows when a request of its holder is running.
    connect(this, &ScreenState::busyChanged, m_groupsTab, [this] { m_groupsTab->setHolderBusy(busy()); });
    // Groups changed elsewhere: a sheet at rest reloads.
    connect(&groupsRevision(), &RevisionCounter::changed, this, [this] {
        // A running request, an open code entry and a tab that reloads by itself are left alone,
        // as a load on top of them would be doubled or get in their way.
        if (!isClosed() && !busy() && !m_scanning && !m_groupsTab->reloadsWhenDone()) refresh();
    });
}

BuddiesSheetState::~BuddiesSheetState() = default;

void BuddiesSheetState::setTab(int tab) {
    const int clamped = std::clamp(tab, 1, lastTab());
    if (clamped == m_tab) return;
    m_tab = clamped;
    Q_EMIT tabChanged();
}

void BuddiesSheetState::setNotice(const QString &text) {
    if (text == m_notice) return;
    m_notice = text;
    Q_EMIT noticeChanged();
}

// Accepted links without a peer id are left out: sharing addresses people by that id, and the
// grantee rows build their keys from it.
QList<BuddyLinkItem> BuddiesSheetState::accepted() const {
    QList<BuddyLinkItem> out;
    for (const BuddyLinkItem &link : m_links)
        if (link.status == u"accepted" && !link.peerUserId.isEmpty()) out << link;
    return out;
}

bool BuddiesSheetState::hasAccepted() const { return !accepted().isEmpty(); }

bool BuddiesSheetState::chatEmpty() const { return m_chats->count() == 0; }

namespace {
// Empty until the shell installs an opener; opensChats() reports that and openChat() returns early
// on it.
std::function<QCoro::Task<>(BuddyChatOpening)> &chatOpener() {
    static std::function<QCoro::Task<>(BuddyChatOpening)> opener;
    return opener;
}
} // namespace

void setBuddyChatOpener(std::function<QCoro::Task<>(BuddyChatOpening)> opener) {
    chatOpener() = std::move(opener);
}

namespace {
GroupsTabScreens &sheetGroupScreens() {
    static GroupsTabScreens screens;
    return screens;
}
} // namespace

void setBuddiesGroupScreens(GroupsTabScreens screens) { sheetGroupScreens() = std::move(screens); }

bool BuddiesSheetState::opensChats() const {
    return bool(chatOpener());
}

// Finds the row by its key and builds the opening from it, then adds from the stored records what
// a row does not carry: the disclosure and the avatar's media id. An unknown key does nothing.
void BuddiesSheetState::openChat(const QString &key) {
    if (!chatOpener()) return;
    for (const QVariantMap &r : m_chats->rows()) {
        if (r.value(QStringLiteral("key")).toString() != key) continue;
        BuddyChatOpening opening;
        opening.linkId = r.value(QStringLiteral("itemId")).toString();
        opening.peerName = r.value(QStringLiteral("title")).toString();
        opening.peerUserId = r.value(QStringLiteral("peerId")).toString();
        const QByteArray photo = r.value(QStringLiteral("photo")).toByteArray();
        if (!photo.isEmpty()) opening.peerAvatar = photo;
        // Share rows have no link: each is told apart by its own disclosure.
        for (const ChatSummary &chat : std::as_const(m_chatList)) {
            if (chat.linkId != opening.linkId || !chat.disclosureId) continue;
            // With a link id, the first chat of that link that has a disclosure supplies it.
            // Without one, every share row matches on the empty link id, so the row's own key has
            // to settle which disclosure is meant.
            if (!opening.linkId.isEmpty() || key == QStringLiteral("chat-share-row-") + *chat.disclosureId) {
                opening.disclosureId = *chat.disclosureId;
                break;
            }
        }
        const auto media = [](const std::optional<QString> &id) { return id.value_or(QString()); };
        // A "linked" row stands for a buddy without a conversation, so its avatar can only come
        // from the link record. Other rows look for the chat with the same link, peer and
        // disclosure.
        if (r.value(QStringLiteral("kind")).toString() == u"linked") {
            for (const BuddyLinkItem &link : std::as_const(m_links))
                if (link.id == opening.linkId) opening.peerAvatarMediaId = media(link.peerAvatarMediaId);
        } else {
            for (const ChatSummary &chat : std::as_const(m_chatList))
                if (chat.linkId == opening.linkId && chat.peerUserId == opening.peerUserId &&
                    chat.disclosureId.value_or(QString()) == opening.disclosureId) {
                    opening.peerAvatarMediaId = media(chat.peerAvatarMediaId);
                    break;
                }
        }
        runDetached(openChatThenReload(std::move(opening)), "buddy chat");
        return;
    }
}

// The sheet can be destroyed while the chat is open, so `self` is tested before anything is
// touched. The load afterwards brings unread counts and last messages up to date.
QCoro::Task<> BuddiesSheetState::openChatThenReload(BuddyChatOpening opening) {
    const QPointer<BuddiesSheetState> self(this);
    co_await chatOpener()(std::move(opening));
    if (self && !self->isClosed()) self->refresh();
}

bool BuddiesSheetState::offersSites() const { return m_shareSites->count() > 0; }

// Makes all six lists anew from the stored records and selections, without any request. That is
// why every tick of a box can call it. Row keys must stay unique within a list and the same from
// one call to the next, as the models tell rows apart by them.
void BuddiesSheetState::rebuild() {
    QList<QVariantMap> inbound;
    for (const BuddyLinkItem &link : m_links) {
        // Only requests the diver received and has not answered; requests the diver sent get no
        // row.
        if (link.status != u"pending" || !link.isInbound()) continue;
        const QString subtitle = link.peerEmailMasked && !link.peerEmailMasked->isEmpty() ? *link.peerEmailMasked
                                                                                          : t("invitation");
        inbound << row(QStringLiteral("buddy-inbound-") + link.id, link.id, QStringLiteral("inbound"),
                       link.peerDisplayName, subtitle, false, link.peerUserId, 0, link.avatarBytes);
    }
    m_inbound->setRows(inbound);

    QList<QVariantMap> chats;
    QSet<QString> chatted;
    for (const ChatSummary &chat : m_chatList) {
        // Collects the links that have a conversation. Accepted links missing from this set get a
        // "linked" row further down, so nobody appears twice for one link.
        if (!chat.linkId.isEmpty()) chatted.insert(chat.linkId);
        // Either sign is enough: one of the two share kinds, or a disclosure id on a chat of
        // another kind.
        const bool disclosure = chat.kind == u"certification_share" || chat.kind == u"medical_share" ||
                                (chat.disclosureId && !chat.disclosureId->isEmpty());
        QString key = QStringLiteral("buddy-chat-row-") + chat.linkId;
        // Chats without a link would all share the key "buddy-chat-row-". Disclosure "d5" gives
        // "chat-share-row-d5" instead, and a chat lacking that too is keyed by its peer.
        if (chat.linkId.isEmpty())
            key = QStringLiteral("chat-share-row-") +
                  (chat.disclosureId && !chat.disclosureId->isEmpty() ? *chat.disclosureId : chat.peerUserId);
        // The last message wins over the fixed texts; a share without messages says what was
        // shared, and a plain chat just says so.
        const QString subtitle = chat.lastBody ? *chat.lastBody : disclosure ? t("certsShared") : t("chat");
        QVariantMap chatRow = row(key, chat.linkId, disclosure ? QStringLiteral("share") : QStringLiteral("chat"),
                                  chat.peerDisplayName, subtitle, false, chat.peerUserId, int(chat.unread),
                                  chat.avatarBytes);
        // The last message shows the creatures' glyphs, as its bubble does.
        if (chat.lastBody && chatBodyHasGlyphs(*chat.lastBody))
            chatRow.insert(QStringLiteral("pieces"), chatBodyRow(*chat.lastBody));
        chats << chatRow;
    }
    const QList<BuddyLinkItem> linked = accepted();
    for (const BuddyLinkItem &link : linked)
        if (!chatted.contains(link.id))
            chats << row(QStringLiteral("buddy-chat-") + link.id, link.id, QStringLiteral("linked"),
                         link.peerDisplayName, t("buddyStatusLinked"), false, link.peerUserId, 0,
                         link.avatarBytes);
    m_chats->setRows(chats);

    QList<QVariantMap> grantees;
    for (const BuddyLinkItem &link : linked)
        grantees << row(QStringLiteral("share-buddy-") + link.peerUserId, link.peerUserId, QStringLiteral("grantee"),
                        link.peerDisplayName, QString(), m_selectedGrantees.contains(link.peerUserId));
    m_grantees->setRows(grantees);

    QList<QVariantMap> dives;
    // Offers at most the first divesOffered dives; mid() simply returns the whole list when it is
    // shorter.
    for (const DiveListItem &dive : m_dives.mid(0, divesOffered))
        dives << row(QStringLiteral("share-dive-") + dive.id, dive.id, QStringLiteral("dive"),
                     diveTitle(dive.siteName, dive.number), dayOf(dive.startedAt),
                     m_selectedDives.contains(dive.id));
    m_shareDives->setRows(dives);

    QList<QVariantMap> sites;
    for (const UserSite &site : m_sites)
        if (site.diveCount > 1)
            sites << row(QStringLiteral("share-site-") + site.id, site.id, QStringLiteral("site"), site.name,
                         t("nDivesPlain", {{QStringLiteral("count"), QString::number(site.diveCount)}}),
                         m_selectedSites.contains(site.id));
    m_shareSites->setRows(sites);

    // Every active share shows under its grantee, so the diver can always stop it.
    QList<QVariantMap> shared;
    // The list is flat: a row for the grantee, then that person's dives, then their sites. Dive
    // "d1" shared with "u1" and "u2" gives "shared-dive-d1-u1" and "shared-dive-d1-u2", so the
    // keys stay apart. Each row also carries the grantee as peerId, because stopping a share needs
    // both ids.
    for (const ShareBuddyGroup &group : m_shares) {
        const QString name = group.name.isEmpty() ? t("buddy") : group.name;
        shared << row(QStringLiteral("shared-buddy-") + group.userId, group.userId, QStringLiteral("grantee"), name,
                      countOfDives(group.dives.size()), false, group.userId);
        for (const ShareDiveRef &dive : group.dives) {
            // Reads like "#12 · date"; when the number or the date is missing, the join leaves no
            // stray separator.
            QStringList parts;
            if (dive.number) parts << QStringLiteral("#") + QString::number(*dive.number);
            if (dive.startedAt) parts << dayOf(dive.startedAt);
            shared << row(QStringLiteral("shared-dive-") + dive.id + QLatin1Char('-') + group.userId, dive.id,
                          QStringLiteral("dive"), diveTitle(dive.siteName, dive.number),
                          parts.join(QStringLiteral(" · ")), false, group.userId);
        }
        for (const ShareSiteRef &site : group.sites)
            shared << row(QStringLiteral("shared-site-") + site.id + QLatin1Char('-') + group.userId, site.id,
                          QStringLiteral("site"), t("allDivesAtSite", {{QStringLiteral("site"), site.name}}),
                          t("shareSiteStopAll", {{QStringLiteral("count"), QString::number(site.diveCount)}}), false,
                          group.userId);
    }
    m_shared->setRows(shared);
    // Comes after the last model is filled, so getters such as hasAccepted() and chatEmpty() are
    // read against finished lists.
    Q_EMIT listsChanged();
}

// Shows the new links beside whatever chats, shares and dives the last load left; on the very
// first load those are still empty.
void BuddiesSheetState::applyLinks(QList<BuddyLinkItem> links) {
    m_links = std::move(links);
    rebuild();
}

void BuddiesSheetState::apply(const Loaded &loaded) {
    m_chatList = loaded.chats;
    m_shares = loaded.shares;
    m_dives = loaded.dives;
    m_sites = loaded.sites;
    m_loadedOnce = true;
    rebuild();
    // The links are not part of `loaded`; accepted() reads the ones applyLinks() stored earlier in
    // the same load.
    m_groupsTab->setLinks(accepted());
    m_groupsTab->setGroups(loaded.groups);
}

// Works from its parameters and not from members, since the sheet may go away between two
// requests; `self` is tested before its one use. The requests run one after another, and a failure
// in any of them but the groups discards the whole Loaded, while links already shown stay.
QCoro::Task<BuddiesSheetState::Loaded> BuddiesSheetState::fetch(QPointer<BuddiesSheetState> self,
                                                                HttpPelarvindeApi *api, QString token,
                                                                bool withGroups) {
    QList<BuddyLinkItem> links = co_await api->listBuddyLinks(token);
    // The requests and the linked buddies show before the rest arrives.
    if (self && !self->isClosed()) self->applyLinks(std::move(links));
    Loaded loaded;
    loaded.chats = co_await api->listChats(token);
    loaded.shares = co_await api->listShares(token);
    DiveListQuery query;
    // One page of up to 100 dives is enough here, as no further page is asked for and rebuild()
    // trims the offer anyway.
    query.limit = 100;
    loaded.dives = (co_await api->listDives(token, query)).items;
    loaded.sites = co_await api->listMySites(token);
    // Groups that do not load leave the groups tab empty, without a word.
    if (withGroups) {
        try {
            loaded.groups = (co_await api->listMyGroups(token)).items;
        } catch (...) {
            loaded.groups.clear();
        }
    }
    co_return loaded;
}

// Without an access token it returns quietly and leaves the lists as they are. The new records are
// stored only after fetch() has completed as a whole, so a failed load does not mix old and new
// ones, apart from the links.
QCoro::Task<> BuddiesSheetState::reload() {
    if (!m_api || !m_session.accessToken || m_session.accessToken->isEmpty()) co_return;
    const QString token = *m_session.accessToken;
    QCoro::Task<Loaded> fetching = fetch(QPointer<BuddiesSheetState>(this), m_api, token, m_session.groups);
    std::function<void(Loaded)> take = [this](Loaded loaded) {
        apply(loaded);
        // A load that went through clears a failure shown before.
        setErrorText(QString());
    };
    // The error text stays while the load runs; the lists shown stay on a failure.
    RunStyle style{true, nullptr, [this](const QString &text) { setErrorText(text); }};
    const bool applied = co_await act(std::move(fetching), std::move(take), std::move(style));
    Q_UNUSED(applied);
}

void BuddiesSheetState::refresh() { runDetached(reload(), "buddies sheet load"); }

// The common path of the sheet's writes: clear the old notice, await the action, show okText,
// reload. An empty okText leaves alone the notice an action sets itself, as shareWrite() does.
QCoro::Task<> BuddiesSheetState::run(QCoro::Task<> action, QString okText) {
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || busy()) co_return;
    setNotice(QString());
    std::function<void()> done = [this, okText] {
        if (!okText.isEmpty()) setNotice(okText);
    };
    const bool ran = co_await act(std::move(action), std::move(done));
    // A failed action changes no list, so it skips the load, which would also clear the error text
    // just shown. reload() goes through act() itself and therefore has to wait until the one above
    // is over.
    if (!ran) co_return;
    co_await reload();
}

// m_scanning holds off the reload on group changes while the code entry is open, since an accepted
// code loads everything here anyway.
QCoro::Task<> BuddiesSheetState::scanThenReload() {
    if (!m_hooks.scanCode) co_return;
    m_scanning = true;
    QCoro::Task<bool> scanning = m_hooks.scanCode();
    const std::optional<bool> accepted = co_await whileOpen(std::move(scanning));
    // Without a value from whileOpen() no member is touched any more, not even m_scanning.
    if (!accepted) co_return;
    m_scanning = false;
    if (*accepted) co_await reload();
}

void BuddiesSheetState::scanCode() {
    if (busy()) return;
    runDetached(scanThenReload(), "join code entry");
}

// A missing hook makes this complete at once.
QCoro::Task<> BuddiesSheetState::showQrSheet() {
    if (m_hooks.showQr) co_await m_hooks.showQr();
}

void BuddiesSheetState::showQr() {
    if (busy() || !canShowQr()) return;
    runDetached(showQrSheet(), "join code sheet");
}

// The hook that showBuddiesSheet() installs also walks the merge proposals, so the notice and the
// reload come only after those dialogs are done.
void BuddiesSheetState::accept(const QString &linkId) {
    if (!m_hooks.acceptInvite) return;
    runDetached(run(m_hooks.acceptInvite(linkId), t("linkAccepted")), "accepting a buddy link");
}

void BuddiesSheetState::decline(const QString &linkId) {
    if (!m_session.accessToken) return;
    runDetached(run(m_api->rejectBuddyLink(*m_session.accessToken, linkId), t("inviteDeclined")),
                "declining a buddy link");
}

namespace {

// removeOne() tells whether the id was there: present means untick, absent means add. An id
// therefore stands in the list at most once.
void toggle(QStringList &list, const QString &id) {
    if (!list.removeOne(id)) list << id;
}

} // namespace

// Ticks are kept as ids apart from the rows, so they survive a reload; rebuild() is what makes the
// change visible.
void BuddiesSheetState::toggleGrantee(const QString &userId) {
    toggle(m_selectedGrantees, userId);
    rebuild();
}

void BuddiesSheetState::toggleDive(const QString &diveId) {
    toggle(m_selectedDives, diveId);
    rebuild();
}

void BuddiesSheetState::toggleSite(const QString &siteId) {
    toggle(m_selectedSites, siteId);
    rebuild();
}

// Passed to run() as its action, so a failure surfaces there and the selection is kept for another
// try.
QCoro::Task<> BuddiesSheetState::shareWrite(QStringList dives, QStringList grantees, bool all, QStringList sites) {
    QCoro::Task<qint64> sharing = m_api->createShares(*m_session.accessToken, dives, grantees, all, sites);
    const std::optional<qint64> granted = co_await whileOpen(std::move(sharing));
    if (!granted) co_return;
    // A count of 0 means the service had nothing new to grant, which is told as already shared and
    // not as an error.
    setNotice(*granted != 0 ? t("sharesGranted", {{QStringLiteral("count"), QString::number(*granted)}}) : t("alreadyShared"));
    // The ticked buddies stay, so more can be shared with the same people. rebuild() removes the
    // dive and site ticks at once, without waiting for the reload.
    m_selectedDives.clear();
    m_selectedSites.clear();
    rebuild();
}

// Two checks in order: someone to share with, then something to share, unless `all` is set. Each
// failing check puts up its text and sends nothing.
void BuddiesSheetState::share(bool all) {
    if (busy()) return;
    if (!m_session.accessToken || m_selectedGrantees.isEmpty()) {
        setErrorText(t("pickAtLeastOneBuddy"));
        return;
    }
    if (!all && m_selectedDives.isEmpty() && m_selectedSites.isEmpty()) {
        setErrorText(t("pickDivesOrSitesOrAll"));
        return;
    }
    // Sharing everything sends empty lists beside the flag, even when single dives or sites are
    // ticked.
    const QStringList dives = all ? QStringList() : m_selectedDives;
    const QStringList sites = all ? QStringList() : m_selectedSites;
    runDetached(run(shareWrite(dives, m_selectedGrantees, all, sites), QString()), "sharing with buddies");
}

void BuddiesSheetState::stopDive(const QString &diveId, const QString &userId) {
    if (!m_session.accessToken) return;
    runDetached(run(m_api->revokeDiveShare(*m_session.accessToken, diveId, userId), t("sharingStopped")),
                "stopping a dive share");
}

// revokeSiteShare() takes the user before the site, while revokeDiveShare() takes the dive before
// the user. Both are plain strings, so the compiler would not notice a swap.
void BuddiesSheetState::stopSite(const QString &siteId, const QString &userId) {
    if (!m_session.accessToken) return;
    runDetached(run(m_api->revokeSiteShare(*m_session.accessToken, userId, siteId), t("siteNoLongerShared")),
                "stopping a site share");
}

// Completes when the sheet's route does. The hooks keep their own copies of the session and of the
// client pointer, as they are called long after they were set up.
QCoro::Task<> showBuddiesSheet(HttpPelarvindeApi *api, Session session, int initialTab) {
    BuddiesSheetHooks hooks;
    hooks.scanCode = [api, session]() -> QCoro::Task<bool> { return scanCodeAccepted(api, session); };
    hooks.showQr = [api, session] { return showJoinQrSheet(api, session); };
    hooks.acceptInvite = [api, session](QString linkId) { return acceptBuddyInvite(api, session, linkId); };
    hooks.groups = sheetGroupScreens();
    // Replaces whatever scanner the installed group screens carry, so a code entered from the
    // groups tab takes the same path as one entered from the sheet.
    hooks.groups.scanCode = hooks.scanCode;
    auto *state = new BuddiesSheetState(api, session, initialTab, std::move(hooks));
    const QPointer<BuddiesSheetState> watched(state);
    RouteSpec routeSpec = buddySheetRoute(QStringLiteral("BuddiesSheet"), QStringLiteral("buddies-route"), state);
    // The load starts before the route is shown, so the sheet can open while the first request is
    // already running.
    state->refresh();
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(answer);
    // The state may have gone with its route, hence the QPointer; if it is still there, it is
    // closed so that late answers find a closed sheet.
    if (watched) watched->closeSheet();
}
