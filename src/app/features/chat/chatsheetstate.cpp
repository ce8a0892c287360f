/*
 * Runs one chat sheet. start() loads the thread, then poll timer, pushes and the return to the app
 * all lead to refresh(). Messages of the service, shares and this device's pending messages are
 * held apart, and rebuild() merges them into the row model; appendsAtEnd() is the short cut past
 * it. Sending runs through a Sender that can outlive the sheet, and what fails after closing goes
 * to ChatDrafts, from which the next sheet of that link takes it. closeSheet() ends polling and
 * listeners before the state goes.
 */
#include "features/chat/chatsheetstate.h"

#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "data/dateformat.h"
#include "widgets/chat/chatbody.h"
#include "l10n/uicopy.h"
#include "media/mediaview.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"
#include "platform/lifecycle.h"
#include "platform/platformservices.h"
#include "platform/pushstreams.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>
#include <QLocale>
#include <algorithm>
#include <deque>

namespace {

using l10n::t;

// Local time in the user's locale, without a year.
QString stampOf(const Instant &time) {
    return QLocale().toString(time.toDateTime().toLocalTime(), QStringLiteral("d MMM · HH:mm"));
}

// A share without a creation time is placed by its expiry. rebuild() and appendsAtEnd() must both
// use this, or they would disagree on the order.
Instant shareTime(const PersonalDisclosure &share) {
    return share.createdAt.value_or(share.expiresAt);
}

// The union of the keys that message, pending and share rows set; a row leaves out those its kind
// does not use. A new key in one of the row builders belongs here too.
QList<QByteArray> threadRoles() {
    return {"key",       "kind",      "itemId",   "mine",     "body",      "pieces",
            "hasGlyphs", "stamp",     "failed",   "title",    "line",      "medicalLines",
            "certs",     "isMedical"};
}

[[nodiscard]] QCoro::Task<bool> confirmBuddyAction(QString title, QString body, QString confirmLabel, QString dialogKey,
                                                   QString cancelKey, QString confirmKey) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("BuddyConfirmDialog");
    routeSpec.properties = {{QStringLiteral("title"), title},
                            {QStringLiteral("question"), body},
                            {QStringLiteral("confirmLabel"), confirmLabel},
                            {QStringLiteral("dialogKey"), dialogKey},
                            {QStringLiteral("cancelKey"), cancelKey},
                            {QStringLiteral("confirmKey"), confirmKey}};
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = dialogKey + QStringLiteral("-route");
    // Black at 0x73, which is 115 of 255 or about 45 percent, as dark as the barrier of the chat
    // sheet itself.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // An invalid variant reads as false, so a dialog left without an answer means no.
    co_return answer.toBool();
}

// Revokes one share per request and counts them: two dives and one site give 3. If a request
// throws, those before it stay revoked and the count is lost.
[[nodiscard]] QCoro::Task<int> revokeEverything(HttpPelarvindeApi *api, QString token, QString peerUserId) {
    const QList<ShareBuddyGroup> groups = co_await api->listShares(token);
    int revoked = 0;
    for (const ShareBuddyGroup &group : groups) {
        if (group.userId != peerUserId) continue;
        for (const ShareDiveRef &dive : group.dives) {
            co_await api->revokeDiveShare(token, dive.id, peerUserId);
            ++revoked;
        }
        for (const ShareSiteRef &site : group.sites) {
            co_await api->revokeSiteShare(token, peerUserId, site.id);
            ++revoked;
        }
    }
    co_return revoked;
}

void tell(const QString &text, const QString &key) {
    // Without a current navigator there is nowhere to show the text, and it is dropped.
    if (AppNavigator *navigator = AppNavigator::current())
        navigator->snackBars()->showFor(text, SnackBars::plainMs, key);
}

} // namespace

ChatDrafts &ChatDrafts::instance() {
    static ChatDrafts drafts;
    return drafts;
}

// The line break keeps the two parts apart: without it, account "ab" with link "c" and account "a"
// with link "bc" would share one key.
QString ChatDrafts::keyOf(const QString &account, const QString &linkId) {
    return account + QLatin1Char('\n') + linkId;
}

// Removes the draft while returning it, so it is handed out once; a sheet that still wants it kept
// must store it again. With no draft stored, the result is an empty one.
ChatDrafts::Draft ChatDrafts::take(const QString &account, const QString &linkId) {
    return m_drafts.take(keyOf(account, linkId));
}

// Failed messages add up in order, whereas keepInput() replaces the text kept before. Both ignore
// a caller whose session number is out of date.
void ChatDrafts::keepFailed(int session, const QString &account, const QString &linkId, const QString &body) {
    if (session == m_session && !linkId.isEmpty()) m_drafts[keyOf(account, linkId)].failed << body;
}

