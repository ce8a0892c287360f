// Renders the root view in a window of the given size and appearance and saves a picture of
// it, for looking at the screens while building them.
//   viewshot OUT.png WIDTH HEIGHT light|dark
#include "rootview.h"
#include "theme/apptheme.h"
#include "theme/bundledfonts.h"
#include "theme/themecontroller.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: viewshot OUT.png WIDTH HEIGHT light|dark\n");
        return 2;
    }
    loadBundledFonts();
    ThemeController theme(args.at(4) == QLatin1String("dark") ? ThemeController::Mode::Dark
                                                              : ThemeController::Mode::Light);
    QQmlApplicationEngine engine;
    AppTheme::useThemeController(engine, &theme);
    if (!loadRootView(engine)) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) return 1;
    window->resize(args.at(2).toInt(), args.at(3).toInt());
    int result = 1;
    QTimer::singleShot(1500, &app, [&] {
        result = window->grabWindow().save(args.at(1)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
