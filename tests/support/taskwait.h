#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace testing {

// How long await() lets a task run before it fails the test.
inline constexpr std::chrono::milliseconds defaultAwaitLimit{30'000};

// Thrown by await() when the task did not end in time; the test fails at once instead
// of hanging until the whole run's time-out.
class AwaitTimeout : public std::runtime_error {
public:
    explicit AwaitTimeout(std::chrono::milliseconds limit)
        : std::runtime_error("the awaited task did not finish within " + std::to_string(limit.count()) +
                             " ms") {}
};

namespace awaiting {

// On the heap: a task given up on may still end later and must find it alive.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};
template <> struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace awaiting

// Runs the event loop until the task ends and gives its value or throws its failure;
// throws AwaitTimeout when it runs longer than `limit`. QCoro::waitFor never returns
// from a task that throws; this does.
template <typename T> T await(QCoro::Task<T> task, std::chrono::milliseconds limit = defaultAwaitLimit) {
    auto outcome = std::make_shared<awaiting::Outcome<T>>();
    auto running = awaiting::capture(std::move(task), outcome);
    if (!outcome->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &outcome->loop, &QEventLoop::quit);
        timer.start(limit);
        outcome->loop.exec();
        if (!outcome->done) throw AwaitTimeout(limit);
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

} // namespace testing
