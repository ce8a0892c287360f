#include "appentry.h"
#include "platform/linux/linuxservices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelarvinde"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pelarvinde"));
    QApplication::setOrganizationName(QStringLiteral("Pelarvinde"));
    QApplication::setApplicationVersion(QStringLiteral(PELARVINDE_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    platform::LinuxServices services(QStringLiteral(PELARVINDE_VERSION),
                                     QStringLiteral(PELARVINDE_BUILD_NUMBER));

    const QString path = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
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
    // The library stays loaded until the process ends: QML types and resources it
    // registered are still referenced during shutdown.
    return run(&services.registry());
}
