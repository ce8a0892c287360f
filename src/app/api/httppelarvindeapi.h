#pragma once

#include "api/apipath.h"
#include "api/httptransport.h"
#include "api/json.h"
#include "api/records/authrecords.h"
#include "api/records/session.h"
#include "api/sharedtask.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CancelSignal;
class OutboxEngine;
class QNetworkAccessManager;
class QObject;
class SignInCeremonies;

// The fields a profile change sends; absent ones are left out of the body.
struct ProfileChanges {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<bool> profilePublic;
    std::optional<QString> locale;
    std::optional<QString> defaultLogLevel;
};

struct LogbookSettingsChanges {
    std::optional<qint64> firstDiveNumber;
    std::optional<QString> units;
    std::optional<QString> tempScale;
};

struct HttpPelarvindeApiOptions {
    std::optional<QString> baseUrl;           // the compiled base address when absent
    QNetworkAccessManager *network = nullptr; // the context's manager, else one of its own
    int transferTimeoutMs = HttpTransport::defaultTransferTimeoutMs;
    int rotatedPersistWaitMs = 5'000; // how long a refresh waits for onSessionRotated
};

// The one client of the online service for the whole run: one operation per endpoint,
// the caller's access token first, refusals thrown as ApiException. It keeps the
// account's tokens itself and sends the newest it holds in place of a stale one.
class HttpPelarvindeApi {
public:
    using Options = HttpPelarvindeApiOptions;

