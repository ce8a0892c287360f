#include "appentry.h"

#include "api/quitwork.h"
#include "data/systemlocale.h"
#include "media/mediacaches.h"
#include "offline/mediauploadboard.h"
#include "platform/platformservices.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "shell/appexit.h"
#include "theme/apptheme.h"
#include "theme/bundledfonts.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(startupLog, "pelarvinde.startup", QtWarningMsg)

// Tells, on the start-up log, when the window first showed a frame, and starts what
// waits for it.
void reportFirstFrame(QQmlApplicationEngine &engine, PelarvindeAppState &appState) {
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Queued from the render thread, so a few frames may be on their way before the disconnect.
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, &appState, [connection, &appState] {
        if (!*connection) return;
        qCInfo(startupLog, "window shown");
        // The bundled families serve printed pages only; the views use the desktop's font.
        loadBundledFonts();
        appState.firstFrameShown();
        QObject::disconnect(*connection);
    });
}
} // namespace

extern "C" int pelarvinde_app_run(const platform::Services *services) {
    if (!services || services->abi != platform::Services::currentAbi) {
        std::fprintf(stderr, "Pelarvinde: the host and the application library do not match\n");
        return 4;
    }
    if (!QGuiApplication::instance()) {
        std::fprintf(stderr, "Pelarvinde: the host created no application object\n");
        return 4;
    }
    if (const char *missing = platform::firstMissing(*services))
        std::fprintf(stderr, "Pelarvinde: the host registered no %s service; it is unavailable\n", missing);
    platform::install(*services);
    // Before the first screen: the window's close request asks through the exit dialog.
    AppExit::instance().bindWindowCloseGuard();
    // Formatting follows the system's locale until the root state binds the interface language.
    QCoro::waitFor(initSystemLocale());

    // Made before the views and gone after them: QML reaches it, never owns it.
    PelarvindeAppState::Options options;
    options.clearMediaCaches = [] { return clearLocalMediaCaches(); };
    PelarvindeAppState appState(std::move(options));
    installUploadConnectivity();
    appState.start();
    QQmlApplicationEngine engine;
    AppTheme::useThemeController(engine, appState.theme());
    if (!loadRootView(engine)) {
        std::fprintf(stderr, "Pelarvinde: the root view could not be loaded\n");
        return 5;
    }
    reportFirstFrame(engine, appState);
    const int code = QGuiApplication::exec();
    // Bounded: a keychain that never answers must not keep the program from ending.
    if (!finishQuitWork(5'000)) std::fprintf(stderr, "Pelarvinde: work started at quit did not finish\n");
    return code;
}
