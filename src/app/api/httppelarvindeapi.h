#pragma once

#include "api/apipath.h"
#include "api/httptransport.h"
#include "api/json.h"
#include "api/outboxengine.h"
#include "api/outboxop.h"
#include "api/records/authrecords.h"
#include "api/records/buddyrecords.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "api/records/divelistitem.h"
#include "api/records/divemedia.h"
#include "api/records/diveprofile.h"
#include "api/records/divesighting.h"
#include "api/records/medialibrary.h"
#include "api/records/namedentity.h"
#include "api/records/session.h"
#include "api/sharedtask.h"
#include "api/groupinputs.h"
#include "api/records/grouprecords.h"
#include "api/printjobs.h"
#include "api/records/printrecords.h"
#include "api/records/publiclinks.h"
#include "api/records/sharerecords.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CancelSignal;
class MediaBytesSource;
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

// Where a dive write goes: into the outbox, which its replay sends, or straight to the
// service, as the replay's own sending does. A write made while a replay runs still
// goes into the outbox unless it says otherwise.
enum class WriteRoute { outbox, direct };

struct DiveListQuery {
    qint64 limit = 20;
    qint64 offset = 0;
    bool shared = false;
    std::optional<QString> siteId;
};

// A change of a dive: the editor's draft, or without one only the category (none and
// not `clearCategory` clears it too).
struct DivePatch {
    std::optional<DiveDraft> draft;
    std::optional<QString> categoryId;
    bool clearCategory = false;
};

// A buddy card as typed; blanks count as not given.
struct BuddyFields {
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> phoneWork;
    std::optional<QString> certification;
    std::optional<QString> certNumber;
    std::optional<QString> professionalAgency;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> website;
    std::optional<QDate> birthday;
    std::optional<QString> sex;
};

struct MediaUploadOptions {
    QString role = QStringLiteral("gallery");
    std::optional<QString> title;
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

    // `engine` may be null: dive and buddy writes are then sent directly.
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

    // Dive writes. Creates and changes go through the outbox and its replay: the caller
    // gets the service's answer, or the pending local dive when it cannot be reached.
    QCoro::Task<DiveListItem> createDive(QString accessToken, DiveDraft draft,
                                         WriteRoute route = WriteRoute::outbox);
    QCoro::Task<DiveDetail> patchDive(QString accessToken, QString diveId, DivePatch patch,
                                      WriteRoute route = WriteRoute::outbox);
    QCoro::Task<> deleteDive(QString accessToken, QString diveId);
    QCoro::Task<DiveMediaUsage> deleteDiveWithMedia(QString accessToken, QString diveId);
    QCoro::Task<DiveMediaUsage> diveExclusiveMedia(QString accessToken, QString diveId);
    QCoro::Task<DiveProfile> putDiveProfile(QString accessToken, std::optional<QString> computerId,
                                            QString diveId, QList<DiveProfilePoint> points);
    QCoro::Task<> deleteDiveProfile(QString accessToken, QString diveId);
    QCoro::Task<DiveSighting> addSighting(QString accessToken, QString diveId, QString taxonId);
    QCoro::Task<> deleteSighting(QString accessToken, QString diveId, QString sightingId);
    QCoro::Task<DiveDetail> getDive(QString accessToken, QString diveId);
    // A dive-computer dump for a dive; a "libdivecomputer" dump travels cut to that dive.
    QCoro::Task<> attachDiveImport(QString accessToken, QString diveId, QByteArray bytes, qint64 index,
                                   QString kind, WriteRoute route = WriteRoute::outbox);

    // The dive and buddy lists, answered from the outbox's copies when the service
    // cannot be reached, with the writes still waiting merged in.
    QCoro::Task<DiveListResult> listDives(QString accessToken, DiveListQuery query);
    QCoro::Task<QList<BuddyFiche>> listBuddyFiches(QString accessToken, bool hydrateAvatars = true);

    // Sent at once; queued under a new local id only when the service cannot be reached
    // or answers 500 or more, and no replay runs.
    QCoro::Task<NamedEntity> createBuddy(QString accessToken, BuddyFields fields);
    // Whether the buddy exists only on this device so far.
    bool isLocalBuddy(const QString &buddyId) const;

    // Media of an entity: uploaded once (the key lets the service spot a repeat of the
    // same file for the same entity), then attached. Gives the media id.
    static QCoro::Task<QString> mediaIdempotencyKey(QString scope, QByteArray bytes);
    QCoro::Task<QString> uploadEntityMedia(QString accessToken, QByteArray bytes, QString contentType,
                                           QString entityId, QString entityType, QString fileName,
                                           MediaUploadOptions options);
    QCoro::Task<> uploadDiveMedia(QString accessToken, QByteArray bytes, QString contentType, QString diveId,
                                  QString fileName, std::optional<QString> title = std::nullopt,
                                  WriteRoute route = WriteRoute::outbox);
    QCoro::Task<LogbookMedia> patchLibraryMedia(QString accessToken, QString mediaId, QString title);

