#include "appentry.h"

#include "api/quitwork.h"
#include "platform/platformservices.h"
#include "rootview.h"
#include "theme/bundledfonts.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <cstdio>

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
    loadBundledFonts();

    QQmlApplicationEngine engine;
    if (!loadRootView(engine)) {
        std::fprintf(stderr, "Pelarvinde: the root view could not be loaded\n");
        return 5;
    }
    const int code = QGuiApplication::exec();
    // Bounded: a keychain that never answers must not keep the program from ending.
    if (!finishQuitWork(5'000)) std::fprintf(stderr, "Pelarvinde: work started at quit did not finish\n");
    return code;
}
