#pragma once

#include "api/apipath.h"
#include "api/groupinputs.h"
#include "api/httptransport.h"
#include "api/json/json.h"
#include "api/outboxengine.h"
#include "api/outboxop.h"
#include "api/printjobs.h"
#include "api/records/authrecords.h"
#include "api/records/buddyrecords.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "api/records/divelistitem.h"
#include "api/records/divemedia.h"
#include "api/records/diveprofile.h"
#include "api/records/divesighting.h"
#include "api/records/grouprecords.h"
#include "api/records/medialibrary.h"
#include "api/records/namedentity.h"
#include "api/records/printrecords.h"
#include "api/records/publiclinks.h"
#include "api/records/session.h"
#include "api/records/sharerecords.h"
#include "api/sharedtask.h"

#include "api/accountrequests.h"
#include "api/media/mediabytescache.h"
#include "api/records/certification.h"
#include "api/records/dashboardrecords.h"
#include "api/records/disclosure.h"
#include "api/records/divecomputervendor.h"
#include "api/records/diveimport.h"
#include "api/records/divepreview.h"
#include "api/records/equipment.h"
#include "api/records/feedrecords.h"
#include "api/records/mediaexport.h"
#include "api/records/milestonerecords.h"
#include "api/records/personalrecords.h"
#include "api/records/servicelog.h"
#include "api/records/statsrecords.h"
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/catalogwrites.h"
#include "api/globequery.h"
#include "api/records/catalogrecords.h"
#include "api/records/chatrecords.h"
#include "api/records/directoryrecords.h"
#include "api/records/diveadoption.h"
#include "api/records/diveschool.h"
#include "api/records/divevalidation.h"
#include "api/records/feedrecords.h"
#include "api/records/globerecords.h"
#include "api/records/horizonrecords.h"
#include "api/records/lifecollection.h"
#include "api/records/noticerecords.h"
#include "api/records/placerecords.h"
#include "api/records/siteboard.h"
#include "api/records/sitelife.h"
#include "api/records/siterecords.h"
#include "api/records/siteseason.h"
#include "api/records/taxonhit.h"
#include "api/records/tripjournal.h"
#include "api/sitewrites.h"

class CancelSignal;
class ChatThreadReaders;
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

// How long a list waits for the avatars it shows, loaded side by side; one that takes
// longer is left out of the list it gives.
struct AvatarWaits {
    int buddyListMs = 4'000;
    int mergeCandidatesMs = 4'000;
};

struct HttpPelarvindeApiOptions {
    std::optional<QString> baseUrl;           // the compiled base address when absent
    QNetworkAccessManager *network = nullptr; // the context's manager, else one of its own
    int transferTimeoutMs = HttpTransport::defaultTransferTimeoutMs;
    int rotatedPersistWaitMs = 5'000; // how long a refresh waits for onSessionRotated
    AvatarWaits avatarWaits;
    // How long a read that has an answer on this device, a probe, and a write the outbox
    // keeps wait for the service before the device answers for it.
    int answerPatienceMs = 3'000;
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
    [[nodiscard]] QCoro::Task<> persistPendingSession();

    // Lives exactly as long as the client; what is kept per client (the detail caches)
    // hangs from it.
    QObject *lifetime() const { return m_context.get(); }

    // Password sign-in, tokens, sign-out and the account's own records.
    [[nodiscard]] QCoro::Task<Session> login(QString email, QString password,
                                             std::optional<QString> mfaCode = std::nullopt);
    // Single flight: concurrent callers share one request and one outcome.
    [[nodiscard]] QCoro::Task<Session> refresh(QString refreshToken);
    void seedRefreshToken(const QString &refreshToken);
    // Drops the held tokens and any refresh in flight, telling nobody.
    void forgetTokens();
    // Forgets the held tokens whatever the service answers, then tells the service.
    [[nodiscard]] QCoro::Task<> logout(QString accessToken);
    [[nodiscard]] QCoro::Task<ProfileMe> getProfile(QString accessToken);
    [[nodiscard]] QCoro::Task<ProfileMe> patchProfile(QString accessToken, ProfileChanges changes);
    [[nodiscard]] QCoro::Task<std::optional<StorageQuota>> getMeLimits(QString accessToken);
    [[nodiscard]] QCoro::Task<LogbookSettings> logbookSettings(QString accessToken);
    [[nodiscard]] QCoro::Task<LogbookSettings> patchLogbookSettings(QString accessToken,
                                                                    LogbookSettingsChanges changes);

    // The account itself: its address and password, avatar, privacy choice, help link,
    // data and media exports, deletion, terms, activity and milestones.
    [[nodiscard]] QCoro::Task<EmailState> meEmailState(QString accessToken); // never refused
    [[nodiscard]] QCoro::Task<EmailChange> changeEmail(QString accessToken, QString currentPassword,
                                                       QString newEmail);
    [[nodiscard]] QCoro::Task<> changePassword(QString accessToken, QString currentPassword,
                                               QString newPassword);
    [[nodiscard]] QCoro::Task<ProfileMe> uploadAvatar(QString accessToken, QByteArray bytes,
                                                      QString contentType, QString fileName);
    [[nodiscard]] QCoro::Task<ProfileMe> removeAvatar(QString accessToken);
    [[nodiscard]] QCoro::Task<std::optional<bool>>
    getProductAnalytics(QString accessToken); // none when unknown
    [[nodiscard]] QCoro::Task<bool> putProductAnalytics(QString accessToken, bool enabled);
    [[nodiscard]] QCoro::Task<bool> pushConfigured(QString accessToken);
    [[nodiscard]] QCoro::Task<QUrl> mintHelpAccess(QString accessToken, QString languageCode);
    [[nodiscard]] QCoro::Task<QByteArray> exportMe(QString accessToken);
    // Throws MediaExportLimitException while no export may start.
    [[nodiscard]] QCoro::Task<MediaExportJobView> startMediaExport(QString accessToken);
    [[nodiscard]] QCoro::Task<MediaExportState> listMediaExports(QString accessToken);
    [[nodiscard]] QCoro::Task<QString> requestDeleteCode(QString accessToken); // the address the code went to
    [[nodiscard]] QCoro::Task<> deleteAccount(QString accessToken, std::optional<QString> emailCode,
                                              std::optional<QString> mfaCode, QString password);
    // The session the accepted terms give; the client does not take it on itself.
    [[nodiscard]] QCoro::Task<Session> acceptTerms(QString accessToken, qint64 termsVersion);
    // The terms version the service holds as current now (1 when it does not say); none
    // when the account could not be read.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> currentTermsVersion(QString accessToken);
    [[nodiscard]] QCoro::Task<> pingActivity(QString accessToken); // never fails
    [[nodiscard]] QCoro::Task<QList<MilestoneShelfItem>> listMilestones(QString accessToken);

