/*
 * Holds the app's root state: the client, the offline engine, the theme, the language, the logbook
 * settings, the session and the dialogs around it. start() installs the client's hooks and queues
 * restoreSession(); that or signInFlow() puts a session in place through setSession(), whose
 * signal also creates or drops the login page's state. Writes to the session store are queued one
 * behind the other by appendWrite(), so a slow save cannot overtake a later clear. Coroutines that
 * touch members after a wait check a QPointer first, because the object may be destroyed while
 * they are suspended.
 */
#include "root/pelarvindeappstate.h"

#include "api/connectivityfailure.h"
#include "api/describefailure.h"
#include "api/records/apiexception.h"
#include "auth/incominglinks.h"
#include "auth/login/loginpagestate.h"
#include "auth/securesessionstore.h"
#include "data/systemlocale.h"
#include "l10n/uicopy.h"
#include "location/outsidelinks.h"
#include "offline/globeaccount.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "offline/serviceprobe.h"
#include "platform/applinkshub.h"
#include "platform/detached.h"
#include "platform/lifecycle.h"
#include "platform/localeprovider.h"
#include "platform/platformservices.h"
#include "root/languagecontroller.h"
#include "root/signedoutstandinstate.h"
#include "theme/themecontroller.h"

#include <QDebug>
#include <QJSEngine>
#include <QTimer>
#include <utility>

namespace {

// The most recently built state that is still alive. Each state remembers its predecessor in
// m_previous and puts it back when destroyed.
PelarvindeAppState *currentState = nullptr;
// A keychain that cannot be written (no Secret Service) fails every write alike: told once.
bool keychainFailureTold = false;

// Already finished when made, it gives the write chain a first link to wait on.
[[nodiscard]] QCoro::Task<int> completedWrite() {
    co_return 0;
}

// One step of the keychain chain: it starts once the one before it ended, however that ended.
// The step is made only then, since a task runs as soon as it is made.
[[nodiscard]] QCoro::Task<int> chainedWrite(SharedTask<int> previous, std::function<QCoro::Task<>()> step) {
    try {
        (void)co_await previous.wait();
    } catch (...) {
    }
    // Standard exceptions end here and the link still completes with 0, so a caller waiting for a
    // save or a clear goes on even when the store refused it.
    try {
        co_await step();
    } catch (const std::exception &e) {
        // exchange() returns the old value: the first failure finds false and is printed, later
        // ones find true.
        if (!std::exchange(keychainFailureTold, true))
            qDebug() << "a keychain write of the session failed, later ones are not reported:" << e.what();
    }
    co_return 0;
}

// The user id wins over the email, and an empty string counts as absent: an empty id with a
// filled-in email gives the email. With neither, the offline store is attached without an account
// key.
std::optional<QString> accountKeyOf(const Session &session) {
    if (session.userId && !session.userId->isEmpty()) return session.userId;
    if (session.email && !session.email->isEmpty()) return session.email;
    return std::nullopt;
}

bool hasAccessToken(const Session &session) {
    return session.accessToken && !session.accessToken->isEmpty();
}

// The value meant wherever nobody is signed in.
Session signedOutSession() {
    return Session();
}

// A coroutine of its own, so that the store object lives in its frame until the clear has ended.
[[nodiscard]] QCoro::Task<> clearStored() {
    SecureSessionStore store;
    co_await store.clear();
}

// Takes the function by value: the copy in this frame keeps the callable alive while the task it
// made is suspended.
[[nodiscard]] QCoro::Task<> clearCaches(std::function<QCoro::Task<>()> clear) {
    co_await clear();
}

// The strings are copies, since the caller's references may be gone before this detached task
// ends.
[[nodiscard]] QCoro::Task<> openReviewPage(QString country, QString name, QString city) {
    (void)co_await openTripadvisor(country, name, city);
}

} // namespace

