/*
 * Judges whether a key has used up its attempts from a list of recent attempt times kept for each
 * key. blocked only reads and prunes, so a caller must report an attempt through note for it to
 * count, and clear forgets a key at once. Callers pass the current time in milliseconds, and the
 * lists rely on it not running backwards.
 */
#include "throttle.h"

#include <algorithm>

namespace localservice {

AttemptLimiter::AttemptLimiter(int limit, qint64 windowMs, int maxKeys)
    : m_limit(limit)
    , m_windowMs(windowMs)
    , m_maxKeys(std::max(1, maxKeys)) {}

bool AttemptLimiter::blocked(const QString &key, qint64 nowMs, qint64 *retryAfterS) {
    const auto it = m_times.find(key);
    if (it == m_times.end()) return false;
    QList<qint64> &times = *it;
    const qint64 cutoff = nowMs - m_windowMs;
    times.erase(times.begin(), std::find_if(times.begin(), times.end(), [&](qint64 t) { return t >= cutoff; }));
    if (times.isEmpty()) {
        m_times.erase(it);
        return false;
    }
    if (times.size() < m_limit) return false;
    // Rounds up to whole seconds: window 60000, oldest 10000, now 12500 gives 58499 / 1000, so 58.
    if (retryAfterS) *retryAfterS = std::max<qint64>(1, (times.first() + m_windowMs - nowMs + 999) / 1000);
    return true;
}

void AttemptLimiter::note(const QString &key, qint64 nowMs) {
    if (!m_times.contains(key) && m_times.size() >= m_maxKeys) makeRoom(nowMs);
    QList<qint64> &times = m_times[key];
    times.append(nowMs);
    // Only the newest `limit` matter for the decision.
    if (times.size() > m_limit) times.remove(0, times.size() - m_limit);
}

void AttemptLimiter::clear(const QString &key) {
    m_times.remove(key);
}

void AttemptLimiter::makeRoom(qint64 nowMs) {
    const qint64 cutoff = nowMs - m_windowMs;
    // Empty lists must go here, because the loop below calls last() on what remains.
    m_times.removeIf([&](const auto &entry) { return entry.value().isEmpty() || entry.value().last() < cutoff; });
    while (m_times.size() >= m_maxKeys) {
        auto quietest = m_times.begin();
        for (auto it = m_times.begin(); it != m_times.end(); ++it)
            if (it->last() < quietest->last()) quietest = it;
        m_times.erase(quietest);
    }
}

} // namespace localservice
