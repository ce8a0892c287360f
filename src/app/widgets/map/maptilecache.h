#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;

// Map tiles by address: the ones on screen in memory, every fetched one on disk under the
// user's cache folder (bounded, oldest out first), so panning back is instant and a map
// seen before still shows offline. Tiles hold nothing personal and survive a sign-out.
class MapTileCache : public QObject {
    Q_OBJECT

public:
    static MapTileCache &instance();
    // A cache of its own folder and bound; the application's one uses the user's cache.
    MapTileCache(QString folder, qint64 maxBytes, QObject *parent = nullptr);
    ~MapTileCache() override;

    static QString defaultFolder();
    static constexpr qint64 defaultMaxBytes = 200LL * 1024 * 1024;
    // How long a tile may take to come before it counts as failed.
    int transferTimeoutMs = 20000;

    // The decoded tile when it is in memory.
    const QImage *image(const QString &url) const;
    // Brings the tile into memory: from disk, else from its service. Ends with tileReady or
    // tileFailed; a second request while one runs does nothing.
    void request(const QString &url);
    // Keeps a decoded tile in memory, as a finished fetch does.
    void keep(const QString &url, const QImage &image);
    int pendingCount() const { return int(m_pending.size()); }
    QString folder() const { return m_folder; }
    // Blocks until the disk writes started so far are done (tests and benchmarks).
    void waitForDisk();

Q_SIGNALS:
    void tileReady(const QString &url);
    void tileFailed(const QString &url);

private:
    void fetch(const QString &url);
    void finishDecoded(const QString &url, const QImage &image, const QByteArray &bytesToStore);
    void store(const QString &url, const QByteArray &bytes);
    QString pathFor(const QString &url) const;

    QString m_folder;
    qint64 m_maxBytes;
    QCache<QString, QImage> m_memory;
    QSet<QString> m_pending;
    QNetworkAccessManager *m_network;
};