PelarvindeAppState::PelarvindeAppState(Options options, QObject *parent)
    : QObject(parent)
    , m_previous(std::exchange(currentState, this))
    , m_videoCache(options.videoCacheFolder)
    , m_uploads(options.uploadTimings)
    , m_clearMediaCaches(std::move(options.clearMediaCaches))
    , m_theme(std::make_unique<ThemeController>())
    , m_language(std::make_unique<LanguageController>())
    , m_sessions(createPersistentSessionStore())
    , m_session(signedOutSession())
    , m_sessionWrites(SharedTask<int>::start(completedWrite())) {
    // Installed before the engine and the client exist, so both only ever see these.
    installVideoFileCache(&m_videoCache);
    installUploadBoard(&m_uploads);
    m_uploads.setConnectivity(platformUploadConnectivity());
    m_engine = std::make_unique<OfflineEngine>();
    // The client takes the engine, and the probe takes both, hence this order; the destructor
    // takes them apart the other way round.
    m_api = std::make_unique<HttpPelarvindeApi>(options.clientId, m_engine.get(), std::move(options.api));
    m_probe = std::make_unique<ServiceProbe>(*m_api, *m_engine, options.probePauses);
    m_standIn = new SignedOutStandInState(*m_api, [this](Session session) { onSignedIn(std::move(session)); }, this);
    // m_restoring has no signal of its own. Code that clears it must therefore also emit
    // sessionChanged, directly or through setSession(), or the login page's state is not looked at
    // again.
    connect(this, &PelarvindeAppState::sessionChanged, this, &PelarvindeAppState::updateLoginState);
    connect(this, &PelarvindeAppState::pendingLinksChanged, this, &PelarvindeAppState::updateLoginState);
}

PelarvindeAppState::~PelarvindeAppState() {
    // These listeners are registered by start(); a state that was never started has no handles to
    // remove.
    if (m_started) {
        platform::appLinksHub().unlisten(m_linkListener);
        platform::lifecycle().resumed.remove(m_resumeListener);
        platform::lifecycle().localesChanged.remove(m_localeListener);
    }
    // The hooks capture this object, so they go first: a call from the client during the teardown
    // would reach members that are already gone.
    m_api->onSessionChanged = nullptr;
    m_api->onSessionRotated = nullptr;
    m_api->onSessionExpired = nullptr;
    // Deleted by hand because it was given a reference to the client. Left to its parent, it would
    // go only in the QObject destructor, after the client.
    delete m_loginState.data();
    // The settings use the client, the client uses the engine.
    m_logbookPrefs.reset();
    m_probe.reset();
    m_api.reset();
    m_engine.reset();
    installUploadBoard(nullptr);
    installVideoFileCache(nullptr);
    currentState = m_previous;
}

PelarvindeAppState *PelarvindeAppState::current() {
    return currentState;
}

PelarvindeAppState *PelarvindeAppState::create(QQmlEngine *, QJSEngine *) {
    // The engine would otherwise treat the singleton as its own and delete it, while its lifetime
    // belongs to the C++ side.
    if (currentState) QJSEngine::setObjectOwnership(currentState, QJSEngine::CppOwnership);
    return currentState;
}

void PelarvindeAppState::setLogbookPrefs(std::unique_ptr<LogbookPrefs> prefs) {
    // Two owners cannot hold the same object, so this catches null over null: clearing the
    // settings twice signals once.
    if (prefs == m_logbookPrefs) return;
    m_logbookPrefs = std::move(prefs);
    Q_EMIT logbookPrefsChanged();
}

QObject *PelarvindeAppState::loginState() const {
    return m_loginState.data();
}

// The page's state lives while nobody is signed in and survives the page's rebuilds; a
// newer mail link reaches the page already shown.
void PelarvindeAppState::updateLoginState() {
    const bool wanted = !m_restoring && !m_session.isSignedIn();
    if (!wanted) {
        if (!m_loginState) return;
        // The hand-over runs inside the page's own task: it goes once that has returned.
        m_loginState->deleteLater();
        // Nulled by hand, as the QPointer would only clear itself at the deferred deletion. From
        // here loginState() reports none, and a new page state can be made before the old one is
        // gone.
        m_loginState = nullptr;
        Q_EMIT loginStateChanged();
        return;
    }
    if (m_loginState) {
        // The join token is passed on even when there is none, a mail link only when both its kind
        // and its token are present.
        m_loginState->setJoinToken(pendingJoinToken());
        if (m_pendingMailKind && m_pendingMailToken)
            m_loginState->setMailLink(*m_pendingMailKind, *m_pendingMailToken);
        return;
    }
    // The page may hold the callback longer than this object lives, so it captures a guarded
    // pointer instead of `this`.
    QPointer<PelarvindeAppState> self(this);
    m_loginState = new LoginPageState(
        *m_api,
        [self](Session session) {
            if (self) self->onSignedIn(std::move(session));
        },
        pendingJoinToken(), pendingMailKind(), pendingMailToken(), this);
    Q_EMIT loginStateChanged();
}

