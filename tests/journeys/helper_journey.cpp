/*
 * Drives the whole application in a journey test the way a person would, against a service running
 * locally. A journey starts the service, prepares accounts, dives and buddies through its own API
 * client, launches the application and then finds controls by their object name to click, press or
 * type into them. Nearly all of that rests on waitFor, which runs the event loop and moves the
 * fake clock along with real time. Helpers that fail return false or something empty and leave the
 * reason in m_problem, which why() hands to the test. Quitting and launching again within one
 * Journey keeps the platform and the service.
 */
#include "journey.h"

#include "accessibilitywalk.h"
#include "api/httppelarvindeapi.h"
#include "api/sitewrites.h"
#include "apprun.h"
#include "framewait.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "taskwait.h"
#include "theme/themecontroller.h"
#include "widgets/map/tileservices.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace journeys {

namespace {

// An item counts as on screen when it has a size and neither it nor an ancestor is hidden or fully
// transparent. Position is not looked at: a row scrolled out of view still passes, which is why
// click() scrolls first.
bool onScreen(const QQuickItem *item) {
    if (!item || item->width() <= 0 || item->height() <= 0) return false;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() <= 0) return false;
    return true;
}

// Popups draw in the window's overlay, under the content item too.
void collectKeyed(QQuickItem *item, const QString &prefix, QStringList &keys) {
    if (!item) return;
    // A match does not end the descent, so keyed items inside a keyed item are listed too, parents
    // before children.
    if (!item->objectName().isEmpty() && item->objectName().startsWith(prefix) && onScreen(item))
        keys << item->objectName();
    for (QQuickItem *child : item->childItems())
        collectKeyed(child, prefix, keys);
}

void collectTexts(QQuickItem *item, QList<QPair<QPointF, QString>> &texts) {
    // A hidden or transparent item ends the descent, as its children are not drawn either.
    if (!item || !item->isVisible() || item->opacity() <= 0) return;
    // A text item, or a QML type made from one (the style layer's PelarText).
    bool isText = false;
    // The chain of meta objects is walked because a QML type derived from a text has a generated
    // class name of its own; the Qt class appears only among its ancestors. The prefix comparison
    // also accepts longer names that begin the same way.
    for (const QMetaObject *meta = item->metaObject(); meta && !isText; meta = meta->superClass())
        isText = QByteArray(meta->className()).startsWith("QQuickText") ||
                 QByteArray(meta->className()).startsWith("QQuickLabel");
    if (isText) {
        const QString text = item->property("text").toString();
        if (!text.trimmed().isEmpty() && item->width() > 0)
            texts << qMakePair(item->mapToScene(QPointF(0, 0)), text);
    }
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

// The texts shown cut short: elided, spilling past their own width, or cut by the nearest
// ancestor that clips. Written beside the pictures, so the lists of two scales or two window
// sizes can be set side by side.
void collectCutTexts(QQuickItem *item, QStringList &cuts) {
    if (!item || !item->isVisible() || item->opacity() <= 0) return;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString().simplified();
        if (!text.isEmpty() && item->width() > 0 && item->height() > 0) {
            QString key;
            // Names the text by its own object name or, failing that, by that of the nearest named
            // ancestor; it stays empty if none has one.
            for (const QQuickItem *at = item; at && key.isEmpty(); at = at->parentItem())
                key = at->objectName();
            QStringList how;
            if (item->property("truncated").toBool()) how << QStringLiteral("elided");
            const qreal spill = item->property("contentWidth").toReal() - item->width();
            // Up to one pixel is taken for rounding. A content width of 120.4 in an item 100 wide
            // is reported as "spills 20".
            if (spill > 1) how << QStringLiteral("spills %1").arg(qRound(spill));
            // Uses the larger of the item's width and its content width, so that text running out
            // of its item is also measured against the clipping ancestor.
            const QRectF drawn =
                item->mapRectToScene(QRectF(0, 0, std::max(item->width(), item->property("contentWidth").toReal()),
                                            item->height()));
            // A list scrolls its rows past its top and bottom edges: only a side cuts them.
            for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
                if (!at->clip()) continue;
                const QRectF box = at->mapRectToScene(at->boundingRect());
                const bool scrolls = at->inherits("QQuickFlickable");
                // One pixel of tolerance again: in a box from 0 to 100, text that ends at 100.8
                // passes and text that ends at 130 is cut.
                const bool side = drawn.left() < box.left() - 1 || drawn.right() > box.right() + 1;
                const bool end = drawn.top() < box.top() - 1 || drawn.bottom() > box.bottom() + 1;
                // A text wholly outside the box is not reported, as it is scrolled away and not
                // shown cut short.
                if (drawn.intersects(box) && (side || (end && !scrolls)))
                    how << QStringLiteral("cut by %1").arg(at->objectName().isEmpty()
                                                                 ? QString::fromLatin1(at->metaObject()->className())
                                                                 : at->objectName());
                // The search ends at the first ancestor that clips; clips further out are not
                // examined.
                break;
            }
            if (!how.isEmpty())
                cuts << QStringLiteral("%1 | %2 | %3").arg(key, text.left(60), how.join(QStringLiteral(", ")));
        }
    }
    for (QQuickItem *child : item->childItems())
        collectCutTexts(child, cuts);
}

} // namespace