void ChatDrafts::keepInput(int session, const QString &account, const QString &linkId, const QString &text) {
    if (session == m_session && !linkId.isEmpty()) m_drafts[keyOf(account, linkId)].input = text;
}

void ChatDrafts::clear() {
    m_drafts.clear();
    // Makes late writers harmless: a sheet opened under session 3 that reports a failure after
    // this has moved to 4 stores nothing, so old text does not return after a clear.
    ++m_session;
}

QCoro::Task<bool> confirmUnlinkBuddy(QString name) {
    // This function is no coroutine; it passes on the task of confirmBuddyAction(), which takes
    // its texts by value, so these locals may go at once.
    const CopyArgs args{{QStringLiteral("name"), name}};
    return confirmBuddyAction(t("reallyUnlinkQ"), t("reallyUnlinkBody", args), t("unlink"),
                              QStringLiteral("chat-unlink-confirm"), QStringLiteral("chat-unlink-cancel"),
                              QStringLiteral("chat-unlink-confirm-yes"));
}

QCoro::Task<bool> confirmRevokeShares(QString name) {
    const CopyArgs args{{QStringLiteral("name"), name}};
    return confirmBuddyAction(t("reallyRevokeQ"), t("reallyRevokeBody", args), t("revoke"),
                              QStringLiteral("chat-revoke-confirm"), QStringLiteral("chat-revoke-cancel"),
                              QStringLiteral("chat-revoke-confirm-yes"));
}

QCoro::Task<bool> confirmWithdrawInvite(QString name) {
    const CopyArgs args{{QStringLiteral("name"), name}};
    return confirmBuddyAction(t("inviteRevokeQ"), t("reallyRevokeInvite", args), t("revoke"),
                              QStringLiteral("chat-invite-revoke-confirm"), QStringLiteral("chat-invite-revoke-cancel"),
                              QStringLiteral("chat-invite-revoke-confirm-yes"));
}

// Deliveries of one sheet, one after the other in the order they were typed.
struct ChatSheetState::Sender {
    // The Sender holds copies of all that a delivery needs, so drain() can go on when the sheet
    // has gone.
    HttpPelarvindeApi *api = nullptr;
    QString token;
    QString account;
    int draftSession = 0;
    QString linkId;
    QString groupId;
    // Becomes null when the sheet is destroyed; drain() looks at it again after each request.
    QPointer<ChatSheetState> state;
    std::deque<Pending> queue;
    // True while a drain() works on the queue, so that there is no second one to overtake it.
    bool running = false;
};

// The results of one fetch(), applied together once all its requests are done.
struct ChatSheetState::Loaded {
    QList<ChatMessage> messages;
    QList<PersonalDisclosure> shares;
    std::optional<QByteArray> avatar;
};

