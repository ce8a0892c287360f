// The account's tokens: refresh, session hand-over, password sign-in, sign-out and the
// account's own records.
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/mediabytessource.h"
#include "api/media/videofilecache.h"
#include "api/outboxengine.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"

#include <algorithm>

namespace {

using l10n::t;

qint64 nowMs() {
    return platform::clock().nowMs();
}

constexpr qint64 noAnswerBackoffMs = 10'000;

// Takes both by value: the callback gets a reference to the session, and this coroutine's frame
// keeps it alive while the callback runs, even once persistRotated has stopped waiting.
QCoro::Task<> invoke(std::function<QCoro::Task<>(const Session &)> callback, Session session) {
    co_await callback(session);
}

// Started without waiting: a store that does not open leaves the engine on no account,
// and the reason is logged.
[[nodiscard]] QCoro::Task<> followAccount(OutboxEngine *engine, QString accountKey) {
    try {
        co_await engine->setAccount(accountKey);
    } catch (const std::exception &e) {
        qWarning() << "the offline store of the account could not be opened:" << e.what();
    }
}

} // namespace

// Seconds to wait before the next refresh. A Retry-After in whole seconds wins, capped at 600:
// "120" gives 120 and "3600" gives 600. A missing header, 0, a negative number or a date gives 60
// for status 429 and 15 otherwise.
qint64 refreshBackoffSeconds(int status, const HttpResponse &response) {
    bool ok = false;
    const qint64 hinted =
        QString::fromLatin1(response.header("retry-after").value_or(QByteArray())).trimmed().toLongLong(&ok);
    if (ok && hinted > 0) return std::min<qint64>(hinted, 600);
    return status == 429 ? 60 : 15;
}

QCoro::Task<bool> HttpPelarvindeApi::refreshAccess(bool mayRefresh) {
    // A refresh that completes with a profile load must not wait for itself.
    if (!mayRefresh || m_sessionDead) co_return false;
    // A running refresh is joined even if no token is held; without either there is nothing to
    // send.
    if (!m_refreshInFlight && m_heldRefreshToken.isEmpty()) co_return false;
    bool refreshed = false;
    try {
        const Session session = co_await refresh(m_heldRefreshToken);
        refreshed = session.accessToken && !session.accessToken->isEmpty();
    } catch (...) {
    }
    co_return refreshed;
}

// Callers that arrive while a rotation runs share its result, and their own token argument is
// ignored. Parallel requests would otherwise send the same refresh token twice.
QCoro::Task<Session> HttpPelarvindeApi::refresh(QString refreshToken) {
    if (!m_refreshInFlight) {
        // The serial lets a finished task clear just its own entry: after forgetTokens a newer
        // refresh may stand there.
        const quint64 serial = ++m_refreshSerial;
        auto task = SharedTask<Session>::start(rotate(std::move(refreshToken)), [this, serial] {
            if (m_refreshInFlight && m_refreshInFlight->serial == serial) m_refreshInFlight.reset();
        });
        // A task that finished at once ran its clean-up before there was an entry to clear. Stored
        // now, it would stay and later callers would get its old result.
        if (task.isDone()) co_return co_await task.wait();
        m_refreshInFlight = InFlight{serial, task};
    }
    co_return co_await m_refreshInFlight->task.wait();
}