Journey::Journey()
    : m_videos(std::make_unique<QTemporaryDir>()) {
    // The application's clock starts at the time the service reads, and follows it.
    platform.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
    // A diver of metric habits; a journey about units switches them itself.
    platform.locale = platform::FixedLocale(QStringLiteral("en_GB"), true);
}

// The order matters: pending session writes are awaited while the state still exists, then the
// application goes, then the API client, and the service they talk to stops last.
Journey::~Journey() {
    if (m_app) {
        testing::await(m_app->state().sessionWritesDone());
        quit();
    }
    m_api.reset();
    service.stop();
}

// Passes port 0, where restartService passes the port in use. On failure the service's own output
// becomes part of the problem text.
bool Journey::startService(const QStringList &options) {
    if (service.start(0, options)) return true;
    m_problem = QStringLiteral("the local service did not start: ") + service.output();
    return false;
}

// Returns the first two lines of the account file the service writes, or an empty list with the
// reason in m_problem. The map's tile addresses are turned to the local service as well, so a
// launch that follows uses them.
QStringList Journey::startDemoService() {
    if (!startService({QStringLiteral("--seed-demo")})) return {};
    tileservices::setServiceBases(service.baseUrl(), service.baseUrl());
    QFile account(service.dataDir() + QStringLiteral("/demo-account.txt"));
    const QStringList lines = account.open(QIODevice::ReadOnly)
                                  ? QString::fromUtf8(account.readAll()).split(QLatin1Char('\n'))
                                  : QStringList();
    if (lines.size() >= 2 && !lines[0].isEmpty()) return lines.mid(0, 2);
    m_problem = QStringLiteral("the demo account was not written");
    return {};
}

void Journey::stopService() {
    service.stop();
}

// Takes the same port again, because a running application and the client in api() keep the base
// URL they were built with.
bool Journey::restartService() {
    if (service.start(service.port())) return true;
    m_problem = QStringLiteral("the local service did not start again: ") + service.output();
    return false;
}

