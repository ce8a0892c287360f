#pragma once

#include <QtGlobal>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

// At most `maxConcurrent` tasks at a time; the others wait in arrival order, and a task
// that ends hands its slot straight to the oldest waiter.
class FetchLimiter {
public:
    explicit FetchLimiter(qint64 maxConcurrent)
        : m_maxConcurrent(maxConcurrent) {}
    FetchLimiter(const FetchLimiter &) = delete;
    FetchLimiter &operator=(const FetchLimiter &) = delete;

    template <typename T> [[nodiscard]] QCoro::Task<T> run(std::function<QCoro::Task<T>()> task) {
        co_await acquire();
        std::exception_ptr failure;
        try {
            T value = co_await task();
            release();
            co_return value;
        } catch (...) {
            failure = std::current_exception();
        }
        release();
        std::rethrow_exception(failure);
    }

    qint64 maxConcurrent() const { return m_maxConcurrent; }
    qint64 active() const { return m_active; }
    qsizetype waiting() const { return qsizetype(m_waiters.size()); }

private:
    struct Slot {
        FetchLimiter *limiter;
        bool await_ready() noexcept {
            if (limiter->m_active >= limiter->m_maxConcurrent) return false;
            ++limiter->m_active;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { limiter->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Slot acquire() { return Slot{this}; }
    void release();

    qint64 m_maxConcurrent;
    qint64 m_active = 0;
    std::deque<std::coroutine_handle<>> m_waiters;
};
