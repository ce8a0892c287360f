/*
 * Downloads videos into a private folder and finds them again by a name hashed from account and
 * media id. prefetch() queues a download in a limited number of slots; fetchToFile() streams it
 * into a ".part" file and renames that once the video is complete, so lookup() only meets finished
 * files. The folder is opened on first use, which also sweeps old partials and prunes.
 * Modification times serve as the record of last use: lookup() renews them and prune() deletes the
 * oldest first.
 */
#include "api/media/videofilecache.h"

#include "data/privatefiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <qcoro/qcoronetworkreply.h>
#include <vector>

namespace {

// Each extension that extensionFor() can return must be listed here, or existing() would not find
// the file. The order decides which is taken when several exist.
const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("webm"),
                             QStringLiteral("m4v")};

void sweepPartials(const QString &folder) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : files)
        if (info.fileName().endsWith(QLatin1String(".part"))) QFile::remove(info.absoluteFilePath());
}

} // namespace

VideoFileCache::VideoFileCache(std::optional<QString> folder)
    : m_location(std::move(folder)) {}

// Downloads still running find the cache gone and end without touching it.
VideoFileCache::~VideoFileCache() {
    *m_alive = false;
}

namespace {
VideoFileCache *installedCache = nullptr;
}

// The fallback cache is built only when a call finds none installed, and then lasts until the
// program ends.
VideoFileCache &videoFileCache() {
    if (installedCache) return *installedCache;
    static VideoFileCache cache;
    return cache;
}

void installVideoFileCache(VideoFileCache *cache) {
    installedCache = cache;
}

// An empty key is ignored, so the earlier account stays in force. After a change the other
// account's files are no longer found, but they still count towards the size limit in prune().
void VideoFileCache::setAccountKey(const QString &accountKey) {
    if (!accountKey.isEmpty()) m_accountKey = accountKey;
}

// Account "7" and media id "42" hash "7/42/original". The 40 hex digits keep slashes or odd
// characters in an id out of the file path.
QString VideoFileCache::baseName(const QString &mediaId) const {
    const QByteArray key = (m_accountKey + QLatin1Char('/') + mediaId + QStringLiteral("/original")).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
}

// The outcome of open() is remembered even when it is none, so a folder that could not be made is
// not tried again until clear() resets the flag.
std::optional<QString> VideoFileCache::folder() {
    if (!m_opened) {
        m_opened = true;
        m_root = open();
    }
    return m_root;
}

std::optional<QString> VideoFileCache::open() {
    QString path = m_location.value_or(QString());
    if (path.isEmpty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (cache.isEmpty()) return std::nullopt;
        path = cache + QStringLiteral("/media_video");
    }
    if (!makePrivateFolder(path)) return std::nullopt;
    // Set here already, before folder() stores the result, because prune() does nothing without a
    // root.
    m_root = path;
    // What an earlier run left half-written is never served and never counted.
    sweepPartials(path);
    prune();
    return path;
}

std::optional<QString> VideoFileCache::existing(const QString &folder, const QString &mediaId) const {
    const QString base = folder + QLatin1Char('/') + baseName(mediaId) + QLatin1Char('.');
    for (const QString &extension : extensions) {
        const QFileInfo info(base + extension);
        // An empty file does not count as cached.
        if (info.isFile() && info.size() > 0) return info.absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<QString> VideoFileCache::lookup(const QString &mediaId) {
    if (mediaId.isEmpty()) return std::nullopt;
    const auto root = folder();
    if (!root) return std::nullopt;
    const auto file = existing(*root, mediaId);
    if (!file) return std::nullopt;
    // Marks the video as just used, so that prune() removes it later than ones left unplayed.
    // setFileTime() needs an open file; if opening fails, the path is still returned.
    QFile touched(*file);
    if (touched.open(QIODevice::ReadWrite))
        (void)touched.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return file;
}

// Either the type or the address is enough, and mov is tested first: a path ending in ".mov" gives
// mov even with a webm type. The query is cut off before the ending is compared.
QString VideoFileCache::extensionFor(const std::optional<QString> &mimeType, const QString &url) {
    const QString type = mimeType.value_or(QString()).toLower();
    const QString path = url.section(QLatin1Char('?'), 0, 0).toLower();
    if (type.contains(QLatin1String("quicktime")) || path.endsWith(QLatin1String(".mov")))
        return QStringLiteral("mov");
    if (type.contains(QLatin1String("webm")) || path.endsWith(QLatin1String(".webm")))
        return QStringLiteral("webm");
    return QStringLiteral("mp4");
}

void VideoFileCache::prefetch(std::optional<QString> mimeType, HttpHeaders headers, QString mediaId,
                              QString url) {
    if (mediaId.isEmpty() ||
        !(url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))))
        return;
    const QString key = m_accountKey + QLatin1Char('/') + mediaId;
    if (m_inFlight.contains(key)) return;
    // Entered before the download gets a slot, so downloading() is also true for one still
    // waiting, and a second prefetch() of the same video returns early.
    m_inFlight.insert(key);
    const std::function<QCoro::Task<bool>()> task = [=, this] {
        return download(mediaId, url, headers, mimeType);
    };
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters but not the captures of a temporary lambda. The key is the one made at the
    // start, so a change of account meanwhile still removes the right entry.
    [](VideoFileCache *self, std::shared_ptr<bool> alive, QString key,
       std::function<QCoro::Task<bool>()> task) -> QCoro::Task<> {
        (void)co_await self->m_slots.run(task);
        if (*alive) self->m_inFlight.remove(key);
    }(this, m_alive, key, task);
}

bool VideoFileCache::downloading(const QString &mediaId) const {
    return m_inFlight.contains(m_accountKey + QLatin1Char('/') + mediaId);
}

