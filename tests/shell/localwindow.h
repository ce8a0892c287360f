#pragma once

#include "../localservice/servicerunner.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "settlerequests.h"
#include "taskwait.h"
#include "theme/apptheme.h"
#include "theme/themecontroller.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace testing {

// The application's own window and root state against the real service program with
// its demo account, driven as a user would: by key, mouse and keyboard.
struct LocalWindow {
    LocalWindow() = default;
    ~LocalWindow() {
        if (!state) return;
        await(state->sessionWritesDone());
        // A list load still on its way would resume into a root that is gone.
        settleRequests();
    }

    // Starts the service and the window up to the login page; false with the reason in `failure`.
    bool start() {
        if (!service.start(0, {QStringLiteral("--seed-demo")})) return fail(service.output());
        const auto demo = QRegularExpression(QStringLiteral("demo account: (\\S+) password: (\\S+)"))
                              .match(service.output());
        if (!demo.hasMatch()) return fail(service.output());
        email = demo.captured(1);
        password = demo.captured(2);
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        options.videoCacheFolder = videos.path();
        state = std::make_unique<PelarvindeAppState>(std::move(options));
        engine = std::make_unique<QQmlApplicationEngine>();
        AppTheme::useThemeController(*engine, state->theme());
        if (!loadRootView(*engine)) return fail(QStringLiteral("the root view did not load"));
        state->start();
        if (!waitFor([this] { return shown("login-page"); }, 15'000)) return fail(QStringLiteral("no login page"));
        window()->requestActivate();
        return QTest::qWaitForWindowActive(window()) || fail(QStringLiteral("the window is not active"));
    }

    // With PELARVINDE_SHOTS=DIR: the window as it stands, light and dark.
    void shoot(const QString &name) {
        const QString dir = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (dir.isEmpty()) return;
        const auto before = state->theme()->mode();
        for (const auto mode : {ThemeController::Mode::Light, ThemeController::Mode::Dark}) {
            state->theme()->setMode(mode);
            QTest::qWait(300);
            window()->grabWindow().save(QStringLiteral("%1/%2-%3.png")
                                            .arg(dir, name,
                                                 mode == ThemeController::Mode::Light ? QStringLiteral("light")
                                                                                      : QStringLiteral("dark")));
        }
        state->theme()->setMode(before);
        QTest::qWait(100);
    }

    bool fail(const QString &why) {
        failure = why;
        return false;
    }

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(engine->rootObjects().value(0)); }
    // The keyed item anywhere in the window, popups included.
    QQuickItem *find(const QString &key) const {
        QQuickWindow *shownWindow = window();
        return shownWindow ? findKeyedItem(shownWindow->contentItem(), key) : nullptr;
    }
    // On screen: itself and every parent visible, with a size.
    bool shown(const QString &key) const {
        const QQuickItem *item = find(key);
        return item && item->isVisible() && item->width() > 0 && item->height() > 0;
    }
    // A dialog of the root view (a popup, not an item) that is open.
    bool dialogShown(const QString &key) const {
        const QObject *dialog = engine->rootObjects().value(0)->findChild<QObject *>(key);
        return dialog && dialog->property("visible").toBool();
    }
    QString text(const QString &key) const {
        const QQuickItem *item = find(key);
        return item ? item->property("text").toString() : QString();
    }
    bool click(const QString &key) {
        QQuickItem *item = find(key);
        if (!item || !item->isVisible() || !item->isEnabled()) return false;
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }
    void typeText(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }
    void press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(window(), Qt::Key(key));
            QTest::qWait(30);
        }
    }
    static bool waitFor(const std::function<bool()> &condition, int limitMs = 10'000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > limitMs) return false;
            QTest::qWait(20);
        }
        return true;
    }
    bool waitForShown(const QString &key, int limitMs = 10'000) {
        return waitFor([this, key] { return shown(key); }, limitMs);
    }

    // Signs the demo account in by typing into the login form, which opens with the
    // address field focused, and waits for the shell.
    bool signIn() {
        if (!waitFor([this] { return focusedKey() == QLatin1String("email-field"); }))
            return fail(QStringLiteral("the address field has no focus but ") + focusedKey());
        typeText(email);
        press(Qt::Key_Return);
        if (focusedKey() != QLatin1String("password-field")) return fail(QStringLiteral("Enter did not move on"));
        typeText(password);
        press(Qt::Key_Return);
        if (!waitForShown(QStringLiteral("app-shell"), 15'000)) return fail(QStringLiteral("no shell"));
        // The demo account's first run on this computer: its deck is put aside.
        if (waitForShown(QStringLiteral("spotlight-page"), 1'000)) {
            QQuickItem *skip = find(QStringLiteral("spotlight-skip"));
            if (!skip) return fail(QStringLiteral("no skip on the deck"));
            skip->forceActiveFocus();
            press(Qt::Key_Space);
            if (!waitFor([this] { return !find(QStringLiteral("spotlight-page")); })) return fail(QStringLiteral("deck stayed"));
        }
        return true;
    }

    // The key of the item with the active focus, or of its nearest keyed parent.
    QString focusedKey() const {
        for (QQuickItem *item = window()->activeFocusItem(); item; item = item->parentItem())
            if (!item->objectName().isEmpty()) return item->objectName();
        return QString();
    }

    // Opens the logbook destination and waits for its rows.
    QObject *openLogbook() {
        if (!waitForShown(QStringLiteral("nav-log")) || !click(QStringLiteral("nav-log"))) return nullptr;
        if (!waitForShown(QStringLiteral("logbook-page"), 15'000)) return nullptr;
        platform.clock.advanceMs(1000); // the logbook shows once the globe band has settled
        QObject *logbook = find(QStringLiteral("logbook-page"))->property("state").value<QObject *>();
        if (!logbook) return nullptr;
        if (!waitFor([logbook] { return logbook->property("diveCount").toInt() > 0; }, 15'000)) return nullptr;
        if (!waitFor([logbook] { return !logbook->property("loading").toBool(); })) return nullptr;
        return logbook;
    }

    FakePlatform platform;
    LocalService service;
    QTemporaryDir videos;
    QString email;
    QString password;
    QString failure;
    std::unique_ptr<PelarvindeAppState> state;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

} // namespace testing
