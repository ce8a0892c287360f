#pragma once

#include "api/records/session.h"
#include "offline/intentstore.h"
#include "platform/clock.h"
#include "root/screenstate.h"
#include "shell/shellnav.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class GlobePageState;
class SelectionPanelState;
class GlobeSearchState;
class GlobeSearchController;
class GlobeSelectionController;
class HttpPelarvindeApi;
class LogbookPageState;
class LogbookPrefs;
class NoticeHostState;
class OfflineBannerModel;
class OfflineEngine;
class RevisionCounter;

// What the signed-in shell is made with.
struct AppShellDeps {
    HttpPelarvindeApi *api = nullptr;
    OfflineEngine *engine = nullptr;
    RevisionCounter *diveListRevision = nullptr;
    // The current session, asked for each time (the root state replaces it).
    std::function<Session()> session;
    std::function<void()> onSignOut;
    std::function<void(Session)> onSession;
    // The resolved UI language's code ("nl" when none).
    std::function<QString()> languageCode;
    // The account's logbook settings, once loaded (null before).
    std::function<LogbookPrefs *()> logbookPrefs;
};

// The frame a signed-in diver sees: the shown destination, the globe's selection and
// search, the actions of the rail and the bars, the keyboard shortcuts, the back action
// and the after-sign-in sequence. Lives from the first signed-in view until the login
// page shows again; a changed session keeps it.
class AppShellState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ShellHost for the signed-in session")
    Q_MOC_INCLUDE("shell/globeselection.h")
    Q_MOC_INCLUDE("shell/offlinebanner.h")
    Q_MOC_INCLUDE("offline/logbookprefs.h")
    Q_MOC_INCLUDE("features/notices/noticehoststate.h")
    Q_PROPERTY(QString destination READ destinationName NOTIFY destinationChanged)
    Q_PROPERTY(bool logMode READ logMode NOTIFY destinationChanged)
    Q_PROPERTY(bool logVisited READ logVisited NOTIFY destinationChanged)
    Q_PROPERTY(bool keepLogbook READ keepLogbook NOTIFY destinationChanged)
    Q_PROPERTY(int logScrollTick READ logScrollTick NOTIFY logScrollTickChanged)
    Q_PROPERTY(bool logbookArmed READ logbookArmed NOTIFY logbookArmedChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(GlobeSelectionController *selection READ selection CONSTANT)
    Q_PROPERTY(GlobeSearchController *search READ search CONSTANT)
    Q_PROPERTY(OfflineBannerModel *banner READ banner CONSTANT)
    // The notices of the signed-in shell: the bell's number and the banner.
    Q_PROPERTY(NoticeHostState *notices READ notices CONSTANT)
    Q_PROPERTY(LogbookPrefs *logbookPrefs READ logbookPrefs NOTIFY logbookPrefsChanged)
    Q_PROPERTY(QString identityName READ identityName NOTIFY sessionChanged)
    Q_PROPERTY(QByteArray identityPhoto READ identityPhoto NOTIFY sessionChanged)
    // The actions of the rail and the bars whose screens exist ("newDive", …; "more" always).
    Q_PROPERTY(QStringList offeredActions READ offeredActions NOTIFY offeredActionsChanged)
public:
    // Until the editors and sheets land, an action opens through this hook; it completes
    // with whether the opened screen saved.
    using ActionHandler = std::function<QCoro::Task<bool>(ShellAction action)>;

    explicit AppShellState(AppShellDeps deps, QObject *parent = nullptr);
    ~AppShellState() override;

    HttpPelarvindeApi *api() const { return m_deps.api; }
    OfflineEngine *engine() const { return m_deps.engine; }
    LogbookPrefs *logbookPrefs() const { return m_deps.logbookPrefs ? m_deps.logbookPrefs() : nullptr; }
    Session session() const { return m_deps.session ? m_deps.session() : Session(); }
    GlobeSelectionController *selection() const { return m_selection.get(); }
    GlobeSearchController *search() const { return m_search.get(); }
    OfflineBannerModel *banner() const { return m_banner.get(); }
    NoticeHostState *notices() const { return m_notices; }
    // Set once by the shell's host before the view is made.
    void setNotices(NoticeHostState *notices) { m_notices = notices; }

    ShellDestination destination() const { return m_destination; }
    QString destinationName() const { return shellDestinationName(m_destination); }
    bool logMode() const { return m_destination == ShellDestination::log; }
    bool logVisited() const { return m_logVisited; }
    bool keepLogbook() const { return m_logVisited || logMode(); }
    int logScrollTick() const { return m_logScrollTick; }
    bool logbookArmed() const { return m_armed; }
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    QString identityName() const;
    // The diver's photo as the session holds it; empty for none.
    QByteArray identityPhoto() const;

    // The creation actions that open a screen, and the handler that opens them; the rail
    // and the bars offer only these.
    void setActionHandler(ActionHandler handler, QList<ShellAction> offered);
    QStringList offeredActions() const;
    bool offers(ShellAction action) const;

    // The view is up: the after-sign-in sequence starts (once). Its opener calls it.
    void shown();
    Q_INVOKABLE void select(const QString &destination);
    void select(ShellDestination destination);
    // An item's action by name ("newDive", "newSite", "newBuddy", "more").
    Q_INVOKABLE void runAction(const QString &action);
    [[nodiscard]] QCoro::Task<> onAction(ShellAction action);
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void openHelp();
    [[nodiscard]] QCoro::Task<> openHelpFlow();
    // Ctrl+K and Command+K: asks the search controller to open; inert until the globe's
    // search bar listens to it.
    Q_INVOKABLE void openGlobeSearch();
    // Escape: clears the globe selection.
    Q_INVOKABLE void clearSelection();
    // The back action: clears a selection, else asks whether to leave the application.
    Q_INVOKABLE void back();
    // True when it handled the back action itself (a selection was set).
    [[nodiscard]] QCoro::Task<bool> handleBack();
    Q_INVOKABLE void signOut();

    [[nodiscard]] QCoro::Task<> afterLoginGates();
    // The intent wizard; a finished one also sends the log level and, when asked, opens
    // the chosen next step.
    [[nodiscard]] QCoro::Task<> askIntent(IntentPrefs initial, bool actOnNext);
    // Over the globe destination; a finished tour is remembered for the account.
    [[nodiscard]] QCoro::Task<> runCoachTour();

Q_SIGNALS:
    void destinationChanged();
    void logScrollTickChanged();
    void logbookArmedChanged();
    void reduceMotionChanged();
    void sessionChanged();
    void logbookPrefsChanged();
    void offeredActionsChanged();
    // The seams to the sheets built elsewhere: the more sheet and the account sheet.
    void moreRequested();
    void accountRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateArming();
    void sendLogLevel(const QString &level);
    void takeTourRequest();
    void setArmed(bool armed);

    AppShellDeps m_deps;
    std::unique_ptr<GlobeSelectionController> m_selection;
    std::unique_ptr<GlobeSearchController> m_search;
    std::unique_ptr<OfflineBannerModel> m_banner;
    NoticeHostState *m_notices = nullptr; // a child of the shell's host
    ActionHandler m_actionHandler;
    QList<ShellAction> m_offered;
    ShellDestination m_destination = ShellDestination::globe;
    bool m_logVisited = false;
    int m_logScrollTick = 0;
    bool m_reduceMotion = false;
    bool m_armed = true;
    bool m_arm = false;
    bool m_gatesStarted = false;
    bool m_touring = false;
    platform::ClockTimer m_armTimer;
};