    // `engine` may be null (no outbox, as in tests).
    HttpPelarvindeApi(QString clientId, OutboxEngine *engine, Options options = {});
    ~HttpPelarvindeApi();
    HttpPelarvindeApi(const HttpPelarvindeApi &) = delete;
    HttpPelarvindeApi &operator=(const HttpPelarvindeApi &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    const QString &clientId() const { return m_clientId; }
    OutboxEngine *engine() const { return m_engine; }
    HttpTransport &http() { return m_http; }

    // Set once by the root state; each may stay empty.
    std::function<void(const Session &)> onSessionChanged;          // every session taken on
    std::function<QCoro::Task<>(const Session &)> onSessionRotated; // persists refreshed tokens
    std::function<void()> onSessionExpired;                         // once per death of the session
    SignInCeremonies *ceremonies = nullptr;                         // passkeys and provider hand-off

    // Token state.
    const QString &heldAccessToken() const { return m_heldAccessToken; }
    const QString &heldRefreshToken() const { return m_heldRefreshToken; }
    bool refreshInFlight() const { return m_refreshInFlight.has_value(); }
    std::optional<qint64> refreshBackoffUntil() const { return m_refreshBackoffUntil; } // ms since the epoch
    bool sessionDead() const { return m_sessionDead; }
    // A refreshed session whose persisting failed or timed out, so the stored refresh
    // token may be a revoked one; written again on the next session change and at quit.
    bool hasPendingSessionWrite() const { return m_pendingRotated.has_value(); }
    QCoro::Task<> persistPendingSession();

    // Password sign-in, tokens, sign-out and the account's own records.
    QCoro::Task<Session> login(QString email, QString password,
                               std::optional<QString> mfaCode = std::nullopt);
    // Single flight: concurrent callers share one request and one outcome.
    QCoro::Task<Session> refresh(QString refreshToken);
    void seedRefreshToken(const QString &refreshToken);
    // Forgets the held tokens whatever the service answers, then tells the service.
    QCoro::Task<> logout(QString accessToken);
    QCoro::Task<ProfileMe> getProfile(QString accessToken);
    QCoro::Task<ProfileMe> patchProfile(QString accessToken, ProfileChanges changes);
    QCoro::Task<std::optional<StorageQuota>> getMeLimits(QString accessToken);
    QCoro::Task<LogbookSettings> logbookSettings(QString accessToken);
    QCoro::Task<LogbookSettings> patchLogbookSettings(QString accessToken, LogbookSettingsChanges changes);

    // Sign-in before a session exists.
    QCoro::Task<AuthChallenge> authChallenge();
    QCoro::Task<> registerAccount(QString email, QString password, std::optional<QString> joinToken);
    // The answers' "x-dev-email-token", which only a service without mail delivery sends.
    QCoro::Task<std::optional<QString>> requestMagicLink(QString email);
    QCoro::Task<Session> consumeMagicLink(std::optional<QString> mfaCode, QString token);
    QCoro::Task<> verifyEmail(QString token);
    QCoro::Task<std::optional<QString>> resendVerification(std::optional<QString> email);
    QCoro::Task<std::optional<QString>> requestPasswordReset(QString email);
    QCoro::Task<> confirmPasswordReset(QString newPassword, QString resetToken);
    QCoro::Task<OidcStart> oidcStart(QString provider, std::optional<QString> accessToken,
                                     QString redirectUri);
    QCoro::Task<OidcPending> oidcPending(QString provider, QString state);
    QCoro::Task<Session> oidcHandoff(std::optional<QString> mfaCode, QString ticket);
    QCoro::Task<Session> signInWithProvider(QString provider,
                                            std::optional<QString> accessToken = std::nullopt,
                                            CancelSignal *cancelled = nullptr,
                                            std::optional<QString> mfaCode = std::nullopt);
    QCoro::Task<Json> passkeyLoginOptions(std::optional<QString> email);
    QCoro::Task<Session> passkeyLogin(QString challenge, Json credential, std::optional<QString> mfaCode);
    QCoro::Task<Session> signInWithPasskey(std::optional<QString> email, std::optional<QString> mfaCode);

    // Sign-in methods of the signed-in account.
    QCoro::Task<Json> passkeyRegisterOptions(QString accessToken);
    QCoro::Task<> registerPasskey(QString accessToken, QString challenge, Json credential,
                                  std::optional<QString> name);
    QCoro::Task<> addPasskey(QString accessToken, QString name);
    QCoro::Task<MfaSetup> setupMfa(QString accessToken);
    QCoro::Task<QStringList> confirmMfa(QString accessToken, QString code); // the recovery codes
    QCoro::Task<> disableMfa(QString accessToken, QString code, QString password);
    QCoro::Task<AuthMethods> authMethods(QString accessToken);
    QCoro::Task<> deletePasskey(QString accessToken, QString passkeyId);
    QCoro::Task<> unlinkOidc(QString accessToken, QString provider);

private:
    friend class HttpPelarvindeApiProbe;

    enum class HeaderMode { Plain, Api, Bare };

    // One authenticated request; the core adds the bearer token it chooses. Hand it to a
    // coroutine as a named value: GCC 12 destroys a braced temporary argument of a
    // coroutine twice.
    struct AuthedRequest {
        QByteArray method;
        QString path;
        QueryItems query = {};
        std::optional<QByteArray> body = std::nullopt;
        bool json = false;      // carries "Content-Type: application/json"
        HttpHeaders extra = {}; // over the bearer set, replacing same names
    };

    QUrl url(const QString &path, const QueryItems &query = {}) const;
    HttpHeaders apiHeaders() const;
    static HttpHeaders bearer(const QString &token, bool json = false);

    QCoro::Task<HttpResponse> sendUnauthed(QByteArray method, QString path, HeaderMode mode,
                                           std::optional<QByteArray> body, QueryItems query = {});
    QCoro::Task<HttpResponse> sendAuthed(QString token, AuthedRequest request, bool mayRefresh = true);
    QCoro::Task<HttpResponse> sendWithToken(QString token, AuthedRequest request);
    QCoro::Task<HttpResponse> authedGet(QString path, QString token, QueryItems query = {});
    QCoro::Task<HttpResponse> authedPost(QString path, QString token,
                                         std::optional<QByteArray> body = std::nullopt,
                                         HttpHeaders extra = {});
    // The decoded body of a 2xx answer; any other status throws ApiException(message).
    Json decodeJson(const HttpResponse &response, const QString &message) const;

    QString liveToken(const QString &token) const;
    QCoro::Task<bool> refreshAccess(bool mayRefresh);
    QCoro::Task<Session> rotate(QString refreshToken);
    void markSessionDead();
    static Session readSignInAnswer(const HttpResponse &response);
    Session sessionFromBody(const HttpResponse &response, quint64 epoch);
    void rememberSession(const Session &session, quint64 epoch, bool retryPending = true);
    QCoro::Task<> persistRotated(Session session);
    QCoro::Task<Session> hydrateSession(Session session, quint64 epoch, bool mayRefresh = true,
                                        bool retryPending = true);
    QCoro::Task<Session> signedIn(HttpResponse response, quint64 epoch);
    QCoro::Task<ProfileMe> loadProfile(QString accessToken, bool mayRefresh);
    ProfileMe profileFromBody(const HttpResponse &response) const;

    QString m_clientId;
    OutboxEngine *m_engine;
    QString m_baseUrl;
    QUrl m_origin;
    HttpTransport m_http;
    int m_rotatedPersistWaitMs;

    QString m_heldAccessToken;
    QString m_heldRefreshToken;
    struct InFlight {
        quint64 serial;
        SharedTask<Session> task;
    };
    std::optional<InFlight> m_refreshInFlight;
    quint64 m_refreshSerial = 0;
    std::optional<qint64> m_refreshBackoffUntil;
    bool m_sessionDead = false;
    // Bumped by every sign-out; an answer to a request begun before it changes nothing.
    quint64 m_epoch = 0;
    std::optional<Session> m_pendingRotated;
    quint64 m_persistGeneration = 0;
    std::unique_ptr<QObject> m_context;
};

// How long refreshes are held back after a refusal: the answer's "retry-after" in whole
// seconds (at most 600), else 60 s after a 429 and 15 s after anything else.
qint64 refreshBackoffSeconds(int status, const HttpResponse &response);
