#include "offline/storefolders.h"

#include "data/privatefiles.h"

#include <QDebug>
#include <QDir>
#include <QSet>
#include <filesystem>

namespace {

bool keptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '@';
}

QString legacyRoot() {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::tempPath();
    return QDir(home).filePath(QStringLiteral(".local/share/Pelarvinde/offline"));
}

// Moves a folder, across file systems too: copied whole before the original goes.
bool moveFolder(const QString &from, const QString &to) {
    std::error_code error;
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    if (!error) return true;
    std::filesystem::copy(from.toStdString(), to.toStdString(), std::filesystem::copy_options::recursive,
                          error);
    if (error) {
        std::filesystem::remove_all(to.toStdString(), error);
        return false;
    }
    std::filesystem::remove_all(from.toStdString(), error);
    return true;
}

// Stores written before the data folder was honoured move to it, once per run and pair
// of folders. An account that already has a store in the new place keeps both: the
// old one stays where it was.
void moveEarlierStores(const QString &from, const QString &to) {
    static QSet<QString> done;
    const QString key = from + QLatin1Char('\n') + to;
    if (done.contains(key)) return;
    done.insert(key);
    const QDir old(from);
    if (from == to || !old.exists()) return;
    if (!makePrivateFolder(to)) return;
    for (const QFileInfo &entry : old.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink() || QFileInfo::exists(target)) continue;
        if (!moveFolder(entry.absoluteFilePath(), target))
            qWarning() << "offline store: could not move" << entry.absoluteFilePath() << "to" << target;
    }
    QDir().rmdir(from); // only when nothing stayed behind
}

} // namespace

QString offlineRoot() {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative data folder counts as not set, as the desktop's rules say.
    if (data.isEmpty() || QDir::isRelativePath(data)) return legacyRoot();
    const QString root = QDir(data).filePath(QStringLiteral("Pelarvinde/offline"));
    moveEarlierStores(legacyRoot(), root);
    return root;
}

std::optional<QString> offlineAccountFolder(const QString &accountKey) {
    const QString segment = accountKey.isEmpty() ? QStringLiteral("default") : safePathSegment(accountKey);
    if (!isSafePathSegment(segment)) return std::nullopt;
    return QDir(offlineRoot()).filePath(segment);
}

QString safePathSegment(const QString &text) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (keptAsIs(c)) {
            out += QLatin1Char(c);
        } else {
            const auto byte = quint8(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0x0F]);
        }
    }
    return out;
}

bool isSafePathSegment(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c.unicode() > 0x7F) return false;
        const char ch = char(c.unicode());
        if (!keptAsIs(ch) && ch != '%') return false;
    }
    return true;
}
