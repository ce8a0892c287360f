#include "widgets/map/maptilecache.h"

#include "widgets/map/tileservices.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <vector>

namespace {

// Decoded 256 × 256 tiles: about 260 KB each, a few full windows' worth.
constexpr int memoryTiles = 320;

QThreadPool &diskWorkers();

// The writers must be gone before the process's statics (the tally's lock among them): as
// the application object goes, the queue is dropped, since a tile not written is only fetched
// again, and the write under way is let finish, so no half-written file is left.
void stopDiskWorkers() {
    diskWorkers().clear();
    diskWorkers().waitForDone();
}

QThreadPool &diskWorkers() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        qAddPostRoutine(&stopDiskWorkers);
        return p;
    }();
    return *pool;
}

// The one disk writer's tally, shared by every cache of a folder in this process.
QMutex &diskLock() {
    static QMutex lock;
    return lock;
}

QImage decodeTile(const QByteArray &bytes) {
    QImage image;
    if (!image.loadFromData(bytes)) return {};
    if (image.size() != QSize(256, 256))
        image = image.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage readTile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return decodeTile(file.readAll());
}

// The folder's bytes as this process last knew them, under the disk lock: a write adds to it,
// and only a write that takes it past the bound lists the folder again.
QHash<QString, qint64> &folderTallies() {
    static QHash<QString, qint64> tallies;
    return tallies;
}

// Drops the oldest tiles while the folder holds more than the bound, down to nine tenths of
// it; the bytes left.
qint64 sweepFolder(const QString &folder, qint64 maxBytes) {
    struct Entry {
        QString path;
        qint64 size;
        QDateTime at;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    QDirIterator it(folder, {QStringLiteral("*.tile")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({info.filePath(), info.size(), info.lastModified()});
        total += info.size();
    }
    if (total <= maxBytes) return total;
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.at < b.at; });
    for (const Entry &e : entries) {
        if (total <= maxBytes * 9 / 10) break;
        if (QFile::remove(e.path)) total -= e.size;
    }
    return total;
}

// Writes the tile, then keeps the folder within its bound.
void writeTile(const QString &folder, const QString &path, const QByteArray &bytes, qint64 maxBytes) {
    QMutexLocker locker(&diskLock());
    QDir().mkpath(folder);
    const qint64 replaced = QFileInfo(path).size();
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return;
    file.close();
    QFile::remove(path);
    if (!QFile::rename(file.fileName(), path)) return;
    QHash<QString, qint64> &tallies = folderTallies();
    const auto known = tallies.find(folder);
    if (known == tallies.end()) {
        tallies.insert(folder, sweepFolder(folder, maxBytes));
        return;
    }
    *known += bytes.size() - replaced;
    if (*known > maxBytes) *known = sweepFolder(folder, maxBytes);
}

} // namespace

MapTileCache &MapTileCache::instance() {
    static MapTileCache *cache = new MapTileCache(defaultFolder(), defaultMaxBytes);
    return *cache;
}

QString MapTileCache::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/pelarvinde/map-tiles");
}

MapTileCache::MapTileCache(QString folder, qint64 maxBytes, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_maxBytes(maxBytes)
    , m_memory(memoryTiles)
    , m_network(new QNetworkAccessManager(this)) {}

MapTileCache::~MapTileCache() = default;

const QImage *MapTileCache::image(const QString &url) const {
    return m_memory.object(url);
}

QString MapTileCache::pathFor(const QString &url) const {
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".tile");
}

void MapTileCache::keep(const QString &url, const QImage &image) {
    m_memory.insert(url, new QImage(image));
}

void MapTileCache::request(const QString &url) {
    if (url.isEmpty() || m_memory.contains(url) || m_pending.contains(url)) return;
    m_pending.insert(url);
    const QString path = pathFor(url);
    auto *watcher = new QFutureWatcher<QImage>(this);
    QPointer<MapTileCache> self(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher, url] {
        watcher->deleteLater();
        if (!self) return;
        const QImage image = watcher->result();
        if (!image.isNull()) {
            self->finishDecoded(url, image, QByteArray());
            return;
        }
        self->fetch(url);
    });
    watcher->setFuture(QtConcurrent::run(&diskWorkers(), &readTile, path));
}

void MapTileCache::fetch(const QString &url) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("User-Agent", tileservices::userAgent());
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply that never connected is not open; reading it only warns.
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (reply->error() != QNetworkReply::NoError || status != 200 || bytes.isEmpty()) {
            m_pending.remove(url);
            Q_EMIT tileFailed(url);
            return;
        }
        auto *watcher = new QFutureWatcher<QImage>(this);
        QPointer<MapTileCache> self(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher, url, bytes] {
            watcher->deleteLater();
            if (!self) return;
            const QImage image = watcher->result();
            if (image.isNull()) {
                self->m_pending.remove(url);
                Q_EMIT self->tileFailed(url);
                return;
            }
            self->finishDecoded(url, image, bytes);
        });
        watcher->setFuture(QtConcurrent::run(&diskWorkers(), &decodeTile, bytes));
    });
}

void MapTileCache::finishDecoded(const QString &url, const QImage &image, const QByteArray &bytesToStore) {
    m_pending.remove(url);
    keep(url, image);
    if (!bytesToStore.isEmpty()) store(url, bytesToStore);
    Q_EMIT tileReady(url);
}

void MapTileCache::store(const QString &url, const QByteArray &bytes) {
    // Fire and forget: a tile that did not reach the disk is fetched again next time.
    (void)QtConcurrent::run(&diskWorkers(), &writeTile, m_folder, pathFor(url), bytes, m_maxBytes);
}

void MapTileCache::waitForDisk() {
    diskWorkers().waitForDone();
}
