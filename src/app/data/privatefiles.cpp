#include "data/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

constexpr QFile::Permissions folderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions filePermissions = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

bool makePrivateFolder(const QString &path) {
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    for (QString level = target; !QFileInfo::exists(level);) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        if (parent == level) break;
        level = parent;
    }
    for (const QString &level : missing) {
        // Made 0700 at once; set again, as the umask may have taken bits of it.
        if (!QDir().mkdir(level, folderPermissions) && !QFileInfo(level).isDir()) return false;
        QFile::setPermissions(level, folderPermissions);
    }
    if (!QFileInfo(target).isDir()) return false;
    return QFile::setPermissions(target, folderPermissions);
}

bool openPrivate(QFile &file, QIODevice::OpenMode mode) {
    if (!file.open(mode, filePermissions)) return false;
    return file.setPermissions(filePermissions);
}