QString PelarvindeAppState::accountName() const {
    const QString name = m_session.identityName();
    if (!name.isEmpty()) return name;
    return m_session.email.value_or(QString());
}

QString PelarvindeAppState::softUpdateVersion() const {
    // Both a missing offer and an empty version give "?", so the dialog text has no gap.
    if (!m_softUpdate || m_softUpdate->latestVersion.isEmpty()) return QStringLiteral("?");
    return m_softUpdate->latestVersion;
}

QString PelarvindeAppState::forcedUpdateVersion() const {
    if (!m_forcedUpdate || m_forcedUpdate->latestVersion.isEmpty()) return QStringLiteral("?");
    return m_forcedUpdate->latestVersion;
}

void PelarvindeAppState::start() {
    if (m_started) return;
    m_started = true;
    m_resumeListener = platform::lifecycle().resumed.add([this] { onResumed(); });
    m_localeListener = platform::lifecycle().localesChanged.add([this] { onLocalesChanged(); });
    syncSystemLocale();
    connect(m_theme.get(), &ThemeController::changed, this, &PelarvindeAppState::applyUiLanguage);
    m_theme->load();
    // Connected ahead of load(), so that a stored choice it announces is caught. An absent choice
    // changes nothing, which is why applyUiLanguage() is also called directly below.
    connect(m_language.get(), &LanguageController::changed, this, &PelarvindeAppState::applyUiLanguage);
    m_language->load();
    applyUiLanguage();
    connect(&m_revisions.groups, &RevisionCounter::changed, this,
            [this] { runDetached(reloadStorageQuota(), "reloading the storage quota"); });
    // In place before the queued restore runs, since its refresh can already call them.
    m_api->onSessionChanged = [this](const Session &session) { onClientSession(session); };
    m_api->onSessionRotated = [this](const Session &session) { return rotatedSession(session); };
    m_api->onSessionExpired = [this] { onSessionExpired(); };
    // After the first turn of the event loop, so that the spinner is shown at least once.
    QTimer::singleShot(0, this, [this] { runDetached(restoreSession(), "restoring the stored session"); });
    // Links come only from the command line and the running instance's socket.
    platform::appLinksHub().ensureStarted();
    m_linkListener = platform::appLinksHub().listen([this](const QUrl &link) { acceptLink(link); });
}

void PelarvindeAppState::firstFrameShown() {
    runDetached(runClientUpdateCheck(true), "checking for a client update");
}

// The platform's first preferred locale is only a fallback handed to resolve(): with "de" chosen,
// the code is "de" whatever the platform prefers. Texts and formatting both get the resolved code,
// so they do not drift apart.
void PelarvindeAppState::applyUiLanguage() {
    const QStringList preferred = platform::locale().preferredLocales();
    const QString code =
        m_language->resolve(preferred.isEmpty() ? std::nullopt : std::optional<QString>(preferred.first()));
    syncSystemLocale(code);
    UiCopy::bind(code);
}

void PelarvindeAppState::onLocalesChanged() {
    const QStringList preferred = platform::locale().preferredLocales();
    syncSystemLocale(preferred.isEmpty() ? std::nullopt : std::optional<QString>(preferred.first()));
    // Then as on every rebuild: "system" may now name another language, and formatting
    // goes back to the interface language.
    applyUiLanguage();
    m_language->systemLocaleChanged();
}

// The one way to replace the session after construction. updateLoginState() runs inside the emit,
// so m_restoring and the logbook settings must be right before this is called.
void PelarvindeAppState::setSession(Session session) {
    m_session = std::move(session);
    Q_EMIT sessionChanged();
}

void PelarvindeAppState::setNotice(QString text) {
    m_notice = std::move(text);
    Q_EMIT noticeChanged();
}

// Keychain chain

SharedTask<int> PelarvindeAppState::appendWrite(std::function<QCoro::Task<>()> step) {
    // The new link waits on a copy of the current tail and then becomes the tail itself. A save, a
    // clear and a second save queued while the first still runs are carried out in exactly that
    // order.
    m_sessionWrites = SharedTask<int>::start(chainedWrite(m_sessionWrites, std::move(step)));
    return m_sessionWrites;
}

SharedTask<int> PelarvindeAppState::persistSession(Session session) {
    QPointer<PelarvindeAppState> self(this);
    return appendWrite([self, session] { return persistStep(self, session); });
}

