#pragma once

#include "platform/clock.h"

namespace testing {

// A clock that moves only when the test moves it.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(qint64 startMs = 1'767'225'600'000)
        : m_now(startMs) {} // 2026-01-01T00:00:00Z
    qint64 nowMs() const override { return m_now; }
    void setNowMs(qint64 ms) { m_now = ms; }
    void set(const QDateTime &when) { m_now = when.toMSecsSinceEpoch(); }
    void advanceMs(qint64 ms) { m_now += ms; }
    void advanceSecs(qint64 secs) { m_now += secs * 1000; }

private:
    qint64 m_now;
};

} // namespace testing
