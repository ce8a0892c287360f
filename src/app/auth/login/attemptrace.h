#pragma once

#include "api/httptransport.h"
#include "api/sharedtask.h"
#include "api/signinceremonies.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

#include <QPointer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// A step of a sign-in that took longer than it may. It is a transport failure by type,
// so the user is told that the service could not be reached.
class SignInStepTimedOut : public TransportError {
public:
    SignInStepTimedOut()
        : TransportError(Kind::TimedOut, 0) {}
};

// The user's cancel of a sign-in attempt, as the page shows it.
[[noreturn]] void throwSignInCancelled();

namespace detail {

// Who came first: the operation (no error), the cancel or the time limit (their error).
struct RaceState {
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection cancelConnection;

    void settle(std::exception_ptr failure) {
        if (done) return;
        done = true;
        error = std::move(failure);
        QObject::disconnect(cancelConnection);
        if (auto w = std::exchange(waiter, {})) w.resume();
    }
};

struct RaceAwaiter {
    std::shared_ptr<RaceState> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    void await_resume() const {}
};

// Settles the race when `cancelled` fires or `limitMs` (when positive) passes.
void armRace(const std::shared_ptr<RaceState> &state, CancelSignal *cancelled, qint64 limitMs);

} // namespace detail

// The task's outcome, unless `cancelled` fires first (ApiException "errLoginCancelled")
// or `limitMs` (when positive) passes first on the platform clock (SignInStepTimedOut).
// The task itself runs on; its late outcome is dropped.
template <typename T>
[[nodiscard]] QCoro::Task<T> raceAttempt(QCoro::Task<T> task, CancelSignal *cancelled, qint64 limitMs) {
    if (cancelled && cancelled->isFired()) throwSignInCancelled();
    auto state = std::make_shared<detail::RaceState>();
    const std::weak_ptr<detail::RaceState> weak = state;
    const auto shared = SharedTask<T>::start(std::move(task), [weak] {
        if (auto s = weak.lock()) s->settle(nullptr);
    });
    if (!shared.isDone()) {
        detail::armRace(state, cancelled, limitMs);
        co_await detail::RaceAwaiter{state};
    }
    if (state->error) std::rethrow_exception(state->error);
    co_return co_await shared.wait();
}

// Waits `ms` on the platform clock, or less when `cancelled` fires (ApiException
// "errLoginCancelled").
[[nodiscard]] QCoro::Task<> pauseOrCancel(qint64 ms, CancelSignal *cancelled);