// Returns the account's access token, or an empty string when the sign-up failed. With
// `firstRunDone` it also looks up the user's id, as the preferences that silence the first run
// carry that id in their names.
QString Journey::createAccount(const QString &email, bool firstRunDone) {
    const QString token = testing::signUp(service, email, kPassword);
    if (token.isEmpty()) m_problem = QStringLiteral("no account for ") + email;
    if (token.isEmpty() || !firstRunDone) return token;
    // A diver who went through the first run on this computer before: no deck, no wizard.
    const testing::RawAnswer me =
        testing::rawRequest("GET", QUrl(service.baseUrl() + QStringLiteral("/me")), {}, testing::bearer(token));
    // Takes the first "id" in the answer's text. The pattern allows no space after the colon, so
    // it depends on the service writing compact JSON.
    static const QRegularExpression idPattern(QStringLiteral("\"id\":\"([^\"]+)\""));
    const QString userId = idPattern.match(QString::fromUtf8(me.body)).captured(1);
    if (!userId.isEmpty()) {
        platform.preferences.setValue(QStringLiteral("spotlight_seen_build_") + userId, 1);
        platform.preferences.setValue(QStringLiteral("intent_wizard_done_") + userId, true);
    }
    return token;
}

QString Journey::createDive(const QString &token, double maxDepthM, int minutes, const QStringList &buddyIds,
                            int daysAgo, const QString &siteId) {
    DiveDraft draft;
    if (!siteId.isEmpty()) draft.siteId = siteId;
    draft.buddyIds = buddyIds;
    // The cast to qint64 comes first so that the whole product is computed in 64 bits: 30 days are
    // 2,592,000,000 ms, more than an int holds. With `daysAgo` 0 the dive starts now by the system
    // clock, not by the fake one.
    draft.startedAt =
        Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() - qint64(daysAgo) * 24 * 3600 * 1000);
    draft.durationS = minutes * 60;
    draft.maxDepthM = maxDepthM;
    // An exception from the API, such as a refused request, becomes an empty id plus a problem
    // text, so a journey can check the result in one line. createSite and createBuddy do the same.
    try {
        return testing::await(api().createDive(token, draft)).id;
    } catch (const std::exception &e) {
        m_problem = QStringLiteral("no dive: ") + QString::fromUtf8(e.what());
        return {};
    }
}

QString Journey::createSite(const QString &token, const QString &name) {
    NewSite site;
    site.name = name;
    try {
        return testing::await(api().createSite(token, site)).id;
    } catch (const std::exception &e) {
        m_problem = QStringLiteral("no site: ") + QString::fromUtf8(e.what());
        return {};
    }
}

QString Journey::createBuddy(const QString &token, const QString &name) {
    BuddyFields card;
    card.name = name;
    try {
        return testing::await(api().createBuddy(token, card)).id;
    } catch (const std::exception &e) {
        m_problem = QStringLiteral("no buddy: ") + QString::fromUtf8(e.what());
        return {};
    }
}

// Plays both sides: the owner of `token` sends the invitation for the buddy card, then the other
// account accepts it.
bool Journey::linkBuddy(const QString &token, const QString &buddyId, const QString &otherToken,
                        const QString &otherEmail) {
    try {
        testing::await(api().inviteBuddy(token, otherEmail, buddyId));
        // Accepts the first link in the other account's list and returns, so that account should
        // have no older link when this is called. An empty list falls through to the message
        // below.
        for (const BuddyLinkItem &link : testing::await(api().listBuddyLinks(otherToken))) {
            testing::await(api().acceptBuddyLink(otherToken, link.id));
            return true;
        }
        m_problem = QStringLiteral("the link did not reach ") + otherEmail;
    } catch (const std::exception &e) {
        m_problem = QStringLiteral("no link: ") + QString::fromUtf8(e.what());
    }
    return false;
}

// Unlike the helpers that create things, this one lets an exception reach the caller.
QList<DiveListItem> Journey::dives(const QString &token) {
    return testing::await(api().listDives(token, DiveListQuery{200, 0, false, {}})).items;
}

