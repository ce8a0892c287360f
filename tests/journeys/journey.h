#pragma once

#include "../localservice/servicerunner.h"
#include "api/records/divelistitem.h"
#include "fakeplatform.h"

#include <QHash>
#include <QPointF>
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AppRun;
class HttpPelarvindeApi;
class PelarvindeAppState;
class QQuickWindow;
class QTemporaryDir;

namespace journeys {

inline const QString kPassword = QStringLiteral("coral-reef-2024!");

// A person at the application's window: the local service program on an ephemeral port
// with a data folder of its own, and the application made as the entry point makes it,
// with in-memory platform services where the host registers the desktop's. The window is
// driven by control keys, the mouse and the keyboard. The application's clock follows the
// time that passes while the journey waits, and moves ahead when the journey says so.
class Journey {
public:
    Journey();
    ~Journey();
    Journey(const Journey &) = delete;
    Journey &operator=(const Journey &) = delete;

    // Starts the service; false (with its output in `problem()`) when it does not answer.
    // With the service program's options, when any ("--terms-version", "2").
    bool startService(const QStringList &options = {});
    // Starts the service with its demo account, the maps drawn from it; the account's
    // address and password, or nothing (with the reason in `problem()`).
    QStringList startDemoService();
    // Stops the service as a lost network would, and starts it again on the same port
    // with the same data.
    void stopService();
    bool restartService();
    // An account registered and confirmed behind the window; its access token, or empty.
    // Unless told otherwise, this computer has taken it through the first run already.
    QString createAccount(const QString &email, bool firstRunDone = true);
    // A dive logged behind the window, some days ago: its id, or empty.
    QString createDive(const QString &token, double maxDepthM, int minutes, const QStringList &buddyIds = {},
                       int daysAgo = 1, const QString &siteId = QString());
    // A dive site of the account's: its id, or empty.
    QString createSite(const QString &token, const QString &name);
    // A buddy card of the account's: its id, or empty.
    QString createBuddy(const QString &token, const QString &name);
    // Ties the account's buddy card to the other account, which accepts the link.
    bool linkBuddy(const QString &token, const QString &buddyId, const QString &otherToken,
                   const QString &otherEmail);
    // The account's dives as the service holds them.
    QList<DiveListItem> dives(const QString &token);

    // Starts the application and shows its window; true once the login page or the
    // shell shows. Again after `quit()`: the run that follows finds what the last one kept.
    bool launch(QSize windowSize = QSize(1400, 900));
    void quit();
    AppRun &app() const { return *m_app; }
    PelarvindeAppState &state() const;
    QQuickWindow *window() const;
    // A client of its own, for what a journey checks behind the window.
    HttpPelarvindeApi &api();

    // The keyed item anywhere in the window, popups included; null when none.
    QQuickItem *find(const QString &key) const;
    // The keyed item at or under the other keyed item; null when none.
    QQuickItem *findIn(const QString &parentKey, const QString &key) const;
    // The keyed item when it is on screen: it and its parents visible, with a size.
    QQuickItem *shown(const QString &key) const;
    bool isShown(const QString &key) const { return shown(key) != nullptr; }
    QString text(const QString &key) const;
    // Every text shown at or under the keyed item, in reading order, one a line.
    QString shownText(const QString &key) const;
    // The key of the item holding the keyboard focus, or of its nearest keyed parent.
    QString focusedKey() const;
    // The objects of the keyed items shown whose keys start so.
    QStringList shownKeys(const QString &prefix) const;

    // Runs the window until the condition holds; false after the limit.
    bool waitFor(const std::function<bool()> &condition, int limitMs = 15'000);
    bool waitShown(const QString &key, int limitMs = 15'000);
    bool waitGone(const QString &key, int limitMs = 15'000);
    // Waits until the keyed item has come to rest on screen (a list scrolled, a sheet slid in).
    bool waitSteady(const QString &key, int limitMs = 15'000);
    void wait(int ms);
    // Moves the application's clock ahead, as time passing while nobody looks.
    void passTime(qint64 ms);

    // These act on a control once it is shown and enabled, waiting a moment for it.
    // A mouse click on the middle of the control, scrolled into the window first when it lies
    // below the fold, as a hand would with the wheel.
    bool click(const QString &key);
    enum class By { Keyboard, Mouse };
    // Focuses the control and presses it with the space bar, wherever it is scrolled to.
    bool press(const QString &key);
    // Focuses the control and types the text, one key press a character.
    bool type(const QString &key, const QString &text);
    // Focuses the field, empties it and types the text.
    bool retype(const QString &key, const QString &text);
    // Presses a key on whatever holds the focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void typeText(const QString &text);

    // From the login page: the address and password typed, Enter pressed; true once the
    // shell shows.
    bool signIn(const QString &email, const QString &password = kPassword);
    // Through the account sheet's sign-out; true once the login page shows.
    bool signOut();
    // Opens the more sheet from whichever control the shell shows for it: the rail's, or the
    // top bar's in a narrow window; true once the sheet shows.
    bool openMore(By by = By::Keyboard);
    // Opens the logbook from the shell's navigation; true once its list shows.
    bool openLogbook();
    // The logbook row of the dive, once it has come to rest on screen.
    bool waitRow(const QString &diveId);
    // The open dive editor once it has loaded the dive and its lists.
    bool waitEditorLoaded();
    // Saves the open dive editor and answers its after-save questions by skipping them;
    // true once the editor has closed.
    bool saveDive();
    // Closes with "Nice!" each milestone celebration that shows within a moment, one after
    // the other; gives the codes' titles in the order they showed.
    QStringList acknowledgeMilestones(int settleMs = 1'500);

    // Walks what a screen reader and the Tab key meet on the screen as it shows now; true
    // when the walk finds nothing beyond what the reviewed allowlist lets pass for `screen`,
    // otherwise the faults are in `problem()`. The Tab stops are kept per screen.
    bool accessible(const QString &screen, int tabPresses = 60);
    QStringList tabPath(const QString &screen) const { return m_tabPaths.value(screen); }

    // With PELARVINDE_SHOTS=DIR: the window as it is now, light and dark, and the texts it
    // shows cut short (journey-NAME-cut.txt, one "key | text | how" a line).
    void shoot(const QString &name);
    // What went wrong last, for a failure's message.
    QString problem() const { return m_problem; }
    const char *why() const;

    testing::FakePlatform platform;
    testing::LocalService service;

private:
    QQuickItem *actionable(const QString &key);
    void scrollToShow(QQuickItem *item);

    std::unique_ptr<QTemporaryDir> m_videos;
    std::unique_ptr<AppRun> m_app;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_problem;
    QByteArray m_why;
    QHash<QString, QStringList> m_tabPaths;
};

} // namespace journeys
