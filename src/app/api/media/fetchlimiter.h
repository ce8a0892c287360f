#pragma once

#include <QtGlobal>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// At most `maxConcurrent` tasks at a time; the others wait in arrival order, and a task
// that ends hands its slot straight to the oldest waiter. The counts live as long as a task
// that holds a slot, so a task that ends after its limiter has gone releases nothing freed.
class FetchLimiter {
public:
    explicit FetchLimiter(qint64 maxConcurrent)
        : m_state(std::make_shared<State>(maxConcurrent)) {}
    FetchLimiter(const FetchLimiter &) = delete;
    FetchLimiter &operator=(const FetchLimiter &) = delete;

    template <typename T> [[nodiscard]] QCoro::Task<T> run(std::function<QCoro::Task<T>()> task) {
        const std::shared_ptr<State> state = m_state;
        co_await Slot{state.get()};
        std::exception_ptr failure;
        try {
            T value = co_await task();
            state->release();
            co_return value;
        } catch (...) {
            failure = std::current_exception();
        }
        state->release();
        std::rethrow_exception(failure);
    }

    qint64 maxConcurrent() const { return m_state->maxConcurrent; }
    qint64 active() const { return m_state->active; }
    qsizetype waiting() const { return qsizetype(m_state->waiters.size()); }

private:
    struct State {
        explicit State(qint64 max)
            : maxConcurrent(max) {}
        void release();
        qint64 maxConcurrent;
        qint64 active = 0;
        std::deque<std::coroutine_handle<>> waiters;
    };
    struct Slot {
        State *state;
        bool await_ready() noexcept {
            if (state->active >= state->maxConcurrent) return false;
            ++state->active;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<State> m_state;
};