    // The personal dossier.
    [[nodiscard]] QCoro::Task<PersonalDetails> getPersonal(QString accessToken);
    [[nodiscard]] QCoro::Task<PersonalDetails> patchPersonal(QString accessToken, PersonalDetails details);
    [[nodiscard]] QCoro::Task<MedicalDetails> getMedical(QString accessToken);
    [[nodiscard]] QCoro::Task<MedicalDetails> putMedical(QString accessToken, MedicalDetails details);
    [[nodiscard]] QCoro::Task<QList<CertificationItem>> listCertifications(QString accessToken);
    [[nodiscard]] QCoro::Task<CertificationItem> createCertification(QString accessToken, QString agency,
                                                                     std::optional<QString> level,
                                                                     std::optional<QString> number);
    [[nodiscard]] QCoro::Task<CertificationItem>
    patchCertification(QString accessToken, std::optional<QString> agency, QString certificationId,
                       std::optional<QString> level, std::optional<QString> number);
    [[nodiscard]] QCoro::Task<> deleteCertification(QString accessToken, QString certificationId);
    [[nodiscard]] QCoro::Task<QList<ProfessionalCredential>> listProfessionalCredentials(QString accessToken);
    // Replaces the whole set; gives the set as stored.
    [[nodiscard]] QCoro::Task<QList<ProfessionalCredential>>
    putProfessionalCredentials(QString accessToken, QList<ProfessionalCredential> credentials);
    [[nodiscard]] QCoro::Task<QList<InsuranceItem>> listInsurance(QString accessToken);
    [[nodiscard]] QCoro::Task<InsuranceItem> createInsurance(QString accessToken,
                                                             std::optional<QString> company,
                                                             std::optional<QString> policyNumber,
                                                             std::optional<QString> phone);
    [[nodiscard]] QCoro::Task<> deleteInsurance(QString accessToken, QString insuranceId);
    [[nodiscard]] QCoro::Task<QList<EmergencyItem>> listEmergencyContacts(QString accessToken);
    [[nodiscard]] QCoro::Task<EmergencyItem> createEmergencyContact(QString accessToken,
                                                                    std::optional<QString> email,
                                                                    QString name,
                                                                    std::optional<QString> phone);
    [[nodiscard]] QCoro::Task<> deleteEmergencyContact(QString accessToken, QString contactId);
    [[nodiscard]] QCoro::Task<QList<PersonalDisclosure>> listOutgoingDisclosures(QString accessToken);
    [[nodiscard]] QCoro::Task<QList<PersonalDisclosure>> listIncomingDisclosures(QString accessToken);
    // `kind` is "certification" or "medical"; a medical share names no certifications.
    [[nodiscard]] QCoro::Task<PersonalDisclosure>
    createDisclosure(QString accessToken, QString audience, qint64 days, QString granteeEmail,
                     QStringList certificationIds = QStringList(),
                     QString kind = QStringLiteral("certification"));
    [[nodiscard]] QCoro::Task<> revokeDisclosure(QString accessToken, QString disclosureId);
    [[nodiscard]] QCoro::Task<> markDisclosureSeen(QString accessToken, QString disclosureId);

    // Equipment, its service log and kit sets.
    [[nodiscard]] QCoro::Task<QList<EquipmentItem>> listEquipment(QString accessToken);
    [[nodiscard]] QCoro::Task<QList<EquipmentKitSet>> listEquipmentSets(QString accessToken);
    [[nodiscard]] QCoro::Task<EquipmentItem> createEquipment(QString accessToken, EquipmentFields fields);
    [[nodiscard]] QCoro::Task<EquipmentItem> patchEquipment(QString accessToken, QString itemId,
                                                            EquipmentFields fields);
    [[nodiscard]] QCoro::Task<> deleteEquipment(QString accessToken, QString itemId);
    [[nodiscard]] QCoro::Task<QList<ServiceLogEntry>> listServiceLog(QString accessToken, QString itemId);
    [[nodiscard]] QCoro::Task<ServiceLogEntry> createServiceLog(QString accessToken, QString itemId,
                                                                ServiceLogFields fields);
    [[nodiscard]] QCoro::Task<> deleteServiceLog(QString accessToken, QString entryId, QString itemId);
    [[nodiscard]] QCoro::Task<EquipmentKitSet> createEquipmentSet(QString accessToken, QStringList itemIds,
                                                                  bool isDefault, QString name);
    [[nodiscard]] QCoro::Task<EquipmentKitSet> patchEquipmentSet(QString accessToken, QStringList itemIds,
                                                                 QString setId, bool isDefault, QString name);
    [[nodiscard]] QCoro::Task<> deleteEquipmentSet(QString accessToken, QString setId);

    // The account's figures and feed.
    [[nodiscard]] QCoro::Task<DashboardView> getDashboard(QString accessToken);
    [[nodiscard]] QCoro::Task<LogbookStatsView> getStats(QString accessToken, QString period);
    [[nodiscard]] QCoro::Task<QList<TimelineFeedCard>> listTimelineFeed(QString accessToken);

    // One dive's read side and its heart.
    [[nodiscard]] QCoro::Task<DivePreview> divePreview(QString accessToken,
                                                       std::optional<QString> excludeDiveId,
                                                       Instant startedAt,
                                                       std::optional<qint64> durationS = std::nullopt);
    [[nodiscard]] QCoro::Task<QList<DiveProfile>> listDiveProfiles(QString accessToken,
                                                                   QString diveId); // never refused
    [[nodiscard]] QCoro::Task<std::optional<DiveProfile>>
    getDiveProfile(QString accessToken, std::optional<QString> computerId, QString diveId);
    [[nodiscard]] QCoro::Task<QList<DiveSighting>> listSightings(QString accessToken,
                                                                 QString diveId); // never refused
    [[nodiscard]] QCoro::Task<HeartState> setDiveHeart(QString accessToken, QString diveId);
    [[nodiscard]] QCoro::Task<HeartState> clearDiveHeart(QString accessToken, QString diveId);

    // Logbook files and dumps, read by the service. `kind` names the file's format.
    [[nodiscard]] QCoro::Task<QList<ImportCandidate>> previewImport(QString accessToken, QByteArray bytes,
                                                                    QString fileName, QString kind);
    [[nodiscard]] QCoro::Task<ImportJob> importLogbook(QString accessToken, QByteArray bytes,
                                                       QString fileName, QString kind,
                                                       std::optional<QList<ImportPick>> picks = std::nullopt);
    [[nodiscard]] QCoro::Task<QList<DiveComputerVendor>> listComputerVendors(QString accessToken);

