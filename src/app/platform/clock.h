#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace platform {

// Every rule that waits or expires reads the time through this, so tests can move it.
class Clock {
public:
    using Callback = std::function<void()>;

    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0; // milliseconds since the epoch, UTC
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }

    // Calls `callback` once `ms` milliseconds have passed on this clock, unless
    // `context` (when given) is destroyed first. On the system clock, a timer.
    virtual void callAfter(qint64 ms, QObject *context, Callback callback) const {
        const int wait = int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
        if (context)
            QTimer::singleShot(wait, context, std::move(callback));
        else
            QTimer::singleShot(wait, std::move(callback));
    }
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

// A one-shot wait on the platform's clock that can be stopped and started again, for
// windows and delays that tests move with their clock instead of waiting for them.
class ClockTimer {
public:
    explicit ClockTimer(QObject *context, Clock::Callback onTimeout)
        : m_context(context)
        , m_state(std::make_shared<State>()) {
        m_state->onTimeout = std::move(onTimeout);
    }
    ~ClockTimer() { stop(); }
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;

    // Starts the wait afresh, dropping one that runs.
    void start(qint64 ms);
    void stop() {
        ++m_state->generation;
        m_state->active = false;
    }
    bool isActive() const { return m_state->active; }

private:
    struct State {
        quint64 generation = 0;
        bool active = false;
        Clock::Callback onTimeout;
    };
    QObject *m_context;
    std::shared_ptr<State> m_state;
};

} // namespace platform
