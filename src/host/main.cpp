#include "appentry.h"
#include "platform/linux/desktopapplinks.h"
#include "platform/linux/linuxservices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLibrary>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <malloc.h>

namespace {

void raiseWindow() {
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->transientParent()) continue;
        if (window->windowState() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
        return;
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelarvinde"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pelarvinde"));
    QApplication::setOrganizationName(QStringLiteral("Pelarvinde"));
    QApplication::setApplicationVersion(QStringLiteral(PELARVINDE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("pelarvinde"));
    QApplication::setQuitOnLastWindowClosed(true);

    // A start while the application runs hands its link over and ends.
    platform::DesktopAppLinks links(platform::DesktopAppLinks::linkFromArguments(QApplication::arguments()));
    switch (links.claim()) {
    case platform::DesktopAppLinks::Claim::Forwarded:
        return 0;
    case platform::DesktopAppLinks::Claim::Failed:
        std::fprintf(stderr, "Pelarvinde: another Pelarvinde is running but did not answer\n");
        return 1;
    case platform::DesktopAppLinks::Claim::First:
        break;
    }
    QObject::connect(&links, &platform::DesktopAppLinks::activationRequested, &app, raiseWindow);

    const QDir dir(QApplication::applicationDirPath());
    const QString icon = dir.filePath(QStringLiteral("assets/brand/official-icon.png"));
    // Read as PNG by name: a reader left to guess the format loads every image plugin first.
    // Held at 256 pixels, the largest a desktop shows from a window (its launcher reads the
    // installed icons), a quarter of the memory of the bundled size.
    if (QFileInfo::exists(icon)) {
        QImageReader reader(icon, "PNG");
        reader.setScaledSize(QSize(256, 256));
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
    }

    platform::LinuxServices services(QStringLiteral(PELARVINDE_VERSION),
                                     QStringLiteral(PELARVINDE_BUILD_NUMBER), &links);

    const QString path = dir.filePath(QStringLiteral("libApp.so"));
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "Pelarvinde: cannot load the application library: %s is missing\n",
                     qPrintable(path));
        return 2;
    }
    QLibrary library(path);
    if (!library.load()) {
        const QString why = library.errorString().simplified();
        std::fprintf(stderr, "Pelarvinde: cannot load the application library: %s\n", qPrintable(why));
        return 2;
    }
    auto run = reinterpret_cast<PelarvindeAppRun>(library.resolve(PELARVINDE_APP_ENTRY));
    if (!run) {
        std::fprintf(stderr, "Pelarvinde: %s has no entry point %s\n", qPrintable(path),
                     PELARVINDE_APP_ENTRY);
        return 3;
    }
    // Start-up (compiling the views, decoding the first pictures, the first frames) leaves
    // many freed blocks in the allocator's pools of several threads; they go back to the system
    // once the window has settled instead of staying resident for the whole run.
    QTimer::singleShot(2500, &app, [] { malloc_trim(0); });
    // The library stays loaded until the process ends: QML types and resources it
    // registered are still referenced during shutdown.
    return run(&services.registry());
}