// Exchanges the refresh token for a new session. A refusal of the token ends the session, other
// failures set a time before which no new request is sent, and a success is remembered, stored and
// then given its profile.
QCoro::Task<Session> HttpPelarvindeApi::rotate(QString refreshToken) {
    if (m_sessionDead) throw ApiException(t("errSessionExpired"), 401);
    if (m_refreshBackoffUntil && nowMs() < *m_refreshBackoffUntil)
        throw ApiException(t("errSessionRetryLater"), 429);
    // The held token may have been rotated since the caller read its own, so the argument is just
    // a fallback.
    const QString token = m_heldRefreshToken.isEmpty() ? refreshToken : m_heldRefreshToken;
    if (token.isEmpty()) throw ApiException(t("errSessionExpired"), 401);

    // Taken before the wait; forgetTokens raises m_epoch, so a difference afterwards means a
    // sign-out in between.
    const quint64 epoch = m_epoch;
    Json body = {{"refresh_token", json::from(token)}};
    HttpRequest request{"POST",
                        url(QStringLiteral("/auth/refresh")),
                        {{"Content-Type", "application/json"}},
                        json::dump(body),
                        std::nullopt};
    std::optional<HttpResponse> answer;
    try {
        answer = co_await m_http.send(std::move(request));
    } catch (const TransportError &) {
        // A failure for an account since signed out must not delay the next account's refresh.
        if (epoch == m_epoch) m_refreshBackoffUntil = nowMs() + noAnswerBackoffMs;
        throw;
    }
    // Signed out meanwhile: the answer belongs to an account that is gone.
    if (epoch != m_epoch) throw ApiException(t("errSessionExpired"), 401);

    const HttpResponse &r = *answer;
    const int status = r.status;
    // These statuses end the session for good; others, such as 429 or 500, only lead to the wait
    // further down.
    if (status == 400 || status == 401 || status == 403) {
        markSessionDead();
        throw ApiException(t("errSessionExpired"), status);
    }
    std::optional<Session> session;
    if (status == 200) {
        // An unreadable success counts as a refusal, so a broken answer is not asked
        // for again at every request.
        try {
            session = readSignInAnswer(r);
        } catch (const JsonReadError &) {
        }
    }
    // Reached by other statuses and by an unreadable 200. Without a Retry-After that 200 gives 15
    // seconds, added to the present time as 15000 ms.
    if (!session) {
        m_refreshBackoffUntil = nowMs() + refreshBackoffSeconds(status, r) * 1000;
        throw ApiException(t("errSessionRetryLater"), status);
    }
    m_refreshBackoffUntil.reset();
    rememberSession(*session, epoch, false);
    // Stored before the profile is asked for, so a slow profile load does not hold up saving the
    // new token.
    co_await persistRotated(*session);
    co_return co_await hydrateSession(*session, epoch, false, false);
}

// The first call ends the session and reports it; further calls do nothing until forgetTokens, or
// a different refresh token in rememberSession, lifts the mark. The raised generation makes a
// store still running leave m_pendingRotated alone.
void HttpPelarvindeApi::markSessionDead() {
    if (m_sessionDead) return;
    m_sessionDead = true;
    m_heldAccessToken.clear();
    m_heldRefreshToken.clear();
    m_refreshBackoffUntil.reset();
    m_pendingRotated.reset();
    ++m_persistGeneration;
    if (onSessionExpired) onSessionExpired();
}

Session HttpPelarvindeApi::readSignInAnswer(const HttpResponse &response) {
    const Json body = json::parse(response.jsonBytes());
    JsonFields f(body, "SignInAnswer");
    // Points into body, which has to live until the session is built. An answer without a user
    // object is a failure, not a session without an account.
    const Json *user = f.requiredObjectOrNull("user");
    if (!user) f.fail("user", "must be an object");
    const QString access = f.requiredText("access_token");
    return Session::fromUserJson(*user, access, f.text("refresh_token"));
}

Session HttpPelarvindeApi::sessionFromBody(const HttpResponse &response, quint64 epoch) {
    Session session = readSignInAnswer(response);
    rememberSession(session, epoch);
    return session;
}

void HttpPelarvindeApi::rememberSession(const Session &session, quint64 epoch, bool retryPending) {
    // An answer asked for before a sign-out must not put the old tokens back.
    if (epoch != m_epoch) return;
    if (session.accessToken && !session.accessToken->isEmpty()) m_heldAccessToken = *session.accessToken;
    if (session.refreshToken && !session.refreshToken->isEmpty()) {
        // A different token is a new start and lifts the dead mark and the wait; the same token
        // leaves both as they are.
        if (*session.refreshToken != m_heldRefreshToken) {
            m_sessionDead = false;
            m_refreshBackoffUntil.reset();
        }
        m_heldRefreshToken = *session.refreshToken;
    }
    // The email stands in when there is no user id; with neither, the outbox and the media cache
    // keep the account they have.
    const QString accountKey = session.userId ? *session.userId : session.email.value_or(QString());
    // The client does not wait for the engine's switch of stores.
    if (!accountKey.isEmpty() && m_engine)
        runDetached(followAccount(m_engine, accountKey), "switching the outbox account");
    if (!accountKey.isEmpty() && mediaCache) mediaCache->setAccountKey(accountKey);
    videoFileCache().setAccountKey(accountKey);
    if (onSessionChanged) onSessionChanged(session);
    if (retryPending && m_pendingRotated) {
        // The pending session was not stored in time. A session that carries the held refresh
        // token is stored in its place, as it may also have the profile; one without a refresh
        // token would lose it, so then the pending one is written again.
        const bool current = session.refreshToken && *session.refreshToken == m_heldRefreshToken;
        runDetached(persistRotated(current ? session : *m_pendingRotated), "storing a refreshed session");
    }
}

