// Logging a dive while the service has stalled, as a diver on a boat would: the service
// program is stopped (SIGSTOP), so it takes connections and never answers. The editor
// still offers the diver's own site, closes at once on save and the logbook lists the dive
// with its site and number; once the service runs again the dive is sent by itself, the
// banner goes and the service holds it exactly once.
#include "../localservice/servicerunner.h"
#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "taskwait.h"
#include "testregistry.h"
#include "theme/apptheme.h"
#include "theme/themecontroller.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <signal.h>

using namespace testing;

namespace offlinelogging {

const QString kBoatEmail = QStringLiteral("boat@example.org");
const QString kBoatPassword = QStringLiteral("coral-reef-2024!");

// The application's window, driven by control keys; every wait lets the application's
// clock follow the time that passes.
struct Window {
    QQmlApplicationEngine &engine;
    FakePlatform &platform;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(engine.rootObjects().value(0)); }
    QQuickItem *find(const QString &key) const {
        QQuickWindow *w = window();
        return w ? findKeyedItem(w->contentItem(), key) : nullptr;
    }
    QQuickItem *shown(const QString &key) const {
        QQuickItem *item = find(key);
        if (!item || item->width() <= 0 || item->height() <= 0) return nullptr;
        for (const QQuickItem *at = item; at; at = at->parentItem())
            if (!at->isVisible() || at->opacity() <= 0) return nullptr;
        return item;
    }
    bool waitFor(const std::function<bool()> &condition, int limitMs = 15'000) const {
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
    bool waitShown(const QString &key, int limitMs = 15'000) const {
        return waitFor([&] { return shown(key) != nullptr; }, limitMs);
    }
    bool click(const QString &key) const {
        QQuickItem *item = shown(key);
        if (!item || !item->isEnabled()) return false;
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }
    bool press(const QString &key) const {
        QQuickItem *item = shown(key);
        if (!item || !item->isEnabled()) return false;
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        return true;
    }
    bool type(const QString &key, const QString &text) const {
        QQuickItem *item = shown(key);
        if (!item || !item->isEnabled()) return false;
        item->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, c, Qt::NoModifier);
        return true;
    }
    // Every text shown at or under the keyed item, one a line.
    QString texts(const QString &key) const {
        QStringList lines;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible()) return;
            const QVariant text = item->property("text");
            if (text.isValid() && !text.toString().isEmpty()) lines << text.toString();
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        if (QQuickItem *item = shown(key)) collect(item);
        return lines.join(QLatin1Char('\n'));
    }
    // With PELARVINDE_SHOTS_DIR set: the window light and dark.
    void shoot(PelarvindeAppState &state, const QString &name) const {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        for (const auto mode : {ThemeController::Mode::Light, ThemeController::Mode::Dark}) {
            state.theme()->setMode(mode);
            QTest::qWait(500);
            window()->grabWindow().save(QDir(folder).filePath(name + (mode == ThemeController::Mode::Light
                                                                          ? QStringLiteral("-light.png")
                                                                          : QStringLiteral("-dark.png"))));
        }
        state.theme()->setMode(ThemeController::Mode::Light);
    }
};

// Stops the service program as a stalled network would, and lets it run again however
// the test ends, so that it can be stopped for good.
struct Stall {
    qint64 pid;
    bool stopped = false;
    void begin() { stopped = ::kill(pid_t(pid), SIGSTOP) == 0; }
    void end() {
        if (stopped) ::kill(pid_t(pid), SIGCONT);
        stopped = false;
    }
    ~Stall() { end(); }
};

} // namespace offlinelogging

class OfflineLoggingJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aDiveLoggedWhileTheServiceStallsIsListedAtOnceAndSentWhenItRunsAgain() {
        FakePlatform platform;
        // Today, so that yesterday's dive comes before the one logged now.
        platform.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        LocalService service;
        QVERIFY2(service.start(), qPrintable(service.output()));
        const QString token = signUp(service, offlinelogging::kBoatEmail, offlinelogging::kBoatPassword);
        // This computer took the account through its first run before.
        const QString userId = QString::fromUtf8(
            rawRequest("GET", QUrl(service.baseUrl() + QStringLiteral("/me")), {}, bearer(token)).body)
                                   .section(QStringLiteral("\"id\":\""), 1)
                                   .section(QLatin1Char('"'), 0, 0);
        QVERIFY(!userId.isEmpty());
        platform.preferences.setValue(QStringLiteral("spotlight_seen_build_") + userId, 1);
        platform.preferences.setValue(QStringLiteral("intent_wizard_done_") + userId, true);
        QVERIFY(!token.isEmpty());

