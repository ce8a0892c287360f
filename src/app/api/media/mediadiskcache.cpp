/*
 * Keeps byte blobs as files in one private folder, where a folder or file that cannot be used
 * reads as a miss. Reading, writing, removing and clearing all go through folder(), which opens
 * and prunes the folder once and remembers the result until clear() resets it. The size limit is
 * applied only at that opening, so the folder can grow past it while the object is in use.
 */
#include "api/media/mediadiskcache.h"

#include "data/privatefiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

MediaDiskCache::MediaDiskCache(std::optional<QString> folder)
    : m_location(std::move(folder)) {}

QString MediaDiskCache::fileName(const QString &key) {
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<QString> MediaDiskCache::folder() {
    if (!m_opened) {
        // Set before the attempt, so a folder that could not be created is not tried again on
        // every read and write.
        m_opened = true;
        m_root = open();
    }
    return m_root;
}

std::optional<QString> MediaDiskCache::open() {
    // An empty path given to the constructor counts as none and leads to the default location.
    QString path = m_location.value_or(QString());
    if (path.isEmpty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (cache.isEmpty()) return std::nullopt;
        path = cache + QStringLiteral("/media_bytes");
    }
    if (!makePrivateFolder(path)) return std::nullopt;
    prune(path);
    return path;
}

std::optional<QByteArray> MediaDiskCache::read(const QString &key) {
    const auto root = folder();
    if (!root) return std::nullopt;
    QFile file(*root + QLatin1Char('/') + fileName(key));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    // Reopened because the time is set through a writable handle; ReadWrite keeps the contents,
    // where WriteOnly alone would truncate them. If this fails, the bytes are still returned.
    file.close();
    // The modification time is the last use, which pruning goes by.
    if (file.open(QIODevice::ReadWrite))
        (void)file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return bytes;
}

void MediaDiskCache::write(const QString &key, const QByteArray &bytes) {
    const auto root = folder();
    if (!root) return;
    const QString target = *root + QLatin1Char('/') + fileName(key);
    // Written beside the target and renamed over it, so a reader finds the old file or the whole
    // new one. The fsync comes before the rename, so that the final name does not point to data
    // still on its way to the disk.
    const QString temporary = target + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!openPrivate(file, QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written) return;
    std::error_code error;
    std::filesystem::rename(temporary.toStdString(), target.toStdString(), error);
}

void MediaDiskCache::remove(const QString &key) {
    const auto root = folder();
    if (!root) return;
    QFile::remove(*root + QLatin1Char('/') + fileName(key));
}

void MediaDiskCache::clear() {
    // This may open the folder first, so files of an earlier run are deleted even when the object
    // has not been used yet.
    const auto root = folder();
    m_opened = false;
    m_root.reset();
    if (root) QDir(*root).removeRecursively();
}

void MediaDiskCache::prune(const QString &folder) {
    struct Entry {
        QString path;
        qint64 size;
        QDateTime modified;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : files) {
        entries.push_back({info.absoluteFilePath(), info.size(), info.lastModified()});
        total += info.size();
    }
    // With 220,000,000 bytes held, the oldest files go until at most 167,772,160 remain, which
    // frees at least 52,227,840.
    if (total <= pruneAboveBytes) return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    for (const Entry &entry : entries) {
        if (total <= pruneToBytes) break;
        // A file that cannot be deleted still counts, so the loop goes on to newer ones.
        if (QFile::remove(entry.path)) total -= entry.size;
    }
}
