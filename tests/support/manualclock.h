#pragma once

#include "platform/clock.h"

#include <QPointer>
#include <algorithm>
#include <vector>

namespace testing {

// A clock that moves only when the test moves it; waits scheduled on it run as it
// passes their time, in the order they fall due.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(qint64 startMs = 1'767'225'600'000)
        : m_now(startMs) {} // 2026-01-01T00:00:00Z
    qint64 nowMs() const override { return m_now; }
    void setNowMs(qint64 ms) { moveTo(ms); }
    void set(const QDateTime &when) { moveTo(when.toMSecsSinceEpoch()); }
    void advanceMs(qint64 ms) { moveTo(m_now + ms); }
    void advanceSecs(qint64 secs) { moveTo(m_now + secs * 1000); }

    void callAfter(qint64 ms, QObject *context, Callback callback) const override {
        m_waits.push_back(
            {m_now + std::max<qint64>(0, ms), ++m_order, context, context != nullptr, std::move(callback)});
    }
    // Waits scheduled and not yet run (including those whose context went).
    int pendingWaits() const { return int(m_waits.size()); }

private:
    struct Wait {
        qint64 due;
        quint64 order;
        QPointer<QObject> context;
        bool hadContext;
        Callback callback;
    };

    void moveTo(qint64 target) {
        for (;;) {
            const auto next =
                std::min_element(m_waits.begin(), m_waits.end(), [](const Wait &a, const Wait &b) {
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (next == m_waits.end() || next->due > target) break;
            Wait wait = std::move(*next);
            m_waits.erase(next);
            m_now = std::max(m_now, wait.due);
            if (wait.hadContext && !wait.context) continue;
            wait.callback();
        }
        m_now = target;
    }

    qint64 m_now;
    mutable std::vector<Wait> m_waits;
    mutable quint64 m_order = 0;
};

} // namespace testing