// Starts the application, ending a previous run first. The platform with its preferences and the
// video cache folder belong to the Journey and outlive the run, so a second launch behaves like a
// restart on the same computer. Returns true once the login page or the signed-in shell is on
// screen.
bool Journey::launch(QSize windowSize) {
    quit();
    // The display's pointer rests at its middle, where a window's content would take it as
    // a hand resting on whatever lands there (a logbook row fetches its dive ahead). A
    // person starts with the pointer aside; a journey moves it only by its clicks.
    if (QScreen *screen = QGuiApplication::primaryScreen()) QCursor::setPos(screen, screen->geometry().bottomRight());
    PelarvindeAppState::Options options;
    options.api.baseUrl = service.baseUrl();
    options.videoCacheFolder = m_videos->path();
    m_app = std::make_unique<AppRun>(std::move(options));
    if (!m_app->loaded() || !window()) {
        m_problem = QStringLiteral("the root view did not load");
        return false;
    }
    // With PELARVINDE_SHOTS_SIZE=WxH no journey's window is larger than that, as on a screen
    // of that size: its pictures show the smaller window, and a journey that asks for a
    // narrower one still gets it.
    const QStringList asked = qEnvironmentVariable("PELARVINDE_SHOTS_SIZE").split(QLatin1Char('x'));
    // An unset variable splits into a single part and is ignored. Each side is limited separately:
    // with 1280x800 a window of 1400x900 becomes 1280x800, and one of 400x900 becomes 400x800.
    if (asked.size() == 2 && asked[0].toInt() > 0 && asked[1].toInt() > 0)
        windowSize = windowSize.boundedTo(QSize(asked[0].toInt(), asked[1].toInt()));
    window()->resize(windowSize);
    // As a window manager does for a window that opens: it takes the keyboard, which
    // window shortcuts need.
    window()->requestActivate();
    // The result is not checked: if the window is not active within 5 s, the journey goes on.
    QTest::qWaitForWindowActive(window(), 5000);
    return waitFor(
        [this] { return isShown(QStringLiteral("login-page")) || isShown(QStringLiteral("app-shell")); });
}

// Does nothing when no application runs, so launch() and the destructor may call it freely.
// Objects given to deleteLater would otherwise wait for the next event loop run and could outlast
// the application they belong to, hence the flush.
void Journey::quit() {
    if (!m_app) return;
    if (QQuickWindow *w = window()) w->hide();
    m_app.reset();
    testing::flushDeferredDeletes();
}

// Valid only between a successful launch() and quit(); there is no check for a missing application
// here.
PelarvindeAppState &Journey::state() const {
    return m_app->state();
}

QQuickWindow *Journey::window() const {
    return m_app ? m_app->window() : nullptr;
}

// The journey's own client, apart from the one the application uses. It is built at the first call
// with the service's address at that moment, so the service has to be started before.
HttpPelarvindeApi &Journey::api() {
    if (!m_api) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = service.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
    }
    return *m_api;
}

// Finds hidden items too; shown() adds the check for visibility. Gives null when no window is
// open.
QQuickItem *Journey::find(const QString &key) const {
    QQuickWindow *w = window();
    return w ? testing::findKeyedItem(w->contentItem(), key) : nullptr;
}

QQuickItem *Journey::shown(const QString &key) const {
    QQuickItem *item = find(key);
    return onScreen(item) ? item : nullptr;
}

QQuickItem *Journey::findIn(const QString &parentKey, const QString &key) const {
    return testing::findKeyedItem(find(parentKey), key);
}

QString Journey::text(const QString &key) const {
    QQuickItem *item = find(key);
    return item ? item->property("text").toString() : QString();
}

QString Journey::shownText(const QString &key) const {
    QList<QPair<QPointF, QString>> texts;
    collectTexts(shown(key), texts);
    // Puts the texts into reading order. Heights are rounded so that a fraction of a pixel does
    // not split a row: texts at (80, 10.2) and (10, 10.4) both lie at height 10, so x decides and
    // the second comes first.
    std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) {
        return qRound(a.first.y()) != qRound(b.first.y()) ? a.first.y() < b.first.y()
                                                          : a.first.x() < b.first.x();
    });
    QStringList lines;
    for (const auto &[at, text] : texts)
        lines << text;
    return lines.join(QLatin1Char('\n'));
}

