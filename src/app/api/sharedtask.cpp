#include "api/sharedtask.h"

#include <QTimer>

namespace {

struct Bounded {
    bool done = false;
    bool ok = false;
    bool resumed = false;
    std::coroutine_handle<> waiter;
    std::shared_ptr<Bounded> self; // alive until the task has ended

    void resume() {
        if (resumed || !waiter) return;
        resumed = true;
        waiter.resume();
    }
};

QCoro::Task<> runBounded(Bounded *state, QCoro::Task<> task) {
    try {
        co_await std::move(task);
        state->ok = true;
    } catch (...) {
    }
    state->done = true;
    const std::shared_ptr<Bounded> keep = std::move(state->self);
    state->resume();
}

struct BoundedAwaiter {
    std::shared_ptr<Bounded> state;
    int ms;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> waiter) {
        state->waiter = waiter;
        QTimer::singleShot(ms, [state = state] { state->resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<bool> finishesWithin(QCoro::Task<> task, int ms) {
    auto state = std::make_shared<Bounded>();
    state->self = state;
    runBounded(state.get(), std::move(task));
    BoundedAwaiter awaiter{state, ms};
    co_await awaiter;
    co_return state->done && state->ok;
}