// Builds the shell's state for the root state's signed-in session, in QML:
// ShellHost { id: host } AppShell { state: host.state }.
class ShellHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("features/logbook/logbookpagestate.h")
    Q_MOC_INCLUDE("features/globe/globepagestate.h")
    Q_PROPERTY(AppShellState *state READ state CONSTANT)
    Q_PROPERTY(LogbookPageState *logbook READ logbook CONSTANT)
    Q_PROPERTY(GlobePageState *globe READ globe CONSTANT)
    Q_MOC_INCLUDE("features/globe/panel/selectionpanelstate.h")
    Q_MOC_INCLUDE("features/globe/search/globesearchstate.h")
    Q_PROPERTY(SelectionPanelState *panel READ panel CONSTANT)
    Q_PROPERTY(GlobeSearchState *globeSearch READ globeSearch CONSTANT)
    // How much of the window's top the notice banner holds while it shows, set by the view
    // that draws it: the navigator keeps its sheets and dialogs below.
    Q_PROPERTY(double noticeInset READ noticeInset WRITE setNoticeInset NOTIFY noticeInsetChanged)
public:
    explicit ShellHost(QObject *parent = nullptr);
    ~ShellHost() override;
    AppShellState *state() const { return m_state.get(); }
    // The logbook page's state, made with the shell and kept while it lives.
    LogbookPageState *logbook() const { return m_logbook; }
    // The globe home screen's state, made with the shell.
    GlobePageState *globe() const { return m_globe; }
    // The selection panel beside the globe and the search of the header.
    SelectionPanelState *panel() const { return m_panel; }
    GlobeSearchState *globeSearch() const { return m_globeSearch; }
    double noticeInset() const { return m_noticeInset; }
    void setNoticeInset(double inset);

Q_SIGNALS:
    void noticeInsetChanged();

private:
    std::unique_ptr<AppShellState> m_state;
    LogbookPageState *m_logbook = nullptr; // a child of the host
    GlobePageState *m_globe = nullptr;     // a child of the host
    SelectionPanelState *m_panel = nullptr;      // a child of the host
    GlobeSearchState *m_globeSearch = nullptr;   // a child of the host
    int m_motionListener = 0;
    double m_noticeInset = 0;
    QObject *m_celebrations = nullptr;     // a child of the host: it lives with the signed-in shell
};
