// Renders the root view in a window of the given size and appearance and saves a picture of
// it, for looking at the screens while building them. The scene puts the root state in one
// of the situations the window shows (signed-out when none is given).
//   viewshot OUT.png WIDTH HEIGHT light|dark
//   [restoring|signed-out|signed-in|expiry|join|reset|soft-update|forced-update|
//    shell|shell-log|shell-exit]
#include "offline/offlineengine.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "shell/appexit.h"
#include "shell/appshellstate.h"
#include "theme/apptheme.h"
#include "theme/bundledfonts.h"
#include "theme/themecontroller.h"
#include "updates/clientupdate.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

Session sampleSession() {
    Session s;
    s.accessToken = QStringLiteral("sample");
    s.email = QStringLiteral("ana@example.org");
    s.firstName = QStringLiteral("Ana");
    s.lastName = QStringLiteral("Vos");
    s.userId = QStringLiteral("viewshot");
    return s;
}

// The signed-in shell: on the globe, in the logbook with the offline banner, or asking
// whether to leave.
void stageShell(QQmlApplicationEngine &engine, PelarvindeAppState &state, const QString &scene) {
    QObject *view = engine.rootObjects().value(0)->findChild<QObject *>(QStringLiteral("app-shell"));
    auto *shell = view ? qobject_cast<AppShellState *>(view->property("state").value<QObject *>()) : nullptr;
    if (!shell) return;
    // Pictures of the settled layout, not of an animation on its way.
    shell->setReduceMotion(true);
    if (scene == QLatin1String("shell-log")) {
        shell->select(ShellDestination::log);
        state.engine().markWaiting();
    }
    if (scene == QLatin1String("shell-exit")) AppExit::instance().requestBack();
}

void stage(PelarvindeAppState &state, const QString &scene) {
    if (scene == QLatin1String("signed-out")) return;
    state.onSignedIn(sampleSession());
    if (scene == QLatin1String("expiry")) state.api().onSessionExpired();
    if (scene == QLatin1String("join"))
        state.acceptLink(QUrl(QStringLiteral("https://pelarvinde.app/j/sample")));
    if (scene == QLatin1String("reset"))
        state.acceptLink(QUrl(QStringLiteral("pelarvinde://auth/reset?token=sample")));
    if (scene == QLatin1String("soft-update") || scene == QLatin1String("forced-update")) {
        ClientUpdateInfo advice;
        advice.update =
            scene == QLatin1String("soft-update") ? QStringLiteral("soft") : QStringLiteral("force");
        advice.latestVersion = QStringLiteral("2.1.0");
        advice.downloadUrl = QStringLiteral("https://pelarvinde.app/download");
        state.takeUpdateAdvice(advice);
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: viewshot OUT.png WIDTH HEIGHT light|dark [scene]\n");
        return 2;
    }
    const QString scene = args.size() == 6 ? args.at(5) : QStringLiteral("signed-out");
    loadBundledFonts();
    ThemeController theme(args.at(4) == QLatin1String("dark") ? ThemeController::Mode::Dark
                                                              : ThemeController::Mode::Light);
    PelarvindeAppState::Options options;
    options.api.baseUrl = QStringLiteral("http://127.0.0.1:9"); // nothing is asked of a service
    PelarvindeAppState state(std::move(options));
    if (scene != QLatin1String("restoring")) state.start();
    QQmlApplicationEngine engine;
    AppTheme::useThemeController(engine, &theme);
    if (!loadRootView(engine)) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) return 1;
    window->resize(args.at(2).toInt(), args.at(3).toInt());
    if (scene != QLatin1String("restoring")) QTimer::singleShot(300, &app, [&] { stage(state, scene); });
    if (scene.startsWith(QLatin1String("shell")))
        QTimer::singleShot(700, &app, [&] { stageShell(engine, state, scene); });
    int result = 1;
    QTimer::singleShot(1500, &app, [&] {
        result = window->grabWindow().save(args.at(1)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