QString Journey::focusedKey() const {
    QQuickWindow *w = window();
    // The item with the focus is often an unnamed inner part of a control, so the nearest named
    // ancestor is reported.
    for (QQuickItem *at = w ? w->activeFocusItem() : nullptr; at; at = at->parentItem())
        if (!at->objectName().isEmpty()) return at->objectName();
    return {};
}

// The Tab path is stored and logged before the faults are judged, so it is available for a failing
// screen as well. Faults that unlistedAccessibilityFaults filters out do not fail the journey.
bool Journey::accessible(const QString &screen, int tabPresses) {
    const testing::AccessibilityWalk walk = testing::walkAccessibility(window(), tabPresses);
    m_tabPaths.insert(screen, walk.tabPath);
    qInfo().noquote() << "Tab on" << screen << "stops at:" << walk.tabPath.join(QStringLiteral(", "));
    const QStringList faults = testing::unlistedAccessibilityFaults(screen, walk.faults);
    if (faults.isEmpty()) return true;
    m_problem = screen + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    return false;
}

QStringList Journey::shownKeys(const QString &prefix) const {
    QStringList keys;
    if (QQuickWindow *w = window()) collectKeyed(w->contentItem(), prefix, keys);
    // Repeated items may share one object name, and each name is listed once.
    keys.removeDuplicates();
    return keys;
}

// The base of the other waits. The application reads the fake clock, so it is advanced by the time
// that really passed: if qWait(20) took 23 ms, the clock moves by 23. Outside this function and
// passTime() it stands still after the start. The condition is tested before the limit, so it is
// asked at least once, even with a limit of 0.
bool Journey::waitFor(const std::function<bool()> &condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QTest::qWait(20);
        const qint64 now = timer.elapsed();
        platform.clock.advanceMs(now - last);
        last = now;
    }
    return true;
}

bool Journey::waitShown(const QString &key, int limitMs) {
    if (waitFor([&] { return isShown(key); }, limitMs)) return true;
    m_problem = key + QStringLiteral(" did not show; the focus is on ") + focusedKey();
    return false;
}

// An item that does not exist counts as gone, just like a hidden one.
bool Journey::waitGone(const QString &key, int limitMs) {
    if (waitFor([&] { return !isShown(key); }, limitMs)) return true;
    m_problem = key + QStringLiteral(" did not go");
    return false;
}