QCoro::Task<> HttpPelarvindeApi::persistRotated(Session session) {
    if (!onSessionRotated) co_return;
    // Numbers this store; a later store, a dead session or a sign-out raises the number again.
    const quint64 generation = ++m_persistGeneration;
    // Set before the wait, so a store that does not finish in time can be repeated by
    // persistPendingSession or rememberSession.
    m_pendingRotated = session;
    const bool written = co_await finishesWithin(invoke(onSessionRotated, session), m_rotatedPersistWaitMs);
    // If store 5 begins while store 4 is waiting, the end of 4 must not clear the session of 5.
    if (written && generation == m_persistGeneration) m_pendingRotated.reset();
}

QCoro::Task<> HttpPelarvindeApi::persistPendingSession() {
    // The argument is a copy, as persistRotated assigns the same member again.
    if (m_pendingRotated) co_await persistRotated(*m_pendingRotated);
}

QCoro::Task<Session> HttpPelarvindeApi::hydrateSession(Session session, quint64 epoch, bool mayRefresh,
                                                       bool retryPending) {
    if (!session.accessToken || session.accessToken->isEmpty()) co_return session;
    std::optional<ProfileMe> profile;
    try {
        // The profile is an extra: if it does not load, the sign-in or refresh still succeeds with
        // the session as it was.
        profile = co_await loadProfile(*session.accessToken, mayRefresh);
    } catch (...) {
    }
    if (!profile) co_return session;
    Session withProfile = session.withProfile(*profile);
    rememberSession(withProfile, epoch, retryPending);
    co_return withProfile;
}

QCoro::Task<Session> HttpPelarvindeApi::signedIn(HttpResponse response, quint64 epoch) {
    const Session session = sessionFromBody(response, epoch);
    co_return co_await hydrateSession(session, epoch);
}

void HttpPelarvindeApi::seedRefreshToken(const QString &refreshToken) {
    // Fills a gap only; a token already held may be newer than the caller's.
    if (!refreshToken.isEmpty() && m_heldRefreshToken.isEmpty()) m_heldRefreshToken = refreshToken;
}

QCoro::Task<Session> HttpPelarvindeApi::login(QString email, QString password,
                                              std::optional<QString> mfaCode) {
    // Taken before the password is sent, so a sign-out while the answer is under way keeps it from
    // being remembered.
    const quint64 epoch = m_epoch;
    try {
        Json body = {{"email", json::from(email)}, {"password", json::from(password)}};
        if (mfaCode && !mfaCode->isEmpty()) body["mfa_code"] = json::from(*mfaCode);
        const HttpResponse r =
            co_await sendUnauthed("POST", QStringLiteral("/auth/login"), HeaderMode::Api, json::dump(body));
        const QByteArray text = r.jsonBytes();
        if (const auto human = turnstileErrorMessage(r.status, text)) throw ApiException(*human);
        if (r.status == 403) {
            // The details are compared word for word. A missing MFA code and an unverified email
            // get their own exception types, so the caller can tell them apart; an unknown detail
            // reads as bad credentials.
            const QString detail = json::detail(text);
            if (detail == QLatin1String("MFA required")) throw MfaRequiredException();
            if (detail == QLatin1String("Email verification required"))
                throw EmailVerificationRequiredException();
            throw ApiException(t(detail == QLatin1String("Account is disabled") ? "errAccountDisabled"
                                                                                : "errBadCredentials"));
        }
        if (r.status == 401) throw ApiException(t("errBadCredentials"));
        if (r.status == 429) throw ApiException(waitRuleMessage(r, 60));
        if (r.status != 200) throw ApiException(t("errLoginLater"));
        co_return co_await signedIn(r, epoch);
    } catch (const ApiException &) {
        throw;
    } catch (const MfaRequiredException &) {
        throw;
    } catch (const EmailVerificationRequiredException &) {
        throw;
    } catch (const std::exception &e) {
        // What is left becomes an ApiException with a described failure. The catches above come
        // first so that their types pass through unchanged.
        throw ApiException(describeFailure(e));
    }
}

