/*
 * Stores video bytes as files in a private temporary folder and hands out their paths. A request
 * is hashed and written on the media worker pool while the coroutine waits; the first non-empty
 * request also queues a sweep of old files there. The name comes from the content, so a repeated
 * request finds the earlier file.
 */
#include "media/previewvideos.h"

#include "media/mediaworkers.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 sweepAfterSeconds = 43'200;
// A plain bool, read and set on the calling thread, so calls to previewVideoFile belong on one
// thread.
bool swept = false;

// The folder sits at a fixed name in a folder every user can write to: it is used only
// when it is a real folder of this user, kept private.
bool ownFolder(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat does not follow links, so a symbolic link planted under this name fails the directory
    // test below.
    if (::lstat(native.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // 0077 masks the group and other bits: 0755 leaves 0055 and needs the chmod, 0700 leaves 0 and
    // passes.
    return (info.st_mode & 0077) == 0 || ::chmod(native.constData(), 0700) == 0;
}

QString writePreview(const QByteArray &bytes, const QString &nameHint) {
    const QString folder = previewVideoFolder();
    if (!ownFolder(folder)) return {};
    const QString path = folder + QLatin1Char('/') + previewVideoFileName(bytes, nameHint);
    const QFileInfo existing(path);
    if (existing.isFile() && !existing.isSymLink() && existing.size() == bytes.size()) return path;
    // The part file lies in the same folder, so the rename stays within one file system and the
    // final name appears only with the full content.
    QTemporaryFile part(path + QStringLiteral(".XXXXXX"));
    if (!part.open()) return {};
    // Synced before the rename, so that a crash does not leave the final name on missing data.
    if (part.write(bytes) != bytes.size() || !part.flush() || ::fsync(part.handle()) != 0) return {};
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return {};
    part.setAutoRemove(false);
    return path;
}

void removeFolder() {
    const QFileInfo info(previewVideoFolder());
    // A link is left alone, and so is whatever it points to.
    if (info.isSymLink()) return;
    QDir(info.filePath()).removeRecursively();
}

} // namespace

QString previewVideoFolder() {
    return QDir::tempPath() + QStringLiteral("/pelarvinde-preview-video");
}

QString previewVideoExtension(const QString &nameHint) {
    const QString hint = nameHint.toLower();
    // Matches anywhere in the lowercased hint, so both "Clip.MOV" and "video/quicktime" give
    // "mov"; an empty hint gives "mp4".
    return hint.contains(QLatin1String(".mov")) || hint.contains(QLatin1String("quicktime"))
               ? QStringLiteral("mov")
               : QStringLiteral("mp4");
}

QString previewVideoFileName(const QByteArray &bytes, const QString &nameHint) {
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("pv-vid-") + QString::fromLatin1(digest) + QLatin1Char('.') +
           previewVideoExtension(nameHint);
}

void detail::sweepPreviewVideos(qint64 maxAgeSeconds) {
    const QFileInfo folder(previewVideoFolder());
    if (!folder.isDir() || folder.isSymLink()) return;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-maxAgeSeconds);
    const auto entries = QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        if (entry.lastModified().toUTC() < cutoff) QFile::remove(entry.filePath());
}

// The arguments are taken by value because the coroutine frame must keep them across the
// suspension.
QCoro::Task<std::optional<QString>> previewVideoFile(QByteArray bytes, QString nameHint) {
    if (bytes.isEmpty()) co_return std::nullopt;
    if (!swept) {
        // The sweep is not awaited: playback need not wait for it.
        swept = true;
        (void)QtConcurrent::run(&mediaWorkers(), &detail::sweepPreviewVideos, sweepAfterSeconds);
    }
    const QString path = co_await QtConcurrent::run(&mediaWorkers(), &writePreview, bytes, nameHint);
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

QCoro::Task<> clearPreviewVideoFiles() {
    co_await QtConcurrent::run(&mediaWorkers(), &removeFolder);
}