        // The diver's own site, and yesterday's dive there.
        HttpPelarvindeApi::Options behind;
        behind.baseUrl = service.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, behind);
        NewSite site;
        site.name = QStringLiteral("Den Osse");
        site.countryCode = QStringLiteral("NL");
        const QString siteId = await(api.createSite(token, site)).id;
        DiveDraft yesterday;
        yesterday.startedAt = Instant::fromMsecs(platform.clock.nowMs() - 24 * 3600 * 1000);
        yesterday.durationS = 50 * 60;
        yesterday.maxDepthM = 16.0;
        yesterday.siteId = siteId;
        yesterday.number = 1;
        const QString firstId = await(api.createDive(token, yesterday, WriteRoute::direct)).id;

        QTemporaryDir videos;
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        options.videoCacheFolder = videos.path();
        PelarvindeAppState state(std::move(options));
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        offlinelogging::Window ui{engine, platform};
        QVERIFY(ui.window());
        ui.window()->resize(1400, 900);
        state.start();
        QVERIFY(ui.waitShown(QStringLiteral("login-page")));
        state.signInWithPassword(offlinelogging::kBoatEmail, offlinelogging::kBoatPassword);
        QVERIFY(ui.waitShown(QStringLiteral("app-shell")));

        // The logbook, as the diver saw it before leaving the harbour.
        QVERIFY(ui.waitShown(QStringLiteral("nav-log")));
        QVERIFY(ui.click(QStringLiteral("nav-log")));
        QVERIFY(ui.waitShown(QStringLiteral("logbook-page")));
        QVERIFY(ui.waitShown(QStringLiteral("logbook-dive-") + firstId));
        QVERIFY(ui.waitFor([&] { return !state.engine().cachedSiteRows().isEmpty(); }));

        offlinelogging::Stall stall{service.processId()};
        stall.begin();
        QVERIFY(stall.stopped);

        // The editor offers the site the diver dived yesterday, and the number this dive gets.
        QVERIFY(ui.click(QStringLiteral("nav-new-dive")));
        QVERIFY(ui.waitShown(QStringLiteral("dive-site")));
        QVERIFY2(
            // The line's first figure is the number; the date after it may hold a 2 as well.
            ui.waitFor(
                [&] {
                    static const QRegularExpression numberTwo(QStringLiteral("^\\D*2(\\D|$)"));
                    return numberTwo.match(ui.texts(QStringLiteral("dive-number"))).hasMatch();
                },
                10'000),
            qPrintable(ui.texts(QStringLiteral("dive-number")) + QStringLiteral(" cached %1 link %2")
                                                                     .arg(state.engine().cachedDives().size())
                                                                     .arg(int(state.engine().link()))));
        QVERIFY(ui.type(QStringLiteral("dive-depth"), QStringLiteral("14")));
        QVERIFY(ui.type(QStringLiteral("dive-duration"), QStringLiteral("45")));
        const auto answerQuestions = [&] {
            for (const char *answer : {"dive-who-solo", "after-save-sign-skip", "adopt-invite-skip"})
                if (ui.click(QString::fromLatin1(answer))) QTest::qWait(50);
        };

        // A site typed anew needs the service: the editor says so plainly and stays open.
        QVERIFY(ui.type(QStringLiteral("dive-site"), QStringLiteral("Nieuwe Stek")));
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QVERIFY(ui.press(QStringLiteral("dive-save")));
        const QString needsService = QStringLiteral(
            "A new dive site can only be added while the service can be reached. Choose one of your own "
            "sites, or keep this dive open and save it once the connection is back.");
        QVERIFY2(ui.waitFor(
                     [&] {
                         answerQuestions();
                         return ui.texts(QStringLiteral("dive-save-error")) == needsService;
                     },
                     10'000),
                 qPrintable(ui.texts(QStringLiteral("dive-save-error"))));
        QVERIFY(ui.shown(QStringLiteral("new-dive-page")));

        // One of the diver's own sites instead, from what the device last loaded.
        QVERIFY(ui.shown(QStringLiteral("dive-site")));
        ui.shown(QStringLiteral("dive-site"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.window(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(ui.type(QStringLiteral("dive-site"), QStringLiteral("Den O")));
        const QString hit = QStringLiteral("dive-site-hit-") + siteId;
        QVERIFY2(ui.waitShown(hit, 10'000), qPrintable(ui.texts(QStringLiteral("dive-place-view"))));
        QVERIFY(ui.press(hit));

        // Saved: the editor closes as it does online, not after minutes of "Working…".
        QElapsedTimer saving;
        saving.start();
        QVERIFY(ui.press(QStringLiteral("dive-save")));
        const bool closed = ui.waitFor(
            [&] {
                answerQuestions();
                return !ui.shown(QStringLiteral("new-dive-page"));
            },
            10'000);
        QVERIFY2(closed, qPrintable(ui.texts(QStringLiteral("dive-save-error"))));
        QVERIFY2(saving.elapsed() < 5'000, qPrintable(QString::number(saving.elapsed())));

        // Listed at once with its site, marked as waiting, under a banner that says so.
        QString queuedId;
        for (const DiveListItem &row : state.engine().cachedDives())
            if (row.pending) queuedId = row.id;
        QVERIFY(!queuedId.isEmpty());
        QVERIFY(ui.waitShown(QStringLiteral("logbook-dive-") + queuedId, 5'000));
        const QStringList lines =
            ui.texts(QStringLiteral("logbook-dive-") + queuedId).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("Den Osse")), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.filter(QStringLiteral("#2 · ")).size() == 1, qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(ui.shown(QStringLiteral("logbook-pending-") + queuedId));
        QVERIFY(ui.waitFor([&] {
            return ui.texts(QStringLiteral("offline-banner-text")) ==
                   QStringLiteral("Not connected — 1 waiting to send");
        }));
        ui.shoot(state, QStringLiteral("offline-logging-stalled"));

        // Closing the window now asks first, and says what still waits.
        ui.window()->close();
        QVERIFY(ui.waitShown(QStringLiteral("exit-app-waiting")));
        QCOMPARE(
            ui.texts(QStringLiteral("exit-app-waiting")),
            QStringLiteral("1 change has not been sent yet. It stays on this device and is sent as soon as "
                           "Pelarvinde reaches the server again."));
        QVERIFY(ui.click(QStringLiteral("exit-app-cancel")));
        QVERIFY(ui.waitFor([&] { return !ui.shown(QStringLiteral("exit-app-dialog")); }));
        QVERIFY(ui.window()->isVisible());

        // The service runs again: the dive goes by itself, and the banner with it, by the next
        // probe at the latest, which comes at most 15 s after the last one.
        stall.end();
        QElapsedTimer back;
        back.start();
        QVERIFY2(ui.waitFor(
                     [&] {
                         return !ui.shown(QStringLiteral("offline-banner-text")) &&
                                ui.shown(QStringLiteral("logbook-dive-") + queuedId) &&
                                !ui.shown(QStringLiteral("logbook-pending-") + queuedId);
                     },
                     30'000),
                 qPrintable(ui.texts(QStringLiteral("offline-banner-text")) + QLatin1Char('|') +
                            ui.texts(QStringLiteral("logbook-dive-") + queuedId)));
        QVERIFY2(back.elapsed() < 30'000, qPrintable(QString::number(back.elapsed())));
        ui.shoot(state, QStringLiteral("offline-logging-sent"));

        const DiveListResult held = await(api.listDives(token, DiveListQuery{20, 0, false, {}}));
        QCOMPARE(held.total, 2);
        QStringList ids;
        for (const DiveListItem &row : held.items)
            ids << row.id;
        QVERIFY(ids.contains(queuedId));
        for (const DiveListItem &row : held.items)
            if (row.id == queuedId) {
                QCOMPARE(row.siteId.value_or(QString()), siteId);
                QCOMPARE(row.number.value_or(0), 2);
            }

        state.signOut();
        QVERIFY(ui.waitShown(QStringLiteral("login-page")));
        await(state.sessionWritesDone());
    }
};

PELARVINDE_TEST(OfflineLoggingJourney)
#include "tst_offlinelogging.moc"
