#include "appentry.h"

#include "api/quitwork.h"
#include "apprun.h"
#include "data/systemlocale.h"
#include "media/mediacaches.h"
#include "offline/mediauploadboard.h"
#include "platform/framepacing.h"
#include "platform/platformservices.h"
#include "rootview.h"
#include "shell/appexit.h"
#include "theme/apptheme.h"
#include "theme/bundledfonts.h"
#include "widgets/globe/globecellphotos.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(startupLog, "pelarvinde.startup", QtWarningMsg)

// What must hold before the root state exists.
PelarvindeAppState::Options preparedForRun(PelarvindeAppState::Options options) {
    // Before the first screen: the window's close request asks through the exit dialog.
    AppExit::instance().bindWindowCloseGuard();
    // Formatting follows the system's locale until the root state binds the interface language.
    QCoro::waitFor(initSystemLocale());
    options.clearMediaCaches = [] { return clearLocalMediaCaches(); };
    return options;
}

// Tells, on the start-up log, when the window first showed a frame, and starts what
// waits for it.
void reportFirstFrame(QQuickWindow *window, PelarvindeAppState &appState) {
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

AppRun::AppRun(PelarvindeAppState::Options options)
    : m_state(preparedForRun(std::move(options))) {
    installUploadConnectivity();
    // The globe's cell photos are fetched off the window's thread, which cannot ask the state.
    QObject::connect(&m_state, &PelarvindeAppState::sessionChanged, &m_state, [this] {
        GlobeCellPhotoProvider::setAccessToken(m_state.session().accessToken.value_or(QString()));
    });
    m_state.start();
    AppTheme::useThemeController(m_engine, m_state.theme());
    m_loaded = loadRootView(m_engine);
    if (m_loaded) reportFirstFrame(window(), m_state);
}

AppRun::~AppRun() = default;

QQuickWindow *AppRun::window() const {
    return m_engine.rootObjects().isEmpty() ? nullptr
                                            : qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
}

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
    platform::drawFramesWithoutIdleWait();
    AppRun run;
    if (!run.loaded()) {
        std::fprintf(stderr, "Pelarvinde: the root view could not be loaded\n");
        return 5;
    }
    const int code = QGuiApplication::exec();
    // Bounded: a keychain that never answers must not keep the program from ending.
    if (!finishQuitWork(5'000)) std::fprintf(stderr, "Pelarvinde: work started at quit did not finish\n");
    return code;
}
