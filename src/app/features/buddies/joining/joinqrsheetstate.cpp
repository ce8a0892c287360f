/*
 * Gets a join code, keeps it on show with a ticking countdown, and settles what becomes of it when
 * the sheet closes. start() takes a code from the in-memory cache or goes through mint(), and both
 * paths fill m_code, m_shownAtMs and m_nowMs before the signals go out. m_handedOut decides the
 * ending: a cached, copied, shared or selected code is left alone, while an untouched fresh one is
 * dropped from the cache and revoked by closeSheet(). showJoinQrSheet() builds the state, starts
 * it detached, and calls closeSheet() once the route completes.
 */
#include "features/buddies/joining/joinqrsheetstate.h"

#include "api/httppelarvindeapi.h"
#include "features/buddies/buddysheetroute.h"
#include "l10n/uicopy.h"
#include "platform/clipboard.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/sharesheet.h"
#include "widgets/feedback/snackbars.h"

#include <QHash>
#include <QPointer>
#include <map>

using l10n::t;

namespace joinqrcache {

namespace {

// One map for the whole run, built on first use and returned by reference so that callers edit it
// in place. The client's address serves only as a key and is not dereferenced here.
std::map<const HttpPelarvindeApi *, QHash<QString, Entry>> &caches() {
    static std::map<const HttpPelarvindeApi *, QHash<QString, Entry>> all;
    return all;
}

} // namespace

// Owner "u1" asking for dive "d7" gets "u1|dive|d7"; a plain buddy code gets "u1|buddy". The
// e-mail stands in when there is no user id. The buddy and the role are not part of the key, so
// reusable() has to compare them itself.
QString slotKey(const Session &session, const JoinQrRequest &request) {
    QString owner = session.userId.value_or(QString());
    if (owner.isEmpty()) owner = session.email.value_or(QString());
    if (request.intent == u"dive") return owner + QStringLiteral("|dive|") + request.diveId;
    if (request.intent == u"group") return owner + QStringLiteral("|group|") + request.groupId;
    return owner + QLatin1Char('|') + request.intent;
}

std::optional<JoinMint> reusable(const HttpPelarvindeApi *api, const Session &session,
                                 const JoinQrRequest &request, qint64 nowMs) {
    // find() rather than operator[], which would add an empty map for a client that was only asked
    // about.
    const auto cache = caches().find(api);
    if (cache == caches().end()) return std::nullopt;
    const auto entry = cache->second.constFind(slotKey(session, request));
    if (entry == cache->second.constEnd()) return std::nullopt;
    // The slot "u1|buddy" is shared by all of the owner's buddies, so a code minted for one card
    // must not be shown for another.
    if (entry->buddyId != request.buddyId || entry->role != request.role) return std::nullopt;
    if (entry->mint.url.isEmpty()) return std::nullopt;
    // With 120,000 ms left the code is still reused, with 119,999 it is not. An expired code gives
    // a negative difference and fails the same test.
    if (entry->mint.expiresAt.msecs() - nowMs < JoinQrSheetState::reuseMarginMs) return std::nullopt;
    return entry->mint;
}

void remember(const HttpPelarvindeApi *api, const Session &session, const JoinQrRequest &request, Entry entry) {
    // insert() replaces what the slot held, so the newest code is the one found later.
    caches()[api].insert(slotKey(session, request), std::move(entry));
}

void forget(const HttpPelarvindeApi *api, const Session &session, const JoinQrRequest &request) {
    const auto cache = caches().find(api);
    if (cache != caches().end()) cache->second.remove(slotKey(session, request));
}

void clearAll() { caches().clear(); }

} // namespace joinqrcache