    // Sign-in before a session exists.
    [[nodiscard]] QCoro::Task<AuthChallenge> authChallenge();
    [[nodiscard]] QCoro::Task<> registerAccount(QString email, QString password,
                                                std::optional<QString> joinToken);
    // The answers' "x-dev-email-token", which only a service without mail delivery sends.
    [[nodiscard]] QCoro::Task<std::optional<QString>> requestMagicLink(QString email);
    [[nodiscard]] QCoro::Task<Session> consumeMagicLink(std::optional<QString> mfaCode, QString token);
    [[nodiscard]] QCoro::Task<> verifyEmail(QString token);
    [[nodiscard]] QCoro::Task<std::optional<QString>> resendVerification(std::optional<QString> email);
    [[nodiscard]] QCoro::Task<std::optional<QString>> requestPasswordReset(QString email);
    [[nodiscard]] QCoro::Task<> confirmPasswordReset(QString newPassword, QString resetToken);
    [[nodiscard]] QCoro::Task<OidcStart> oidcStart(QString provider, std::optional<QString> accessToken,
                                                   QString redirectUri);
    [[nodiscard]] QCoro::Task<OidcPending> oidcPending(QString provider, QString state);
    [[nodiscard]] QCoro::Task<Session> oidcHandoff(std::optional<QString> mfaCode, QString ticket);
    [[nodiscard]] QCoro::Task<Session> signInWithProvider(QString provider,
                                                          std::optional<QString> accessToken = std::nullopt,
                                                          CancelSignal *cancelled = nullptr,
                                                          std::optional<QString> mfaCode = std::nullopt);
    [[nodiscard]] QCoro::Task<Json> passkeyLoginOptions(std::optional<QString> email);
    [[nodiscard]] QCoro::Task<Session> passkeyLogin(QString challenge, Json credential,
                                                    std::optional<QString> mfaCode);
    [[nodiscard]] QCoro::Task<Session> signInWithPasskey(std::optional<QString> email,
                                                         std::optional<QString> mfaCode);

    // Dive writes. Creates and changes go through the outbox and its replay: the caller
    // gets the service's answer, or the pending local dive when it cannot be reached.
    [[nodiscard]] QCoro::Task<DiveListItem> createDive(QString accessToken, DiveDraft draft,
                                                       WriteRoute route = WriteRoute::outbox);
    [[nodiscard]] QCoro::Task<DiveDetail> patchDive(QString accessToken, QString diveId, DivePatch patch,
                                                    WriteRoute route = WriteRoute::outbox);
    [[nodiscard]] QCoro::Task<> deleteDive(QString accessToken, QString diveId);
    [[nodiscard]] QCoro::Task<DiveMediaUsage> deleteDiveWithMedia(QString accessToken, QString diveId);
    [[nodiscard]] QCoro::Task<DiveMediaUsage> diveExclusiveMedia(QString accessToken, QString diveId);
    [[nodiscard]] QCoro::Task<DiveProfile> putDiveProfile(QString accessToken,
                                                          std::optional<QString> computerId, QString diveId,
                                                          QList<DiveProfilePoint> points);
    [[nodiscard]] QCoro::Task<> deleteDiveProfile(QString accessToken, QString diveId);
    [[nodiscard]] QCoro::Task<DiveSighting> addSighting(QString accessToken, QString diveId, QString taxonId);
    [[nodiscard]] QCoro::Task<> deleteSighting(QString accessToken, QString diveId, QString sightingId);
    [[nodiscard]] QCoro::Task<DiveDetail> getDive(QString accessToken, QString diveId);
    // A dive-computer dump for a dive; a "libdivecomputer" dump travels cut to that dive.
    [[nodiscard]] QCoro::Task<> attachDiveImport(QString accessToken, QString diveId, QByteArray bytes,
                                                 qint64 index, QString kind,
                                                 WriteRoute route = WriteRoute::outbox);

    // The dive and buddy lists, answered from the outbox's copies when the service
    // cannot be reached, with the writes still waiting merged in.
    [[nodiscard]] QCoro::Task<DiveListResult> listDives(QString accessToken, DiveListQuery query);
    [[nodiscard]] QCoro::Task<QList<BuddyFiche>> listBuddyFiches(QString accessToken,
                                                                 bool hydrateAvatars = true);

    // The account's own sites: answered from the offline copy when the service cannot be
    // reached; never fails.
    [[nodiscard]] QCoro::Task<QList<UserSite>> listMySites(QString accessToken);
    [[nodiscard]] QCoro::Task<NamedEntity> createSite(QString accessToken, NewSite site);
    [[nodiscard]] QCoro::Task<NamedEntity> patchSite(QString accessToken, QString siteId,
                                                     SiteChanges changes);
    [[nodiscard]] QCoro::Task<> deleteSite(QString accessToken, QString siteId);
    [[nodiscard]] QCoro::Task<SiteCopyResult> copySite(QString accessToken, QString siteId, bool moveMyDives);
    [[nodiscard]] QCoro::Task<NamedEntity> linkSiteToCatalog(QString accessToken, QString siteId,
                                                             QString catalogSiteId);
    [[nodiscard]] QCoro::Task<> suggestSiteChange(QString accessToken, QString siteId,
                                                  SiteCorrection correction);
    [[nodiscard]] QCoro::Task<SiteCatalogSuggestion> suggestSiteForCatalog(QString accessToken,
                                                                           QString siteId);
    // The reads below answer a refusal with an empty value.
    [[nodiscard]] QCoro::Task<QList<DiveListItem>> listSiteLinkedDives(QString accessToken, QString siteId);
    [[nodiscard]] QCoro::Task<SiteDeletePreview> getSiteDeletePreview(QString accessToken, QString siteId);
    [[nodiscard]] QCoro::Task<SiteBoard> getSiteBoard(QString accessToken, QString siteId);
    [[nodiscard]] QCoro::Task<SiteSeason> getSiteSeason(QString accessToken, QString siteId);

    // The globe. The settings writes fail with "globe-prefs " and the status.
    [[nodiscard]] QCoro::Task<GlobePageResult> markers(QString accessToken, GlobeMarkerQuery view);
    [[nodiscard]] QCoro::Task<QList<GlobeTempCell>>
    globeTemperature(QString accessToken, QString bbox, qint64 days, QString depth, QString mode);
    [[nodiscard]] QCoro::Task<std::optional<GlobeAccountPrefs>> getGlobePrefs(QString accessToken);
    [[nodiscard]] QCoro::Task<> putGlobeLayers(QString accessToken, QStringList layers);
    [[nodiscard]] QCoro::Task<> putGlobeHorizon(QString accessToken, bool horizon);
    // The searches and the area season answer a refusal with no hits.
    [[nodiscard]] QCoro::Task<GlobeSearchResult> searchGlobe(QString accessToken, QString query,
                                                             QStringList layers,
                                                             std::optional<double> lat = std::nullopt,
                                                             std::optional<double> lon = std::nullopt,
                                                             qint64 limit = 12);
    [[nodiscard]] QCoro::Task<SiteSeason> getGlobeSeason(QString accessToken, QString bbox);

    // The horizon; every write answers with the whole updated wish list. Sites are
    // addressed by the id of their wish-list entry, not the dive site's.
    [[nodiscard]] QCoro::Task<HorizonBoard> getHorizon(QString accessToken);
    [[nodiscard]] QCoro::Task<HorizonBoard> createHorizonTrip(QString accessToken, QString title);
    [[nodiscard]] QCoro::Task<HorizonBoard> patchHorizonTrip(QString accessToken, QString tripId,
                                                             std::optional<QString> operatorId,
                                                             bool clearOperator);
    [[nodiscard]] QCoro::Task<HorizonBoard> patchHorizonSite(QString accessToken, QString entryId,
                                                             std::optional<QString> tripId,
                                                             bool clearTrip = false);
    [[nodiscard]] QCoro::Task<HorizonBoard> deleteHorizonSite(QString accessToken, QString entryId);
    [[nodiscard]] QCoro::Task<HorizonBoard> addHorizonSite(QString accessToken, QString siteId,
                                                           std::optional<QString> tripId = std::nullopt);
    [[nodiscard]] QCoro::Task<HorizonBoard> deleteHorizonTrip(QString accessToken, QString tripId);

