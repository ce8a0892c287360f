#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// One running task whose outcome any number of callers await; each gets the same value
// or the same failure.
template <typename T> class SharedTask {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

public:
    // Starts `task`; `onDone` runs once it ends, before any waiter resumes.
    static SharedTask start(QCoro::Task<T> task, std::function<void()> onDone = {}) {
        SharedTask shared;
        shared.m_state = std::make_shared<State>();
        run(shared.m_state, std::move(task), std::move(onDone));
        return shared;
    }

    bool isDone() const { return m_state && m_state->done; }
    bool operator==(const SharedTask &other) const { return m_state == other.m_state; }

    static QCoro::Task<T> wait(SharedTask shared) {
        const std::shared_ptr<State> state = shared.m_state;
        co_await Awaiter{state};
        if (state->error) std::rethrow_exception(state->error);
        co_return *state->value;
    }

private:
    static QCoro::Task<> run(std::shared_ptr<State> state, QCoro::Task<T> task,
                             std::function<void()> onDone) {
        try {
            state->value.emplace(co_await std::move(task));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        if (onDone) onDone();
        const auto waiters = std::move(state->waiters);
        for (auto waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

// Awaits `task` for at most `ms` milliseconds: true when it completed without failing in
// time. The task runs on after a time-out; its outcome is then dropped.
QCoro::Task<bool> finishesWithin(QCoro::Task<> task, int ms);
