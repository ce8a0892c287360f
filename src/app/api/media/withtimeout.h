#pragma once

#include "api/media/mediafetchretryable.h"
#include "api/sharedtask.h"

#include <chrono>

namespace detail {
template <typename T> [[nodiscard]] QCoro::Task<> settled(SharedTask<T> shared) {
    (void)co_await shared.wait();
}
} // namespace detail

// The task's outcome when it ends within `limit`, else TaskTimedOut. A late outcome is dropped.
template <typename T>
[[nodiscard]] QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    const auto shared = SharedTask<T>::start(std::move(task));
    if (!shared.isDone()) (void)co_await finishesWithin(detail::settled(shared), int(limit.count()));
    if (!shared.isDone()) throw TaskTimedOut();
    co_return co_await shared.wait();
}
