// The whole round of logging a dive through the application's own window against the
// local service: sign in, open the new-dive editor from the shell's rail, give it a site,
// a buddy, two photos and the profile of the bundled example dump, save, find it in the
// logbook and open it again with its profile chart.
#include "../localservice/servicerunner.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "taskwait.h"
#include "settlerequests.h"
#include "testregistry.h"
#include "theme/apptheme.h"
#include "theme/themecontroller.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

// The application's window, driven by its control keys.
struct WindowDriver {
    QQmlApplicationEngine &engine;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(engine.rootObjects().value(0)); }
    QQuickItem *find(const QString &key) const {
        QQuickWindow *w = window();
        return w ? findKeyedItem(w->contentItem(), key) : nullptr;
    }
    // Visible on screen with a size, all its parents visible too.
    QQuickItem *shown(const QString &key) const {
        QQuickItem *item = find(key);
        if (!item || item->width() <= 0 || item->height() <= 0) return nullptr;
        for (const QQuickItem *at = item; at; at = at->parentItem())
            if (!at->isVisible() || at->opacity() <= 0) return nullptr;
        return item;
    }
    bool waitShown(const QString &key, int limitMs = 15'000) const {
        QElapsedTimer timer;
        timer.start();
        while (!shown(key)) {
            if (timer.elapsed() > limitMs) return false;
            QTest::qWait(20);
        }
        return true;
    }
    bool waitGone(const QString &key, int limitMs = 15'000) const {
        QElapsedTimer timer;
        timer.start();
        while (shown(key)) {
            if (timer.elapsed() > limitMs) return false;
            QTest::qWait(20);
        }
        return true;
    }
    // A mouse click on the middle of a shown, enabled control.
    bool click(const QString &key) const {
        QQuickItem *item = shown(key);
        if (!item || !item->isEnabled()) return false;
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }
    // A control that may lie outside the scrolled part of its page: focused and pressed.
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
    QString focusedKey() const {
        for (QQuickItem *at = window()->activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty()) return at->objectName();
        return {};
    }
};

QString writeWindowPhoto(const QTemporaryDir &dir, const QString &name, QColor colour) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