    // Dive operators and the directory of dive schools. The directory reads never fail:
    // a directory switched off on the service answers an empty result marked disabled.
    [[nodiscard]] QCoro::Task<NamedEntity> createOperator(QString accessToken, QString name, QString city,
                                                          QString country, QString address);
    [[nodiscard]] QCoro::Task<OperatorAdoptResult> adoptOperator(QString accessToken, QString directoryId,
                                                                 bool nameOnly = false);
    [[nodiscard]] QCoro::Task<DirectoryListResult>
    directorySearch(QString accessToken, QString query, std::optional<QString> countryCode = std::nullopt,
                    std::optional<double> lat = std::nullopt, std::optional<double> lon = std::nullopt);
    [[nodiscard]] QCoro::Task<DirectoryListResult>
    directoryNearby(QString accessToken, double lat, double lon, qint64 radiusM,
                    std::optional<QString> siteId = std::nullopt);
    [[nodiscard]] QCoro::Task<QList<DiveSchool>> listDiveSchools(QString accessToken);
    [[nodiscard]] QCoro::Task<DiveSchool> createDiveSchool(QString accessToken, DiveSchool school);
    [[nodiscard]] QCoro::Task<DiveSchool> patchDiveSchool(QString accessToken, DiveSchool school);
    [[nodiscard]] QCoro::Task<> deleteDiveSchool(QString accessToken, QString schoolId);

    // Species, the account's life collection and suggested timeline sources.
    [[nodiscard]] QCoro::Task<QList<TaxonHit>> searchTaxa(QString accessToken, QString query);
    [[nodiscard]] QCoro::Task<std::optional<TaxonHit>> getTaxon(QString accessToken, QString taxonId);
    [[nodiscard]] QCoro::Task<LifeCollection>
    getLifeCollection(QString accessToken, std::optional<QString> compareUserId = std::nullopt);
    [[nodiscard]] QCoro::Task<FeedSuggestion> suggestTimelineFeed(QString accessToken, QString url,
                                                                  QString name, QString countryCode);

    // Places and picker entries. Only getSite, listDiveSchools and createDiveSchool fail
    // on a refusal; the others answer it with nothing.
    [[nodiscard]] QCoro::Task<SiteDetail> getSite(QString accessToken, QString siteId);
    [[nodiscard]] QCoro::Task<QList<NamedEntity>> searchSites(QString accessToken, QString query);
    [[nodiscard]] QCoro::Task<QList<GeoHit>> geocodePlaces(QString accessToken, QString place,
                                                           std::optional<QString> countryCode = std::nullopt);
    [[nodiscard]] QCoro::Task<std::optional<GeoHit>> reverseGeocode(QString accessToken, double latitude,
                                                                    double longitude);
    [[nodiscard]] QCoro::Task<SiteLife> getSiteLife(QString accessToken, QString siteId);
    [[nodiscard]] QCoro::Task<std::optional<AirTempSuggestion>>
    suggestAirTemp(QString accessToken, Instant at, std::optional<double> latitude,
                   std::optional<double> longitude);
    [[nodiscard]] QCoro::Task<QList<NamedEntity>> listOperators(QString accessToken, QString query);
    [[nodiscard]] QCoro::Task<QList<NamedEntity>> listTrips(QString accessToken, QString query = QString());
    [[nodiscard]] QCoro::Task<QList<NamedEntity>> listCategories(QString accessToken, QString query);

    // Trips and categories. A group's kind ("trip" or else a category) picks its path.
    // The list reads answer a refusal with an empty list.
    [[nodiscard]] QCoro::Task<QList<CatalogGroup>> listCatalogGroups(QString accessToken);
    [[nodiscard]] QCoro::Task<CatalogGroup> createCatalogGroup(QString accessToken, NewCatalogGroup group);
    [[nodiscard]] QCoro::Task<CatalogGroup> patchCatalogGroup(QString accessToken, CatalogGroup group);
    [[nodiscard]] QCoro::Task<> deleteCatalogGroup(QString accessToken, CatalogGroup group, bool cascade);
    [[nodiscard]] QCoro::Task<CategoryConvertResult>
    convertCategoryToTrip(QString accessToken, QString categoryId, bool clearCategory);
    [[nodiscard]] QCoro::Task<NamedEntity> createTrip(QString accessToken, QString name);
    [[nodiscard]] QCoro::Task<NamedEntity> createCategory(QString accessToken, QString name);
    // Both give how many dives the service changed.
    [[nodiscard]] QCoro::Task<qint64> assignDivesToTrip(QString accessToken, QString tripId,
                                                        QStringList diveIds);
    [[nodiscard]] QCoro::Task<qint64> detachDivesFromTrip(QString accessToken, QString tripId,
                                                          QStringList diveIds);
    [[nodiscard]] QCoro::Task<QList<CatalogGroup>> listSharedTrips(QString accessToken);
    [[nodiscard]] QCoro::Task<QList<TripViewer>> listTripViewers(QString accessToken, QString tripId);
    [[nodiscard]] QCoro::Task<TripViewer> addTripViewer(QString accessToken, QString tripId, QString userId);
    [[nodiscard]] QCoro::Task<> removeTripViewer(QString accessToken, QString tripId, QString userId);
    [[nodiscard]] QCoro::Task<TripJournalLink> getTripJournalLink(QString accessToken, QString tripId);
    [[nodiscard]] QCoro::Task<TripJournalLink> mintTripJournalLink(QString accessToken, QString tripId);
    [[nodiscard]] QCoro::Task<> revokeTripJournalLink(QString accessToken, QString tripId);
    // Tells the service the link was passed on; never fails.
    [[nodiscard]] QCoro::Task<> markTripJournalShared(QString accessToken, QString tripId);
    [[nodiscard]] QCoro::Task<TripMomentList> listTripMoments(QString accessToken, QString tripId);
    [[nodiscard]] QCoro::Task<TripMoment> createSurfaceMoment(QString accessToken, QString tripId,
                                                              SurfaceMomentFields moment);
    // `clearLocation` removes the moment's place whatever coordinates are given.
    [[nodiscard]] QCoro::Task<TripMoment> patchSurfaceMoment(QString accessToken, QString tripId,
                                                             QString momentId, SurfaceMomentFields moment,
                                                             bool clearLocation = false);
    [[nodiscard]] QCoro::Task<> deleteSurfaceMoment(QString accessToken, QString tripId, QString momentId);
    [[nodiscard]] QCoro::Task<TripMomentSocial> getTripMomentSocial(QString accessToken, QString tripId,
                                                                    QString momentKind, QString momentId);
    [[nodiscard]] QCoro::Task<TripMomentComment> createTripMomentComment(QString accessToken, QString tripId,
                                                                         QString momentKind, QString momentId,
                                                                         QString body);
    [[nodiscard]] QCoro::Task<> deleteTripMomentComment(QString accessToken, QString tripId,
                                                        QString momentKind, QString momentId,
                                                        QString commentId);
    // "heart" or "thumb"; none takes the account's reaction away.
    [[nodiscard]] QCoro::Task<TripMomentSocial> putTripMomentReaction(QString accessToken, QString tripId,
                                                                      QString momentKind, QString momentId,
                                                                      std::optional<QString> reaction);

