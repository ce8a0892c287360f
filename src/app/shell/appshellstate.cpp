/*
 * Runs the signed-in frame of the application: which destination shows, what happens once after
 * sign-in, and how pages and sheets open from it. ShellHost takes the services from the root
 * state, builds an AppShellState with the globe, the logbook and their helpers, and connects their
 * signals to coroutines that open screens. AppShellState keeps the destination, the arming of the
 * logbook and the sequence after sign-in, and hands back what needs the host through signals and
 * the action handler. All of them share one GlobeSelectionController, owned by AppShellState,
 * through which a save asks for a globe reload.
 */
#include "shell/appshellstate.h"
#include "shell/slideshowhooks.h"

#include "api/httppelarvindeapi.h"
#include "features/media_library/mediaeditorpagestate.h"
#include "features/buddies/editor/buddyeditorstate.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "features/globe/globepagestate.h"
#include "features/groups/home/grouphomepagestate.h"
#include "features/horizon/page/horizonpagestate.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "features/buddies/sheet/buddiessheetstate.h"
#include "features/buddies/linking/buddylinking.h"
#include "features/chat/chatsheetstate.h"
#include "features/dashboard/milestones/celebrationhost.h"
#include "features/dashboard/milestones/milestonespagestate.h"
#include "features/dashboard/overview/dashboardpagestate.h"
#include "features/dashboard/stats/statspagestate.h"
#include "features/dive_edit/signing/pastevalidationstate.h"
#include "features/logbook/logbookpagestate.h"
#include "shell/logbooksmartscreens.h"
#include "features/logbook/buddies/logbookbuddiestab.h"
#include "features/life/card/taxoncardstate.h"
#include "features/life/collection/lifecollectionstate.h"
#include "features/onboarding/intent/intentwizardstate.h"
#include "features/onboarding/spotlight/spotlightpagestate.h"
#include "features/onboarding/terms/termspagestate.h"
#include "features/onboarding/tour/coachtour.h"
#include "features/print/printwizardstate.h"
#include "features/slideshow/slideshowwizardstate.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "offline/coachtourstore.h"
#include "offline/intentstore.h"
#include "offline/logbookprefs.h"
#include "offline/spotlightstore.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "platform/appearance.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/pushstreams.h"
#include "root/languagecontroller.h"
#include "root/pelarvindeappstate.h"
#include "shell/account/accountsheetstate.h"
#include "shell/appexit.h"
#include "shell/authenticatedhelp.h"
#include "shell/diveeditoropening.h"
#include "shell/siteeditoropening.h"
#include "shell/equipmentopening.h"
#include "shell/personalopening.h"
#include "shell/globeselection.h"
#include "shell/globepanels.h"
#include "features/globe/panel/selectionpanelstate.h"
#include "features/catalog/editors/catalogeditors.h"
#include "features/globe/search/globesearchstate.h"
#include "features/notices/noticehoststate.h"
#include "shell/logbookscreens.h"
#include "shell/noticeopening.h"
#include "shell/tripopening.h"
#include "shell/offlinebanner.h"
#include "shell/sheets/moresheetstate.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <qcoro/qcorotimer.h>
#include "shell/sheets/importflow.h"
#include <QTimer>
#include <QWindow>

