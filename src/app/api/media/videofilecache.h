#pragma once

#include "api/httptransport.h"
#include "api/media/fetchlimiter.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// Videos played once from the network, kept as files so that they play locally next
// time: "media_video" in the per-user cache folder, one file per account and media id
// named by the SHA-1 of "<account>/<media id>/original" with the video's extension,
// written as "<name>.part" until complete. Never fails: misses and dropped downloads only.
class VideoFileCache {
public:
    // `folder` replaces the default location (tests).
    explicit VideoFileCache(std::optional<QString> folder = std::nullopt);
    ~VideoFileCache();
    VideoFileCache(const VideoFileCache &) = delete;
    VideoFileCache &operator=(const VideoFileCache &) = delete;

    qint64 maxBytes = 1'073'741'824;   // pruned to four fifths above this
    qint64 maxFileBytes = 314'572'800; // larger videos are never kept
    std::function<std::unique_ptr<QNetworkAccessManager>()> clientFactory;
    std::function<QCoro::Task<bool>()> allowDownload; // asked before each download; unset allows
    // As the client's transport: a token goes only to the service's origin (set by the
    // client), and redirects are never followed.
    QUrl serviceOrigin;

    void setAccountKey(const QString &accountKey);
    const QString &accountKey() const { return m_accountKey; }

    // The cached file of the video, or none.
    std::optional<QString> lookup(const QString &mediaId);
    // Downloads the video in the background, unless it is cached or on its way already.
    void prefetch(std::optional<QString> mimeType, HttpHeaders headers, QString mediaId, QString url);
    bool downloading(const QString &mediaId) const;
    void evict(const QString &mediaId);
    // Deletes the folder; the next use creates it again.
    void clear();
    void prune();

    static QString extensionFor(const std::optional<QString> &mimeType, const QString &url);
    QString baseName(const QString &mediaId) const;
    std::optional<QString> folder();
    qint64 activeDownloads() const { return m_slots.active(); }

private:
    [[nodiscard]] QCoro::Task<bool> download(QString mediaId, QString url, HttpHeaders headers,
                                             std::optional<QString> mimeType);
    [[nodiscard]] QCoro::Task<bool> fetchToFile(QString mediaId, QString url, HttpHeaders headers,
                                                std::optional<QString> mimeType);
    std::optional<QString> existing(const QString &folder, const QString &mediaId) const;
    std::optional<QString> open();

    std::optional<QString> m_location;
    bool m_opened = false;
    std::optional<QString> m_root;
    QString m_accountKey;
    QSet<QString> m_inFlight;
    FetchLimiter m_slots{2};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The one cache of the run: the installed one (the root state's), else one made on
// first use.
VideoFileCache &videoFileCache();
// Makes `cache` the one of the run; null removes it. It must outlive its installation.
void installVideoFileCache(VideoFileCache *cache);
