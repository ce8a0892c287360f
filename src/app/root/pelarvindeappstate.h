#pragma once

#include "api/httppelarvindeapi.h"
#include "api/media/videofilecache.h"
#include "api/sharedtask.h"
#include "offline/mediauploadboard.h"
#include "offline/revisioncounters.h"
#include "offline/serviceprobe.h"
#include "platform/buildinfo.h"
#include "updates/clientupdate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class LanguageController;
class LoginPageState;
class LogbookPrefs;
class OfflineEngine;
class QJSEngine;
class QQmlEngine;
class SecureSessionStore;
class SignedOutStandInState;
class ThemeController;

struct PelarvindeAppStateOptions {
    QString clientId = platform::platformId();
    HttpPelarvindeApiOptions api;
    MediaUploadTimings uploadTimings;
    std::optional<QString> videoCacheFolder; // the default cache folder when absent
    // Empties the local media caches at sign-out; the entry point installs it, since the
    // caches live in a layer above this one.
    std::function<QCoro::Task<>()> clearMediaCaches;
    ServiceProbe::Pauses probePauses; // between asks whether an unreachable service answers again
};

// The root of the application, made once by the entry point before the first view and
// kept for the whole run: it owns the one service client, the one outbox engine (the
// client's), the revision counters, the upload board and the video cache, the theme and
// language controllers, the current session and the account's logbook settings while
// somebody is signed in. It restores the stored session, routes incoming links, runs
// the update check and decides what the window shows. While it lives, the process-wide
// accessors of those (diveListRevision, mediaUploadBoard, videoFileCache) give its own.
// QML reaches it as the singleton PelarvindeAppState, owned by C++.
class PelarvindeAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("offline/logbookprefs.h")
    Q_MOC_INCLUDE("theme/themecontroller.h")
    Q_MOC_INCLUDE("root/languagecontroller.h")
    Q_MOC_INCLUDE("root/signedoutstandinstate.h")
    Q_PROPERTY(LogbookPrefs *logbookPrefs READ logbookPrefs NOTIFY logbookPrefsChanged)
    Q_PROPERTY(ThemeController *theme READ theme CONSTANT)
    Q_PROPERTY(LanguageController *language READ language CONSTANT)
    Q_PROPERTY(bool restoring READ restoring NOTIFY sessionChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY sessionChanged)
    Q_PROPERTY(bool sessionFromCache READ sessionFromCache NOTIFY sessionChanged)
    Q_PROPERTY(QString accountName READ accountName NOTIFY sessionChanged)
    Q_PROPERTY(QString pendingJoinToken READ pendingJoinToken NOTIFY pendingLinksChanged)
    Q_PROPERTY(QString pendingMailKind READ pendingMailKind NOTIFY pendingLinksChanged)
    Q_PROPERTY(QString pendingMailToken READ pendingMailToken NOTIFY pendingLinksChanged)
    Q_PROPERTY(bool expiryDialogOpen READ expiryDialogOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool joinOfferOpen READ joinOfferOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool resetOfferOpen READ resetOfferOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool softUpdateOpen READ softUpdateOpen NOTIFY dialogsChanged)
    Q_PROPERTY(QString softUpdateVersion READ softUpdateVersion NOTIFY dialogsChanged)
    Q_PROPERTY(bool softUpdateCanDownload READ softUpdateCanDownload NOTIFY dialogsChanged)
    Q_PROPERTY(bool forcedUpdate READ forcedUpdate NOTIFY dialogsChanged)
    Q_PROPERTY(QString forcedUpdateVersion READ forcedUpdateVersion NOTIFY dialogsChanged)
    Q_PROPERTY(QString forcedUpdateNotes READ forcedUpdateNotes NOTIFY dialogsChanged)
    Q_PROPERTY(bool forcedUpdateCanDownload READ forcedUpdateCanDownload NOTIFY dialogsChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QObject *loginState READ loginState NOTIFY loginStateChanged)
    Q_PROPERTY(SignedOutStandInState *standIn READ standIn CONSTANT)