    // Sends what the outbox holds. One replay at a time: a call during a replay waits
    // for it, and any number of such calls make it run exactly once more.
    QCoro::Task<> flushOffline();
    bool flushing() const { return m_flushing; }

    // The media bytes cache once it is installed; without one every read is fetched.
    MediaBytesSource *mediaCache = nullptr;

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

    // Groups: the own and public groups, membership, moderation, posts with their
    // reactions and comments, and events. Refusals carry no status unless noted.
    QCoro::Task<GroupListPage> listMyGroups(QString accessToken);
    QCoro::Task<GroupListPage> discoverGroups(QString accessToken, QString query);
    QCoro::Task<GroupCard> getGroup(QString accessToken, QString groupId);
    QCoro::Task<GroupCard> createGroup(QString accessToken, QString joinMode, QStringList memberUserIds,
                                       QString name, QString tagline, QString visibility);
    QCoro::Task<GroupCard> patchGroup(QString accessToken, QString groupId, QString name, QString tagline,
                                      QString visibility);
    QCoro::Task<> deleteGroup(QString accessToken, QString groupId);
    QCoro::Task<GroupCard> joinGroup(QString accessToken, QString groupId);
    QCoro::Task<GroupCard> inviteGroupMember(QString accessToken, QString groupId, QString userId);
    QCoro::Task<GroupCard> acceptGroupInvite(QString accessToken, QString groupId);
    QCoro::Task<> rejectGroupInvite(QString accessToken, QString groupId);
    QCoro::Task<GroupCard> acceptGroupRequest(QString accessToken, QString groupId, QString userId);
    QCoro::Task<> rejectGroupRequest(QString accessToken, QString groupId, QString userId);
    QCoro::Task<> leaveGroup(QString accessToken, QString groupId);
    QCoro::Task<GroupCard> setGroupMemberRole(QString accessToken, QString groupId, QString role,
                                              QString userId);
    // Fails with the status and the service's detail as the code.
    QCoro::Task<GroupMembership> moderateGroupMember(QString accessToken, QString action, QString groupId,
                                                     std::optional<Instant> suspendedUntil, QString userId);
    QCoro::Task<GroupMemberListPage> listGroupMembers(QString accessToken, QString groupId);
    QCoro::Task<QList<GroupMembership>> listGroupRequests(QString accessToken, QString groupId);
    QCoro::Task<QList<GroupMembership>> listGroupBlocked(QString accessToken, QString groupId);
    // Members and pending members together; a refused page only ends its pass.
    QCoro::Task<QSet<QString>> listGroupMemberIds(QString accessToken, QString groupId);
    QCoro::Task<GroupPaged<GroupPost>> listGroupPosts(QString accessToken, QString groupId, QString kind);
    QCoro::Task<GroupPost> createGroupPost(QString accessToken, QString body, QString groupId, QString kind,
                                           std::optional<QString> linkUrl, QString title);
    QCoro::Task<GroupPost> patchGroupPost(QString accessToken, QString groupId, QString postId,
                                          GroupPostChanges changes);
    // No kind takes the own reaction back.
    QCoro::Task<GroupPost> reactGroupPost(QString accessToken, QString groupId, std::optional<QString> kind,
                                          QString postId);
    QCoro::Task<GroupPaged<GroupComment>> listGroupComments(QString accessToken, QString groupId,
                                                            QString postId);
    QCoro::Task<GroupComment> createGroupComment(QString accessToken, QString body, QString groupId,
                                                 QString postId);
    QCoro::Task<> deleteGroupComment(QString accessToken, QString commentId, QString groupId, QString postId);
    QCoro::Task<GroupPaged<GroupEvent>> listGroupEvents(QString accessToken, QString groupId);
    QCoro::Task<GroupEvent> createGroupEvent(QString accessToken, QString body, QString groupId,
                                             std::optional<double> latitude, std::optional<double> longitude,
                                             QString placeText, Instant startsAt, QString title);
    QCoro::Task<GroupEvent> patchGroupEvent(QString accessToken, QString body, QString eventId, QString groupId,
                                            std::optional<double> latitude, std::optional<double> longitude,
                                            QString placeText, Instant startsAt, QString title);
    QCoro::Task<> deleteGroupEvent(QString accessToken, QString eventId, QString groupId);
    QCoro::Task<> putGroupRsvp(QString accessToken, QString eventId, QString groupId, QString status);
    QCoro::Task<> addGroupEventHorizon(QString accessToken, QString eventId, QString groupId);