    // Sent at once; queued under a new local id only when the service cannot be reached
    // or answers 500 or more, and no replay runs.
    [[nodiscard]] QCoro::Task<NamedEntity> createBuddy(QString accessToken, BuddyFields fields);
    // Whether the buddy exists only on this device so far.
    bool isLocalBuddy(const QString &buddyId) const;

    // Buddy cards. A deleted buddy is also dropped from the writes that wait.
    [[nodiscard]] QCoro::Task<BuddyFiche> patchBuddy(QString accessToken, QString buddyId,
                                                     BuddyFields fields);
    [[nodiscard]] QCoro::Task<> deleteBuddy(QString accessToken, QString buddyId);
    // Invites the owner of the address to link accounts, for a buddy card when given.
    [[nodiscard]] QCoro::Task<> inviteBuddy(QString accessToken, QString email,
                                            std::optional<QString> buddyId = std::nullopt);

    // Links between accounts. A refused list is empty, so a background load keeps what it
    // showed; avatars that cannot be fetched are left out.
    [[nodiscard]] QCoro::Task<QList<BuddyLinkItem>>
    listBuddyLinks(QString accessToken, std::optional<QString> status = std::nullopt);
    // The linked buddy's id when the service names one.
    [[nodiscard]] QCoro::Task<std::optional<QString>> acceptBuddyLink(QString accessToken, QString linkId);
    [[nodiscard]] QCoro::Task<> rejectBuddyLink(QString accessToken, QString linkId);
    [[nodiscard]] QCoro::Task<> deleteBuddyLink(QString accessToken, QString linkId);

    // Duplicate buddies. After a merge the writes that wait name the buddy that stays.
    [[nodiscard]] QCoro::Task<QList<BuddyMergeCandidate>>
    listBuddyMergeCandidates(QString accessToken, std::optional<QString> buddyId = std::nullopt);
    [[nodiscard]] QCoro::Task<BuddyFiche> mergeBuddy(QString accessToken, std::optional<QString> newName,
                                                     QString sourceId, QString targetId);
    [[nodiscard]] QCoro::Task<> dismissBuddyMerge(QString accessToken, QString otherId, QString buddyId);

    // Chats. The list and the counts answer a refusal with nothing, so polls keep what
    // they showed.
    [[nodiscard]] QCoro::Task<QList<ChatSummary>> listChats(QString accessToken);
    [[nodiscard]] QCoro::Task<QList<ChatMessage>> listChatMessages(QString accessToken, QString linkId);
    [[nodiscard]] QCoro::Task<ChatMessage> sendChatMessage(QString accessToken, QString body, QString groupId,
                                                           QString linkId);
    [[nodiscard]] QCoro::Task<qint64> markChatRead(QString accessToken,
                                                   QString linkId); // how many were marked
    [[nodiscard]] QCoro::Task<qint64> chatUnreadTotal(QString accessToken);

    // The inbox of notices.
    [[nodiscard]] QCoro::Task<QList<AppNotification>> listNotifications(QString accessToken,
                                                                        bool unreadOnly = false);
    [[nodiscard]] QCoro::Task<> markNotificationRead(QString accessToken, QString noticeId);
    // Marks every notice read but those that ask the user to act; gives how many.
    [[nodiscard]] QCoro::Task<qint64> markAllNotificationsRead(QString accessToken);

    // Join codes (behind the join QR code) and join tokens (of a link or a typed code).
    // Empty ids are left out of the code.
    [[nodiscard]] QCoro::Task<JoinMint> mintJoin(QString accessToken, QString buddyId, QString diveId,
                                                 QString groupId, QString intent, QString role);
    [[nodiscard]] QCoro::Task<> revokeJoin(QString accessToken, QString joinId);
    [[nodiscard]] QCoro::Task<JoinAccept> acceptJoin(QString accessToken, QString joinToken);

    // Signing of dives: the diver's requests and codes, and the signer's side.
    [[nodiscard]] QCoro::Task<DiveValidation> requestDiveValidation(QString accessToken, QString buddyId,
                                                                    QStringList channels, QString diveId,
                                                                    QString role, Instant startedAt);
    [[nodiscard]] QCoro::Task<QList<DiveValidation>> listDiveValidations(QString accessToken, QString diveId);
    [[nodiscard]] QCoro::Task<ValidationQr> getDiveValidationQr(QString accessToken, QString diveId,
                                                                QString validationId);
    [[nodiscard]] QCoro::Task<ValidationQr> refreshDiveValidation(QString accessToken, QString diveId,
                                                                  QString validationId);
    [[nodiscard]] QCoro::Task<ValidationPreview>
    scanDiveValidation(QString accessToken, std::optional<QString> pin, QString codeToken);
    [[nodiscard]] QCoro::Task<DiveValidation>
    confirmDiveValidation(QString accessToken, std::optional<QString> agency, QString factsHash,
                          std::optional<QString> memberId, std::optional<QString> remark,
                          QString validationId);
    [[nodiscard]] QCoro::Task<QList<DiveValidation>>
    listMyValidations(QString accessToken, std::optional<QString> status = std::nullopt);
    [[nodiscard]] QCoro::Task<DiveValidation>
    declineDiveValidation(QString accessToken, std::optional<QString> factsHash, QString validationId,
                          std::optional<QString> remark = std::nullopt);

    // Copies of a dive offered to buddies who dived along, and those offered to the user.
    [[nodiscard]] QCoro::Task<> inviteDiveAdopt(QString accessToken, bool allowMedia, QStringList buddyIds,
                                                QString diveId);
    // None when the service answers without the invite.
    [[nodiscard]] QCoro::Task<std::optional<DiveAdoptInvite>>
    resendDiveAdopt(QString accessToken, QString adoptId, QString diveId);
    [[nodiscard]] QCoro::Task<std::optional<DiveAdoptInvite>>
    withdrawDiveAdopt(QString accessToken, QString adoptId, QString diveId);
    [[nodiscard]] QCoro::Task<QList<DiveAdoptInvite>> listDiveAdopts(QString accessToken);
    [[nodiscard]] QCoro::Task<QList<DiveAdoptInvite>> listSentDiveAdopts(QString accessToken, QString diveId);
    // The id of the copy in the user's logbook.
    [[nodiscard]] QCoro::Task<QString> acceptDiveAdopt(QString accessToken, QString adoptId);
    [[nodiscard]] QCoro::Task<> declineDiveAdopt(QString accessToken, QString adoptId);