// Exceptions end here as a logged false, since nobody awaits the background task to receive them.
QCoro::Task<bool> VideoFileCache::download(QString mediaId, QString url, HttpHeaders headers,
                                           std::optional<QString> mimeType) {
    try {
        co_return co_await fetchToFile(mediaId, url, headers, mimeType);
    } catch (const std::exception &e) {
        qDebug().noquote() << "video cache download failed: " + QString::fromUtf8(e.what());
    }
    co_return false;
}

// Gives true only when a new file was kept; a video already cached gives false as well.
QCoro::Task<bool> VideoFileCache::fetchToFile(QString mediaId, QString url, HttpHeaders headers,
                                              std::optional<QString> mimeType) {
    const auto root = folder();
    if (!root || existing(*root, mediaId)) co_return false;
    if (allowDownload) {
        // The cache may be destroyed while the question is pending. The local copy of the flag
        // outlives it and is read before any member is touched again.
        const auto alive = m_alive;
        const bool allowed = co_await allowDownload();
        if (!*alive || !allowed) co_return false;
    }
    const QString target =
        *root + QLatin1Char('/') + baseName(mediaId) + QLatin1Char('.') + extensionFor(mimeType, url);
    const QString partial = target + QStringLiteral(".part");

    std::unique_ptr<QNetworkAccessManager> client =
        clientFactory ? clientFactory() : std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : tokenOnlyTo(serviceOrigin, QUrl(url), std::move(headers)))
        request.setRawHeader(name, value);
    // A redirect thus arrives as a status other than 200 and is refused by check().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(client->get(request));

    QFile file(partial);
    qint64 total = 0;
    std::optional<qint64> announced;
    bool refused = false;
    bool notOkStatus = false;
    bool checked = false;
    QString failure;
    // Judges status and announced length once, before the first byte is written. The partial file
    // is opened only after both pass: an announced 400,000,000 bytes exceeds the default limit of
    // 314,572,800 and leaves no file behind.
    const auto check = [&] {
        if (checked) return;
        checked = true;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            refused = notOkStatus = true;
            return;
        }
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok) announced = length;
        if (announced && *announced > maxFileBytes) {
            refused = true;
            return;
        }
        if (!openPrivate(file, QIODevice::WriteOnly | QIODevice::Truncate)) {
            failure = QStringLiteral("cannot write ") + partial;
            refused = true;
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        check();
        if (refused) {
            // An answer other than 200 ends on its own with its error, which an abort would
            // report a second time; its body is read and dropped.
            if (notOkStatus) reply->readAll();
            else reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        // Needed besides the check of the announced length, because an answer may give no length
        // at all.
        if (total + chunk.size() > maxFileBytes) {
            refused = true; // the chunk that crosses the limit is not written
            reply->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            failure = file.errorString();
            refused = true;
            reply->abort();
            return;
        }
        total += chunk.size();
    });
    if (!reply->isFinished()) co_await qCoro(reply.get()).waitForFinished();
    // An answer that ended without any data never ran the handler, so its status has not been
    // judged yet.
    check();
    file.close(); // nothing to do when it was never opened
    bool kept = false;
    // After a refusal the reply's error may only be the cancellation from abort(), which would
    // overwrite the real cause, such as a failed write.
    if (!refused && reply->error() != QNetworkReply::NoError) failure = reply->errorString();
    // Only a whole video is kept: with 5000 bytes announced and 4800 received it is dropped.
    // Without an announced length, an end free of errors must do.
    if (!refused && failure.isEmpty() && total > 0 && (!announced || *announced == total)) {
        std::error_code error;
        // This rename replaces an existing target, which QFile::rename() would refuse to do.
        std::filesystem::rename(partial.toStdString(), target.toStdString(), error);
        if (error)
            failure = QString::fromStdString(error.message());
        else
            kept = true;
    }
    // The handler refers to locals of this coroutine, so it is cut off before they go. The reply
    // is then deleted before its manager, which is its parent and would otherwise delete it a
    // first time.
    QObject::disconnect(reply.get(), nullptr, nullptr, nullptr);
    reply.reset();
    client.reset();
    if (QFile::exists(partial)) QFile::remove(partial);
    if (!failure.isEmpty()) qDebug().noquote() << "video cache download failed: " + failure;
    if (kept) prune();
    co_return kept;
}

void VideoFileCache::evict(const QString &mediaId) {
    const auto root = folder();
    if (!root) return;
    if (const auto file = existing(*root, mediaId)) QFile::remove(*file);
}

// The path is fetched before the state is reset; the reset makes the next folder() call run open()
// again and recreate the folder.
void VideoFileCache::clear() {
    const auto root = folder();
    m_opened = false;
    m_root.reset();
    if (root) QDir(*root).removeRecursively();
}

// Reads m_root directly instead of calling folder(), as open() itself calls this. Nothing happens
// before the folder is open.
void VideoFileCache::prune() {
    if (!m_root) return;
    const QString root = *m_root;
    if (!QDir(root).exists()) return;
    struct Entry {
        QString path;
        qint64 size;
        QDateTime modified;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    const QFileInfoList files = QDir(root).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : files) {
        // A partial may belong to a running download, so it is neither counted nor deleted.
        if (info.fileName().endsWith(QLatin1String(".part"))) continue;
        entries.push_back({info.absoluteFilePath(), info.size(), info.lastModified()});
        total += info.size();
    }
    if (total <= maxBytes) return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    for (const Entry &entry : entries) {
        // With a limit of 1000 and files of 200 adding up to 1100, the two oldest go: 900 is still
        // above 800, 700 is not.
        if (double(total) <= double(maxBytes) * 0.8) break;
        QFile::remove(entry.path);
        total -= entry.size;
    }
}