SharedTask<int> PelarvindeAppState::clearStoredSession() {
    return appendWrite([] { return clearStored(); });
}

// Runs when its turn in the chain comes, which may be well after it was queued. It therefore
// checks whether the object still exists and asks the client afresh what it holds.
QCoro::Task<> PelarvindeAppState::persistStep(QPointer<PelarvindeAppState> self, Session session) {
    if (!self) co_return;
    // A refused refresh token is never written back.
    if (self->m_api->sessionDead()) co_return;
    // The client's token wins over the queued one. A save queued with r1 while the client has
    // moved on to r2 is stored with r2; storing r1 would leave the next start with an outdated
    // token. An empty held token leaves the session as it came.
    const QString held = self->m_api->heldRefreshToken();
    if (!held.isEmpty() && session.refreshToken != held) {
        Session::Changes changes;
        changes.refreshToken = held;
        session = session.copyWith(changes);
    }
    SecureSessionStore store;
    co_await store.save(session);
}

QCoro::Task<> PelarvindeAppState::sessionWritesDone() {
    // Waits for the writes queued up to this call; those appended during the wait are not covered.
    const SharedTask<int> end = m_sessionWrites;
    (void)co_await end.wait();
}

// The client gets a task that ends only after the write of the rotated token has been tried, so it
// can hold back until then.
QCoro::Task<> PelarvindeAppState::rotatedSession(Session session) {
    const SharedTask<int> written = persistSession(session.preservingAvatarFrom(m_session));
    (void)co_await written.wait();
}

// The client's hooks

void PelarvindeAppState::onClientSession(const Session &incoming) {
    const Session session = incoming.preservingAvatarFrom(m_session);
    // Stored in each case, but put on screen only over a session already there. During a restore
    // or a sign-in, restoreSession() or signInFlow() sets the session itself, in its own order.
    persistSession(session);
    // The client itself moves the outbox and the caches to the session's account.
    if (!m_restoring && m_session.isSignedIn()) setSession(session);
}

// Shows the expiry dialog at most once until a sign-in or the return to the login page resets the
// flag. While the expiry is held it is only noted, for holdSessionExpiry(false) to pick up.
void PelarvindeAppState::onSessionExpired() {
    if (m_expiryShown || m_restoring || !m_session.isSignedIn()) return;
    if (m_expiryHeld) {
        m_expiryPending = true;
        return;
    }
    m_expiryShown = true;
    // Queued when the dialog opens and not when it closes, so that quitting under the open dialog
    // does not leave the expired session for the next start.
    clearStoredSession();
    Q_EMIT dialogsChanged();
}

void PelarvindeAppState::holdSessionExpiry(bool held) {
    m_expiryHeld = held;
    if (held || !m_expiryPending) return;
    m_expiryPending = false;
    // Asked again on release, because a new sign-in during the hold may have given the client a
    // live session; the noted expiry then lapses.
    if (m_api->sessionDead()) onSessionExpired();
}

void PelarvindeAppState::closeExpiryDialog() {
    if (!m_expiryShown) return;
    returnToLogin();
}

void PelarvindeAppState::returnToLogin() {
    // Sent while the session and its settings are still in place, so that listeners can use both
    // one last time.
    Q_EMIT sessionEnding();
    m_expiryShown = false;
    m_joinOffer.reset();
    m_resetOffer.reset();
    Q_EMIT dialogsChanged();
    setLogbookPrefs(nullptr);
    // The outbox and the media caches of the expired account stay for its next sign-in.
    setSession(signedOutSession());
}

// Restore

QCoro::Task<> PelarvindeAppState::attachOfflineStore(std::optional<QString> accountKey) {
    // A standard failure is only logged: sign-in and restore go on without the store.
    try {
        co_await m_engine->attachFileStore(accountKey);
    } catch (const std::exception &e) {
        qDebug().noquote() << "offline store not attached: " + QString::fromUtf8(e.what());
    }
}