// With PELARVINDE_SHOTS_DIR set: the window light and dark, large and small.
void shootWindow(QQuickWindow *window, PelarvindeAppState &state, const QString &name) {
    const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QSize before = window->size();
    for (const auto mode : {ThemeController::Mode::Light, ThemeController::Mode::Dark}) {
        state.theme()->setMode(mode);
        for (const QSize size : {QSize(1400, 900), QSize(900, 700)}) {
            window->resize(size);
            QTest::qWait(700);
            window->grabWindow().save(
                QDir(folder).filePath(QStringLiteral("%1-%2-%3x%4.png")
                                          .arg(name, mode == ThemeController::Mode::Light ? "light" : "dark")
                                          .arg(size.width())
                                          .arg(size.height())));
        }
    }
    state.theme()->setMode(ThemeController::Mode::Light);
    window->resize(before);
    QTest::qWait(300);
}

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logsADiveThroughTheWindowAndReopensIt() {
        FakePlatform platform;
        LocalService service;
        QVERIFY2(service.start(), qPrintable(service.output()));
        const QString email = QStringLiteral("window@example.org");
        const QString token = signUp(service, email);
        QVERIFY(!token.isEmpty());

        QTemporaryDir files;
        const QString reefPhoto = writeWindowPhoto(files, QStringLiteral("reef.png"), QColor(20, 90, 160));
        const QString turtlePhoto =
            writeWindowPhoto(files, QStringLiteral("turtle.png"), QColor(40, 150, 90));
        QVERIFY(!reefPhoto.isEmpty() && !turtlePhoto.isEmpty());

        QTemporaryDir videos;
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        options.videoCacheFolder = videos.path();
        PelarvindeAppState state(std::move(options));
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        WindowDriver ui{engine};
        QVERIFY(ui.window());
        // The default size shows the bottom bar; the rail needs a wide window.
        ui.window()->resize(1400, 900);
        state.start();
        QVERIFY(ui.waitShown(QStringLiteral("login-page")));

        state.signInWithPassword(email, QStringLiteral("coral-reef-2024!"));
        QVERIFY(ui.waitShown(QStringLiteral("app-shell")));
        QVERIFY(ui.waitShown(QStringLiteral("shell-rail")));
        // A new account's first-run deck: put aside.
        if (ui.waitShown(QStringLiteral("spotlight-page"), 2'000)) {
            QVERIFY(ui.click(QStringLiteral("spotlight-skip")));
            QVERIFY(ui.waitGone(QStringLiteral("spotlight-page")));
        }

        // A new dive from the rail.
        QVERIFY(ui.waitShown(QStringLiteral("nav-new-dive")));
        QVERIFY(ui.click(QStringLiteral("nav-new-dive")));
        QVERIFY(ui.waitShown(QStringLiteral("new-dive-page")));
        QVERIFY(ui.waitShown(QStringLiteral("dive-site")));
        QTest::qWait(300);

        // The profile file is offered at the professional level.
        QVERIFY(ui.click(QStringLiteral("dive-level-explorer")));
        QVERIFY(ui.type(QStringLiteral("dive-site"), QStringLiteral("Blue Hole")));
        QVERIFY(ui.type(QStringLiteral("dive-depth"), QStringLiteral("18")));
        QVERIFY(ui.type(QStringLiteral("dive-duration"), QStringLiteral("40")));
        QVERIFY(ui.type(QStringLiteral("dive-buddy"), QStringLiteral("Mira Vos")));
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QVERIFY(ui.waitShown(QStringLiteral("extra-buddy-fields")));

        // Two photos through the file dialog.
        platform.fileDialogs.nextOpen << QStringList{reefPhoto, turtlePhoto};
        QVERIFY(ui.press(QStringLiteral("dive-add-media")));
        QTRY_VERIFY_WITH_TIMEOUT(ui.find(QStringLiteral("dive-add-media")) &&
                                     ui.find(QStringLiteral("dive-add-media"))->property("text").toString() ==
                                         QStringLiteral("2/6"),
                                 15'000);

        // The bundled example dump as the dive's profile: one of its two dives is chosen.
        platform.fileDialogs.nextOpen
            << QStringList{QStringLiteral(PELARVINDE_FIXTURES "/two-dives.libdc.json")};
        QVERIFY(ui.press(QStringLiteral("dive-profile-file")));
        QVERIFY(ui.waitShown(QStringLiteral("import-pick")));
        QVERIFY(ui.waitShown(QStringLiteral("import-pick-0")));
        QTest::qWait(300);
        // The first dive may come chosen already; a click would take it away again.
        if (!ui.find(QStringLiteral("import-pick-confirm"))->isEnabled())
            QVERIFY(ui.click(QStringLiteral("import-pick-0")));
        QTRY_VERIFY(ui.find(QStringLiteral("import-pick-confirm"))->isEnabled());
        QVERIFY(ui.click(QStringLiteral("import-pick-confirm")));
        // What the diver typed differs from the dump: the typed values stay.
        if (ui.waitShown(QStringLiteral("import-diff-dialog"), 5'000))
            QVERIFY(ui.click(QStringLiteral("import-diff-empty")));
        QVERIFY(ui.waitShown(QStringLiteral("dive-profile-chart")));

        // Saved: the after-save questions are answered as they come, until the page closes.
        QVERIFY(ui.press(QStringLiteral("dive-save")));
        QElapsedTimer saving;
        saving.start();
        while (ui.shown(QStringLiteral("new-dive-page"))) {
            QObject *editor = ui.find(QStringLiteral("new-dive-page"))->property("state").value<QObject *>();
            QVERIFY2(saving.elapsed() < 30'000,
                     qPrintable(ui.focusedKey() + QStringLiteral(" / ") +
                                editor->property("saveCheck").value<QObject *>()->property("key").toString() + QStringLiteral(" / ") +
                                editor->property("message").toString()));
            for (const char *answer : {"dive-who-buddy", "dive-who-solo", "after-save-sign-skip",
                                       "adopt-invite-skip", "buddy-share-cancel"})
                if (ui.click(QString::fromLatin1(answer))) QTest::qWait(200);
            QTest::qWait(50);
        }

        // The service holds the dive with its site, buddy, photos and profile.
        HttpPelarvindeApi::Options apiOptions;
        apiOptions.baseUrl = service.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, apiOptions);
        const DiveListResult dives = await(api.listDives(token, DiveListQuery{20, 0, false, {}}));
        QCOMPARE(dives.total, 1);
        const QString diveId = dives.items.first().id;
        QTRY_COMPARE_WITH_TIMEOUT(await(api.listDiveMedia(token, diveId)).size(), qsizetype(2), 15'000);
        QCOMPARE(await(api.listDiveProfiles(token, diveId)).size(), qsizetype(1));
        const nlohmann::ordered_json stored = await(api.getDive(token, diveId)).source.get();
        QVERIFY2(!stored.value("site_id", std::string()).empty(), stored.dump().c_str());

        // The first dive and its first photo are milestones: each celebration is closed in turn.
        QVERIFY(ui.waitShown(QStringLiteral("milestone-celebration")));
        for (int shown = 0; shown < 5 && ui.waitShown(QStringLiteral("milestone-celebration"), 1'500); ++shown) {
            QVERIFY(ui.click(QStringLiteral("milestone-celebration-ok")));
            QTest::qWait(400);
        }
        QVERIFY(ui.waitGone(QStringLiteral("milestone-celebration")));

        // Found in the logbook and opened again, with its profile chart.
        QVERIFY(ui.waitShown(QStringLiteral("nav-log")));
        QTest::qWait(300);
        QVERIFY(ui.click(QStringLiteral("nav-log")));
        platform.clock.advanceMs(1000); // the logbook shows once the globe band has settled
        QVERIFY(ui.waitShown(QStringLiteral("logbook-page")));
        const QString rowKey = QStringLiteral("logbook-dive-") + diveId;
        QVERIFY(ui.waitShown(rowKey));
        QTest::qWait(300);
        // Under a loaded machine the list may still settle under the first click.
        bool opened = false;
        for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
            ui.click(rowKey);
            opened = ui.waitShown(QStringLiteral("edit-dive-page"), 6000);
        }
        QVERIFY(opened);
        QObject *reopened = ui.find(QStringLiteral("edit-dive-page"))->property("state").value<QObject *>();
        QVERIFY(reopened);
        // The page's timers run on the platform's clock, which moves only when told.
        QElapsedTimer loading;
        loading.start();
        while (reopened->property("loading").toBool() || reopened->property("listsLoading").toBool()) {
            QVERIFY2(loading.elapsed() < 20'000,
                     qPrintable(QStringLiteral("loading %1 lists %2 message %3")
                                    .arg(reopened->property("loading").toBool())
                                    .arg(reopened->property("listsLoading").toBool())
                                    .arg(reopened->property("message").toString())));
            platform.clock.advanceMs(100);
            QTest::qWait(20);
        }
        QVERIFY(ui.waitShown(QStringLiteral("dive-profile-chart")));
        const QObject *profile =
            ui.find(QStringLiteral("dive-profile-group"))->property("profile").value<QObject *>();
        QVERIFY(profile);
        QCOMPARE(profile->property("profileCount").toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(ui.find(QStringLiteral("dive-add-media"))->property("text").toString(),
                                  QStringLiteral("2/6"), 15'000);
        QCOMPARE(ui.find(QStringLiteral("dive-site"))->property("text").toString(),
                 QStringLiteral("Blue Hole"));
        QCOMPARE(ui.find(QStringLiteral("dive-buddy"))->property("text").toString(),
                 QStringLiteral("Mira Vos"));
        QTest::qWait(500);
        shootWindow(ui.window(), state, QStringLiteral("editor-window-reopened"));

        QVERIFY(ui.click(QStringLiteral("new-dive-close")));
        QVERIFY(ui.waitGone(QStringLiteral("edit-dive-page")));
        state.signOut();
        QVERIFY(ui.waitShown(QStringLiteral("login-page")));
        await(state.sessionWritesDone());
        // A load still on its way would resume into a root that is gone.
        settleRequests();
    }
};

PELARVINDE_TEST(EditorWindowTest)
#include "tst_editorwindow.moc"