public:
    using Options = PelarvindeAppStateOptions;

    // No default constructor: QML would make a second root of its own with one instead
    // of asking create().
    explicit PelarvindeAppState(Options options, QObject *parent = nullptr);
    ~PelarvindeAppState() override;
    PelarvindeAppState(const PelarvindeAppState &) = delete;
    PelarvindeAppState &operator=(const PelarvindeAppState &) = delete;

    // The root state of the run while it lives, else null.
    static PelarvindeAppState *current();
    // For the QML engine: the current root state, which stays C++'s to delete.
    static PelarvindeAppState *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Loads the stored theme and language, hooks the client, the lifecycle and the
    // incoming links, and starts the restore of the stored session. Once per run.
    void start();
    // The window showed its first frame: the first update check of the run.
    void firstFrameShown();

    HttpPelarvindeApi &api() const { return *m_api; }
    OfflineEngine &engine() const { return *m_engine; }
    RevisionCounters &revisions() { return m_revisions; }
    MediaUploadBoard &uploads() { return m_uploads; }
    VideoFileCache &videoCache() { return m_videoCache; }
    ThemeController *theme() const { return m_theme.get(); }
    LanguageController *language() const { return m_language.get(); }

    const Session &session() const { return m_session; }
    bool restoring() const { return m_restoring; }
    bool signedIn() const { return !m_restoring && m_session.isSignedIn(); }
    bool sessionFromCache() const { return m_session.fromCache; }
    QString accountName() const;
    QString pendingJoinToken() const { return m_pendingJoinToken.value_or(QString()); }
    QString pendingMailKind() const { return m_pendingMailKind.value_or(QString()); }
    QString pendingMailToken() const { return m_pendingMailToken.value_or(QString()); }
    bool expiryDialogOpen() const { return m_expiryShown; }
    bool joinOfferOpen() const { return m_joinOffer.has_value(); }
    bool resetOfferOpen() const { return m_resetOffer.has_value(); }
    bool softUpdateOpen() const { return m_softUpdate.has_value(); }
    QString softUpdateVersion() const;
    bool softUpdateCanDownload() const { return m_softUpdate && !m_softUpdate->downloadUrl.isEmpty(); }
    bool forcedUpdate() const { return m_forcedUpdate.has_value(); }
    QString forcedUpdateVersion() const;
    QString forcedUpdateNotes() const { return m_forcedUpdate ? m_forcedUpdate->notes : QString(); }
    bool forcedUpdateCanDownload() const { return m_forcedUpdate && !m_forcedUpdate->downloadUrl.isEmpty(); }
    QString notice() const { return m_notice; }
    // The plain sign-in shown until the login page takes its place.
    SignedOutStandInState *standIn() const { return m_standIn; }
    // The login page's state while the window shows it; null otherwise.
    QObject *loginState() const;

    // The signed-in account's logbook settings; null while nobody is signed in.
    LogbookPrefs *logbookPrefs() const { return m_logbookPrefs.get(); }
    // Takes over the settings of a new session; null drops them (sign-out, expiry).
    void setLogbookPrefs(std::unique_ptr<LogbookPrefs> prefs);

    // The login page's hand-over of a signed-in session.
    void onSignedIn(Session session);
    // A screen produced a changed session (terms accepted, account edited).
    void onSessionChangedByShell(Session session);
    // While held, a session found dead is told only on release, and not at all when a live
    // session came meanwhile: a password reset ends the session that a sign-in then replaces.
    void holdSessionExpiry(bool held);
    // Hands an incoming link to the mail-link and the join-link routing.
    void acceptLink(const QUrl &link);
    // The service's advice on the running build: a forced one bars the application for the
    // rest of the run, a soft one is offered once.
    void takeUpdateAdvice(const ClientUpdateInfo &advice);
    // Completes once every keychain write asked for so far has ended.
    [[nodiscard]] QCoro::Task<> sessionWritesDone();

    // The plain sign-in's attempt, as its form makes it.
    void signInWithPassword(const QString &email, const QString &password);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void closeExpiryDialog();
    Q_INVOKABLE void acceptJoinOffer();
    Q_INVOKABLE void declineJoinOffer();
    Q_INVOKABLE void confirmResetSignOut();
    Q_INVOKABLE void declineReset();
    Q_INVOKABLE void downloadSoftUpdate();
    Q_INVOKABLE void closeSoftUpdate();
    Q_INVOKABLE void downloadForcedUpdate();
    Q_INVOKABLE void dismissNotice();
    Q_INVOKABLE void openTripadvisor(const QString &country, const QString &name, const QString &city);

