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
        std::function<void()> onDone;
        std::shared_ptr<State> self; // alive until the task has ended and its waiters resumed
    };

public:
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            return *state->value;
        }
    };

    // Starts `task`; `onDone` runs once it ends, before any waiter resumes.
    static SharedTask start(QCoro::Task<T> task, std::function<void()> onDone = {}) {
        SharedTask shared;
        shared.m_state = std::make_shared<State>();
        shared.m_state->onDone = std::move(onDone);
        shared.m_state->self = shared.m_state;
        // Not awaited: the runner keeps the outcome for the waiters itself.
        auto runner = run(shared.m_state.get(), std::move(task));
        return shared;
    }

    bool isDone() const { return m_state && m_state->done; }

    // co_await shared.wait() gives the task's value or throws its failure.
    Awaiter wait() const { return Awaiter{m_state}; }

private:
    // Holds the state by a plain pointer: the state keeps itself alive through `self`.
    [[nodiscard]] static QCoro::Task<> run(State *state, QCoro::Task<T> task) {
        try {
            state->value.emplace(co_await std::move(task));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        const std::shared_ptr<State> keep = std::move(state->self);
        if (state->onDone) state->onDone();
        const auto waiters = std::move(state->waiters);
        for (auto waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

// Awaits `task` for at most `ms` milliseconds: true when it completed without failing in
// time. The task runs on after a time-out; its outcome is then dropped.
[[nodiscard]] QCoro::Task<bool> finishesWithin(QCoro::Task<> task, int ms);