namespace {
// Milliseconds between the switch to the logbook and the moment it is armed.
constexpr int logbookArmMs = 200;

// The more sheet's buddy entries; the globe and the logbook follow what changed there.
[[nodiscard]] QCoro::Task<bool> openBuddiesFromMore(HttpPelarvindeApi *api, Session session) {
    co_await showBuddiesSheet(api, std::move(session));
    // The sheet does not say whether anything changed, so a change is reported each time; a
    // needless reload costs less than a stale view.
    co_return true;
}

// The new-buddy action; the globe reloads after a save.
[[nodiscard]] QCoro::Task<bool> openNewBuddyFromShell(HttpPelarvindeApi *api, Session session,
                                                      QPointer<GlobeSelectionController> selection) {
    const bool saved = co_await showBuddyEditorPage(api, std::move(session));
    // The selection belongs to the shell, which may have gone while the editor was open.
    if (saved && selection) selection->requestReload();
    co_return saved;
}

[[nodiscard]] QCoro::Task<bool> openJoinCodeFromMore(HttpPelarvindeApi *api, Session session) {
    // Without a verified email address no code is shown, and no change is reported.
    if (!session.emailVerified) co_return false;
    co_await showJoinQrSheet(api, std::move(session));
    co_return true;
}

// The equipment page changes neither the globe nor the logbook.
[[nodiscard]] QCoro::Task<bool> openEquipmentThenNothing(QPointer<PelarvindeAppState> owner) {
    co_await openEquipmentFromShell(owner);
    co_return false;
}

// A slideshow changes neither the globe nor the logbook.
[[nodiscard]] QCoro::Task<bool> openSlideshowFromMore(HttpPelarvindeApi *api, Session session) {
    SlideshowOpening everything;
    SlideshowHooks hooks = shellSlideshowHooks();
    co_await showSlideshowWizardPage(api, std::move(session), std::move(everything), std::move(hooks));
    co_return false;
}

// The welcome deck on demand: the diver has seen it before, so nothing is marked, and no
// coach tour follows.
[[nodiscard]] QCoro::Task<bool> openWelcomeDeckFromMore() {
    // No seen version is passed here, unlike after sign-in, where the stored one goes in. An empty
    // result opens nothing.
    if (const std::optional<SpotlightDeck> deck = resolveSpotlight(std::nullopt, true))
        (void)co_await showSpotlightPage(*deck);
    co_return false;
}

// A printed logbook changes neither the globe nor the logbook.
[[nodiscard]] QCoro::Task<bool> openPrintFromMore(HttpPelarvindeApi *api, Session session) {
    co_await showPrintWizardPage(api, std::move(session));
    co_return false;
}

// A function of its own so that the guarded pointer lives in the coroutine's frame and not in a
// closure. A shell that has gone reports the back action as not handled, which leads to the exit
// dialog.
[[nodiscard]] QCoro::Task<bool> shellBackHandled(QPointer<AppShellState> shell) {
    if (!shell) co_return false;
    co_return co_await shell->handleBack();
}

// The help's own failure texts: the browser, or the help as a whole.
[[nodiscard]] QCoro::Task<QString> openHelpTold(QString token, HttpPelarvindeApi *api, QString language) {
    std::exception_ptr failure;
    try {
        co_await openAuthenticatedHelp(token, api, language);
    } catch (const std::exception &error) {
        qDebug().noquote() << "shell openHelp failed: " << error.what();
        // Kept so that the text can be made after the handler has ended. An empty string returned
        // from here means success, and an exception not derived from std::exception passes through
        // to the caller.
        failure = std::current_exception();
    }
    co_return failure ? helpFailureText(failure) : QString();
}

// Captures guarded pointers by value, so copies of the hooks can be handed to several pages and
// called after the shell has gone. The stats page and the dashboard both use them.
FiguresHooks figuresHooksOf(QPointer<PelarvindeAppState> owner, QPointer<GlobeSelectionController> selection) {
    FiguresHooks hooks;
    hooks.openDive = [owner, selection](FiguresHooks::DiveOpening opening) {
        return openDiveFromFigures(owner, selection, std::move(opening));
    };
    return hooks;
}

// The more sheet's figures: they change nothing that the globe or the logbook show.
[[nodiscard]] QCoro::Task<bool> openStatsFromMore(HttpPelarvindeApi *api, Session session, FiguresHooks hooks) {
    co_await showStatsPage(api, std::move(session), std::move(hooks));
    co_return false;
}

// The dashboard's own hooks open further pages from inside it; this only waits for the dashboard
// to close and reports no change.
[[nodiscard]] QCoro::Task<bool> openDashboardFromMore(HttpPelarvindeApi *api, Session session,
                                                      DashboardPageState::Hooks hooks) {
    co_await showDashboardPage(api, std::move(session), std::move(hooks));
    co_return false;
}

// Takes the account as it is when the milestones open, not as it was when the celebration was set
// up.
[[nodiscard]] QCoro::Task<> openMilestonesFromCelebration(QPointer<PelarvindeAppState> owner) {
    if (owner) co_await showMilestonesPage(&owner->api(), owner->session());
}

// The species collection; a species opens its card.
[[nodiscard]] QCoro::Task<> openSpeciesCollection(HttpPelarvindeApi *api, Session session) {
    // The card runs detached, so the collection stays open beneath it and does not wait. The
    // session is copied and not moved, because both this closure and the collection page need it.
    auto openTaxon = [api, session](TaxonHit taxon) {
        runDetached(showTaxonCardPage(api, session, std::move(taxon)), "species card");
    };
    co_await showLifeCollectionPage(api, session, std::move(openTaxon));
}

// The horizon; its sites open their pages, after which the globe and the logbook reload
// when something was changed there.
[[nodiscard]] QCoro::Task<bool> openHorizonFromMore(QPointer<PelarvindeAppState> owner,
                                                    QPointer<LogbookPageState> logbook,
                                                    QPointer<GlobeSelectionController> selection) {
    if (!owner) co_return false;
    HorizonPageState::Services services;
    services.api = &owner->api();
    // The session as it is at opening; the page keeps working with this copy.
    services.session = owner->session();
    services.openSite = [owner, logbook, selection](HorizonSiteView site) {
        SiteOpening opening;
        opening.siteId = site.siteId;
        opening.layer = QStringLiteral("external");
        // The opening has no way to say that a coordinate is missing, so an absent one becomes 0.
        opening.latitude = site.latitude.value_or(0);
        opening.longitude = site.longitude.value_or(0);
        opening.label = site.name;
        opening.heroUrl = site.photoUrl;
        opening.countryCode = site.countryCode;
        opening.region = site.region;
        return openSitePage(owner, logbook, selection, std::move(opening));
    };
    co_await showHorizonPage(std::move(services));
    // No change is reported here because the site pages receive the logbook and the globe
    // selection themselves.
    co_return false;
}

[[nodiscard]] QCoro::Task<> openSpeciesFromGlobe(QPointer<PelarvindeAppState> owner) {
    if (owner) co_await openSpeciesCollection(&owner->api(), owner->session());
}

// The globe's chat chip: the chat inbox is the buddies sheet on its chats.
[[nodiscard]] QCoro::Task<> openChatInboxFromGlobe(QPointer<PelarvindeAppState> owner) {
    if (owner) co_await showBuddiesSheet(&owner->api(), owner->session(), 1);
}

// The more sheet's code entry; signing someone else's dive changes nothing shown here.
[[nodiscard]] QCoro::Task<bool> enterValidationCode(HttpPelarvindeApi *api, Session session) {
    co_await showPasteValidationSheet(api, std::move(session));
    co_return false;
}
} // namespace

