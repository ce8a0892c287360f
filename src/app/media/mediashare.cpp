/*
 * Puts media bytes into files in a per-run temporary folder and passes the paths to the platform's
 * share sheet or file opener. Sharing and saving both go through writeTempMediaFile, which cleans
 * the name, gets the folder and runs the blocking write on the media worker pool. The helpers
 * signal failure with an empty value, and the coroutines turn that into an ApiException with
 * localized text. The folder path is the one piece of shared state here and is set once per
 * process.
 */
#include "media/mediashare.h"

#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "api/records/medialibrary.h"
#include "l10n/uicopy.h"
#include "media/mediaworkers.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"

#include <QDir>
#include <QFuture>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

namespace {

ApiException writeFailure() {
    return ApiException(UiCopy::t(QStringLiteral("errMediaFileWrite")));
}

// The written path, or empty on any failure.
QString writeReplacing(const QByteArray &bytes, const QString &folder, const QString &name) {
    // The part file sits in the target folder so that the rename stays on one file system. Its
    // random suffix keeps two simultaneous writes of the same name apart; the later rename wins.
    QTemporaryFile part(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    if (!part.open()) return {};
    // A short write counts as a failure. flush() has to come before fsync(), which covers just the
    // data already handed to the kernel, and both come before the rename so that the final name
    // never shows a partial file.
    if (part.write(bytes) != bytes.size() || !part.flush() || ::fsync(part.handle()) != 0) return {};
    const QString target = folder + QLatin1Char('/') + name;
    // rename() replaces the name itself: a link of that name is replaced, never followed.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        return {};
    // Until here each return lets the destructor delete the part file. After the rename its old
    // name no longer belongs to this object.
    part.setAutoRemove(false);
    return target;
}

} // namespace

QString shareTempFolder() {
    static QString folder;
    static std::once_flag once;
    std::call_once(once, [] {
        // mkdtemp: a fresh name no one else can have prepared, mode 0700.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pelarvinde-files-XXXXXX"));
        // Returning normally still uses up the once_flag, so a failed attempt is not repeated: the
        // folder stays empty and each later write in this run throws.
        if (!dir.isValid()) return;
        dir.setAutoRemove(false); // shared and saved files stay after the run
        folder = dir.path();
    });
    return folder;
}

std::optional<QString> tempFileName(const QString &fileName) {
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_.\\-]+"));
    QString name = fileName;
    // A slash is among the replaced characters, so the result is a single path component: "../a
    // b.png" becomes ".._a_b.png".
    name.replace(outside, QStringLiteral("_"));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    return name;
}

// The parameters are taken by value because the coroutine suspends while a worker writes. Names
// that clean to the same text share one file: "a b.png" and "a_b.png" both end up as "a_b.png",
// the later replacing the earlier.
QCoro::Task<TempMediaFile> writeTempMediaFile(QByteArray bytes, QString contentType, QString fileName) {
    const auto name = tempFileName(fileName);
    const QString folder = shareTempFolder();
    if (!name || folder.isEmpty()) throw writeFailure();
    const QString path = co_await QtConcurrent::run(&mediaWorkers(), &writeReplacing, bytes, folder, *name);
    if (path.isEmpty()) throw writeFailure();
    co_return TempMediaFile{path, contentType};
}

QCoro::Task<std::optional<platform::ShareSheet::Outcome>>
shareMediaBytes(QByteArray bytes, QString contentType, QString fileName, std::optional<QString> subject) {
    if (bytes.isEmpty()) co_return std::nullopt;
    const TempMediaFile file = co_await writeTempMediaFile(std::move(bytes), contentType, fileName);
    const QString text = subject.value_or(QString());
    const QStringList paths{file.path};
    std::optional<platform::ShareSheet::Outcome> outcome;
    bool failed = false;
    try {
        outcome = co_await platform::shareSheet().share(paths, text, text);
    } catch (const std::exception &) {
        // The failure is only noted here and thrown after the handler, as the same ApiException
        // that a failed write gives.
        failed = true;
    }
    if (failed) throw writeFailure();
    co_return outcome;
}

QCoro::Task<> openSaved(QString path) {
    // Awaited apart from the test: GCC leaks the frame of an await inside a condition that throws.
    const bool opened = co_await platform::urlOpener().openFile(std::move(path));
    if (!opened) throw ApiException(UiCopy::t(QStringLiteral("errMediaOpen")));
}

QCoro::Task<> saveMediaBytes(QByteArray bytes, QString fileName) {
    if (bytes.isEmpty()) co_return;
    // openSaved gets only the path, so the content type given here goes no further.
    const TempMediaFile file =
        co_await writeTempMediaFile(std::move(bytes), QStringLiteral("image/png"), std::move(fileName));
    co_await openSaved(file.path);
}

QString shareMediaFilename(const QString &contentType, const QString &title) {
    static const QRegularExpression dropped(QStringLiteral("[^A-Za-z0-9_\\s\\-]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString clean = title.trimmed();
    clean.remove(dropped);
    // Runs after the removal, since dropping a sign between two spaces leaves a double space: "ray
    // & Blue" becomes "ray  Blue" and then "ray-Blue".
    clean.replace(blanks, QStringLiteral("-"));
    QString ext = QStringLiteral("jpg");
    if (contentType == QLatin1String("image/png"))
        ext = QStringLiteral("png");
    else if (contentType == QLatin1String("image/webp"))
        ext = QStringLiteral("webp");
    else if (contentType == QLatin1String("image/heic") || contentType == QLatin1String("image/heif"))
        ext = QStringLiteral("heic");
    else if (contentType == QLatin1String("video/mp4"))
        ext = QStringLiteral("mp4");
    else if (contentType == QLatin1String("video/quicktime"))
        ext = QStringLiteral("mov");
    // A title made up of dropped characters, such as "!!!", is empty by now and takes the fixed
    // name. Content types that match no case above keep "jpg".
    return (clean.isEmpty() ? QStringLiteral("pelarvinde-media") : clean) + QLatin1Char('.') + ext;
}

QString mediaSubjectTitle(const QString &subject, int ordinal) {
    const QString trimmed = subject.trimmed();
    return (trimmed.isEmpty() ? UiCopy::t(QStringLiteral("photo")) : trimmed) + QLatin1Char(' ') +
           QString::number(qMax(1, ordinal));
}

QCoro::Task<std::optional<QByteArray>> loadMediaShareBytes(QString accessToken, HttpPelarvindeApi &api,
                                                           LogbookMedia media,
                                                           std::optional<QByteArray> fallback) {
    std::optional<QByteArray> original;
    try {
        original = co_await api.getMediaBytes(accessToken, media.id, QStringLiteral("original"));
    } catch (...) {
        // The fallback below stands in for a failed download.
    }
    // An empty download is treated like a failed one, so both move on to the fallback.
    if (original && !original->isEmpty()) co_return original;
    if (fallback && !fallback->isEmpty()) co_return fallback;
    co_return media.bytes;
}
