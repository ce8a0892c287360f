#include "offline/storefolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

bool keptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '@';
}

} // namespace

QString offlineRoot() {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::tempPath();
    return QDir(home).filePath(QStringLiteral(".local/share/Pelarvinde/offline"));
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
