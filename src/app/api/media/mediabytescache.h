#pragma once

#include <memory>

#include "api/media/fetchlimiter.h"
#include "api/media/mediabytessource.h"
#include "api/media/mediadiskcache.h"
#include "api/sharedtask.h"

#include <QHash>
#include <chrono>
#include <list>

// Photo renditions by account, media id and variant: memory (least recently used out
// first), then disk, then the fetch the caller passes, under a limit of parallel fetches
// with a time-out and one retry. Only "thumb", "card" and "hero" are kept; any other
// variant is fetched on every call. Concurrent reads of one key share one load.
class MediaBytesCache final : public MediaBytesSource {
public:
    static constexpr qint64 maxHeldBytes = 12'582'912; // larger buffers are served, not held

    // `diskFolder` replaces the default location (tests).
    explicit MediaBytesCache(std::optional<QString> diskFolder = std::nullopt);
    ~MediaBytesCache() override;
    MediaBytesCache(const MediaBytesCache &) = delete;
    MediaBytesCache &operator=(const MediaBytesCache &) = delete;

    qint64 maxMemoryBytes = 50'331'648; // 48 MiB
    std::chrono::milliseconds networkTimeout{30'000};
    std::chrono::milliseconds directTimeout{60'000};
    qint64 maxAttempts = 2;
    std::chrono::milliseconds retryDelay{1'000};

    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> get(QString mediaId, QString variant,
                                                             Fetch fetch) override;
    void setAccountKey(const QString &accountKey) override;
    // Forgets the kept variants of the media id under the current account.
    void evict(const QString &mediaId) override;
    void clear() override;
    // Clears every cache of the run.
    static void clearAll();

    static bool isCacheable(const QString &variant);
    const QString &accountKey() const { return m_accountKey; }
    qint64 memoryBytes() const { return m_memoryBytes; }
    bool inMemory(const QString &mediaId, const QString &variant) const;
    MediaDiskCache &disk() { return m_disk; }
    FetchLimiter &limiter() { return m_limiter; }

private:
    using Bytes = std::optional<QByteArray>;
    QString key(const QString &mediaId, const QString &variant) const;
    [[nodiscard]] QCoro::Task<Bytes> load(QString key, Fetch fetch);
    [[nodiscard]] QCoro::Task<Bytes> network(Fetch fetch, std::chrono::milliseconds timeout);
    [[nodiscard]] QCoro::Task<Bytes> attempt(Fetch fetch, std::chrono::milliseconds timeout);
    void remember(const QString &key, const QByteArray &bytes);
    void forget(const QString &key);

    std::list<std::pair<QString, QByteArray>> m_memory; // the front is the least recently used
    QHash<QString, std::list<std::pair<QString, QByteArray>>::iterator> m_index;
    QHash<QString, SharedTask<Bytes>> m_pending;
    MediaDiskCache m_disk;
    qint64 m_memoryBytes = 0;
    QString m_accountKey;
    FetchLimiter m_limiter{6};
    // Expires with the cache: a fetch that ends after it touches nothing of it.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
