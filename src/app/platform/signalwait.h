#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace platform {

// Waits for the next emission of a signal, resuming from the event loop, with the
// emission's arguments (nothing when the sender was already gone).
//
// qCoro's own signal wait queues its resumption on the sender. A sender deleted right
// after it emits (a route closed and deleted later, a flush of deferred deletes by a
// nested loop) takes that queued resumption with it, and a wait for `destroyed` never
// resumes at all; the coroutine then hangs for good. Here the resumption is queued on a
// receiver of the wait's own, which lives until the wait ends.
//
// With a time-out, nothing once it passes. qCoro's timed wait leaves an emission queued
// just before its time-out to arrive after the wait has ended, into a coroutine frame that
// is gone or waits for something else; here whatever is still queued goes with the wait.
template <typename T, typename... Args> class NextSignal {
public:
    using Result = std::optional<std::tuple<std::decay_t<Args>...>>;

    NextSignal(T *sender, void (T::*signal)(Args...), std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
        : m_sender(sender)
        , m_signal(signal)
        , m_timeout(timeout) {}
    // Moved only before it waits, as the coroutine takes it in.
    NextSignal(NextSignal &&other) noexcept
        : m_sender(other.m_sender)
        , m_signal(other.m_signal)
        , m_timeout(other.m_timeout) {}
    NextSignal(const NextSignal &) = delete;
    NextSignal &operator=(const NextSignal &) = delete;
    ~NextSignal() {
        if (!m_receiver) return;
        QObject::disconnect(m_connection);
        if (m_timer) m_timer->stop();
        QCoreApplication::removePostedEvents(m_receiver);
        // Possibly inside the receiver's own slot: it may only go once that returns.
        m_receiver->deleteLater();
    }

    bool await_ready() const noexcept { return !m_sender; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        m_receiver = new QObject;
        m_connection = QObject::connect(
            m_sender, m_signal, m_receiver,
            [this, awaiting](Args... args) {
                QObject::disconnect(m_connection);
                if (m_timer) m_timer->stop();
                m_result.emplace(args...);
                awaiting.resume();
            },
            Qt::QueuedConnection);
        if (m_timeout.count() < 0) return;
        m_timer = new QTimer(m_receiver);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_receiver, [this, awaiting] {
            QObject::disconnect(m_connection);
            QCoreApplication::removePostedEvents(m_receiver);
            awaiting.resume();
        });
        m_timer->start(m_timeout);
    }
    Result await_resume() { return std::move(m_result); }

private:
    T *m_sender;
    void (T::*m_signal)(Args...);
    std::chrono::milliseconds m_timeout;
    QObject *m_receiver = nullptr;
    QTimer *m_timer = nullptr;
    QMetaObject::Connection m_connection;
    Result m_result;
};

template <typename T, typename S, typename... Args>
NextSignal<S, Args...> nextSignal(T *sender, void (S::*signal)(Args...)) {
    return NextSignal<S, Args...>(sender, signal);
}

// The next emission, or nothing once `timeout` has passed.
template <typename T, typename S, typename... Args>
NextSignal<S, Args...> nextSignal(T *sender, void (S::*signal)(Args...), std::chrono::milliseconds timeout) {
    return NextSignal<S, Args...>(sender, signal, timeout);
}

} // namespace platform