// The engine and the revision counter in deps may be null. Without an engine there is no offline
// banner, and without a counter the shared one from diveListRevision() is followed. The arm
// timer's callback is the delayed half of updateArming.
AppShellState::AppShellState(AppShellDeps deps, QObject *parent)
    : ScreenState(parent)
    , m_deps(std::move(deps))
    , m_selection(std::make_unique<GlobeSelectionController>())
    , m_search(std::make_unique<GlobeSearchController>())
    , m_armTimer(this, [this] { setArmed(true); }) {
    if (m_deps.engine) m_banner = std::make_unique<OfflineBannerModel>(*m_deps.engine);
    // Before any focus handling, so that the search opens whichever control has the focus.
    QCoreApplication::instance()->installEventFilter(this);
    RevisionCounter *revision = m_deps.diveListRevision ? m_deps.diveListRevision : &diveListRevision();
    // A change to the dive list, wherever it was made, makes the globe load again through the
    // shared selection.
    connect(revision, &RevisionCounter::changed, this, [this] { m_selection->requestReload(); });
    setSiteEditorGlobe(m_selection.get());
    // A pick whose screen takes no notice of its own is told in the window's snack bar,
    // under the notice's key.
    connect(&CoachTourRequests::instance(), &CoachTourRequests::changed, this, &AppShellState::takeTourRequest);
    // Without a navigator there is no snack bar to use, and the notice is dropped. With this
    // object as the context, the connection ends with the shell.
    connect(&MediaPickNotices::instance(), &MediaPickNotices::noticeShown, this, [](const MediaPickNotice &notice) {
        if (AppNavigator *navigator = AppNavigator::current())
            navigator->snackBars()->showFor(notice.message, SnackBars::plainMs, notice.key);
    });
}

// The event filter goes first, since it opens the search through m_search. The application object
// may already be gone at shutdown. The two resets fix the order, search before selection, while
// the remaining members still exist.
AppShellState::~AppShellState() {
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
    m_search.reset();
    m_selection.reset();
}

bool AppShellState::eventFilter(QObject *watched, QEvent *event) {
    // Once per key press: the window gets it first, then the item with the focus.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow *>(watched)) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Qt reports the Command key on macOS as ControlModifier and the Control key as
        // MetaModifier, so either one works there.
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        // Repeats from a held key are not taken here; they travel on like other keys.
        if (key->key() == Qt::Key_K && command && !key->isAutoRepeat()) {
            openGlobeSearch();
            // Stops the key here, so a focused text field does not receive it as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QString AppShellState::identityName() const {
    return session().identityName();
}

// An empty array stands for an account without a photo.
QByteArray AppShellState::identityPhoto() const {
    return session().avatarBytes.value_or(QByteArray());
}

void AppShellState::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion) return;
    m_reduceMotion = reduceMotion;
    Q_EMIT reduceMotionChanged();
    // Turning motion off during the wait for the globe band arms the logbook at once, because
    // there is no movement left to wait for.
    updateArming();
}

void AppShellState::setArmed(bool armed) {
    // The timer and updateArming both end up here, so a repeated value must not send the signal
    // again.
    if (armed == m_armed) return;
    m_armed = armed;
    Q_EMIT logbookArmedChanged();
}

// The logbook becomes visible and usable only once the globe band has settled.
void AppShellState::updateArming() {
    // m_arm remembers the last wish, so the timer starts only on the change into a waiting
    // logbook. Entering the logbook with motion on disarms it, and the timer arms it after 200 ms.
    // Leaving after 50 ms finds it still unarmed, so the timer stops and it is armed directly.
    // Leaving after 300 ms finds it armed already, and only m_arm changes.
    const bool arm = logMode() && !m_reduceMotion;
    if (arm && !m_arm) {
        setArmed(false);
        m_armTimer.start(logbookArmMs);
    } else if (!arm && !m_armed) {
        m_armTimer.stop();
        setArmed(true);
    }
    m_arm = arm;
}

void AppShellState::shown() {
    // The sequence runs once per shell, however often the view reports itself. The flag also tells
    // takeTourRequest that tours may start.
    if (m_gatesStarted) return;
    m_gatesStarted = true;
    runDetached(afterLoginGates(), "after sign-in");
}

// Strictly in order: the terms, the activity report, the welcome deck with its tour on a first
// run, then the intent wizard. Every screen is awaited through whileOpen, and an empty result from
// it ends the sequence before any member is used again.
QCoro::Task<> AppShellState::afterLoginGates() {
    if (!session().termsOk && m_deps.api) {
        QCoro::Task<std::optional<Session>> asking = showTermsPage(m_deps.api, session());
        // Two levels of optional: the outer one is empty when the wait was cut short, the inner
        // one when the terms page closed without a session. Only the second case signs out.
        const std::optional<std::optional<Session>> answer = co_await whileOpen(std::move(asking));
        if (!answer) co_return;
        const std::optional<Session> &accepted = *answer;
        if (!accepted) {
            signOut();
            co_return;
        }
        // Only the two terms fields are taken over. They are applied to the session as it is now,
        // so whatever else changed in it while the page was open is kept.
        Session::Changes changes;
        changes.termsOk = accepted->termsOk;
        changes.termsCurrentVersion = accepted->termsCurrentVersion;
        if (m_deps.onSession) m_deps.onSession(session().copyWith(changes));
        // The page can return a session whose terms are still not accepted. The diver then stays
        // signed in, but nothing further in the sequence runs.
        if (!accepted->termsOk) co_return;
    }
    // Read after the terms step, because that step may have replaced the session. The report runs
    // detached, so a slow server does not hold up the welcome deck.
    const QString token = session().accessToken.value_or(QString());
    if (!token.isEmpty() && m_deps.api) runDetached(m_deps.api->pingActivity(token), "activity report");

    const QString userId = session().userId.value_or(QString());
    SpotlightStore spotlight(userId);
    const std::optional<qint64> seen = spotlight.load();
    // The store keeps a 64-bit number and the deck choice takes an int, while an absent value
    // stays absent instead of becoming 0.
    const std::optional<SpotlightDeck> deck =
        resolveSpotlight(seen ? std::optional<int>(int(*seen)) : std::nullopt);
    std::optional<bool> closed;
    if (deck) {
        const bool firstRun = deck->startsTour;
        QCoro::Task<std::optional<bool>> showing = showSpotlightPage(*deck);
        const std::optional<std::optional<bool>> shown = co_await whileOpen(std::move(showing));
        if (!shown) co_return;
        closed = *shown;
        // Marked once the deck has closed, however it was closed. If the wait was cut short, the
        // return above leaves the store as it was.
        SpotlightStore(session().userId.value_or(QString())).mark();
        // A first run gets ready-made intent answers marked as done, so that the check at the end
        // of this sequence does not bring up the wizard straight after the deck and the tour.
        if (firstRun) {
            IntentPrefs seeded;
            seeded.done = true;
            seeded.uses = {QStringLiteral("log")};
            seeded.next = QStringLiteral("dive");
            IntentStore(userId).save(seeded);
            sendLogLevel(seeded.level);
            // Only an explicit true starts the tour; a deck that closed without an answer counts
            // as false.
            if (closed.value_or(false)) {
                QCoro::Task<> touring = runCoachTour();
                if (!co_await whileOpen(std::move(touring))) co_return;
            }
        }
    } else {
        // With no deck to show, the store is marked all the same.
        spotlight.mark();
    }
    const IntentPrefs prefs = IntentStore(userId).load();
    // Here the wizard's choice of a next step is carried out; from the account sheet it is only
    // stored.
    if (!prefs.done) co_await askIntent(prefs, true);
}