// Confirms milestone sheets one after another and returns their titles in order. It ends when no
// sheet has appeared for `settleMs`, so a call takes at least that long unless a step fails; the
// limit of 20 keeps a sheet that returns endlessly from holding up the test.
QStringList Journey::acknowledgeMilestones(int settleMs) {
    QStringList titles;
    const QString sheet = QStringLiteral("milestone-celebration");
    while (waitFor([&] { return isShown(sheet); }, settleMs) && titles.size() < 20) {
        const QString title = text(QStringLiteral("celebration-title"));
        titles << title;
        if (!press(QStringLiteral("milestone-celebration-ok"))) break;
        // Gone, or the next one already in its place.
        const QPointer<QQuickItem> before = shown(sheet);
        // A changed pointer means that the next sheet has taken the place of this one. If the old
        // item was deleted, the QPointer is null, and a new sheet differs from that too.
        if (!waitFor([&] { return !isShown(sheet) || shown(sheet) != before.data(); }, 15'000)) break;
    }
    return titles;
}

// The first sighting sets the position, then ten polls in a row have to find the same one. At 20
// ms per poll that is about 200 ms of rest; a single move starts the count again.
bool Journey::waitSteady(const QString &key, int limitMs) {
    QPointF last(-1, -1);
    int steady = 0;
    const bool still = waitFor(
        [&] {
            QQuickItem *item = shown(key);
            if (!item) return false;
            const QPointF at = item->mapToScene(QPointF(0, 0));
            steady = at == last ? steady + 1 : 0;
            last = at;
            return steady >= 10;
        },
        limitMs);
    if (!still) m_problem = key + QStringLiteral(" did not come to rest on screen");
    return still;
}

void Journey::wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    // Goes through waitFor so that the fake clock moves too. The extra second keeps the limit from
    // ending the wait before the condition does.
    waitFor([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// Jumps the fake clock without waiting that long, then lets the event loop run briefly so that
// whatever the jump made due can happen.
void Journey::passTime(qint64 ms) {
    platform.clock.advanceMs(ms);
    QTest::qWait(20);
}

QQuickItem *Journey::actionable(const QString &key) {
    // What the user acts on appears with the screen's transitions: it is waited for a moment.
    QQuickItem *item = nullptr;
    waitFor(
        [&] {
            // Looked up afresh at each poll, because a transition may replace the item; a pointer
            // kept from before could dangle.
            item = shown(key);
            return item && item->isEnabled();
        },
        5'000);
    if (!item || !item->isEnabled()) {
        // Tells a control that is there but disabled from one that is not on screen: shown() has
        // left null in the second case.
        m_problem = key + (item ? QStringLiteral(" is disabled") : QStringLiteral(" is not shown")) +
                    QStringLiteral("; the focus is on ") + focusedKey();
        return nullptr;
    }
    return item;
}

void Journey::scrollToShow(QQuickItem *item) {
    const QRectF view(QPointF(0, 0), window()->size());
    // Goes from the innermost flickable outwards. The item's place is computed anew for each,
    // since scrolling an inner one has already moved it.
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable")) continue;
        auto *content = at->property("contentItem").value<QQuickItem *>();
        if (!content) continue;
        const QRectF shownArea = at->mapRectToScene(at->boundingRect()).intersected(view);
        const QRectF place = item->mapRectToScene(item->boundingRect());
        // Nothing is scrolled when the middle of the item is visible, as click() aims at the
        // middle. A flickable that lies outside the window altogether cannot help and is passed
        // over.
        if (shownArea.isEmpty() || shownArea.contains(place.center())) continue;
        // The flickable's visible height within the window, in its own units.
        const qreal visible =
            at->mapFromScene(shownArea.bottomLeft()).y() - at->mapFromScene(shownArea.topLeft()).y();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, at->property("contentHeight").toReal() - visible);
        // How far the window's edge cuts into the top of the flickable; 0 when its top is visible.
        const qreal lead = at->mapFromScene(shownArea.topLeft()).y();
        // Brings the item to the middle of the visible part, within the range that can be
        // scrolled. With top 900, lead 0, 600 visible, an item 40 high and content of 2000: 900 -
        // 0 - 280 = 620, which lies within 0 to 1400. An item near the start gives a negative
        // value and is held at 0.
        at->setProperty("contentY", std::clamp<qreal>(top - lead - (visible - item->height()) / 2, 0, most));
    }
}

bool Journey::click(const QString &key) {
    QQuickItem *item = actionable(key);
    if (!item) return false;
    // A hand scrolls to a control below the fold before it clicks, as a small window has more.
    scrollToShow(item);
    // A hand clicks what the window has drawn: a control that has just appeared is only
    // laid out by the next frame, and before that it may lie on top of its neighbour.
    testing::FrameCounter drawn(window());
    window()->update();
    drawn.wait(200);
    // Events ran while the frame was awaited, so the item may have been replaced or disabled; it
    // is looked up again and its place is read after the layout.
    item = actionable(key);
    if (!item) return false;
    QTest::mouseClick(window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

// The keyboard's way to a control: focus as if by Tab, then Space. No position is involved, so
// unlike click() it needs neither scrolling nor a drawn frame.
bool Journey::press(const QString &key) {
    QQuickItem *item = actionable(key);
    if (!item) return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Space);
    return true;
}

bool Journey::openMore(By by) {
    const QString rail = QStringLiteral("nav-more");
    const QString top = QStringLiteral("top-more");
    // The window's layout decides which of the two buttons exists, so either will do; if both are
    // shown, the rail's is taken.
    if (!waitFor([&] { return isShown(rail) || isShown(top); })) {
        m_problem = QStringLiteral("neither nav-more nor top-more is shown; the focus is on ") + focusedKey();
        return false;
    }
    const QString more = isShown(rail) ? rail : top;
    if (!(by == By::Mouse ? click(more) : press(more))) return false;
    if (waitShown(QStringLiteral("more-sheet"))) return true;
    m_problem = more + QStringLiteral(" did not open the more sheet; the focus is on ") + focusedKey();
    return false;
}

// Keeps what the field already holds; retype() clears it first.
bool Journey::type(const QString &key, const QString &text) {
    QQuickItem *item = actionable(key);
    if (!item) return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    typeText(text);
    return true;
}

bool Journey::retype(const QString &key, const QString &text) {
    QQuickItem *item = actionable(key);
    if (!item) return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    // Selects everything and deletes it as a user would, so the field's own handlers for editing
    // run.
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Backspace);
    typeText(text);
    return true;
}

void Journey::key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window(), Qt::Key(key), modifiers);
}

// Sends each character as the event's text with an unknown key code, so letters without a key
// constant, such as accented ones, arrive as well. The text goes to whatever has the focus.
void Journey::typeText(const QString &text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, c, Qt::NoModifier);
}