Q_SIGNALS:
    void logbookPrefsChanged();
    void sessionChanged();
    void pendingLinksChanged();
    void dialogsChanged();
    void noticeChanged();
    void loginStateChanged();
    // The signed-in session is about to end (sign-out, expiry): what is open over the
    // shell closes before the login page shows.
    void sessionEnding();
    // A join link opened from outside linked this account with another diver's.
    void buddyJoined();
    // A join link opened from outside made this account a member of the group.
    void groupJoined(const QString &groupId);

private:
    struct MailLinkOffer {
        QString kind;
        QString token;
    };

    [[nodiscard]] QCoro::Task<> restoreSession();
    [[nodiscard]] QCoro::Task<> signOutFlow();
    [[nodiscard]] QCoro::Task<> signInFlow(Session session);
    [[nodiscard]] QCoro::Task<> hydrateProfile();
    [[nodiscard]] QCoro::Task<> reloadStorageQuota();
    [[nodiscard]] QCoro::Task<> pingDiveList(QString accessToken);
    [[nodiscard]] QCoro::Task<> acceptJoinToken(QString token);
    [[nodiscard]] QCoro::Task<> runClientUpdateCheck(bool firstCheck);
    [[nodiscard]] QCoro::Task<> attachOfflineStore(std::optional<QString> accountKey);
    [[nodiscard]] QCoro::Task<> rotatedSession(Session session);
    SharedTask<int> persistSession(Session session);
    SharedTask<int> clearStoredSession();
    SharedTask<int> appendWrite(std::function<QCoro::Task<>()> step);
    [[nodiscard]] static QCoro::Task<> persistStep(QPointer<PelarvindeAppState> self, Session session);

    void onClientSession(const Session &session);
    void onSessionExpired();
    void returnToLogin();
    void onResumed();
    void onLocalesChanged();
    void bindPrefs(const Session &session);
    void loadPrefs();
    void consumeJoin();
    void acceptMailUri(const QUrl &link);
    void acceptJoinUri(const QUrl &link);
    void applyUiLanguage();
    void setSession(Session session);
    void setNotice(QString text);
    void updateLoginState();

    PelarvindeAppState *m_previous;
    RevisionCounters m_revisions;
    RevisionCounters::Scope m_revisionScope{m_revisions};
    VideoFileCache m_videoCache;
    MediaUploadBoard m_uploads;
    std::unique_ptr<OfflineEngine> m_engine;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<ServiceProbe> m_probe;
    std::function<QCoro::Task<>()> m_clearMediaCaches;
    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<LanguageController> m_language;
    std::unique_ptr<SecureSessionStore> m_sessions;
    Session m_session;
    QPointer<LoginPageState> m_loginState;
    bool m_restoring = true;
    bool m_started = false;
    std::optional<QString> m_pendingJoinToken;
    std::optional<QString> m_pendingMailKind;
    std::optional<QString> m_pendingMailToken;
    std::optional<QString> m_lastJoinToken;
    std::optional<QString> m_joinOffer;
    std::optional<MailLinkOffer> m_resetOffer;
    std::unique_ptr<LogbookPrefs> m_logbookPrefs;
    std::optional<ClientUpdateInfo> m_forcedUpdate;
    std::optional<ClientUpdateInfo> m_softUpdate;
    bool m_softUpdateShown = false;
    SharedTask<int> m_sessionWrites;
    bool m_expiryShown = false;
    bool m_expiryHeld = false;
    bool m_expiryPending = false;
    QString m_notice;
    SignedOutStandInState *m_standIn = nullptr; // a child
    int m_linkListener = 0;
    int m_resumeListener = 0;
    int m_localeListener = 0;
};
