#pragma once

#include "platform/clock.h"
#include "platform/platformservices.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// One keyed store of recently loaded values with two ages: an entry is served up to
// `ttlMs` after it was stored and counts as fresh, so that no reload is needed, up to
// `freshForMs`. Screens show `get` at once and reload only when `isFresh` is false.
template <typename T> class DetailCacheBucket {
public:
    static constexpr qint64 defaultTtlMs = 900'000;
    static constexpr qint64 defaultFreshForMs = 60'000;

    // Without `now` the platform clock is read at each call (milliseconds since the epoch).
    explicit DetailCacheBucket(qint64 ttlMs = defaultTtlMs, qint64 freshForMs = defaultFreshForMs,
                               std::function<qint64()> now = {})
        : m_ttlMs(ttlMs)
        , m_freshForMs(freshForMs)
        , m_now(std::move(now)) {}

    std::optional<T> get(const QString &key) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) return std::nullopt;
        if (nowMs() - it->storedAt > m_ttlMs) {
            m_entries.erase(it);
            return std::nullopt;
        }
        return it->value;
    }

    bool isFresh(const QString &key) const {
        const auto it = m_entries.constFind(key);
        return it != m_entries.constEnd() && nowMs() - it->storedAt <= m_freshForMs;
    }

    void put(const QString &key, T value) { m_entries.insert(key, Entry{std::move(value), nowMs()}); }
    void invalidate(const QString &key) { m_entries.remove(key); }
    void clear() { m_entries.clear(); }

    template <typename Test> void removeWhere(Test test) {
        m_entries.removeIf(
            [&](const std::pair<const QString &, Entry &> &entry) { return test(entry.second.value); });
    }

    // Entries held, expired ones included until they are read.
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        T value;
        qint64 storedAt;
    };

    qint64 nowMs() const { return m_now ? m_now() : platform::clock().nowMs(); }

    qint64 m_ttlMs;
    qint64 m_freshForMs;
    std::function<qint64()> m_now;
    QHash<QString, Entry> m_entries;
};