void HttpPelarvindeApi::forgetTokens() {
    // Cuts off what is still under way: rotate and rememberSession compare their epoch with this
    // one and drop a late answer.
    ++m_epoch;
    ++m_persistGeneration;
    m_heldAccessToken.clear();
    m_heldRefreshToken.clear();
    m_sessionDead = false;
    m_refreshBackoffUntil.reset();
    // The running refresh is let go, not stopped; the next account starts its own instead of
    // joining it.
    m_refreshInFlight.reset();
    m_pendingRotated.reset();
}

QCoro::Task<> HttpPelarvindeApi::logout(QString accessToken) {
    // Read before forgetTokens empties the held tokens, since the request at the end still needs
    // it.
    const QString token = liveToken(accessToken);
    // Forget first: whatever the service answers, or if it never does, nothing of the
    // signed-out account may be used or refreshed again.
    forgetTokens();
    // Nothing of the signed-out account is shown from the caches again.
    if (mediaCache) mediaCache->clear();
    videoFileCache().clear();
    // Without a token there is nothing to sign out at the service, and the local state is already
    // gone.
    if (token.isEmpty()) co_return;
    (void)co_await authedPost(QStringLiteral("/auth/logout"), token);
}

ProfileMe HttpPelarvindeApi::profileFromBody(const HttpResponse &response) const {
    return ProfileMe::fromJson(json::parse(response.jsonBytes()));
}

QCoro::Task<ProfileMe> HttpPelarvindeApi::loadProfile(QString accessToken, bool mayRefresh) {
    AuthedRequest request{"GET", QStringLiteral("/me/profile")};
    const HttpResponse r = co_await sendAuthed(accessToken, std::move(request), mayRefresh);
    if (r.status != 200) throw ApiException(t("errProfileLoad"));
    const ProfileMe profile = profileFromBody(r);
    // Not while a refresh hydrates the session: the picture's own refresh would wait on it.
    if (!mayRefresh) co_return profile;
    co_return profile.copyWith(co_await thumbBytes(accessToken, profile.avatarMediaId));
}

QCoro::Task<ProfileMe> HttpPelarvindeApi::getProfile(QString accessToken) {
    co_return co_await loadProfile(std::move(accessToken), true);
}

QCoro::Task<ProfileMe> HttpPelarvindeApi::patchProfile(QString accessToken, ProfileChanges changes) {
    // Starts as an object, so a change with nothing set sends {} and not null.
    Json body = Json::object();
    json::putIf(body, "first_name", changes.firstName);
    json::putIf(body, "last_name", changes.lastName);
    json::putIf(body, "profile_public", changes.profilePublic);
    json::putIf(body, "locale", changes.locale);
    json::putIf(body, "default_log_level", changes.defaultLogLevel);
    AuthedRequest request{"PATCH", QStringLiteral("/me/profile"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(accessToken, std::move(request));
    if (r.status != 200) throw ApiException(t("errProfileSave"));
    const ProfileMe profile = profileFromBody(r);
    co_return profile.copyWith(co_await thumbBytes(accessToken, profile.avatarMediaId));
}

// The quota is optional: another status, a body that is no object or a missing storage gives none,
// where the neighbouring calls throw on a bad status.
QCoro::Task<std::optional<StorageQuota>> HttpPelarvindeApi::getMeLimits(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me"), std::move(accessToken));
    if (r.status != 200) co_return std::nullopt;
    const Json user = json::parse(r.jsonBytes());
    if (!user.is_object()) co_return std::nullopt;
    if (const Json *storage = JsonFields(user, "Me").objectOrNull("storage"))
        co_return StorageQuota::fromJson(*storage);
    co_return std::nullopt;
}

QCoro::Task<LogbookSettings> HttpPelarvindeApi::logbookSettings(QString accessToken) {
    const HttpResponse r = co_await patientGet(QStringLiteral("/me/logbook"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errLogbookSettingsLoad"));
    co_return LogbookSettings::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<LogbookSettings> HttpPelarvindeApi::patchLogbookSettings(QString accessToken,
                                                                     LogbookSettingsChanges changes) {
    Json body = Json::object();
    json::putIf(body, "first_dive_number", changes.firstDiveNumber);
    json::putIf(body, "units", changes.units);
    json::putIf(body, "temp_scale", changes.tempScale);
    AuthedRequest request{"PATCH", QStringLiteral("/me/logbook"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errLogbookSettingsSave"));
    // Built from the answer and not from the changes sent, so the caller gets the settings as the
    // service reports them.
    co_return LogbookSettings::fromJson(json::parse(r.jsonBytes()));
}
