// Runs the registered test classes of one area: all of them, or the one named by
// "--test NAME"; the remaining arguments go to QtTest. The areas below the screens are
// built without Qt Gui (PELARVINDE_TEST_WITHOUT_GUI) and run in a plain core application.
#include "testregistry.h"

// A sanitized run keeps the ordinary exit: its leak check runs there.
#if defined(__SANITIZE_ADDRESS__)
#define TEST_MAIN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_MAIN_UNDER_ASAN 1
#endif
#endif

#ifdef PELARVINDE_TEST_WITHOUT_GUI
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

int main(int argc, char *argv[]) {
    QByteArray only;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test") == 0 && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef PELARVINDE_TEST_WITHOUT_GUI
    // Those layers meet the event loop only through Qt's own calls; Qt's plain dispatcher
    // makes a fifth fewer system calls per pass than GLib's, which the views' tests keep.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
#endif
    int qtArgc = int(args.size());
    TestApplication app(qtArgc, args.data());

    int failures = 0;
    bool ran = false;
    for (const auto &test : testing::registeredTests()) {
        if (!only.isEmpty() && only != test.name) continue;
        ran = true;
        std::unique_ptr<QObject> object(test.create());
        try {
            failures += QTest::qExec(object.get(), qtArgc, args.data());
        } catch (const std::exception &e) {
            // QtTest has already reported the failure; a thrown test ends the run at once.
            std::fprintf(stderr, "%s: %s\n", test.name, e.what());
            return 1;
        } catch (...) {
            return 1;
        }
        object.reset();
        // What the class's last test left to deleteLater goes before the application object.
        testing::flushDeferredDeletes();
    }
    if (!ran) {
        std::fprintf(stderr, "no test named %s\n", only.constData());
        return 2;
    }
    const int status = failures == 0 ? 0 : 1;
#if !defined(TEST_MAIN_UNDER_ASAN)
    // Every class has reported by now, so the process leaves at once: Mesa's software
    // rasteriser can fault while the display connection unloads it at the application's end,
    // and a library's exit handler that waits on a thread would hold the run up to its time-out.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
#endif
    return status;
}