// Fills in the form and submits it with Return. It expects the login page and ends with the shell
// on screen and the first-run deck dismissed.
bool Journey::signIn(const QString &email, const QString &password) {
    if (!waitShown(QStringLiteral("login-page"))) return false;
    if (!retype(QStringLiteral("email-field"), email)) return false;
    if (!retype(QStringLiteral("password-field"), password)) return false;
    key(Qt::Key_Return);
    if (waitShown(QStringLiteral("app-shell"), 20'000)) {
        // An account this computer has not seen gets the first-run deck: put aside.
        if (waitShown(QStringLiteral("spotlight-page"), 3'000)) {
            if (!press(QStringLiteral("spotlight-skip"))) return false;
            if (!waitGone(QStringLiteral("spotlight-page"))) return false;
        }
        // When no deck came, the wait for it has left its message in m_problem although the
        // sign-in succeeded. The text therefore means something only after a helper has failed.
        return true;
    }
    // Replaces the general message of the wait with the error the login page shows, which names
    // the cause more closely.
    m_problem = QStringLiteral("not signed in: ") + text(QStringLiteral("login-error"));
    return false;
}

bool Journey::signOut() {
    // The way to the sign-out entry depends on the layout: the profile button if it is shown,
    // otherwise the identity at the top.
    const QString identity = isShown(QStringLiteral("view-profile")) ? QStringLiteral("view-profile")
                                                                     : QStringLiteral("top-identity");
    if (!waitShown(identity) || !press(identity)) return false;
    if (!waitShown(QStringLiteral("more-sign-out")) || !press(QStringLiteral("more-sign-out"))) return false;
    return waitShown(QStringLiteral("login-page"), 20'000);
}

bool Journey::openLogbook() {
    if (!waitShown(QStringLiteral("nav-log")) || !click(QStringLiteral("nav-log"))) return false;
    // The logbook shows once the globe band above it has settled.
    const bool settled = waitFor([this] {
        QQuickItem *slot = shown(QStringLiteral("logbook-slot"));
        // shown() is already satisfied by a slot that has begun to fade in; full opacity marks the
        // end of the transition.
        return slot && slot->opacity() == 1.0;
    });
    if (!settled) {
        m_problem = QStringLiteral("the logbook did not show");
        return false;
    }
    return waitShown(QStringLiteral("logbook-page"));
}

// A row may still move while the list fills or lays itself out, and a click would then land on its
// neighbour; so it has to come to rest too.
bool Journey::waitRow(const QString &diveId) {
    const QString row = QStringLiteral("logbook-dive-") + diveId;
    return waitShown(row, 20'000) && waitSteady(row);
}

bool Journey::waitEditorLoaded() {
    // The edit page has to be on screen already when this is called. If it is not, the new-dive
    // page is awaited.
    const QString page = isShown(QStringLiteral("edit-dive-page")) ? QStringLiteral("edit-dive-page")
                                                                   : QStringLiteral("new-dive-page");
    if (!waitShown(page)) return false;
    QObject *editor = find(page)->property("state").value<QObject *>();
    const bool loaded =
        editor && waitFor([&] {
            return !editor->property("loading").toBool() && !editor->property("listsLoading").toBool();
        });
    if (!loaded)
        m_problem = page + QStringLiteral(" did not load: ") +
                    (editor ? editor->property("message").toString() : QStringLiteral("no state"));
    return loaded;
}

bool Journey::saveDive() {
    // The page is determined before saving, as afterwards it may be gone and could not be told
    // from the other one.
    const QString page = isShown(QStringLiteral("edit-dive-page")) ? QStringLiteral("edit-dive-page")
                                                                   : QStringLiteral("new-dive-page");
    if (!press(QStringLiteral("dive-save"))) return false;
    const bool closed = waitFor(
        [&] {
            // Saving may be followed by questions, one after another and not in each case. Every
            // poll answers those on screen, and the wait ends when the editor is hidden. A
            // sharing, signing or invitation question is skipped or cancelled.
            for (const char *answer : {"dive-who-buddy", "dive-who-solo", "after-save-sign-skip",
                                       "adopt-invite-skip", "buddy-share-cancel"})
                if (isShown(QString::fromLatin1(answer))) click(QString::fromLatin1(answer));
            return !isShown(page);
        },
        30'000);
    if (!closed) {
        QObject *editor = find(page) ? find(page)->property("state").value<QObject *>() : nullptr;
        m_problem = QStringLiteral("the editor did not close after saving: ") +
                    (editor ? editor->property("message").toString() : QString()) +
                    QStringLiteral(" / focus on ") + focusedKey();
    }
    return closed;
}

// Takes pictures only if PELARVINDE_SHOTS names a folder; otherwise a journey runs without the
// waits. It saves one picture in the light and one in the dark theme.
void Journey::shoot(const QString &name) {
    const QString dir = qEnvironmentVariable("PELARVINDE_SHOTS");
    if (dir.isEmpty() || !window()) return;
    QDir().mkpath(dir);
    ThemeController *theme = state().theme();
    const auto before = theme->mode();
    for (const auto mode : {ThemeController::Mode::Light, ThemeController::Mode::Dark}) {
        theme->setMode(mode);
        // Gives the change of colours time to finish, so that the picture does not show a mixture
        // of both themes.
        wait(400);
        window()->grabWindow().save(QDir(dir).filePath(QStringLiteral("journey-%1-%2.png")
                                                           .arg(name, mode == ThemeController::Mode::Light
                                                                          ? QStringLiteral("light")
                                                                          : QStringLiteral("dark"))));
    }
    // The journey's own theme returns before the cut texts are collected, so that list is made
    // once and not per theme.
    theme->setMode(before);
    wait(200);
    QStringList cuts;
    collectCutTexts(window()->contentItem(), cuts);
    QFile list(QDir(dir).filePath(QStringLiteral("journey-%1-cut.txt").arg(name)));
    // Truncate replaces the list of an earlier run. Without cut texts the file holds a single line
    // break, which differs from a missing file.
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        list.write(cuts.join(QLatin1Char('\n')).toUtf8() + '\n');
}

const char *Journey::why() const {
    // The bytes are kept in a member because the returned pointer has to outlive this call, for
    // instance as the message of QVERIFY2. It is valid until the next call of why() or the end of
    // the Journey.
    const_cast<Journey *>(this)->m_why = m_problem.toUtf8();
    return m_why.constData();
}

} // namespace journeys
