#pragma once

#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

namespace detail {
void logDetachedFailure(const char *what, std::exception_ptr error);

template <typename T> [[nodiscard]] QCoro::Task<> logFailureOf(QCoro::Task<T> task, const char *what) {
    try {
        co_await std::move(task);
    } catch (...) {
        logDetachedFailure(what, std::current_exception());
    }
}
} // namespace detail

// Lets a started task run on without anybody awaiting it; a failure it ends with is
// logged under `what` (a literal: it must outlive the task) instead of vanishing.
template <typename T> void runDetached(QCoro::Task<T> task, const char *what) {
    auto logged = detail::logFailureOf(std::move(task), what);
}