// Used by the sequence after sign-in and by the account sheet. actOnNext decides whether a
// finished wizard also opens the screen that the diver chose as the next step.
QCoro::Task<> AppShellState::askIntent(IntentPrefs initial, bool actOnNext) {
    QCoro::Task<std::optional<IntentWizardOutcome>> asking = showIntentWizard(std::move(initial));
    const std::optional<std::optional<IntentWizardOutcome>> answer = co_await whileOpen(std::move(asking));
    // Ends both when the wait was cut short and when the wizard closed without an outcome, so
    // stored answers are not overwritten in either case.
    if (!answer || !*answer) co_return;
    const IntentWizardOutcome &outcome = **answer;
    IntentStore(session().userId.value_or(QString())).save(outcome.prefs);
    // A skipped wizard keeps its answers on this computer only.
    if (!outcome.finished) co_return;
    sendLogLevel(outcome.prefs.level);
    if (!actOnNext) co_return;
    // Any other value of next opens nothing.
    if (outcome.prefs.next == u"dive") {
        runAction(QStringLiteral("newDive"));
    } else if (outcome.prefs.next == u"import" && m_deps.api) {
        // The import sheets are normally wired into the more sheet; here the same wiring supplies
        // just the dive computer import, which may be left unset.
        ImportHooks hooks;
        connectImportSheets(hooks, m_deps.api, session());
        if (hooks.computerImport) runDetached(hooks.computerImport(), "dive computer import");
    }
}

// Sends only the log level, leaving the other profile fields out of the change. Without a token or
// an API the call does nothing, and nobody waits for the result.
void AppShellState::sendLogLevel(const QString &level) {
    const QString token = session().accessToken.value_or(QString());
    if (token.isEmpty() || !m_deps.api) return;
    ProfileChanges changes;
    changes.defaultLogLevel = level;
    runDetached(m_deps.api->patchProfile(token, changes), "default log level");
}

QCoro::Task<> AppShellState::runCoachTour() {
    if (m_touring) co_return;
    // Set before the first wait, so a second request that arrives during the pause below is turned
    // away.
    m_touring = true;
    // The test matters: selecting the globe while it already shows would clear the diver's
    // selection.
    if (m_destination != ShellDestination::globe) select(ShellDestination::globe);
    // Gives the view time to settle after a possible change of destination before the tour looks
    // at its items.
    QCoro::Task<> settling = QCoro::sleepFor(std::chrono::milliseconds(350));
    if (!co_await whileOpen(std::move(settling))) co_return;
    AppNavigator *navigator = AppNavigator::current();
    QQuickItem *layer = navigator ? navigator->layer() : nullptr;
    // The content item of the whole window, so the tour can reach everything in it. It is null
    // when there is no navigator or its layer is in no window, and it is guarded because the
    // window may go during the tour.
    QPointer<QQuickItem> shellRoot = layer && layer->window() ? layer->window()->contentItem() : nullptr;
    QCoro::Task<bool> touring = showCoachTour(shellRoot);
    const std::optional<bool> finished = co_await whileOpen(std::move(touring));
    if (!finished) co_return;
    // Cleared for a finished tour and a broken-off one alike, so it can be asked for again. Only a
    // finished tour is stored as done.
    m_touring = false;
    if (*finished) CoachTourStore(session().userId.value_or(QString())).markDone();
}

void AppShellState::takeTourRequest() {
    // Before the sequence after sign-in has started, take() is not called, so the request is not
    // used up here. A request taken while a tour is running starts no second one.
    if (!m_gatesStarted) return;
    if (CoachTourRequests::instance().take()) runDetached(runCoachTour(), "coach tour");
}

// A name that matches no destination is ignored.
void AppShellState::select(const QString &destination) {
    if (const auto chosen = shellDestinationFromName(destination)) select(*chosen);
}

