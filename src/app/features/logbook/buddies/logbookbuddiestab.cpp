/*
 * Keeps the logbook's buddy list in step with the service and turns taps into dialogs and
 * requests. reload() fetches buddies, links and merge candidates together; rebuild() folds them,
 * with the search, order and picked item, into keyed rows. Actions look their buddy up by id and
 * run detached, and those that can change data end in another reload(), so the rows follow the
 * service and not a local guess. Withdrawing, unlinking and deleting first pass through
 * askConfirm(), whose stored kind and target confirm() carries out.
 */
#include "features/logbook/buddies/logbookbuddiestab.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "features/logbook/logbookrules.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

using l10n::t;

namespace {

// rowOf() gives each of these roles a default, so a role added here needs one there too.
QList<QByteArray> roles() {
    return {"key",     "kind",    "itemId",    "title",  "subtitle",  "chipText", "chipState", "linkTip",
            "canLink", "canRevoke", "linked",  "canUnlink", "picked", "avatar",   "avatarMediaId"};
}

// Starts a row with everything but its texts switched off; rebuild() then sets only what that kind
// of row uses.
QVariantMap rowOf(const QString &key, const QString &kind, const QString &id, const QString &title,
                  const QString &subtitle = QString()) {
    return {{QStringLiteral("key"), key},          {QStringLiteral("kind"), kind},
            {QStringLiteral("itemId"), id},        {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("chipText"), QString()},
            {QStringLiteral("chipState"), QString()}, {QStringLiteral("linkTip"), QString()},
            {QStringLiteral("canLink"), false},     {QStringLiteral("canRevoke"), false},
            {QStringLiteral("linked"), false},      {QStringLiteral("canUnlink"), false},
            {QStringLiteral("picked"), false},      {QStringLiteral("avatar"), QByteArray()},
            {QStringLiteral("avatarMediaId"), QString()}};
}

// A blank query matches everyone. Otherwise the trimmed query must occur in one piece within a
// single field: "jan gent" does not find a Jan who lives in Gent.
bool matches(const BuddyFiche &b, const QString &query) {
    if (query.trimmed().isEmpty()) return true;
    for (const QString &text : {b.name, b.email.value_or(QString()), b.city.value_or(QString()),
                                b.certification.value_or(QString())})
        if (text.contains(query.trimmed(), Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

LogbookBuddiesTab::LogbookBuddiesTab(HttpPelarvindeApi *api, std::function<Session()> session,
                                     LogbookBuddyScreens screens, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_screens(std::move(screens))
    , m_rows(new KeyedListModel("key", roles(), this)) {
    setFailureKey("errBuddyLink");
}

// Search, order and picked item work on the lists already held, so a change rebuilds the rows
// without asking the service.
void LogbookBuddiesTab::setSearch(const QString &text) {
    if (text == m_search) return;
    m_search = text;
    rebuild();
}

void LogbookBuddiesTab::setAZ(bool az) {
    if (az == m_az) return;
    m_az = az;
    rebuild();
}

void LogbookBuddiesTab::setPicked(const QString &picked) {
    if (picked == m_picked) return;
    m_picked = picked;
    rebuild();
}

QString LogbookBuddiesTab::countText() const {
    // Stays empty until a first load has come in, so the tab does not claim zero buddies. After
    // that it is the number left by the search.
    if (!m_loaded && m_buddies.isEmpty()) return QString();
    return tabCountText(m_visibleCount);
}

// The pointer leads into m_buddies and is good only until a load replaces that list, so do not
// keep it across a co_await.
const BuddyFiche *LogbookBuddiesTab::buddyOf(const QString &id) const {
    for (const BuddyFiche &b : m_buddies)
        if (b.id == id) return &b;
    return nullptr;
}

// Matches on the other person's account, so a buddy without a linked user id has no accepted link
// here.
std::optional<BuddyLinkItem> LogbookBuddiesTab::acceptedFor(const BuddyFiche &buddy) const {
    const QString peer = buddy.linkedUserId.value_or(QString());
    if (peer.isEmpty()) return std::nullopt;
    for (const BuddyLinkItem &link : m_links)
        if (link.status == u"accepted" && link.peerUserId == peer) return link;
    return std::nullopt;
}

// Matches on the buddy's own id, unlike acceptedFor(), and skips invitations that came from the
// other side.
std::optional<BuddyLinkItem> LogbookBuddiesTab::outboundFor(const BuddyFiche &buddy) const {
    for (const BuddyLinkItem &link : m_links)
        if (link.status == u"pending" && !link.isInbound() && link.buddyId == buddy.id) return link;
    return std::nullopt;
}

// Builds the full list in a fixed order: merge banner, received requests, sent invitations without
// a buddy, the buddies, and a note when no buddy is shown. The search applies to the buddies only.
void LogbookBuddiesTab::rebuild() {
    QList<QVariantMap> rows;
    if (!m_candidates.isEmpty())
        rows << rowOf(QStringLiteral("logbook-buddy-merge-banner"), QStringLiteral("banner"), QString(),
                      t("buddyMergeBanner", {{QStringLiteral("count"), QString::number(m_candidates.size())}}));
    QList<QVariantMap> inbound;
    QList<QVariantMap> loose;
    // Taken from the whole list before the search, so a buddy hidden by the search does not make
    // its invitation appear under the sent heading.
    QSet<QString> ids;
    for (const BuddyFiche &b : m_buddies)
        ids.insert(b.id);
    for (const BuddyLinkItem &link : m_links) {
        if (link.status != u"pending") continue;
        if (link.isInbound()) {
            const QString masked = link.peerEmailMasked.value_or(QString());
            inbound << rowOf(QStringLiteral("logbook-buddy-inbound-") + link.id, QStringLiteral("inbound"), link.id,
                             link.peerDisplayName, masked.isEmpty() ? t("invitation") : masked);
            inbound.last()[QStringLiteral("avatar")] = link.avatarBytes.value_or(QByteArray());
        } else if (!link.buddyId || !ids.contains(*link.buddyId)) {
            // Only sent invitations without a known buddy get a row of their own; the others are
            // withdrawn from their buddy's row through canRevoke.
            loose << rowOf(QStringLiteral("logbook-buddy-outbound-") + link.id, QStringLiteral("outbound"), link.id,
                           link.peerDisplayName, t("waitingAccept"));
            loose.last()[QStringLiteral("avatar")] = link.avatarBytes.value_or(QByteArray());
        }
    }
    // The heading is added only together with its rows, so an empty group leaves no trace.
    if (!inbound.isEmpty())
        rows << rowOf(QStringLiteral("logbook-buddy-heading-requests"), QStringLiteral("heading"), QString(),
                      t("buddyRequestsTitle"))
             << inbound;
    if (!loose.isEmpty())
        rows << rowOf(QStringLiteral("logbook-buddy-heading-sent"), QStringLiteral("heading"), QString(), t("sent"))
             << loose;
    // Pointers avoid copying the avatars while sorting; m_buddies must not change before the loop
    // below is done.
    QList<const BuddyFiche *> ordered;
    for (const BuddyFiche &b : m_buddies)
        if (matches(b, m_search)) ordered << &b;
    // Stable, so buddies that compare as equal keep the order in which the service sent them.
    std::stable_sort(ordered.begin(), ordered.end(), [this](const BuddyFiche *a, const BuddyFiche *b) {
        return logbookNameBefore(a->name, b->name, m_az);
    });
    int shown = 0;
    for (const BuddyFiche *fiche : ordered) {
        const BuddyFiche &b = *fiche;
        ++shown;
        const bool linked = b.isLinked();
        const bool invited = b.isInvited();
        QStringList parts;
        const QString account = b.accountName.value_or(QString());
        // The account name is shown only when it adds something. For a linked "Jan" with account
        // "Jan K" in Gent the subtitle names the account and then Gent; with account "Jan" it is
        // just Gent.
        if (linked && !account.isEmpty() && account != b.name)
            parts << t("buddyAccountSubtitle", {{QStringLiteral("name"), account}});
        for (const auto &part : {b.certification, b.city, b.email})
            if (part && !part->isEmpty() && !(linked && *part == account)) parts << *part;
        QVariantMap row = rowOf(QStringLiteral("logbook-buddy-") + b.id, QStringLiteral("buddy"), b.id, b.name,
                                parts.join(QStringLiteral(" · ")));
        // Linked wins over invited, so a buddy with both marks shows as linked.
        const QString state = linked ? QStringLiteral("linked") : invited ? QStringLiteral("invited") : QStringLiteral("none");
        row[QStringLiteral("chipState")] = state;
        row[QStringLiteral("chipText")] = linked    ? t("buddyStatusLinked")
                                          : invited ? t("buddyStatusInvited")
                                                    : t("buddyStatusLogOnly");
        row[QStringLiteral("linkTip")] = invited ? t("buddyInviteAgain") : t("buddyLinkWithPelarvinde");
        row[QStringLiteral("canLink")] = !linked && bool(m_screens.link);
        // The same lookup that revokeInvite() and confirm() make, so the button appears only when
        // there is an invitation to withdraw.
        row[QStringLiteral("canRevoke")] = !linked && outboundFor(b).has_value();
        row[QStringLiteral("linked")] = linked;
        // Being linked is not enough: unlinking deletes the accepted link, so that link must be in
        // the loaded list.
        row[QStringLiteral("canUnlink")] = linked && acceptedFor(b).has_value();
        row[QStringLiteral("picked")] = m_picked == QStringLiteral("buddy:") + b.id;
        row[QStringLiteral("avatar")] = b.avatarBytes.value_or(QByteArray());
        row[QStringLiteral("avatarMediaId")] = b.avatarMediaId.value_or(QString());
        rows << row;
    }
    m_visibleCount = shown;
    // No buddies at all and no buddies for this search get different texts but share one key, as
    // only one of them can be present.
    if (m_buddies.isEmpty())
        rows << rowOf(QStringLiteral("logbook-buddy-empty"), QStringLiteral("empty"), QString(), t("logbookNoBuddies"));
    else if (shown == 0)
        rows << rowOf(QStringLiteral("logbook-buddy-empty"), QStringLiteral("empty"), QString(),
                      t("logbookNoneBuddiesFor", {{QStringLiteral("query"), m_search.trimmed()}}));
    m_rows->setRows(rows);
    // Sent after the rows and the count are set, so listeners read matching values.
    Q_EMIT listsChanged();
}

namespace {

struct BuddyLists {
    QList<BuddyFiche> buddies;
    QList<BuddyLinkItem> links;
    QList<BuddyMergeCandidate> candidates;
};

// Hands the lists over only when the three requests have completed, so the tab does not combine
// new links with old buddies.
QCoro::Task<BuddyLists> fetchBuddyLists(HttpPelarvindeApi *api, QString token) {
    BuddyLists lists;
    lists.buddies = co_await api->listBuddyFiches(token);
    lists.links = co_await api->listBuddyLinks(token);
    const std::optional<QString> everyBuddy;
    lists.candidates = co_await api->listBuddyMergeCandidates(token, everyBuddy);
    co_return lists;
}

} // namespace

QCoro::Task<> LogbookBuddiesTab::reload() {
    // The session is asked for anew on each load instead of being kept, so a changed token is
    // picked up. Without a token the rows stay as they are.
    const Session session = m_session ? m_session() : Session();
    if (!m_api || !session.accessToken || session.accessToken->isEmpty()) co_return;
    QCoro::Task<BuddyLists> fetching = fetchBuddyLists(m_api, *session.accessToken);
    std::function<void(BuddyLists)> take = [this](BuddyLists lists) {
        m_buddies = std::move(lists.buddies);
        m_links = std::move(lists.links);
        m_candidates = std::move(lists.candidates);
        m_loaded = true;
        rebuild();
    };
    const bool applied = co_await load(std::move(fetching), std::move(take));
    Q_UNUSED(applied);
}

void LogbookBuddiesTab::refresh() { runDetached(reload(), "logbook buddies load"); }

// Waits for a screen and then reloads, whatever the screen answered; no answer at all ends the
// flow.
QCoro::Task<> LogbookBuddiesTab::afterScreen(QCoro::Task<bool> screen, bool globe) {
    const std::optional<bool> changed = co_await whileOpen(std::move(screen));
    if (!changed) co_return;
    // Only a screen that reports a change refreshes the globe, and only for callers that ask for
    // it: editing and merging do, linking does not.
    if (*changed && globe && m_screens.globeReload) m_screens.globeReload();
    co_await reload();
}

QCoro::Task<> LogbookBuddiesTab::afterReview(QCoro::Task<int> review) {
    const std::optional<int> merged = co_await whileOpen(std::move(review));
    if (!merged) co_return;
    // The review answers with a number, and zero merges leave the globe alone.
    if (*merged > 0 && m_screens.globeReload) m_screens.globeReload();
    co_await reload();
}

ScreenState::RunStyle LogbookBuddiesTab::inSnack(const char *failureKey) {
    // Beside the lists, which keep what they show.
    return RunStyle{false, failureKey, [](const QString &text) { showSnackBar(text); }};
}

// Runs a request, shows okText when it succeeds and then reloads. An empty okText means success is
// silent, since the changed rows are the answer.
QCoro::Task<> LogbookBuddiesTab::thenReload(QCoro::Task<> action, QString okText) {
    bool failed = false;
    RunStyle style = inSnack("errBuddyLink");
    // Tells a real failure apart from an action that did not finish for another reason; in that
    // last case done and failed are both false and nothing is reloaded.
    style.afterFailure = [&failed] { failed = true; };
    std::function<void()> told = [okText] {
        if (!okText.isEmpty()) showSnackBar(okText);
    };
    const bool done = co_await act(std::move(action), std::move(told), std::move(style));
    // A failure too: the lists show what the service holds now.
    if (done || failed) co_await reload();
}

// The row number comes from the view and may be stale, hence the range check. Only the banner and
// buddy rows react to a tap; headings, invitations and the empty note do nothing.
void LogbookBuddiesTab::activate(int row) {
    if (row < 0 || row >= m_rows->rows().size()) return;
    const QVariantMap &data = m_rows->rows().at(row);
    const QString kind = data.value(QStringLiteral("kind")).toString();
    if (kind == u"banner") reviewMerges();
    else if (kind == u"buddy") open(data.value(QStringLiteral("itemId")).toString());
}

void LogbookBuddiesTab::open(const QString &buddyId) {
    if (!buddyOf(buddyId)) return;
    // The pick is reported before the editor opens, so the row can be marked behind it.
    if (m_pickRow) m_pickRow(QStringLiteral("buddy"), buddyId);
    edit(buddyId);
}

void LogbookBuddiesTab::reviewMerges() {
    if (!m_screens.reviewMerges || m_candidates.isEmpty()) return;
    runDetached(afterReview(m_screens.reviewMerges(m_candidates)), "buddy merge review");
}

void LogbookBuddiesTab::acceptInbound(const QString &linkId) {
    const Session session = m_session ? m_session() : Session();
    if (!session.accessToken || !m_screens.accept) return;
    runDetached(thenReload(m_screens.accept(linkId), t("linkAccepted")), "accepting a buddy link");
}

// Declining goes straight to the service without a confirm question, and without a message on
// success.
void LogbookBuddiesTab::declineInbound(const QString &linkId) {
    const Session session = m_session ? m_session() : Session();
    if (!session.accessToken) return;
    runDetached(thenReload(m_api->rejectBuddyLink(*session.accessToken, linkId), QString()), "declining a buddy link");
}

void LogbookBuddiesTab::revokeLoose(const QString &linkId) { askConfirm(QStringLiteral("withdrawLoose"), linkId); }

void LogbookBuddiesTab::linkBuddy(const QString &buddyId) {
    const BuddyFiche *b = buddyOf(buddyId);
    if (!b || !m_screens.link) return;
    runDetached(afterScreen(m_screens.link(*b), false), "buddy link sheet");
}

// Asks only when there is an invitation to withdraw; confirm() looks it up again before it sends
// anything.
void LogbookBuddiesTab::revokeInvite(const QString &buddyId) {
    const BuddyFiche *b = buddyOf(buddyId);
    if (b && outboundFor(*b)) askConfirm(QStringLiteral("withdraw"), buddyId);
}

void LogbookBuddiesTab::mergeInto(const QString &buddyId) {
    const BuddyFiche *b = buddyOf(buddyId);
    if (!b || !m_screens.mergeInto) return;
    runDetached(afterScreen(m_screens.mergeInto(m_buddies, *b), true), "buddy merge pick");
}

void LogbookBuddiesTab::unlink(const QString &buddyId) {
    const BuddyFiche *b = buddyOf(buddyId);
    if (b && acceptedFor(*b)) askConfirm(QStringLiteral("unlink"), buddyId);
}

// A snack bar follows only a card that was really written; a false answer or a tab closed
// meanwhile stays silent.
QCoro::Task<> LogbookBuddiesTab::exportThen(QCoro::Task<bool> writing) {
    const std::optional<bool> written = co_await whileOpen(std::move(writing));
    if (written && *written) showSnackBar(t("logbookIcardExported"));
}

void LogbookBuddiesTab::exportCard(const QString &buddyId) {
    const BuddyFiche *b = buddyOf(buddyId);
    if (!b || !m_screens.exportCard) return;
    runDetached(exportThen(m_screens.exportCard(*b)), "contact card export");
}

void LogbookBuddiesTab::openChat(const QString &buddyId) {
    const BuddyFiche *b = buddyOf(buddyId);
    if (!b || !m_screens.chat) return;
    runDetached(openChatFlow(*b), "buddy chat");
}

// Goes through the chats and gives the first one with this peer, or nothing when there is none.
QCoro::Task<std::optional<ChatSummary>> LogbookBuddiesTab::findChat(HttpPelarvindeApi *api, QString token,
                                                                    QString peer) {
    for (const ChatSummary &chat : co_await api->listChats(token))
        if (chat.peerUserId == peer) co_return chat;
    co_return std::nullopt;
}

// Takes the buddy by value because a reload may replace m_buddies while the chats are being
// fetched.
QCoro::Task<> LogbookBuddiesTab::openChatFlow(BuddyFiche buddy) {
    const Session session = m_session ? m_session() : Session();
    const QString peer = buddy.linkedUserId.value_or(QString()).trimmed();
    // Without an account on the other side there is no chat to find.
    if (!m_api || !session.accessToken || session.accessToken->isEmpty() || peer.isEmpty()) co_return;
    QCoro::Task<std::optional<ChatSummary>> finding = findChat(m_api, *session.accessToken, peer);
    std::optional<ChatSummary> found;
    std::function<void(std::optional<ChatSummary>)> take = [&found](std::optional<ChatSummary> chat) {
        found = std::move(chat);
    };
    RunStyle style = inSnack("errChatLoad");
    const bool looked = co_await act(std::move(finding), std::move(take), std::move(style));
    // A failed lookup has gone through the snack bar style already, so it must not also claim that
    // the chat needs a link.
    if (!looked) co_return;
    if (!found) {
        showSnackBar(t("chatNeedsLink"));
        co_return;
    }
    // Reached only with an existing chat; this flow does not create one.
    co_await m_screens.chat(*found, std::move(buddy));
}

void LogbookBuddiesTab::edit(const QString &buddyId) {
    const BuddyFiche *b = buddyOf(buddyId);
    if (!b || !m_screens.edit) return;
    runDetached(afterScreen(m_screens.edit(*b), true), "buddy editor");
}

void LogbookBuddiesTab::askDelete(const QString &buddyId) {
    if (buddyOf(buddyId)) askConfirm(QStringLiteral("delete"), buddyId);
}

// Holds one question at a time: a new one replaces the last, and an empty kind means that none is
// open. The target is a link id for withdrawLoose and a buddy id for the other kinds.
void LogbookBuddiesTab::askConfirm(const QString &kind, const QString &target) {
    m_confirmKind = kind;
    m_confirmTarget = target;
    Q_EMIT confirmChanged();
}

QString LogbookBuddiesTab::confirmTitle() const {
    if (m_confirmKind == u"unlink") return t("reallyUnlinkQ");
    if (m_confirmKind == u"delete") return t("deleteBuddyQ");
    // Covers both withdraw kinds, which share their texts.
    if (!m_confirmKind.isEmpty()) return t("inviteRevokeQ");
    return {};
}

QString LogbookBuddiesTab::confirmBody() const {
    QString name;
    // A loose invitation has no buddy to take the name from, so it comes from the link itself.
    if (m_confirmKind == u"withdrawLoose") {
        for (const BuddyLinkItem &link : m_links)
            if (link.id == m_confirmTarget) name = link.peerDisplayName;
    } else if (const BuddyFiche *b = buddyOf(m_confirmTarget)) {
        name = b->name;
    }
    const CopyArgs args{{QStringLiteral("name"), name}};
    if (m_confirmKind == u"unlink") return t("reallyUnlinkBody", args);
    if (m_confirmKind == u"delete") return t("deleteBuddyBody", args);
    if (!m_confirmKind.isEmpty()) return t("reallyRevokeInvite", args);
    return {};
}

void LogbookBuddiesTab::cancelConfirm() { askConfirm(QString(), QString()); }

// Carries out the open question, at most once, because the question is cleared before anything is
// sent.
void LogbookBuddiesTab::confirm() {
    // Copied first, since cancelConfirm() empties both members.
    const QString kind = m_confirmKind;
    const QString target = m_confirmTarget;
    cancelConfirm();
    const Session session = m_session ? m_session() : Session();
    if (!session.accessToken || !m_api) return;
    const QString token = *session.accessToken;
    // Handled before the buddy lookup, because its target is a link id that buddyOf() would not
    // find.
    if (kind == u"withdrawLoose") {
        runDetached(thenReload(m_api->deleteBuddyLink(token, target), QString()), "withdrawing an invitation");
        return;
    }
    // A load may have dropped the buddy while the question was open; then nothing is sent.
    const BuddyFiche *b = buddyOf(target);
    if (!b) return;
    if (kind == u"withdraw") {
        // Withdrawing and unlinking make the same request and differ only in the link they look
        // up: the pending one sent to this buddy, or the accepted one.
        if (const auto link = outboundFor(*b))
            runDetached(thenReload(m_api->deleteBuddyLink(token, link->id), QString()), "withdrawing an invitation");
    } else if (kind == u"unlink") {
        if (const auto link = acceptedFor(*b))
            runDetached(thenReload(m_api->deleteBuddyLink(token, link->id), QString()), "unlinking a buddy");
    } else if (kind == u"delete") {
        runDetached(thenReload(m_api->deleteBuddy(token, b->id), QString()), "deleting a buddy");
    }
}
