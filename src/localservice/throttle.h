#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace localservice {

// Attempts per key within a sliding window, for sign-in failures and the like. Holds at
// most `maxKeys` keys: expired ones go first, then the longest quiet, so trying ever new
// keys costs the service no more memory.
class AttemptLimiter {
public:
    AttemptLimiter(int limit, qint64 windowMs, int maxKeys);

    // Whether the key used up its attempts; the seconds until one frees up.
    bool blocked(const QString &key, qint64 nowMs, qint64 *retryAfterS = nullptr);
    void note(const QString &key, qint64 nowMs);
    void clear(const QString &key);
    int keyCount() const { return int(m_times.size()); }

private:
    void makeRoom(qint64 nowMs);

    int m_limit;
    qint64 m_windowMs;
    int m_maxKeys;
    QHash<QString, QList<qint64>> m_times; // oldest first
};

} // namespace localservice
