/*
 * Answers a request for a cacheable variant from memory, then from a load already running for the
 * same key, then from disk, and last from the network, whose result is stored on the way back. The
 * list runs from least to most recently used, the index holds iterators into it and a running
 * total holds its bytes; the three must change together. Coroutines can resume after the cache is
 * gone, so they check a weak reference to `m_life` before touching members again.
 */
#include "api/media/mediabytescache.h"

#include "api/media/withtimeout.h"

#include <QList>
#include <qcoro/qcorotimer.h>

namespace {

// Every cache of the run, in the order they were made; `clearAll` reaches them all.
QList<MediaBytesCache *> &instances() {
    static QList<MediaBytesCache *> list;
    return list;
}

const QStringList cacheable{QStringLiteral("thumb"), QStringLiteral("card"), QStringLiteral("hero")};

} // namespace

MediaBytesCache::MediaBytesCache(std::optional<QString> diskFolder)
    : m_disk(std::move(diskFolder)) {
    instances().append(this);
}

// A cache that is gone must not be reached by `clearAll`.
MediaBytesCache::~MediaBytesCache() {
    instances().removeOne(this);
}

bool MediaBytesCache::isCacheable(const QString &variant) {
    return cacheable.contains(variant);
}

// The account key leads, so the same media under two accounts has separate entries in memory and
// on disk.
QString MediaBytesCache::key(const QString &mediaId, const QString &variant) const {
    return m_accountKey + QLatin1Char('/') + mediaId + QLatin1Char('/') + variant;
}

// An empty key is ignored and the previous one stays in force.
void MediaBytesCache::setAccountKey(const QString &accountKey) {
    if (!accountKey.isEmpty()) m_accountKey = accountKey;
}

bool MediaBytesCache::inMemory(const QString &mediaId, const QString &variant) const {
    return m_index.contains(key(mediaId, variant));
}

QCoro::Task<std::optional<QByteArray>> MediaBytesCache::get(QString mediaId, QString variant, Fetch fetch) {
    // Other variants and empty ids skip both stores and the sharing of loads, so each such call
    // fetches anew.
    if (!isCacheable(variant) || mediaId.isEmpty()) co_return co_await network(fetch, directTimeout);
    const QString k = key(mediaId, variant);
    // Splicing relinks the node without invalidating its iterator, so the index needs no update.
    if (const auto hit = m_index.constFind(k); hit != m_index.constEnd()) {
        // A hit becomes the most recently used.
        m_memory.splice(m_memory.end(), m_memory, *hit);
        // A copy: GCC 12 moves a member named in co_return, which emptied the held bytes.
        const QByteArray held = m_memory.back().second;
        co_return held;
    }
    // Callers that ask for a key while it loads wait on the one task, so the bytes are fetched
    // once.
    if (const auto loading = m_pending.constFind(k); loading != m_pending.constEnd()) {
        const SharedTask<Bytes> shared = *loading;
        co_return co_await shared.wait();
    }
    const std::weak_ptr<int> alive = m_life;
    // The completion callback takes the key off the pending map, whatever the load returned, so a
    // later request can start afresh.
    const SharedTask<Bytes> shared = SharedTask<Bytes>::start(load(k, fetch), [this, alive, k] {
        if (!alive.expired()) m_pending.remove(k);
    });
    // A load answered from disk can finish inside `start`, when its callback has already run;
    // inserting it then would leave a finished task in the map for good.
    if (!shared.isDone()) m_pending.insert(k, shared);
    co_return co_await shared.wait();
}

QCoro::Task<std::optional<QByteArray>> MediaBytesCache::load(QString key, Fetch fetch) {
    if (const auto stored = m_disk.read(key); stored && !stored->isEmpty()) {
        remember(key, *stored);
        co_return stored;
    }
    // Taken before the wait and kept in the coroutine's own frame, so it can be tested even when
    // `this` no longer exists.
    const std::weak_ptr<int> alive = m_life;
    const Bytes fetched = co_await network(fetch, networkTimeout);
    // The caller still gets its bytes, but nothing is stored.
    if (alive.expired()) co_return fetched;
    // An absent or empty result is not kept, so the next request tries the network again.
    if (fetched && !fetched->isEmpty()) {
        remember(key, *fetched);
        m_disk.write(key, *fetched);
    }
    co_return fetched;
}

QCoro::Task<std::optional<QByteArray>> MediaBytesCache::attempt(Fetch fetch,
                                                                std::chrono::milliseconds timeout) {
    // The fetch starts only when the limiter runs this function, so time spent waiting for a slot
    // does not count against the timeout. Each retry queues for a slot again and holds none during
    // the delay.
    const std::function<QCoro::Task<Bytes>()> timed = [fetch, timeout] {
        return withTimeout(fetch(), timeout);
    };
    co_return co_await m_limiter.run(timed);
}

QCoro::Task<std::optional<QByteArray>> MediaBytesCache::network(Fetch fetch,
                                                                std::chrono::milliseconds timeout) {
    const std::weak_ptr<int> alive = m_life;
    for (qint64 attemptNo = 1;; ++attemptNo) {
        std::exception_ptr failure;
        try {
            co_return co_await attempt(fetch, timeout);
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.expired()) co_return std::nullopt;
        // On the last attempt a `MediaFetchRetryable` failure becomes an empty result, while any
        // other exception leaves through the rethrow and reaches the waiting caller.
        if (attemptNo >= maxAttempts) {
            try {
                std::rethrow_exception(failure);
            } catch (const MediaFetchRetryable &) {
                co_return std::nullopt;
            }
        }
        co_await QCoro::sleepFor(retryDelay);
        if (alive.expired()) co_return std::nullopt;
    }
}

void MediaBytesCache::remember(const QString &key, const QByteArray &bytes) {
    // Bytes over the per-entry limit are not held in memory, though `load` still writes them to
    // disk.
    if (bytes.size() > maxHeldBytes) return;
    // Dropping the old entry first keeps its size from being counted twice.
    forget(key);
    m_memory.emplace_back(key, bytes);
    m_index.insert(key, std::prev(m_memory.end()));
    m_memoryBytes += bytes.size();
    // Evicts from the least recently used end. The size and key are read before the pop, which
    // destroys them.
    while (m_memoryBytes > maxMemoryBytes && !m_memory.empty()) {
        m_memoryBytes -= m_memory.front().second.size();
        m_index.remove(m_memory.front().first);
        m_memory.pop_front();
    }
}

void MediaBytesCache::forget(const QString &key) {
    const auto it = m_index.find(key);
    if (it == m_index.end()) return;
    // The size must be read before the node is erased, and the node erased before the index entry
    // that holds its iterator.
    m_memoryBytes -= (*it)->second.size();
    m_memory.erase(*it);
    m_index.erase(it);
}

// Removes each cacheable variant under the current account key only; entries of other accounts
// stay.
void MediaBytesCache::evict(const QString &mediaId) {
    for (const QString &variant : cacheable) {
        const QString k = key(mediaId, variant);
        forget(k);
        m_disk.remove(k);
    }
}

void MediaBytesCache::clear() {
    m_memory.clear();
    m_index.clear();
    m_memoryBytes = 0;
    m_disk.clear();
}

void MediaBytesCache::clearAll() {
    for (MediaBytesCache *cache : instances())
        cache->clear();
}