// Tries the stored refresh token with the service first and falls back on the stored snapshot.
// m_restoring stays true until an outcome is known, which keeps the login page away and makes the
// client's hooks leave the screen alone.
QCoro::Task<> PelarvindeAppState::restoreSession() {
    // Declared outside the try, so that the handler at the end can check it too.
    QPointer<PelarvindeAppState> self(this);
    try {
        const std::optional<QString> refreshToken = co_await m_sessions->readRefreshToken();
        if (!self) co_return;
        const std::optional<Session> snapshot = co_await m_sessions->readSnapshot();
        if (!self) co_return;
        if (!refreshToken && !snapshot) {
            m_restoring = false;
            Q_EMIT sessionChanged();
            co_return;
        }
        if (refreshToken) {
            std::optional<Session> refreshed;
            // Kept in a variable because co_await is not allowed inside a catch block, and sorting
            // out the failure may need to wait for the store.
            std::exception_ptr failure;
            try {
                refreshed = co_await m_api->refresh(*refreshToken);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self) co_return;
            if (refreshed) {
                // Stored before it is shown, since the refresh may have replaced the token the
                // store still holds.
                const SharedTask<int> written = persistSession(*refreshed);
                (void)co_await written.wait();
                if (!self) co_return;
                co_await attachOfflineStore(accountKeyOf(*refreshed));
                if (!self) co_return;
                // The flag drops before setSession(), whose signal makes updateLoginState() read
                // it; left true, a login page could not be judged correctly.
                m_restoring = false;
                bindPrefs(*refreshed);
                markGlobeLaunchAccount(*refreshed);
                setSession(*refreshed);
                loadPrefs();
                runDetached(hydrateProfile(), "loading the profile");
                consumeJoin();
                co_return;
            }
            std::optional<int> status;
            try {
                // Rethrown only to look at its type: a failure that is no ApiException leaves the
                // status empty.
                std::rethrow_exception(failure);
            } catch (const ApiException &e) {
                status = e.statusCode;
            } catch (...) {
            }
            // Only these answers count as a refusal of the token and wipe the stored session. A
            // 401 ends at the login page; a 503 or a lost connection falls through to the
            // snapshot, and the stored token is kept for another try.
            if (status && (*status == 400 || *status == 401 || *status == 403)) {
                const SharedTask<int> cleared = clearStoredSession();
                (void)co_await cleared.wait();
                if (!self) co_return;
                m_restoring = false;
                Q_EMIT sessionChanged();
                co_return;
            }
            if (isConnectivityFailure(failure)) m_engine->markWaiting();
        }
        Session start;
        if (snapshot) {
            Session::Changes changes;
            // The separately stored token goes before the snapshot's own copy, which is used only
            // when there is no separate one. fromCache marks that the service has not confirmed
            // this session.
            changes.refreshToken = refreshToken ? refreshToken : snapshot->refreshToken;
            changes.fromCache = true;
            start = snapshot->copyWith(changes);
            // A bare refresh token that the service did not take leads to the login page,
            // so the client is not handed it: nothing could persist that session again.
            if (start.refreshToken) m_api->seedRefreshToken(*start.refreshToken);
        } else {
            start = signedOutSession();
            start.refreshToken = refreshToken;
            start.fromCache = true;
        }
        co_await attachOfflineStore(accountKeyOf(start));
        if (!self) co_return;
        m_restoring = false;
        if (start.isSignedIn()) {
            bindPrefs(start);
            markGlobeLaunchAccount(start);
        }
        setSession(start);
        if (m_session.isSignedIn()) {
            loadPrefs();
            consumeJoin();
        }
    } catch (const std::exception &e) {
        qDebug() << "the stored session could not be restored:" << e.what();
        if (!self) co_return;
        // Without this the app would stay in its restoring state for good, with neither a shell
        // nor a login page.
        m_restoring = false;
        Q_EMIT sessionChanged();
    }
}

// Bound before the session is shown, so that the shell built for it finds the settings.
void PelarvindeAppState::bindPrefs(const Session &session) {
    // An existing object is kept and only told of the new session, so views do not lose the one
    // they are bound to.
    if (!m_logbookPrefs) setLogbookPrefs(std::make_unique<LogbookPrefs>(*m_api, session));
    m_logbookPrefs->setSession(session);
}

void PelarvindeAppState::loadPrefs() {
    if (m_logbookPrefs) runDetached(m_logbookPrefs->load(), "loading the logbook settings");
}