ChatSheetState::ChatSheetState(HttpPelarvindeApi *api, Session session, QString linkId, QString peerName,
                               ChatSheetOptions options, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_linkId(std::move(linkId))
    , m_peerName(std::move(peerName))
    , m_options(std::move(options))
    , m_avatar(m_options.peerAvatar)
    , m_thread(new KeyedListModel("key", threadRoles(), this))
    , m_sender(std::make_shared<Sender>())
    , m_pollTimer(this, [this] {
        // The refresh is detached, so a slow request does not hold up the next tick; m_refreshing
        // turns away a refresh that would overlap.
        runDetached(refresh(), "chat poll");
        startPoll();
    }) {
    setFailureKey("errChatLoad");
    m_sender->api = m_api;
    m_sender->token = token();
    // Remembered from the opening on, so that drafts stored later can be recognised as belonging
    // to a session since cleared.
    m_draftSession = ChatDrafts::instance().session();
    m_sender->account = account();
    m_sender->draftSession = m_draftSession;
    m_sender->linkId = m_linkId;
    m_sender->groupId = m_options.groupId;
    m_sender->state = this;
    if (hasThread()) {
        // Messages that failed in an earlier sheet return as failed rows with new local ids, ready
        // for retry(). Taking the draft empties the store, and closeSheet() puts back what is
        // still failed.
        ChatDrafts::Draft draft = ChatDrafts::instance().take(account(), m_linkId);
        m_initialInput = draft.input;
        for (const QString &body : draft.failed)
            m_pending.append({QStringLiteral("local-") + QString::number(m_counter++), body, true});
    }
    // Whatever is bound to threadChanged is read again when busy changes too.
    connect(this, &ScreenState::busyChanged, this, &ChatSheetState::threadChanged);
    rebuild();
}

ChatSheetState::~ChatSheetState() {
    // Covers a state destroyed without an earlier closeSheet(); after one, this does nothing.
    closeSheet();
}

// Called once after construction. A sheet without a thread only loads: it has nothing to poll, and
// needs neither lifecycle nor push.
void ChatSheetState::start() {
    runDetached(load(), "chat load");
    if (!hasThread()) return;
    if (platform::AppLifecycle *lifecycle = platform::services().lifecycle) {
        m_resumeListener = lifecycle->resumed.add([this] { onLifecycle(true); });
        m_pauseListener = lifecycle->paused.add([this] { onLifecycle(false); });
    }
    connect(&platform::PushStreams::instance(), &platform::PushStreams::message, this, &ChatSheetState::onPush);
    startPoll();
}

void ChatSheetState::closeSheet() {
    // showChatSheet() and the destructor both come through here; the second call must not store
    // the failed messages twice.
    if (isClosed()) return;
    // A failed message goes with the sheet only into the drafts of the session.
    for (const Pending &p : std::as_const(m_pending))
        if (p.failed) ChatDrafts::instance().keepFailed(m_draftSession, account(), m_linkId, p.body);
    // Messages still on their way are not lost by this: the Sender has its own copies and files
    // them as drafts if they fail.
    m_pending.clear();
    m_pollTimer.stop();
    // The listeners capture this sheet, so they must be removed before it goes.
    if (platform::AppLifecycle *lifecycle = platform::services().lifecycle) {
        if (m_resumeListener) lifecycle->resumed.remove(m_resumeListener);
        if (m_pauseListener) lifecycle->paused.remove(m_pauseListener);
    }
    m_resumeListener = m_pauseListener = 0;
    disconnect(&platform::PushStreams::instance(), nullptr, this, nullptr);
    close();
}

void ChatSheetState::keepInput(const QString &text) {
    if (hasThread()) ChatDrafts::instance().keepInput(m_draftSession, account(), m_linkId, text);
}

// The user id, else the e-mail, else empty. Drafts are filed under this value, so a change of the
// order would orphan those already kept.
QString ChatSheetState::account() const {
    return m_session.userId.value_or(m_session.email.value_or(QString()));
}

void ChatSheetState::setEmojiOpen(bool open) {
    if (open == m_emojiOpen || !hasThread()) return;
    m_emojiOpen = open;
    Q_EMIT emojiOpenChanged();
}

QVariantList ChatSheetState::quickPicks() const {
    QVariantList picks;
    for (const DiveChatIcon &icon : diveChatIcons())
        picks << QVariantMap{{QStringLiteral("id"), icon.id},
                             {QStringLiteral("label"), UiCopy::t(icon.labelKey)},
                             {QStringLiteral("inserted"), icon.inserted},
                             {QStringLiteral("emoji"), icon.emoji.value_or(QString())}};
    return picks;
}

QStringList ChatSheetState::emojis() const {
    return chatEmojiGrid();
}

// Decides which incoming shares belong in this sheet. With a disclosure id, that share and all
// others of the peer match; with a peer id alone, the peer's shares do; with neither, a sheet
// without a thread shows all of them and a chat thread none.
bool ChatSheetState::shareMatches(const PersonalDisclosure &share) const {
    const bool ownerIsPeer = !m_options.peerUserId.isEmpty() && share.ownerUserId == m_options.peerUserId;
    if (!m_options.disclosureId.isEmpty()) return share.id == m_options.disclosureId || ownerIsPeer;
    if (!m_options.peerUserId.isEmpty()) return ownerIsPeer;
    return !hasThread();
}

// Takes its input by value and reads no member of the sheet. An exception in one request drops the
// whole result, so the sheet is not filled by halves.
QCoro::Task<ChatSheetState::Loaded> ChatSheetState::fetch(HttpPelarvindeApi *api, QString token, QString linkId,
                                                          std::optional<QByteArray> avatar, QString avatarMediaId) {
    Loaded loaded;
    if (!linkId.isEmpty()) {
        loaded.messages = co_await api->listChatMessages(token, linkId);
        (void)co_await api->markChatRead(token, linkId);
        noteChatActivity();
    }
    loaded.shares = co_await api->listIncomingDisclosures(token);
    loaded.avatar = avatar;
    // The picture is fetched only if the caller brought none, so reopening with a known avatar
    // saves the request.
    if (!loaded.avatar && !avatarMediaId.isEmpty())
        loaded.avatar = co_await api->getMediaBytes(token, avatarMediaId, QStringLiteral("thumb"));
    co_return loaded;
}

QCoro::Task<> ChatSheetState::load() {
    if (token().isEmpty()) co_return;
    // The base class has a load() of its own, hidden by this one, hence the qualified call below.
    QCoro::Task<Loaded> fetching = fetch(m_api, token(), m_linkId, m_avatar, m_options.peerAvatarMediaId);
    std::function<void(Loaded)> apply = [this](Loaded loaded) { this->apply(std::move(loaded)); };
    (void)co_await ScreenState::load(std::move(fetching), std::move(apply));
}

void ChatSheetState::apply(Loaded loaded) {
    // An answer without a picture leaves the present one in place, and the same picture again
    // sends no signal.
    if (loaded.avatar && loaded.avatar != m_avatar) {
        m_avatar = std::move(loaded.avatar);
        Q_EMIT avatarChanged();
    }
    applyThread(std::move(loaded.messages), loaded.shares);
}

void ChatSheetState::applyThread(QList<ChatMessage> messages, const QList<PersonalDisclosure> &shares) {
    // A message delivered while the thread was loading is newer than what came back.
    QSet<QString> listed;
    for (const ChatMessage &m : std::as_const(messages))
        listed.insert(m.id);
    // They are added at the end whatever their time; rebuild() sorts them into place.
    for (const ChatMessage &m : std::as_const(m_messages))
        if (!listed.contains(m.id)) messages.append(m);
    m_messages = std::move(messages);
    m_shares.clear();
    // Shares already seen, revoked or expired are left out of the thread.
    for (const PersonalDisclosure &share : shares)
        if (!share.seenAt && !share.revokedAt && !share.isExpired() && shareMatches(share)) m_shares << share;
    rebuild();
    scrollToEnd();
}

// Takes over a poll's messages and returns whether the thread should now be marked as read on the
// service.
bool ChatSheetState::applyPoll(QList<ChatMessage> fetched) {
    // Most polls bring nothing new: the rows stay as they are.
    const auto same = [](const ChatMessage &a, const ChatMessage &b) {
        // The time of reading is not compared, only whether there is one, because a read mark is
        // all that could change here.
        return a.id == b.id && a.body == b.body && a.readAt.has_value() == b.readAt.has_value();
    };
    if (fetched.size() == m_messages.size() && std::equal(fetched.begin(), fetched.end(), m_messages.begin(), same))
        return false;
    QSet<QString> known;
    known.reserve(m_messages.size());
    for (const ChatMessage &m : std::as_const(m_messages))
        known.insert(m.id);
    bool freshFromPeer = false;
    bool fresh = false;
    bool unreadFromPeer = false;
    for (const ChatMessage &m : std::as_const(fetched)) {
        if (!m.mine && !m.readAt) unreadFromPeer = true;
        if (known.contains(m.id)) continue;
        fresh = true;
        if (!m.mine) freshFromPeer = true;
    }
    // Someone reading further up must not be pulled down by a new message. A distance not reported
    // yet counts as near the end.
    const bool nearEnd = !m_distanceFromEnd || *m_distanceFromEnd < nearEndPx;
    // Has to run before m_messages is replaced, since it compares the fetched list with the old
    // one.
    const bool appended = appendsAtEnd(fetched);
    m_messages = std::move(fetched);
    if (!appended) rebuild();
    if (fresh && nearEnd) scrollToEnd();
    // Both must hold. A poll that only brings read marks, or only this user's own messages from
    // another device, causes no request.
    return unreadFromPeer && freshFromPeer;
}

bool ChatSheetState::appendsAtEnd(const QList<ChatMessage> &fetched) {
    // Only messages after everything shown, with nothing of this device waiting below them,
    // go straight to the end; anything else is ordered again in full.
    const qsizetype known = m_messages.size();
    // Pending rows sit below all others, so a new message would have to go above them, which
    // appending cannot do.
    if (!m_pending.isEmpty() || fetched.size() <= known) return false;
    std::optional<Instant> lastMessage;
    // The known messages must form an unchanged beginning of the fetched list; an edited, removed
    // or newly read one calls for a full rebuild. The latest time is sought over all of them
    // rather than taken from the last.
    for (qsizetype i = 0; i < known; ++i) {
        const ChatMessage &a = m_messages.at(i);
        const ChatMessage &b = fetched.at(i);
        if (a.id != b.id || a.body != b.body || a.mine != b.mine || a.readAt.has_value() != b.readAt.has_value() ||
            !(a.createdAt == b.createdAt))
            return false;
        if (!lastMessage || *lastMessage < a.createdAt) lastMessage = a.createdAt;
    }
    std::optional<Instant> lastShare;
    for (const PersonalDisclosure &share : std::as_const(m_shares))
        if (!lastShare || *lastShare < shareTime(share)) lastShare = shareTime(share);
    QSet<QString> ids;
    ids.reserve(fetched.size());
    for (const ChatMessage &m : fetched)
        ids.insert(m.id);
    // A repeated id would give two rows the same key, so such a list is left to rebuild().
    if (ids.size() != fetched.size()) return false;
    std::optional<Instant> previous = lastMessage;
    for (qsizetype i = known; i < fetched.size(); ++i) {
        const Instant at = fetched.at(i).createdAt;
        // Equal times pass, because the stable sort in rebuild() would keep these messages in the
        // same order.
        if (previous && at < *previous) return false;
        // Here a tie fails: rebuild() puts a message before a share of the same time. With the
        // last share at 10:00, a message at 10:00 belongs above it, and only a later one may be
        // appended.
        if (lastShare && !(*lastShare < at)) return false;
        previous = at;
    }
    // With 40 messages known and 42 fetched, only rows 40 and 41 are built, and the rows on show
    // are not touched.
    QList<QVariantMap> rows;
    rows.reserve(fetched.size() - known);
    for (qsizetype i = known; i < fetched.size(); ++i)
        rows.append(messageRow(fetched.at(i)));
    m_thread->appendRows(std::move(rows));
    Q_EMIT threadChanged();
    return true;
}

QCoro::Task<> ChatSheetState::refresh() {
    // A push, a return to the app and the timer can coincide; the flag lets one request through
    // and the others end here.
    if (token().isEmpty() || !hasThread() || isClosed() || m_refreshing) co_return;
    m_refreshing = true;
    // A closed sheet polls no more, so its flag stays as it is.
    const Ticket ticket = beginAction();
    // Copies, because after a wait the sheet may no longer exist and its members must not be read.
    HttpPelarvindeApi *api = m_api;
    const QString accessToken = token();
    const QString linkId = m_linkId;
    try {
        const QList<ChatMessage> fetched = co_await api->listChatMessages(accessToken, linkId);
        // The ticket is void once the sheet has closed; nothing of this object may be used after
        // that.
        if (!ticket) co_return;
        // Marks as read only when the poll brought something unread from the peer, which spares a
        // request on quiet polls.
        if (applyPoll(fetched)) {
            (void)co_await api->markChatRead(accessToken, linkId);
            noteChatActivity();
        }
    } catch (...) {
        // A poll that fails shows nothing; the next one tries again.
    }
    // Reached after a failure as well, so one failed poll does not block those that follow.
    if (ticket) m_refreshing = false;
}

// Stopping first makes a repeated call start the interval anew. It is also the way to halt
// polling: with the app paused or the sheet closed, the timer stays off.
void ChatSheetState::startPoll() {
    m_pollTimer.stop();
    if (hasThread() && m_resumed && !isClosed()) m_pollTimer.start(pollMs);
}

void ChatSheetState::onLifecycle(bool resumed) {
    if (resumed == m_resumed) return;
    m_resumed = resumed;
    // Catches up at once on what came while the app was paused, instead of waiting a full
    // interval.
    if (resumed) runDetached(refresh(), "chat refresh on return");
    startPoll();
}

void ChatSheetState::onPush(const QMap<QString, QString> &data) {
    // Pushes of another kind or for another chat are ignored. The message itself is not taken from
    // the push but fetched.
    if (data.value(QStringLiteral("kind")) == u"chat" && data.value(QStringLiteral("link_id")) == m_linkId)
        runDetached(refresh(), "chat refresh on push");
}

// Returns whether the text was taken. Blank text, a missing token, a sheet without a thread and a
// closed one are refused, and nothing changes.
bool ChatSheetState::send(const QString &text) {
    const QString body = text.trimmed();
    if (token().isEmpty() || body.isEmpty() || !hasThread() || isClosed()) return false;
    // The counter makes the local id unique within this sheet; delivered(), failed() and retry()
    // find the message by it.
    Pending pending{QStringLiteral("local-") + QString::number(m_counter++), body, false};
    m_pending.append(pending);
    setErrorText(QString());
    setEmojiOpen(false);
    rebuild();
    scrollToEnd();
    // Comes last: drain() may start within this call, and the entry it reports on has to be in
    // m_pending by then.
    enqueue(std::move(pending));
    return true;
}

void ChatSheetState::retry(const QString &localId) {
    for (Pending &p : m_pending) {
        // An entry that is not failed is already queued or on its way, so a second tap on the same
        // row does not send it twice.
        if (p.localId != localId || !p.failed) continue;
        p.failed = false;
        // A copy, since the delivery started below may change m_pending and leave the reference
        // dangling. The return after it keeps the loop from going on over a changed list.
        const Pending again = p;
        rebuild();
        enqueue(again);
        return;
    }
}

void ChatSheetState::enqueue(Pending pending) {
    m_sender->queue.push_back(std::move(pending));
    // A running drain() picks the new entry up by itself; starting another would break the order
    // of sending.
    if (!m_sender->running) runDetached(drain(m_sender), "chat send");
}

// Sends the queue one message at a time. The shared pointer, held by value, keeps the Sender alive
// until the queue is empty, even if the sheet is destroyed meanwhile. A failed message does not
// stop the ones behind it.
QCoro::Task<> ChatSheetState::drain(std::shared_ptr<Sender> sender) {
    sender->running = true;
    while (!sender->queue.empty()) {
        // Taken out before the wait, because enqueue() may add to the queue during it.
        const Pending next = sender->queue.front();
        sender->queue.pop_front();
        std::optional<ChatMessage> sent;
        QString refusal;
        try {
            sent = co_await sender->api->sendChatMessage(sender->token, next.body, sender->groupId, sender->linkId);
        } catch (const ApiException &e) {
            // The service's limit on sending is the one failure the sheet says in words.
            if (e.statusCode == 429) refusal = e.message;
        } catch (...) {
        }
        // Read after the request, not before, since the sheet may have closed or gone during it.
        ChatSheetState *state = sender->state;
        const bool open = state && !state->isClosed();
        // Four outcomes: with the sheet open, its row is settled as delivered or failed; with the
        // sheet closed, a failure goes to the drafts and a success needs nothing more.
        if (sent && open)
            state->delivered(next.localId, *sent);
        else if (!sent && open)
            state->failed(next.localId, refusal);
        else if (!sent)
            ChatDrafts::instance().keepFailed(sender->draftSession, sender->account, sender->linkId, next.body);
    }
    sender->running = false;
}

void ChatSheetState::delivered(const QString &localId, const ChatMessage &message) {
    m_pending.removeIf([&](const Pending &p) { return p.localId == localId; });
    // A poll may have brought the message before the answer to its sending arrived; adding it
    // again would show it twice.
    const bool known = std::any_of(m_messages.begin(), m_messages.end(),
                                   [&](const ChatMessage &m) { return m.id == message.id; });
    if (!known) m_messages.append(message);
    rebuild();
    scrollToEnd();
}

void ChatSheetState::failed(const QString &localId, const QString &refusal) {
    // The entry stays in the list with its text, so that retry() can send it again or closeSheet()
    // can keep it.
    for (Pending &p : m_pending)
        if (p.localId == localId) p.failed = true;
    if (!refusal.isEmpty()) setErrorText(refusal);
    rebuild();
}

void ChatSheetState::scrollToEnd() {
    // A counter rather than a flag: each call gives a new value, so two requests in a row are both
    // noticed.
    ++m_scrollTick;
    Q_EMIT scrollToEndTickChanged();
}

// Builds a message's row once and then reuses it, which saves splitting the text into glyphs at
// each rebuild.
QVariantMap ChatSheetState::messageRow(const ChatMessage &message) {
    auto it = m_messageRows.find(message.id);
    // Only the body is checked. A change of another field that the row shows, such as the time,
    // would not refresh a cached row.
    if (it != m_messageRows.end() && it->value(QStringLiteral("body")).toString() == message.body) return *it;
    const bool glyphs = chatBodyHasGlyphs(message.body);
    QVariantMap row{{QStringLiteral("key"), QStringLiteral("chat-msg-") + message.id},
                    {QStringLiteral("kind"), QStringLiteral("message")},
                    {QStringLiteral("itemId"), message.id},
                    {QStringLiteral("mine"), message.mine},
                    {QStringLiteral("body"), message.body},
                    {QStringLiteral("pieces"), glyphs ? chatBodyRow(message.body) : QVariantList()},
                    {QStringLiteral("hasGlyphs"), glyphs},
                    {QStringLiteral("stamp"), stampOf(message.createdAt)}};
    m_messageRows.insert(message.id, row);
    return row;
}

QVariantMap ChatSheetState::shareRow(const PersonalDisclosure &share) const {
    const bool medical = share.kind == u"medical";
    // A missing or empty owner name falls back to the name of the chat partner.
    const QString owner = share.ownerName && !share.ownerName->isEmpty() ? *share.ownerName : m_peerName;
    const QString line = t("chatSharedAs", {{QStringLiteral("name"), owner},
                                            {QStringLiteral("audience"), share.audienceLabel().toLower()},
                                            {QStringLiteral("date"), formatDate(share.expiresAt.toDateTime().toLocalTime())}});
    QStringList medicalLines;
    if (medical && share.medical) {
        const MedicalDetails &m = *share.medical;
        if (m.bloodType)
            medicalLines << t("chatBloodType", {{QStringLiteral("value"), *m.bloodType + m.rhesus.value_or(QString())}});
        if (m.allergies && !m.allergies->isEmpty())
            medicalLines << t("chatAllergies", {{QStringLiteral("value"), *m.allergies}});
        if (m.medication && !m.medication->isEmpty())
            medicalLines << t("chatMedication", {{QStringLiteral("value"), *m.medication}});
    }
    QVariantList certs;
    for (const CertificationItem &cert : share.certifications) {
        QStringList title;
        if (!cert.agency.isEmpty()) title << cert.agency;
        if (cert.level && !cert.level->isEmpty()) title << *cert.level;
        QVariantList images;
        // A missing side is skipped, so a certificate has none, one or two images. An image that
        // came without bytes is listed with empty ones.
        for (const auto &side : {cert.front(), cert.back()})
            if (side)
                images << QVariantMap{{QStringLiteral("id"), side->id},
                                      {QStringLiteral("bytes"), side->bytes.value_or(QByteArray())}};
        certs << QVariantMap{{QStringLiteral("title"), title.join(QStringLiteral(" · "))},
                             {QStringLiteral("number"), cert.number.value_or(QString())},
                             {QStringLiteral("images"), images}};
    }
    return {{QStringLiteral("key"), QStringLiteral("chat-share-") + share.id},
            {QStringLiteral("kind"), QStringLiteral("share")},
            {QStringLiteral("itemId"), share.id},
            {QStringLiteral("mine"), false},
            {QStringLiteral("title"), t(medical ? "medicalShared" : "certsShared")},
            {QStringLiteral("line"), line},
            {QStringLiteral("medicalLines"), medicalLines},
            {QStringLiteral("certs"), certs},
            {QStringLiteral("isMedical"), medical},
            {QStringLiteral("stamp"), stampOf(shareTime(share))}};
}

// Orders the whole thread anew: messages and shares by time, then the pending messages. For a
// message at 10:00, a share at 10:05, a message at 10:07 and one still sending, the rows come in
// just that order.
void ChatSheetState::rebuild() {
    struct Timed {
        Instant at;
        QVariantMap row;
    };
    QList<Timed> timed;
    timed.reserve(m_messages.size() + m_shares.size());
    for (const ChatMessage &message : std::as_const(m_messages))
        timed.append({message.createdAt, messageRow(message)});
    for (const PersonalDisclosure &share : std::as_const(m_shares))
        timed.append({shareTime(share), shareRow(share)});
    // Stable, so items of the same time keep the order they were added in: messages as listed, and
    // ahead of shares. appendsAtEnd() relies on this.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) { return a.at < b.at; });
    QList<QVariantMap> rows;
    rows.reserve(timed.size() + m_pending.size());
    for (Timed &item : timed)
        rows.append(std::move(item.row));
    // Pending messages have no time from the service yet; they follow below everything else in the
    // order typed.
    for (const Pending &p : std::as_const(m_pending)) {
        const bool glyphs = chatBodyHasGlyphs(p.body);
        rows.append({{QStringLiteral("key"), QStringLiteral("chat-pending-") + p.localId},
                     {QStringLiteral("kind"), QStringLiteral("pending")},
                     {QStringLiteral("itemId"), p.localId},
                     {QStringLiteral("mine"), true},
                     {QStringLiteral("body"), p.body},
                     {QStringLiteral("pieces"), glyphs ? chatBodyRow(p.body) : QVariantList()},
                     {QStringLiteral("hasGlyphs"), glyphs},
                     {QStringLiteral("failed"), p.failed},
                     {QStringLiteral("stamp"), t(p.failed ? "chatSendFailedRetry" : "chatSending")}});
    }
    m_thread->setRows(std::move(rows));
    Q_EMIT threadChanged();
}

void ChatSheetState::markSeen(const QString &disclosureId) {
    runDetached(markSeenFlow(disclosureId), "chat share seen");
}

QCoro::Task<> ChatSheetState::markSeenFlow(QString disclosureId) {
    // A tap while another action runs is dropped, not queued.
    if (token().isEmpty() || busy()) co_return;
    QCoro::Task<> marking = m_api->markDisclosureSeen(token(), disclosureId);
    std::function<void()> apply = [this, disclosureId] {
        // The share leaves the thread once the service has accepted the mark; if the request
        // fails, it stays and can be marked again.
        m_shares.removeIf([&](const PersonalDisclosure &s) { return s.id == disclosureId; });
        rebuild();
    };
    (void)co_await act(std::move(marking), std::move(apply));
}

void ChatSheetState::openShareImage(const QString &disclosureId, const QString &imageId) {
    for (const PersonalDisclosure &share : std::as_const(m_shares)) {
        if (share.id != disclosureId) continue;
        for (const CertificationItem &cert : share.certifications) {
            QList<CertificationMedia> images;
            if (auto front = cert.front()) images << *front;
            if (auto back = cert.back()) images << *back;
            // The position is counted among the sides that exist: if a certificate has only a
            // back, its index is 0.
            const auto at = std::find_if(images.begin(), images.end(),
                                         [&](const CertificationMedia &m) { return m.id == imageId; });
            if (at == images.end()) continue;
            runDetached(openShareImageFlow(images, int(at - images.begin())), "chat share images");
            return;
        }
    }
}

// Opens the viewer on one certificate's images, after trying to fetch each in the "card" variant.
QCoro::Task<> ChatSheetState::openShareImageFlow(QList<CertificationMedia> images, int start) {
    const Ticket ticket = beginAction();
    QStringList references;
    HttpPelarvindeApi *api = m_api;
    const QString accessToken = token();
    for (const CertificationMedia &image : images) {
        // The bytes that came with the share are the fallback when there is no token, the fetch
        // fails or it returns nothing.
        std::optional<QByteArray> bytes = image.bytes;
        if (!accessToken.isEmpty()) {
            try {
                if (auto card = co_await api->getMediaBytes(accessToken, image.id, QStringLiteral("card"))) bytes = card;
            } catch (...) {
            }
        }
        // Each image adds one reference, whether or not its fetch worked, so the start index still
        // points at the image tapped.
        references << mediaViewerUrl(image.contentType, bytes, image.id, std::nullopt);
    }
    // Fetching can take a while; a sheet closed in the meantime must not open a viewer.
    if (!ticket || references.isEmpty()) co_return;
    openPhotoViewer(references, std::clamp(start, 0, int(references.size()) - 1));
}

void ChatSheetState::revokeShares() {
    runDetached(revokeSharesFlow(), "chat revoke");
}

QCoro::Task<> ChatSheetState::revokeSharesFlow() {
    if (token().isEmpty() || m_options.peerUserId.isEmpty() || busy()) co_return;
    QCoro::Task<bool> asking = confirmRevokeShares(m_peerName);
    const std::optional<bool> yes = co_await whileOpen(std::move(asking));
    // Ends on an empty answer, when the sheet closed under the question, as well as on a plain no.
    if (!yes || !*yes) co_return;
    QCoro::Task<int> revoking = revokeEverything(m_api, token(), m_options.peerUserId);
    // Captures nothing, since the message it shows does not need the sheet. A count of zero is
    // reported as nothing to revoke, not as an error.
    std::function<void(int)> apply = [](int revoked) {
        tell(t(revoked > 0 ? "sharesRevoked" : "nothingToRevoke"), QStringLiteral("chat-revoke-done"));
    };
    (void)co_await act(std::move(revoking), std::move(apply));
}

void ChatSheetState::unlink() {
    runDetached(unlinkFlow(), "chat unlink");
}

// Asks first, then deletes the link. Like the revoking, it does nothing while another action is
// running.
QCoro::Task<> ChatSheetState::unlinkFlow() {
    if (token().isEmpty() || !hasThread() || busy()) co_return;
    QCoro::Task<bool> asking = confirmUnlinkBuddy(m_peerName);
    const std::optional<bool> yes = co_await whileOpen(std::move(asking));
    if (!yes || !*yes) co_return;
    QCoro::Task<> unlinking = m_api->deleteBuddyLink(token(), m_linkId);
    // The sheet asks to close only after the link is gone; after a failure it stays open with the
    // thread.
    std::function<void()> apply = [this] { Q_EMIT closeRequested(); };
    (void)co_await act(std::move(unlinking), std::move(apply));
}

QCoro::Task<> showChatSheet(HttpPelarvindeApi *api, QString linkId, QString peerName, Session session,
                            ChatSheetOptions options) {
    auto *state = new ChatSheetState(api, std::move(session), std::move(linkId), std::move(peerName),
                                     std::move(options));
    // The route owns the state and may destroy it on closing, so it is watched rather than held by
    // a plain pointer across the wait.
    const QPointer<ChatSheetState> watched(state);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("ChatSheet");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("chat-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 720;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = 0.82;
    // Started before the route is shown, so loading is already under way while the sheet opens.
    state->start();
    (void)co_await showRoute(std::move(routeSpec));
    // If the state outlives its route for a while, polling and listeners stop here and not only in
    // the destructor.
    if (watched) watched->closeSheet();
}
