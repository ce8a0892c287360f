#include "assets.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace platform {

QString assetRoot() {
    static const QString root = [] {
        Dl_info info{};
        // The library's own file, wherever the host loaded it from.
        if (dladdr(reinterpret_cast<const void *>(&assetRoot), &info) && info.dli_fname)
            return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(
                QStringLiteral("assets"));
        return QDir::current().filePath(QStringLiteral("assets"));
    }();
    return root;
}

QString assetPath(const QString &name) {
    QString relative = QDir::cleanPath(name);
    if (relative.startsWith(QLatin1String("assets/"))) relative.remove(0, 7);
    return QDir(assetRoot()).filePath(relative);
}

QUrl assetUrl(const QString &name) {
    return QUrl::fromLocalFile(assetPath(name));
}

} // namespace platform