// Completes a restored session with the account's profile. The token is copied up front and serves
// as the mark of the session the answer belongs to, as m_session may be replaced during the waits.
QCoro::Task<> PelarvindeAppState::hydrateProfile() {
    if (!hasAccessToken(m_session)) co_return;
    QPointer<PelarvindeAppState> self(this);
    const QString token = *m_session.accessToken;
    ProfileMe profile;
    try {
        profile = co_await m_api->getProfile(token);
    } catch (...) {
        co_return;
    }
    if (!self) co_return;
    // Applied before resolve() is asked below. A profile with "de" then needs no seed, while one
    // without a language gets the interface's, such as "nl", written to it.
    if (!m_language->hasStoredChoice()) m_language->applyFromProfile(profile.locale);
    if (const auto seed = accountLocaleSeed(profile.locale, m_language->resolve())) {
        ProfileChanges changes;
        changes.locale = *seed;
        // A failed write is dropped, since the profile that was read is still good to show.
        try {
            (void)co_await m_api->patchProfile(token, changes);
        } catch (...) {
        }
        if (!self) co_return;
    }
    // Signed out meanwhile: the profile belongs to nobody on screen.
    if (!m_session.isSignedIn() || m_session.accessToken != token) co_return;
    setSession(m_session.withProfile(profile));
}

// Sign-in and sign-out

void PelarvindeAppState::onSignedIn(Session session) {
    runDetached(signInFlow(std::move(session)), "finishing the sign-in");
}

// Shows the session first and stores it afterwards, so that a slow key store does not hold up the
// shell. The offline store is attached last, once the write has been tried.
QCoro::Task<> PelarvindeAppState::signInFlow(Session session) {
    QPointer<PelarvindeAppState> self(this);
    m_pendingMailKind.reset();
    m_pendingMailToken.reset();
    m_restoring = false;
    bindPrefs(session);
    setSession(session);
    // Sent only now that the session is in place and the login page is on its way out; sent
    // earlier, it would still update that page.
    Q_EMIT pendingLinksChanged();
    loadPrefs();
    consumeJoin();
    // What was left of the previous session's expiry must not cover the new one.
    m_expiryShown = false;
    m_expiryPending = false;
    Q_EMIT dialogsChanged();
    const SharedTask<int> written = persistSession(session);
    (void)co_await written.wait();
    if (!self) co_return;
    co_await attachOfflineStore(accountKeyOf(session));
}

// Takes over a session altered or replaced by the shell. The expiry is lifted only when one is
// shown or noted, the client is not dead and it holds this very refresh token: a session with r1
// while the client holds r2 leaves the dialog open.
void PelarvindeAppState::onSessionChangedByShell(Session session) {
    // The sign-in that follows a password reset from the account sheet brings a live session
    // in place of the one the reset ended, which the client may have found dead meanwhile.
    const bool revived = (m_expiryShown || m_expiryPending) && !m_api->sessionDead() && session.refreshToken &&
                         !session.refreshToken->isEmpty() && *session.refreshToken == m_api->heldRefreshToken();
    const Session changed = session.preservingAvatarFrom(m_session);
    persistSession(changed);
    if (m_logbookPrefs) m_logbookPrefs->setSession(changed);
    setSession(changed);
    consumeJoin();
    if (revived) m_expiryPending = false;
    if (revived && m_expiryShown) {
        m_expiryShown = false;
        Q_EMIT dialogsChanged();
    }
}

void PelarvindeAppState::signInWithPassword(const QString &email, const QString &password) {
    m_standIn->signIn(email, password);
}

void PelarvindeAppState::signOut() {
    runDetached(signOutFlow(), "signing out");
}

QCoro::Task<> PelarvindeAppState::signOutFlow() {
    QPointer<PelarvindeAppState> self(this);
    // Copied before the session is replaced below, because the logout call at the end still needs
    // it.
    const std::optional<QString> token = hasAccessToken(m_session) ? m_session.accessToken : std::nullopt;
    Q_EMIT sessionEnding();
    setLogbookPrefs(nullptr);
    m_joinOffer.reset();
    Q_EMIT dialogsChanged();
    setSession(signedOutSession());
    // The local side is finished before the service is told, so signing out also works without a
    // connection.
    const SharedTask<int> cleared = clearStoredSession();
    (void)co_await cleared.wait();
    if (!self) co_return;
    try {
        co_await m_engine->clearAccount();
    } catch (const std::exception &e) {
        qDebug() << "the outbox account could not be cleared:" << e.what();
    }
    if (!self) co_return;
    if (!token) {
        // A session restored without an access token: nothing to tell the service, but
        // the refresh token seeded into the client must not outlive the sign-out.
        m_api->forgetTokens();
        co_return;
    }
    if (m_clearMediaCaches) runDetached(clearCaches(m_clearMediaCaches), "clearing the local media caches");
    try {
        // A failure is ignored: the user is already signed out on this device.
        co_await m_api->logout(*token);
    } catch (...) {
    }
}