// The timer is only constructed here; start() arms it, so a state that was never started does not
// tick.
JoinQrSheetState::JoinQrSheetState(HttpPelarvindeApi *api, Session session, JoinQrRequest request,
                                   QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_request(std::move(request))
    , m_nowMs(platform::clock().nowMs())
    , m_timer(this, [this] { onTick(); }) {
    setFailureKey("errJoinMint");
}

JoinQrSheetState::~JoinQrSheetState() = default;

// A group name that is blank once trimmed falls back to the general title instead of leaving a gap
// in the invitation text.
QString JoinQrSheetState::title() const {
    const QString group = m_request.groupName.trimmed();
    if (m_request.intent == u"group" && !group.isEmpty())
        return t("groupQrInviteTitle", {{QStringLiteral("group"), group}});
    return t("showScan");
}

QString JoinQrSheetState::explanation() const {
    if (m_request.intent == u"dive") return t("scanThenConfirmDive");
    if (m_request.intent == u"group") return t("groupScanInvite", {{QStringLiteral("host"), m_session.givenName()}});
    return t("scanBesideYou");
}

// 3,725,000 ms is 3725 s and reads as 1 hour and 2 minutes, the odd 5 seconds dropped; 125,000 ms
// reads as 2 minutes and 5 seconds. Exactly 0 ms still reads as 0 seconds, since only a negative
// rest counts as expired.
QString JoinQrSheetState::countdownText(qint64 remainingMs) {
    if (remainingMs < 0) return t("qrExpiredRenew");
    const qint64 seconds = remainingMs / 1000;
    const auto number = [](qint64 n) { return QString::number(n); };
    if (seconds >= 3600)
        return t("leftHoursMin", {{QStringLiteral("hours"), number(seconds / 3600)},
                                  {QStringLiteral("minutes"), number(seconds % 3600 / 60)}});
    if (seconds >= 60)
        return t("leftMinSec",
                 {{QStringLiteral("minutes"), number(seconds / 60)}, {QStringLiteral("seconds"), number(seconds % 60)}});
    return t("leftSec", {{QStringLiteral("seconds"), number(seconds)}});
}

// Measured against m_nowMs, not the clock, so the text moves only together with the tick() that
// announces it.
QString JoinQrSheetState::countdown() const {
    if (!m_code) return {};
    return countdownText(m_code->expiresAt.msecs() - m_nowMs);
}

// Every condition must hold, and the age comes from the live clock: a code shown 14,999 ms ago is
// still withdrawn, one shown 15,000 ms ago is kept. Without an id or an access token there would
// be nothing to revoke with.
bool JoinQrSheetState::withdrawsOnClose() const {
    return m_code && !m_handedOut && !m_code->id.isEmpty() && m_session.accessToken &&
           !m_session.accessToken->isEmpty() && platform::clock().nowMs() - m_shownAtMs < revokeWindowMs;
}

QString JoinQrSheetState::withdrawNote() const {
    if (!hasCode() || !withdrawsOnClose()) return {};
    const qint64 leftMs = revokeWindowMs - (platform::clock().nowMs() - m_shownAtMs);
    // Rounds up, so 14,200 ms left reads as 15 and the last fraction of a second still reads as 1.
    return t("joinQrWithdrawNote", {{QStringLiteral("seconds"), QString::number((leftMs + 999) / 1000)}});
}

// One way for the code on show; only a newly minted code resets the flag. The extra tick() empties
// withdrawNote at once instead of at the next second.
void JoinQrSheetState::handOut() {
    if (m_handedOut) return;
    m_handedOut = true;
    Q_EMIT tick();
}

void JoinQrSheetState::linkSelected() {
    handOut();
}

// Each tick arms the next one. A closed sheet returns before that and emits nothing more.
void JoinQrSheetState::onTick() {
    if (isClosed()) return;
    m_nowMs = platform::clock().nowMs();
    Q_EMIT tick();
    m_timer.start(1000);
}

QCoro::Task<> JoinQrSheetState::start() {
    m_timer.start(1000);
    const auto cached = joinqrcache::reusable(m_api, m_session, m_request, platform::clock().nowMs());
    if (cached) {
        m_code = *cached;
        m_shownAtMs = platform::clock().nowMs();
        // Whoever saw it before may be using it.
        m_handedOut = true;
        // Brings the countdown up to the moment of showing, as m_nowMs otherwise dates from the
        // constructor or the last tick.
        m_nowMs = m_shownAtMs;
        Q_EMIT codeChanged();
        Q_EMIT tick();
        co_return;
    }
    co_await mint();
}

// Serves the first code and every renewal. The busy() test makes a second request during a running
// one do nothing.
QCoro::Task<> JoinQrSheetState::mint() {
    if (!m_api || !m_session.accessToken || m_session.accessToken->isEmpty() || busy()) co_return;
    const QString token = *m_session.accessToken;
    QCoro::Task<JoinMint> minting = m_api->mintJoin(token, m_request.buddyId, m_request.diveId, m_request.groupId,
                                                    m_request.intent, m_request.role);
    // Runs with the new code in hand: it is cached together with its buddy and role for reusable()
    // to match later. m_handedOut goes back to false because nobody has this code yet, even if the
    // one before it was shared, and the withdrawal window starts again.
    std::function<void(JoinMint)> take = [this](JoinMint code) {
        joinqrcache::remember(m_api, m_session, m_request, {code, m_request.buddyId, m_request.role});
        m_code = code;
        m_shownAtMs = platform::clock().nowMs();
        m_nowMs = m_shownAtMs;
        m_handedOut = false;
        Q_EMIT codeChanged();
        Q_EMIT tick();
    };
    // A failed renewal keeps the code shown before.
    const bool minted = co_await act(std::move(minting), std::move(take));
    Q_UNUSED(minted);
}

void JoinQrSheetState::renew() { runDetached(mint(), "join code renewal"); }

// handOut() comes before the clipboard is filled, so closing right afterwards no longer revokes a
// link that is about to be pasted.
void JoinQrSheetState::copyLink() {
    if (!hasCode() || busy()) return;
    handOut();
    platform::clipboard().setText(m_code->url);
    showSnackBar(t("linkCopied"));
}

// Counts as handed out before the share sheet answers, so a cancelled share also keeps the code
// alive.
void JoinQrSheetState::shareLink() {
    if (!hasCode() || busy()) return;
    handOut();
    // The link comes in as a parameter, which the coroutine frame keeps. A capture would live in
    // the lambda object, which is gone before the share completes.
    auto sharing = [](QString url) -> QCoro::Task<> {
        const QStringList noFiles;
        const QString noSubject;
        const auto outcome = co_await platform::shareSheet().share(noFiles, url, noSubject);
        Q_UNUSED(outcome);
    };
    runDetached(sharing(m_code->url), "join link share");
}

// Can be reached from QML and again from showJoinQrSheet(); m_closing turns the second call into a
// no-op, so a code is revoked and announced once.
void JoinQrSheetState::closeSheet() {
    if (m_closing) return;
    m_closing = true;
    m_timer.stop();
    if (withdrawsOnClose() && m_api) {
        // Forgotten before the request is sent, so a sheet opened in the meantime cannot pick up a
        // code that is being revoked.
        joinqrcache::forget(m_api, m_session, m_request);
        auto revoking = [](HttpPelarvindeApi *api, QString token, QString id) -> QCoro::Task<> {
            try {
                co_await api->revokeJoin(token, id);
            } catch (...) {
                // Unrevoked, the code still runs out on its own.
            }
        };
        // Token and id are copied into the coroutine's own frame, since the state may be destroyed
        // before the service answers.
        runDetached(revoking(m_api, *m_session.accessToken, m_code->id), "join code revocation");
        // The sheet said it would; the diver sees that it did.
        if (hasCode()) showSnackBar(t("joinQrWithdrawn"));
    }
    close();
}

// start() runs detached so that the sheet can appear while the code is still on its way. The
// QPointer is needed because the state may already be deleted when the route completes.
QCoro::Task<> showJoinQrSheet(HttpPelarvindeApi *api, Session session, JoinQrRequest request) {
    auto *state = new JoinQrSheetState(api, std::move(session), std::move(request));
    const QPointer<JoinQrSheetState> watched(state);
    RouteSpec routeSpec = buddySheetRoute(QStringLiteral("JoinQrSheet"), QStringLiteral("join-qr-route"), state);
    runDetached(state->start(), "join code");
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(answer);
    if (watched) watched->closeSheet();
}