    // Media of an entity: uploaded once (the key lets the service spot a repeat of the
    // same file for the same entity), then attached. Gives the media id.
    [[nodiscard]] static QCoro::Task<QString> mediaIdempotencyKey(QString scope, QByteArray bytes);
    [[nodiscard]] QCoro::Task<QString> uploadEntityMedia(QString accessToken, QByteArray bytes,
                                                         QString contentType, QString entityId,
                                                         QString entityType, QString fileName,
                                                         MediaUploadOptions options);
    [[nodiscard]] QCoro::Task<> uploadDiveMedia(QString accessToken, QByteArray bytes, QString contentType,
                                                QString diveId, QString fileName,
                                                std::optional<QString> title = std::nullopt,
                                                WriteRoute route = WriteRoute::outbox);
    [[nodiscard]] QCoro::Task<LogbookMedia> patchLibraryMedia(QString accessToken, QString mediaId,
                                                              QString title);

    // Media reading. The bytes of a variant go through the client's media bytes cache.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>>
    getMediaBytes(QString accessToken, QString mediaId, QString variant = QStringLiteral("card"));
    // The same for a picture that may be left out: none for any failure.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>>
    getMediaBytesOrNone(QString accessToken, QString mediaId, QString variant);
    MediaBytesCache &mediaBytesCache() { return *m_mediaBytes; }
    // The address of a variant's file ("original" plays a video); none when the service
    // gives none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getMediaUrl(QString accessToken, QString mediaId,
                                                                  QString variant);
    // The media of an entity with their display addresses and, for images served by the
    // service itself, the "card" preview; and a page of the media library.
    [[nodiscard]] QCoro::Task<QList<DiveMediaItem>> listEntityMedia(QString accessToken, QString entityId,
                                                                    QString entityType);
    [[nodiscard]] QCoro::Task<QList<DiveMediaItem>> listDiveMedia(QString accessToken, QString diveId);
    [[nodiscard]] QCoro::Task<LogbookMediaList> listLibraryMedia(QString accessToken, qint64 limit);
    // Linking leaves the stored file alone; deleting drops it from the caches too.
    [[nodiscard]] QCoro::Task<> attachMedia(QString accessToken, QString entityId, QString entityType,
                                            QString mediaId, QString role = QStringLiteral("gallery"),
                                            qint64 sortOrder = 0);
    [[nodiscard]] QCoro::Task<> detachMedia(QString accessToken, QString entityId, QString entityType,
                                            QString mediaId);
    [[nodiscard]] QCoro::Task<> deleteMedia(QString accessToken, QString mediaId);
    // Sent at once, not through the outbox.
    [[nodiscard]] QCoro::Task<> uploadSightingMedia(QString accessToken, QByteArray bytes,
                                                    QString contentType, QString fileName,
                                                    QString sightingId);
    [[nodiscard]] QCoro::Task<LogbookMedia> uploadLibraryMedia(QString accessToken, QByteArray bytes,
                                                               QString contentType, QString fileName,
                                                               std::optional<QString> title = std::nullopt);

    // Sends what the outbox holds. One replay at a time: a call during a replay waits
    // for it, and any number of such calls make it run exactly once more.
    [[nodiscard]] QCoro::Task<> flushOffline();
    bool flushing() const { return m_flushing; }
    // Whether the service answers at all within the patience: any answer below 500 counts.
    [[nodiscard]] QCoro::Task<bool> probeService();

    // The media bytes cache once it is installed; without one every read is fetched.
    MediaBytesSource *mediaCache = nullptr;

    // Sign-in methods of the signed-in account.
    [[nodiscard]] QCoro::Task<Json> passkeyRegisterOptions(QString accessToken);
    [[nodiscard]] QCoro::Task<> registerPasskey(QString accessToken, QString challenge, Json credential,
                                                std::optional<QString> name);
    [[nodiscard]] QCoro::Task<> addPasskey(QString accessToken, QString name);
    [[nodiscard]] QCoro::Task<MfaSetup> setupMfa(QString accessToken);
    [[nodiscard]] QCoro::Task<QStringList> confirmMfa(QString accessToken,
                                                      QString code); // the recovery codes
    [[nodiscard]] QCoro::Task<> disableMfa(QString accessToken, QString code, QString password);
    [[nodiscard]] QCoro::Task<AuthMethods> authMethods(QString accessToken);
    [[nodiscard]] QCoro::Task<> deletePasskey(QString accessToken, QString passkeyId);
    [[nodiscard]] QCoro::Task<> unlinkOidc(QString accessToken, QString provider);

    // Groups: the own and public groups, membership, moderation, posts with their
    // reactions and comments, and events. Refusals carry the status and the service's detail as the code.
    [[nodiscard]] QCoro::Task<GroupListPage> listMyGroups(QString accessToken);
    [[nodiscard]] QCoro::Task<GroupListPage> discoverGroups(QString accessToken, QString query);
    [[nodiscard]] QCoro::Task<GroupCard> getGroup(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<GroupCard> createGroup(QString accessToken, QString joinMode,
                                                     QStringList memberUserIds, QString name, QString tagline,
                                                     QString visibility);
    [[nodiscard]] QCoro::Task<GroupCard> patchGroup(QString accessToken, QString groupId, QString name,
                                                    QString tagline, QString visibility);
    [[nodiscard]] QCoro::Task<> deleteGroup(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<GroupCard> joinGroup(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<GroupCard> inviteGroupMember(QString accessToken, QString groupId,
                                                           QString userId);
    [[nodiscard]] QCoro::Task<GroupCard> acceptGroupInvite(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<> rejectGroupInvite(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<GroupCard> acceptGroupRequest(QString accessToken, QString groupId,
                                                            QString userId);
    [[nodiscard]] QCoro::Task<> rejectGroupRequest(QString accessToken, QString groupId, QString userId);
    [[nodiscard]] QCoro::Task<> leaveGroup(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<GroupCard> setGroupMemberRole(QString accessToken, QString groupId,
                                                            QString role, QString userId);
    // Fails with the status and the service's detail as the code.
    [[nodiscard]] QCoro::Task<GroupMembership> moderateGroupMember(QString accessToken, QString action,
                                                                   QString groupId,
                                                                   std::optional<Instant> suspendedUntil,
                                                                   QString userId);
    [[nodiscard]] QCoro::Task<GroupMemberListPage> listGroupMembers(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<QList<GroupMembership>> listGroupRequests(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<QList<GroupMembership>> listGroupBlocked(QString accessToken, QString groupId);
    // Members and pending members together; a refused page only ends its pass.
    [[nodiscard]] QCoro::Task<QSet<QString>> listGroupMemberIds(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<GroupPaged<GroupPost>> listGroupPosts(QString accessToken, QString groupId,
                                                                    QString kind);
    [[nodiscard]] QCoro::Task<GroupPost> createGroupPost(QString accessToken, QString body, QString groupId,
                                                         QString kind, std::optional<QString> linkUrl,
                                                         QString title);
    [[nodiscard]] QCoro::Task<GroupPost> patchGroupPost(QString accessToken, QString groupId, QString postId,
                                                        GroupPostChanges changes);
    // No kind takes the own reaction back.
    [[nodiscard]] QCoro::Task<GroupPost> reactGroupPost(QString accessToken, QString groupId,
                                                        std::optional<QString> kind, QString postId);
    [[nodiscard]] QCoro::Task<GroupPaged<GroupComment>> listGroupComments(QString accessToken,
                                                                          QString groupId, QString postId);
    [[nodiscard]] QCoro::Task<GroupComment> createGroupComment(QString accessToken, QString body,
                                                               QString groupId, QString postId);
    [[nodiscard]] QCoro::Task<> deleteGroupComment(QString accessToken, QString commentId, QString groupId,
                                                   QString postId);
    [[nodiscard]] QCoro::Task<GroupPaged<GroupEvent>> listGroupEvents(QString accessToken, QString groupId);
    [[nodiscard]] QCoro::Task<GroupEvent> createGroupEvent(QString accessToken, QString body, QString groupId,
                                                           std::optional<double> latitude,
                                                           std::optional<double> longitude, QString placeText,
                                                           Instant startsAt, QString title);
    [[nodiscard]] QCoro::Task<GroupEvent> patchGroupEvent(QString accessToken, QString body, QString eventId,
                                                          QString groupId, std::optional<double> latitude,
                                                          std::optional<double> longitude, QString placeText,
                                                          Instant startsAt, QString title);
    [[nodiscard]] QCoro::Task<> deleteGroupEvent(QString accessToken, QString eventId, QString groupId);
    [[nodiscard]] QCoro::Task<> putGroupRsvp(QString accessToken, QString eventId, QString groupId,
                                             QString status);
    [[nodiscard]] QCoro::Task<> addGroupEventHorizon(QString accessToken, QString eventId, QString groupId);

    // Shares with buddies, the public story-card and slideshow links, and print jobs.
    // Refusals carry no status unless noted.
    [[nodiscard]] QCoro::Task<QList<ShareBuddyGroup>> listShares(QString accessToken); // empty when refused
    // The number of new grants.
    [[nodiscard]] QCoro::Task<qint64> createShares(QString accessToken, QStringList diveIds,
                                                   QStringList granteeUserIds, bool allDives = false,
                                                   QStringList siteIds = QStringList());
    [[nodiscard]] QCoro::Task<> revokeDiveShare(QString accessToken, QString diveId, QString userId);
    [[nodiscard]] QCoro::Task<> revokeSiteShare(QString accessToken, QString userId, QString siteId);
    // The story-card and slideshow operations fail with the answer's status.
    [[nodiscard]] QCoro::Task<StoryCardLink> getStoryCardLink(QString accessToken, QString diveId);
    // `depthProfile` is the card's list of {t, d} points, sent as it is.
    [[nodiscard]] QCoro::Task<StoryCardLink> putStoryCardLink(QString accessToken, QString cardKind,
                                                              Json depthProfile, QString diveId,
                                                              bool showBuddies, bool showName,
                                                              bool showNumber, bool showProfile);
    [[nodiscard]] QCoro::Task<> deleteStoryCardLink(QString accessToken, QString diveId);
    // Never fails, not even when the service cannot be reached.
    [[nodiscard]] QCoro::Task<> markStoryCardShared(QString accessToken, QString diveId);
    // `selection`: the dive ids the slideshow was made of; the service keeps one link per
    // selection.
    [[nodiscard]] QCoro::Task<SlideshowLink> createSlideshowLink(QString accessToken,
                                                                 QList<SlideshowLinkSlideIn> slides, QString title,
                                                                 QStringList selection = QStringList());
    [[nodiscard]] QCoro::Task<SlideshowLink> updateSlideshowLink(QString accessToken, QString linkId,
                                                                 QList<SlideshowLinkSlideIn> slides,
                                                                 QString title,
                                                                 QStringList selection = QStringList());
    // The account's slideshow links, newest first.
    [[nodiscard]] QCoro::Task<QList<SlideshowLink>> listSlideshowLinks(QString accessToken);
    [[nodiscard]] QCoro::Task<> deleteSlideshowLink(QString accessToken, QString linkId);
    [[nodiscard]] QCoro::Task<QList<PrintTemplateCard>> listPrintTemplates(QString accessToken);
    // The default preferences when the service refuses.
    [[nodiscard]] QCoro::Task<PrintPrefs> getPrintPrefs(QString accessToken);
    [[nodiscard]] QCoro::Task<PrintPrefs> putPrintPrefs(QString accessToken,
                                                        std::optional<QString> lastTemplate,
                                                        PrintOverlayNight night, PrintOverlayReef reef);
    [[nodiscard]] QCoro::Task<PrintJobAnswer> createPrintJob(QString accessToken, PrintJobRequest job);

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
        std::optional<int> transferTimeoutMs = std::nullopt; // the transport's when absent
    };

    QUrl url(const QString &path, const QueryItems &query = {}) const;
    HttpHeaders apiHeaders() const;
    static HttpHeaders bearer(const QString &token, bool json = false);

    [[nodiscard]] QCoro::Task<HttpResponse> sendUnauthed(QByteArray method, QString path, HeaderMode mode,
                                                         std::optional<QByteArray> body,
                                                         QueryItems query = {});
    [[nodiscard]] QCoro::Task<HttpResponse> sendAuthed(QString token, AuthedRequest request,
                                                       bool mayRefresh = true);
    [[nodiscard]] QCoro::Task<HttpResponse> sendWithToken(QString token, AuthedRequest request);
    [[nodiscard]] QCoro::Task<HttpResponse> authedGet(QString path, QString token, QueryItems query = {});
    [[nodiscard]] QCoro::Task<HttpResponse> authedPost(QString path, QString token,
                                                       std::optional<QByteArray> body = std::nullopt,
                                                       HttpHeaders extra = {});
    // The decoded body of a 2xx answer; any other status throws ApiException(message).
    Json decodeJson(const HttpResponse &response, const QString &message) const;
    // The same answer's JSON text, for a record that reads the text itself.
    QByteArray jsonText(const HttpResponse &response, const QString &message) const;

    QString liveToken(const QString &token) const;

    // The outbox replay.
    [[nodiscard]] QCoro::Task<bool> runFlushes();
    [[nodiscard]] QCoro::Task<> doFlushOffline();
    [[nodiscard]] QCoro::Task<> sendOutboxOp(QString token, quint64 epoch, OutboxOpRef op);
    [[nodiscard]] QCoro::Task<> sendCreateDive(QString token, OutboxOpRef op);
    [[nodiscard]] QCoro::Task<> sendPatchDive(QString token, OutboxOpRef op);
    [[nodiscard]] QCoro::Task<> sendUploadMedia(QString token, OutboxOpRef op);
    [[nodiscard]] QCoro::Task<> sendAttachImport(QString token, OutboxOpRef op);
    [[nodiscard]] QCoro::Task<> sendCreateBuddy(QString token, OutboxOpRef op);
    [[nodiscard]] QCoro::Task<std::optional<QString>> overlapDiveId(QString token, OutboxOpRef op);
    [[nodiscard]] QCoro::Task<bool> repairOutboxBuddies(QString token, OutboxOpRef op, HttpResponse response);
    // The ids of the account's buddies as the service lists them now, with the buddies
    // still queued; none unless the service answered the list.
    [[nodiscard]] QCoro::Task<std::optional<QSet<QString>>> fetchBuddyIds(QString token);

    [[nodiscard]] QCoro::Task<>
    hydrateMergeTarget(QString token, std::shared_ptr<QList<BuddyMergeCandidate>> list, qsizetype index);

    // Lists.
    QList<DiveListItem> mergeCachedDives(const QList<DiveListItem> &rows, const DiveListQuery &query,
                                         qint64 &added) const;
    [[nodiscard]] QCoro::Task<QList<BuddyFiche>> hydrateBuddyAvatars(QString token, QList<BuddyFiche> list);
    [[nodiscard]] QCoro::Task<> hydrateBuddyAvatar(QString token, std::shared_ptr<QList<BuddyFiche>> list,
                                                   qsizetype index);

    // Sites, places, the globe and the catalogue.
    [[nodiscard]] QCoro::Task<QList<UserSite>> fetchMySites(QString token);
    [[nodiscard]] QCoro::Task<> putGlobePrefs(QString token, QByteArray body);
    // POSTs the body; 201 gives the entry with the path, slashes removed, as its source.
    [[nodiscard]] QCoro::Task<NamedEntity> postNamed(QString token, QString path, QByteArray body);
    static DirectoryListResult directoryListOrEmpty(const HttpResponse &response);
    [[nodiscard]] QCoro::Task<QList<NamedEntity>> namedList(QString path, QString token, QString query);
    [[nodiscard]] QCoro::Task<QList<CatalogGroup>> catalogKind(QString token, QString path, QString kind);
    [[nodiscard]] QCoro::Task<qint64> tripDiveIds(QString token, QString path, QStringList diveIds);
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> avatarBytes(QString token, QString mediaId);
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> mediaBytes(QString token, QString mediaId,
                                                                    QString variant);
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> fetchMediaBytes(QString token, QString mediaId,
                                                                         QString variant);

    // The media bytes cache the client reads through, made with the client.
    std::unique_ptr<MediaBytesCache> m_mediaBytes;
    // Previews that never fail: none for an absent id, a video, or any failure.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> thumbBytes(QString token,
                                                                    std::optional<QString> mediaId);
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> loadThumb(QString token, QString mediaId,
                                                                   QString contentType);
    [[nodiscard]] QCoro::Task<std::optional<QString>> mediaUrl(QString token, QString mediaId,
                                                               QString variant);
    bool mediaUrlNeedsAuth(const QString &address) const;
    [[nodiscard]] QCoro::Task<DiveMediaItem> hydrateMedia(QString token, DiveMediaItem item);
    [[nodiscard]] QCoro::Task<QList<CertificationMedia>> hydrateMediaList(QString token,
                                                                          QList<CertificationMedia> media);
    [[nodiscard]] QCoro::Task<QList<EquipmentMedia>> hydrateEquipmentMedia(QString token,
                                                                           QList<EquipmentMedia> media);
    // The plain media upload form (no content key), retried once on 401 like every request.
    [[nodiscard]] QCoro::Task<HttpResponse> sendMediaForm(QString token, QByteArray bytes,
                                                          QString contentType, QString fileName);
    [[nodiscard]] QCoro::Task<QString>
    uploadLibraryMediaImpl(QString token, QByteArray bytes, QString contentType, QString fileName,
                           std::optional<QString> title, std::shared_ptr<std::optional<LogbookMedia>> out);

    // Media upload.
    [[nodiscard]] QCoro::Task<QString> uploadEntityMediaImpl(QString token, QByteArray bytes,
                                                             QString contentType, QString entityId,
                                                             QString entityType, QString fileName,
                                                             MediaUploadOptions options);
    [[nodiscard]] QCoro::Task<QString> uploadVideoSigned(QString token, QByteArray bytes, QString contentType,
                                                         std::optional<QString> idempotencyKey);
    [[nodiscard]] QCoro::Task<QString> attachUploaded(QString token, QString entityId, QString entityType,
                                                      QString mediaId, QString role,
                                                      std::optional<QString> title);
    [[nodiscard]] QCoro::Task<bool> refreshAccess(bool mayRefresh);
    [[nodiscard]] QCoro::Task<Session> rotate(QString refreshToken);
    void markSessionDead();
    static Session readSignInAnswer(const HttpResponse &response);
    Session sessionFromBody(const HttpResponse &response, quint64 epoch);
    void rememberSession(const Session &session, quint64 epoch, bool retryPending = true);
    [[nodiscard]] QCoro::Task<> persistRotated(Session session);
    [[nodiscard]] QCoro::Task<Session> hydrateSession(Session session, quint64 epoch, bool mayRefresh = true,
                                                      bool retryPending = true);
    [[nodiscard]] QCoro::Task<Session> signedIn(HttpResponse response, quint64 epoch);
    [[nodiscard]] QCoro::Task<ProfileMe> loadProfile(QString accessToken, bool mayRefresh);
    ProfileMe profileFromBody(const HttpResponse &response) const;

    [[nodiscard]] QCoro::Task<QList<CertificationItem>> hydrateCertifications(QString token,
                                                                              QList<CertificationItem> items);
    [[nodiscard]] QCoro::Task<HttpResponse> sendJson(QByteArray method, QString path, QString token,
                                                     QByteArray body);
    [[nodiscard]] QCoro::Task<HttpResponse> sendImportUpload(QString token, QString path, QByteArray bytes,
                                                             QString fileName, QString kind,
                                                             std::optional<QList<ImportPick>> picks);
    [[nodiscard]] QCoro::Task<HeartState> sendHeart(QString token, QString diveId, bool set);

    QString m_clientId;
    OutboxEngine *m_engine;
    QString m_baseUrl;
    QUrl m_origin;
    HttpTransport m_http;
    int m_rotatedPersistWaitMs;
    AvatarWaits m_avatarWaits;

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

    // Answering for the service while it does not answer.
    bool serviceUnreachable() const;
    // A read that does not wait long: it fails at once while the service is known to be
    // out of reach, after the patience without an answer, and then marks the outbox waiting.
    [[nodiscard]] QCoro::Task<HttpResponse> patientGet(QString path, QString token, QueryItems query = {});
    int queuedWritePatienceMs() const;
    // Replays the outbox, waiting at most `ms`: true when the replay ended in that time
    // (its failure is thrown); the replay goes on after a time-out.
    [[nodiscard]] QCoro::Task<bool> flushWithin(int ms);
    [[nodiscard]] QCoro::Task<bool> runFlushOffline();
    QList<NamedEntity> localSiteHits(const QString &query) const;
    // A queued dive row takes the name and place of its site from what this device knows.
    DiveListItem withKnownSite(DiveListItem row) const;
    int m_answerPatienceMs;
    QHash<QString, NamedEntity> m_seenSites; // sites the service named lately, by id
    std::shared_ptr<ChatThreadReaders> m_chatThreads; // what the chat threads' last answers held
};

// How long refreshes are held back after a refusal: the answer's "retry-after" in whole
// seconds (at most 600), else 60 s after a 429 and 15 s after anything else.
qint64 refreshBackoffSeconds(int status, const HttpResponse &response);