// Choosing another destination switches to it; choosing the current one again acts on its content
// instead, clearing the globe's selection or scrolling the logbook.
void AppShellState::select(ShellDestination destination) {
    if (destination != m_destination) {
        m_destination = destination;
        // Never set back here, so a logbook that was visited once stays known as visited after the
        // diver leaves it.
        if (destination == ShellDestination::log) m_logVisited = true;
        // The selection learns the new mode before the signal goes out, so listeners find the two
        // in agreement.
        m_selection->setLogMode(destination == ShellDestination::log);
        Q_EMIT destinationChanged();
        updateArming();
        return;
    }
    if (destination == ShellDestination::globe) {
        m_selection->clear();
    } else {
        // A counter and not a flag, so that every repeated choice is a change the view can react
        // to: two more taps on the logbook take it from 0 to 1 and then to 2.
        ++m_logScrollTick;
        Q_EMIT logScrollTickChanged();
    }
}

// The handler and its list are replaced together before the signal, since offers() reads both.
void AppShellState::setActionHandler(ActionHandler handler, QList<ShellAction> offered) {
    m_actionHandler = std::move(handler);
    m_offered = std::move(offered);
    Q_EMIT offeredActionsChanged();
}

bool AppShellState::offers(ShellAction action) const {
    // The shell answers the more action itself with a signal, so that one needs no handler. The
    // others need both a handler and a place in the list.
    return action == ShellAction::more || (m_actionHandler && m_offered.contains(action));
}

QStringList AppShellState::offeredActions() const {
    QStringList names;
    // This order is the one QML gets, whatever the order in which the actions were offered.
    for (ShellAction action : {ShellAction::newDive, ShellAction::newSite, ShellAction::newBuddy, ShellAction::more})
        if (offers(action)) names << shellActionName(action);
    return names;
}

// An unknown name does nothing. A known one still has to pass the check in onAction, so calling
// this for an action that is not offered is harmless.
void AppShellState::runAction(const QString &action) {
    if (const auto chosen = shellActionFromName(action)) runDetached(onAction(*chosen), "shell action");
}

QCoro::Task<> AppShellState::onAction(ShellAction action) {
    if (action == ShellAction::more) {
        Q_EMIT moreRequested();
        co_return;
    }
    if (!offers(action)) co_return;
    // The handler can be called without a test, because offers() is false for every action but
    // more when none is set.
    QCoro::Task<bool> opened = m_actionHandler(action);
    // The result of the opened screen arrives here; only a save reloads the globe.
    std::function<void(bool)> reload = [this](bool saved) {
        if (saved) m_selection->requestReload();
    };
    // The opened screen shows its own work; the shell only waits for it.
    RunStyle quiet{false, nullptr, [](const QString &failure) { showSnackBar(failure); }};
    (void)co_await act(std::move(opened), std::move(reload), std::move(quiet));
}

void AppShellState::openAccount() {
    Q_EMIT accountRequested();
}

void AppShellState::openHelp() {
    runDetached(openHelpFlow(), "shell help");
}

QCoro::Task<> AppShellState::openHelpFlow() {
    const QString token = session().accessToken.value_or(QString());
    if (token.isEmpty() || !m_deps.api) co_return;
    // Asked for at each opening, so a change of language counts from the next time. Both a missing
    // function and an empty code fall back to "nl".
    QString language = m_deps.languageCode ? m_deps.languageCode() : QString();
    if (language.isEmpty()) language = QStringLiteral("nl");
    QCoro::Task<QString> opening = openHelpTold(token, m_deps.api, language);
    // Failures arrive here as an ordinary result, because openHelpTold turns them into text. An
    // empty text means the help opened and there is nothing to tell.
    std::function<void(QString)> tell = [](QString failure) {
        if (!failure.isEmpty()) showSnackBar(failure);
    };
    // No failure callback, unlike in onAction, since the text from openHelpTold is already shown
    // by the callback above.
    RunStyle quiet{false, nullptr, {}};
    (void)co_await act(std::move(opening), std::move(tell), std::move(quiet));
}

void AppShellState::openGlobeSearch() {
    m_search->open();
}

void AppShellState::clearSelection() {
    m_selection->clear();
}

// The first back action with a selection only clears it and counts as handled. The next one finds
// nothing selected, returns false, and AppExit then asks about leaving. It never waits, but is a
// task because AppExit::back expects one.
QCoro::Task<bool> AppShellState::handleBack() {
    if (!m_selection->hasSelection()) co_return false;
    m_selection->clear();
    co_return true;
}

void AppShellState::back() {
    // AppExit belongs to the application and outlives this shell, so the callback given to it must
    // not hold a plain pointer.
    QPointer<AppShellState> self(this);
    runDetached(AppExit::instance().back([self] { return shellBackHandled(self); }), "shell back");
}

void AppShellState::signOut() {
    if (m_deps.onSignOut) m_deps.onSignOut();
}

