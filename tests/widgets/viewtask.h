#pragma once

#include "platform/detached.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace testing {

// Runs a task to its end in the background and keeps what it gave.
template <typename T> struct PendingView {
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};
template <typename T> QCoro::Task<void> keepViewResult(QCoro::Task<T> task, PendingView<T> pending) {
    pending.value->emplace(co_await std::move(task));
    *pending.done = true;
}
template <typename T> PendingView<T> startViewTask(QCoro::Task<T> task) {
    PendingView<T> pending;
    runDetached(keepViewResult(std::move(task), pending), "a test's view task");
    return pending;
}

} // namespace testing