// Foreground and quota

void PelarvindeAppState::onResumed() {
    runDetached(reloadStorageQuota(), "reloading the storage quota");
    // Also for a session from the cache without an access token: the answer, or its
    // failure, tells the outbox whether the service is back. Nothing is sent for nobody.
    if (m_session.isSignedIn())
        runDetached(pingDiveList(m_session.accessToken.value_or(QString())), "refreshing the connection state");
    runDetached(runClientUpdateCheck(false), "checking for a client update");
}

QCoro::Task<> PelarvindeAppState::pingDiveList(QString accessToken) {
    DiveListQuery query;
    // One dive keeps the answer small; the list itself is thrown away.
    query.limit = 1;
    try {
        (void)co_await m_api->listDives(accessToken, query);
    } catch (...) {
    }
}

QCoro::Task<> PelarvindeAppState::reloadStorageQuota() {
    if (!hasAccessToken(m_session)) co_return;
    QPointer<PelarvindeAppState> self(this);
    const QString token = *m_session.accessToken;
    std::optional<StorageQuota> quota;
    try {
        quota = co_await m_api->getMeLimits(token);
    } catch (...) {
        co_return;
    }
    // An answer fetched with one token must not land on a session that now has another, for
    // instance after a different account signed in during the wait.
    if (!self || m_session.accessToken != token || !quota) co_return;
    // Built on the session as it is now, not on a copy from before the wait, so that changes made
    // meanwhile survive.
    Session::Changes changes;
    changes.storage = *quota;
    setSession(m_session.copyWith(changes));
}

// Links

void PelarvindeAppState::acceptLink(const QUrl &link) {
    // Both readers see the link, and each leaves alone what it does not recognise.
    acceptMailUri(link);
    acceptJoinUri(link);
}

void PelarvindeAppState::acceptMailUri(const QUrl &link) {
    const auto mail = AuthMailLink::fromUri(link);
    if (!mail) return;
    // With someone signed in only a "reset" link leads to a question; other kinds are passed over.
    // During a restore it is not yet known who is signed in, so the link is kept for a login page
    // that may follow.
    if (m_session.isSignedIn() && !m_restoring) {
        // Signing out keeps unsent work, but it is the user's to decide.
        if (mail->kind == QLatin1String("reset")) {
            m_resetOffer = MailLinkOffer{mail->kind, mail->token};
            Q_EMIT dialogsChanged();
        }
        return;
    }
    m_pendingMailKind = mail->kind;
    m_pendingMailToken = mail->token;
    Q_EMIT pendingLinksChanged();
}

void PelarvindeAppState::confirmResetSignOut() {
    if (!m_resetOffer) return;
    // Copied out first, as reset() destroys the stored offer.
    const MailLinkOffer offer = *m_resetOffer;
    m_resetOffer.reset();
    Q_EMIT dialogsChanged();
    // Made pending before signOut(), so that the login page state created when the session goes
    // already receives the link.
    m_pendingMailKind = offer.kind;
    m_pendingMailToken = offer.token;
    Q_EMIT pendingLinksChanged();
    signOut();
}

void PelarvindeAppState::declineReset() {
    if (!m_resetOffer) return;
    m_resetOffer.reset();
    Q_EMIT dialogsChanged();
}

void PelarvindeAppState::acceptJoinUri(const QUrl &link) {
    const auto token = joinTokenOfLink(link);
    // m_lastJoinToken outlives the pending token, so the same link delivered again is ignored even
    // after the user accepted or declined it.
    if (!token || token == m_lastJoinToken) return;
    m_lastJoinToken = token;
    m_pendingJoinToken = token;
    Q_EMIT pendingLinksChanged();
    consumeJoin();
}

// Turns a pending token into an offer as soon as a usable session is there. It is called both when
// a link arrives and when a session does, since either can come first.
void PelarvindeAppState::consumeJoin() {
    if (!m_pendingJoinToken || m_pendingJoinToken->isEmpty()) return;
    // The token stays pending here, and a later call can still offer it.
    if (m_restoring || !hasAccessToken(m_session) || !m_session.isSignedIn()) return;
    // Nothing is accepted before the user says so.
    if (m_joinOffer == m_pendingJoinToken) return;
    m_joinOffer = m_pendingJoinToken;
    Q_EMIT dialogsChanged();
}