    // Shares with buddies, the public story-card and slideshow links, and print jobs.
    // Refusals carry no status unless noted.
    QCoro::Task<QList<ShareBuddyGroup>> listShares(QString accessToken); // empty when refused
    // The number of new grants.
    QCoro::Task<qint64> createShares(QString accessToken, QStringList diveIds, QStringList granteeUserIds,
                                     bool allDives = false, QStringList siteIds = QStringList());
    QCoro::Task<> revokeDiveShare(QString accessToken, QString diveId, QString userId);
    QCoro::Task<> revokeSiteShare(QString accessToken, QString userId, QString siteId);
    // The story-card and slideshow operations fail with the answer's status.
    QCoro::Task<StoryCardLink> getStoryCardLink(QString accessToken, QString diveId);
    // `depthProfile` is the card's list of {t, d} points, sent as it is.
    QCoro::Task<StoryCardLink> putStoryCardLink(QString accessToken, QString cardKind, Json depthProfile,
                                                QString diveId, bool showBuddies, bool showName,
                                                bool showNumber, bool showProfile);
    QCoro::Task<> deleteStoryCardLink(QString accessToken, QString diveId);
    // Never fails, not even when the service cannot be reached.
    QCoro::Task<> markStoryCardShared(QString accessToken, QString diveId);
    QCoro::Task<SlideshowLink> createSlideshowLink(QString accessToken, QList<SlideshowLinkSlideIn> slides,
                                                   QString title);
    QCoro::Task<SlideshowLink> updateSlideshowLink(QString accessToken, QString linkId,
                                                   QList<SlideshowLinkSlideIn> slides, QString title);
    QCoro::Task<> deleteSlideshowLink(QString accessToken, QString linkId);
    QCoro::Task<QList<PrintTemplateCard>> listPrintTemplates(QString accessToken);
    // The default preferences when the service refuses.
    QCoro::Task<PrintPrefs> getPrintPrefs(QString accessToken);
    QCoro::Task<PrintPrefs> putPrintPrefs(QString accessToken, std::optional<QString> lastTemplate,
                                          PrintOverlayNight night, PrintOverlayReef reef);
    QCoro::Task<PrintSnapshotView> createPrintJob(QString accessToken, PrintJobRequest job);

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

    // The outbox replay.
    QCoro::Task<bool> runFlushes();
    QCoro::Task<> doFlushOffline();
    QCoro::Task<> sendOutboxOp(QString token, quint64 epoch, OutboxOpRef op);
    QCoro::Task<> sendCreateDive(QString token, OutboxOpRef op);
    QCoro::Task<> sendPatchDive(QString token, OutboxOpRef op);
    QCoro::Task<> sendUploadMedia(QString token, OutboxOpRef op);
    QCoro::Task<> sendAttachImport(QString token, OutboxOpRef op);
    QCoro::Task<> sendCreateBuddy(QString token, OutboxOpRef op);
    QCoro::Task<std::optional<QString>> overlapDiveId(QString token, OutboxOpRef op);
    QCoro::Task<bool> repairOutboxBuddies(QString token, OutboxOpRef op, HttpResponse response);
    // The ids of the account's buddies as the service lists them now, with the buddies
    // still queued; none unless the service answered the list.
    QCoro::Task<std::optional<QSet<QString>>> fetchBuddyIds(QString token);

    // Lists.
    QList<DiveListItem> mergeCachedDives(const QList<DiveListItem> &rows, const DiveListQuery &query,
                                         qint64 &added) const;
    QCoro::Task<QList<BuddyFiche>> hydrateBuddyAvatars(QString token, QList<BuddyFiche> list);
    QCoro::Task<> hydrateBuddyAvatar(QString token, std::shared_ptr<QList<BuddyFiche>> list, qsizetype index);
    QCoro::Task<std::optional<QByteArray>> avatarBytes(QString token, QString mediaId);
    QCoro::Task<std::optional<QByteArray>> mediaBytes(QString token, QString mediaId, QString variant);
    QCoro::Task<std::optional<QByteArray>> fetchMediaBytes(QString token, QString mediaId, QString variant);

    // Media upload.
    QCoro::Task<QString> uploadEntityMediaImpl(QString token, QByteArray bytes, QString contentType,
                                               QString entityId, QString entityType, QString fileName,
                                               MediaUploadOptions options);
    QCoro::Task<QString> uploadVideoSigned(QString token, QByteArray bytes, QString contentType,
                                           std::optional<QString> idempotencyKey);
    QCoro::Task<QString> attachUploaded(QString token, QString entityId, QString entityType, QString mediaId,
                                        QString role, std::optional<QString> title);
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

    struct FlushInFlight {
        quint64 serial;
        SharedTask<bool> task;
    };
    std::optional<FlushInFlight> m_offlineFlush;
    quint64 m_flushSerial = 0;
    bool m_flushAgain = false;
    bool m_flushing = false;
    std::unique_ptr<QObject> m_context;
};

// How long refreshes are held back after a refusal: the answer's "retry-after" in whole
// seconds (at most 600), else 60 s after a 429 and 15 s after anything else.
qint64 refreshBackoffSeconds(int status, const HttpResponse &response);