// Without a root state nothing is built and m_state stays null. Otherwise the order matters: the
// shell state comes first because the others take its selection, services are filled before they
// are moved into their page states, and timers and signals do the rest once the view is up.
ShellHost::ShellHost(QObject *parent)
    : QObject(parent) {
    PelarvindeAppState *root = PelarvindeAppState::current();
    if (!root) return;
    // The plain pointer serves the calls made right here and the connections. Everything that may
    // run later captures this guarded one and falls back to an empty value when the root state has
    // gone.
    QPointer<PelarvindeAppState> owner(root);
    AppShellDeps deps;
    deps.api = &root->api();
    deps.engine = &root->engine();
    deps.diveListRevision = &root->revisions().diveList;
    // A function and not a copy, so that the shell sees a renewed token or a changed profile at
    // its next call.
    deps.session = [owner] { return owner ? owner->session() : Session(); };
    deps.onSignOut = [owner] {
        if (owner) owner->signOut();
    };
    // The way back for a session that the shell changed, such as after accepting the terms: the
    // root state takes it over.
    deps.onSession = [owner](Session session) {
        if (owner) owner->onSessionChangedByShell(std::move(session));
    };
    deps.languageCode = [owner] { return owner ? owner->language()->resolvedCode() : QString(); };
    deps.logbookPrefs = [owner] { return owner ? owner->logbookPrefs() : nullptr; };
    m_state = std::make_unique<AppShellState>(std::move(deps));
    // Passes the root's signals on, so that whatever is bound to the shell state need not know the
    // root.
    connect(root, &PelarvindeAppState::sessionChanged, m_state.get(), &AppShellState::sessionChanged);
    connect(root, &PelarvindeAppState::logbookPrefsChanged, m_state.get(),
            &AppShellState::logbookPrefsChanged);

    LogbookPageState::Services logbook;
    logbook.api = &root->api();
    logbook.engine = &root->engine();
    // The preferences of this moment; the connection to logbookPrefsChanged further down replaces
    // them when they change.
    logbook.prefs = root->logbookPrefs();
    logbook.clock = &platform::clock();
    logbook.session = [owner] { return owner ? owner->session() : Session(); };
    installLogbookScreens(logbook, &root->api(), logbook.session,
                          [owner] { return owner ? owner->logbookPrefs() : nullptr; });
    QPointer<GlobeSelectionController> tripSelection(m_state->selection());
    logbook.catalogScreens.openTripDossier = [owner, tripSelection](CatalogGroup trip, QList<DiveListItem> dives) {
        return openTripFromLogbook(owner, tripSelection, std::move(trip), std::move(dives));
    };
    installLogbookSmartScreens(logbook.smartScreens, &root->api(), logbook.session, m_state->selection());
    GlobePageState::Services globe;
    globe.api = &root->api();
    globe.session = [owner] { return owner ? owner->session() : Session(); };
    globe.logbookPrefs = [owner] { return owner ? owner->logbookPrefs() : nullptr; };
    // Guarded because the globe is a child of this host. Children are deleted by the QObject
    // destructor, after members such as m_state, so the globe can still exist when the shell state
    // is gone.
    QPointer<AppShellState> frame(m_state.get());
    globe.reduceMotion = [frame] { return frame && frame->reduceMotion(); };
    installGlobeTimelineScreens(globe, owner);
    globe.openSpecies = [owner] { return openSpeciesFromGlobe(owner); };
    globe.openChat = [owner] { return openChatInboxFromGlobe(owner); };
    m_globe = new GlobePageState(std::move(globe), this);
    m_globe->setSelectionController(m_state->selection());
    connect(root, &PelarvindeAppState::sessionChanged, m_globe, &GlobePageState::sessionReplaced);
    connect(m_state.get(), &AppShellState::reduceMotionChanged, m_globe, &GlobePageState::viewChanged);
    // The desktop's wish for less motion: no spin, no pulse, jumps for turns.
    m_state->setReduceMotion(platform::appearance().prefersReducedMotion());
    // The appearance service is not owned by this host, so the listener is kept for the destructor
    // to remove. The guard covers a change reported once the shell state has gone.
    m_motionListener = platform::appearance().reducedMotionChanged.add([frame](bool reduce) {
        if (frame) frame->setReduceMotion(reduce);
    });
    // Started only now that the selection controller and the wish for less motion are in place.
    m_globe->start();
    // The services are moved in here, so every hook of the logbook has to be installed above this
    // line.
    m_logbook = new LogbookPageState(std::move(logbook), this);
    m_logbook->setGlobe(m_state->selection());
    m_logbook->start();
    // Built after the logbook, which the panel takes along with the shared selection.
    m_panel = makeSelectionPanel(owner, m_logbook, m_state->selection(), this);
    m_globeSearch = makeGlobeSearch(owner, m_state->selection(), this);
    // Another account's recent searches are its own.
    connect(root, &PelarvindeAppState::sessionChanged, m_globeSearch, &GlobeSearchState::reloadRecent);
    // The preferences object is replaced, not just edited, so the logbook must be given the new
    // one, or null when the root state has gone.
    connect(root, &PelarvindeAppState::logbookPrefsChanged, m_logbook,
            [this, owner] { m_logbook->setPrefs(owner ? owner->logbookPrefs() : nullptr); });
    // A join link accepted at the root: the new buddy shows, and its card may merge.
    connect(root, &PelarvindeAppState::buddyJoined, m_logbook, [this, owner] {
        if (!owner) return;
        // The list is loaded again without waiting for the merge proposals, which run on their
        // own.
        m_logbook->buddies()->refresh();
        runDetached(proposeBuddyMerges(&owner->api(), owner->session(), std::nullopt, std::nullopt),
                    "merges after a join link");
    });
    // A join link let the diver into a group: its page opens when the account has groups.
    connect(root, &PelarvindeAppState::groupJoined, this, [owner](const QString &groupId) {
        // An account without groups gets no page. The page receives a function for the session, so
        // it follows later changes while it stays open.
        if (owner && owner->session().groups)
            runDetached(showGroupHomePage(&owner->api(), [owner] { return owner ? owner->session() : Session(); },
                                          groupId),
                        "the group a join link opened");
    });
    // Whatever the session opened goes with it, before the login page shows, and so do the
    // chats' unsent drafts: the next diver at this computer may be on the other end.
    connect(root, &PelarvindeAppState::sessionEnding, this, [] {
        if (AppNavigator *navigator = AppNavigator::current()) navigator->closeAll();
        // Done whether or not there is a navigator to close anything.
        ChatDrafts::instance().clear();
    });
    AppShellState *shell = m_state.get();
    // The shell is captured as a plain pointer, which holds because it is also the sender: once it
    // is gone, the signal cannot arrive.
    const auto followShown = [this, shell] {
        if (m_logbook) m_logbook->setShown(shell->logMode());
    };
    connect(shell, &AppShellState::destinationChanged, m_logbook, followShown);
    // Called once by hand, since destinationChanged tells only of later changes and the logbook
    // has to know its first state too.
    followShown();
    // Unlocks that answers report are celebrated while this signed-in shell lives.
    CelebrationHost::Deps celebrations;
    celebrations.api = &root->api();
    // Read at each use, because the host for celebrations stays through every change of the
    // session.
    celebrations.session = [owner] { return owner ? owner->session() : Session(); };
    celebrations.openMilestones = [owner] { return openMilestonesFromCelebration(owner); };
    m_celebrations = new CelebrationHost(std::move(celebrations), this);
    // Notices are polled while this signed-in shell lives; a new token shows them again.
    NoticeHostState *notices = makeNoticeHost(owner, m_logbook, m_state->selection(), this);
    // May be null when no notice host was made; the connection and the start below are skipped
    // then.
    m_state->setNotices(notices);
    runDetached(platform::registerPushToken(root->session().accessToken.value_or(QString())), "push registration");
    if (notices) {
        connect(root, &PelarvindeAppState::sessionChanged, notices, &NoticeHostState::sessionChanged);
        // Put off to the event loop, so polling begins after this constructor has finished. With
        // notices as the context, nothing runs if it has been deleted by then.
        QTimer::singleShot(0, notices, &NoticeHostState::start);
    }
    // The sequence after sign-in waits until the view is up.
    QTimer::singleShot(0, shell, &AppShellState::shown);

    // The hooks are built anew for each opening, so every entry works with the account of that
    // moment. The result of an entry tells the sheet whether the globe and the logbook have
    // something to reload.
    connect(shell, &AppShellState::moreRequested, this, [this, owner] {
        if (!owner || !m_state) return;
        MoreSheetHooks hooks;
        connectImportSheets(hooks.import, &owner->api(), owner->session());
        QPointer<GlobeSelectionController> selection(m_state->selection());
        hooks.requestReload = [selection] {
            if (selection) selection->requestReload();
        };
        QPointer<AppShellState> shellState(m_state.get());
        hooks.screens[MoreChoice::help] = [shellState]() -> QCoro::Task<bool> {
            // openHelp only starts the help and returns, so the entry finishes at once and reports
            // no change.
            if (shellState) shellState->openHelp();
            co_return false;
        };
        HttpPelarvindeApi *api = &owner->api();
        // One copy shared by the entries below: a session that changes while the sheet is open
        // does not reach them. Entries that take appState read the current one instead.
        const Session session = owner->session();
        hooks.screens[MoreChoice::enterCode] = [api, session] { return enterValidationCode(api, session); };
        hooks.screens[MoreChoice::buddies] = [api, session] { return openBuddiesFromMore(api, session); };
        hooks.screens[MoreChoice::inviteBuddy] = [api, session] { return openJoinCodeFromMore(api, session); };
        // The same figures serve the stats entry and the dashboard, so a dive opens in the same
        // way from both.
        const FiguresHooks figures = figuresHooksOf(owner, selection);
        hooks.screens[MoreChoice::stats] = [api, session, figures] { return openStatsFromMore(api, session, figures); };
        DashboardPageState::Hooks dashboard;
        dashboard.figures = figures;
        QPointer<PelarvindeAppState> dossierOwner(owner);
        // Passes no dossier that is already loading, unlike the personal entry, and asks for the
        // "certs" part.
        dashboard.openCertifications = [dossierOwner]() -> QCoro::Task<bool> {
            return openPersonalFromShell(dossierOwner, nullptr, QStringLiteral("certs"));
        };
        // Inside the dashboard these open the pages directly, without the wrappers that turn a
        // result into "nothing changed" for the more sheet.
        dashboard.openStats = [api, session, figures] { return showStatsPage(api, session, figures); };
        dashboard.openEquipment = [dossierOwner] { return openEquipmentFromShell(dossierOwner); };
        dashboard.openJoinCode = [api, session] { return showJoinQrSheet(api, session); };
        dashboard.openSpecies = [api, session] { return openSpeciesCollection(api, session); };
        hooks.screens[MoreChoice::dashboard] = [api, session, dashboard] {
            return openDashboardFromMore(api, session, dashboard);
        };
        QPointer<PelarvindeAppState> appState(owner);
        hooks.screens[MoreChoice::equipment] = [appState]() -> QCoro::Task<bool> {
            return openEquipmentThenNothing(appState);
        };
        // The dossier starts loading as the sheet opens, while the diver still chooses.
        const std::shared_ptr<PersonalDossierLoad> dossier = PersonalDossierLoad::start(api, session);
        // The closure shares ownership of the load, so it survives until the entry is chosen or
        // the hooks are dropped.
        hooks.screens[MoreChoice::personal] = [appState, dossier]() -> QCoro::Task<bool> {
            return openPersonalFromShell(appState, dossier);
        };
        hooks.screens[MoreChoice::printLog] = [api, session] { return openPrintFromMore(api, session); };
        // The catalogue's editors open empty; a save reloads the globe and the logbook.
        hooks.screens[MoreChoice::newTrip] = [api, session] { return showTripEditorPage(api, session); };
        // The editors' own results are returned unchanged, so closing without a save does not
        // cause a reload.
        hooks.screens[MoreChoice::newCategory] = [api, session] { return showCategoryEditorPage(api, session); };
        hooks.screens[MoreChoice::newOperator] = [api, session] { return showOperatorEditorPage(api, session); };
        hooks.screens[MoreChoice::slideshow] = [api, session] { return openSlideshowFromMore(api, session); };
        hooks.screens[MoreChoice::spotlight] = [] { return openWelcomeDeckFromMore(); };
        QPointer<LogbookPageState> horizonLogbook(m_logbook);
        hooks.screens[MoreChoice::newMedia] = [api, appState] {
            MediaEditorServices editor;
            editor.api = api;
            // The media editor asks for the session each time it needs one, and gets an empty one
            // when the root state has gone.
            editor.session = [appState] { return appState ? appState->session() : Session(); };
            return showMediaEditorPage(std::move(editor));
        };
        hooks.screens[MoreChoice::horizon] = [appState, horizonLogbook, selection] {
            return openHorizonFromMore(appState, horizonLogbook, selection);
        };
        runDetached(showMoreSheet(&owner->api(), owner->session(), std::move(hooks)), "more sheet");
    });
    connect(shell, &AppShellState::accountRequested, this, [this, owner] {
        AppNavigator *navigator = AppNavigator::current();
        // The account sheet is opened on this navigator by reference, so there must be one.
        if (!owner || !m_state || !navigator) return;
        AccountSheetDeps deps = accountSheetDepsOf(*owner);
        deps.openMilestones = [owner] {
            if (owner) runDetached(showMilestonesPage(&owner->api(), owner->session()), "milestones");
        };
        QPointer<AppShellState> intentShell(m_state.get());
        deps.openIntentWizard = [intentShell] {
            if (!intentShell) return;
            // Loaded when the wizard is opened and not when the sheet was, so the diver starts
            // from the answers last stored. Passing false keeps the chosen next step from opening
            // a screen over the account sheet.
            const IntentPrefs stored = IntentStore(intentShell->session().userId.value_or(QString())).load();
            runDetached(intentShell->askIntent(stored, false), "intent wizard");
        };
        QPointer<GlobeSelectionController> selection(m_state->selection());
        deps.requestGlobeReload = [selection] {
            if (selection) selection->requestReload();
        };
        runDetached(showAccountSheet(*navigator, std::move(deps)), "account sheet");
    });
    // The dive editor opens from the new-dive action and from the logbook's rows.
    QPointer<GlobeSelectionController> diveSelection(m_state->selection());
    // The list after the handler names what it can open, which is what offers() and the QML menu
    // go by. The more action is absent because the shell handles it by signal.
    m_state->setActionHandler(
        [owner, diveSelection](ShellAction action) -> QCoro::Task<bool> {
            if (action == ShellAction::newDive) return openNewDiveFromShell(owner, diveSelection);
            if (action == ShellAction::newSite) return openNewSiteFromShell(owner);
            // The only branch that dereferences owner here, so it checks first; the other two hand
            // the guarded pointer on.
            if (action == ShellAction::newBuddy && owner)
                return openNewBuddyFromShell(&owner->api(), owner->session(), diveSelection);
            // Whatever is left, including a new buddy without a root state, gets a task that
            // finishes with false, so the caller can await it like the others.
            return []() -> QCoro::Task<bool> { co_return false; }();
        },
        {ShellAction::newDive, ShellAction::newSite, ShellAction::newBuddy});
    // Guarded because the pages opened below run detached and may still be open when the logbook
    // goes.
    QPointer<LogbookPageState> diveLogbook(m_logbook);
    connect(m_logbook, &LogbookPageState::diveOpenRequested, this,
            [owner, diveLogbook, diveSelection](const QString &diveId, bool readOnly) {
                runDetached(openDiveFromLogbook(owner, diveLogbook, diveSelection, diveId, readOnly),
                            "dive editor");
            });
    // Opening a site and editing one are separate requests, so that the logbook can go straight to
    // the editor without the site page.
    connect(m_logbook, &LogbookPageState::siteOpenRequested, this, [owner, diveLogbook, diveSelection](const QString &siteId) {
        runDetached(openSiteFromLogbook(owner, diveLogbook, diveSelection, siteId), "site page");
    });
    connect(m_logbook, &LogbookPageState::siteEditRequested, this, [owner, diveLogbook, diveSelection](const QString &siteId) {
        runDetached(editSiteFromLogbook(owner, diveLogbook, diveSelection, siteId), "site editor");
    });
}

// Runs before the members and the child objects are deleted. The listener must go now, because the
// appearance service keeps it and outlives this host.
ShellHost::~ShellHost() {
    if (m_motionListener) platform::appearance().reducedMotionChanged.remove(m_motionListener);
    // The banner goes with the shell; the login page's sheets have the whole window.
    if (m_noticeInset > 0)
        if (AppNavigator *navigator = AppNavigator::current()) navigator->setTopInset(0);
}

void ShellHost::setNoticeInset(double inset) {
    // The fuzzy comparison is relative, so next to 0 even the smallest difference would count as a
    // change. Adding 1 to both sides avoids that: 0 against 48 compares 1 with 49 and differs,
    // while 0 against a rounding remainder counts as equal.
    if (qFuzzyCompare(inset + 1, m_noticeInset + 1)) return;
    m_noticeInset = inset;
    // Without a navigator the inset is only remembered here, and listeners are still told.
    if (AppNavigator *navigator = AppNavigator::current()) navigator->setTopInset(inset);
    Q_EMIT noticeInsetChanged();
}