void PelarvindeAppState::acceptJoinOffer() {
    if (!m_joinOffer) return;
    const QString token = *m_joinOffer;
    m_joinOffer.reset();
    Q_EMIT dialogsChanged();
    runDetached(acceptJoinToken(token), "accepting a join link");
}

void PelarvindeAppState::declineJoinOffer() {
    if (!m_joinOffer) return;
    m_joinOffer.reset();
    // Dropped along with the offer, or the next consumeJoin() would ask about the same link again.
    m_pendingJoinToken.reset();
    Q_EMIT dialogsChanged();
    Q_EMIT pendingLinksChanged();
}

QCoro::Task<> PelarvindeAppState::acceptJoinToken(QString token) {
    QPointer<PelarvindeAppState> self(this);
    if (!hasAccessToken(m_session)) co_return;
    std::optional<JoinAccept> accepted;
    QString failure;
    try {
        accepted = co_await m_api->acceptJoin(*m_session.accessToken, token);
    } catch (const ApiException &e) {
        // The service's own message is shown as it came; other failures get a general text.
        failure = e.message;
    } catch (...) {
        failure = l10n::t("errBuddyLink");
    }
    if (!self) co_return;
    // Tried once, whatever the outcome.
    if (m_pendingJoinToken == token) {
        m_pendingJoinToken.reset();
        Q_EMIT pendingLinksChanged();
    }
    if (!accepted) {
        setNotice(failure);
        co_return;
    }
    // A filled-in group id means a group was joined; without one the link was a buddy's.
    if (accepted->groupId && !accepted->groupId->isEmpty()) {
        noteGroupsChanged();
        // A name of nothing but blanks trims to empty and gets the text for an unnamed group.
        const QString name = accepted->groupName.value_or(QString()).trimmed();
        setNotice(name.isEmpty() ? l10n::t("joinedGroupUnnamed")
                                 : l10n::t("scanJoinedGroup", {{QStringLiteral("name"), name}}));
        Q_EMIT groupJoined(*accepted->groupId);
        co_return;
    }
    setNotice(l10n::t("buddyScanLinked", {{QStringLiteral("name"), accepted->peerDisplayName}}));
    Q_EMIT buddyJoined();
}

void PelarvindeAppState::dismissNotice() {
    if (!m_notice.isEmpty()) setNotice(QString());
}

// Update check

QCoro::Task<> PelarvindeAppState::runClientUpdateCheck(bool firstCheck) {
    // Once a forced update is known, no further answer could change what is shown.
    if (m_forcedUpdate) co_return;
    QPointer<PelarvindeAppState> self(this);
    const auto advice = co_await probeClientUpdate(m_api->baseUrl(), firstCheck);
    if (!self || !advice) co_return;
    takeUpdateAdvice(*advice);
}

// Forced advice always wins: it removes an open soft offer and blocks later ones.
void PelarvindeAppState::takeUpdateAdvice(const ClientUpdateInfo &advice) {
    if (advice.isForce()) {
        if (m_forcedUpdate) return;
        m_forcedUpdate = advice;
        // The barrier lies over everything, the soft offer included.
        m_softUpdate.reset();
        Q_EMIT dialogsChanged();
        return;
    }
    if (advice.isSoft() && !m_softUpdateShown && !m_forcedUpdate) {
        // Not reset by closeSoftUpdate(), so a soft offer closed once does not return on the next
        // resume in this run, while a forced update still gets through.
        m_softUpdateShown = true;
        m_softUpdate = advice;
        Q_EMIT dialogsChanged();
    }
}

void PelarvindeAppState::downloadSoftUpdate() {
    if (!m_softUpdate) return;
    // Opened before closing, since closeSoftUpdate() destroys the advice that holds the address.
    openClientDownload(m_softUpdate->downloadUrl);
    closeSoftUpdate();
}

void PelarvindeAppState::closeSoftUpdate() {
    if (!m_softUpdate) return;
    m_softUpdate.reset();
    Q_EMIT dialogsChanged();
}

void PelarvindeAppState::downloadForcedUpdate() {
    // The advice is kept, so the barrier remains after the download has been opened.
    if (m_forcedUpdate) openClientDownload(m_forcedUpdate->downloadUrl);
}

void PelarvindeAppState::openTripadvisor(const QString &country, const QString &name, const QString &city) {
    // A blank name leaves nothing to look up.
    if (name.trimmed().isEmpty()) return;
    runDetached(openReviewPage(country, name, city), "opening the review page");
}
