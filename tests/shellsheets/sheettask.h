#pragma once

#include "platform/detached.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace testing {

// Runs a show routine to its end in the background; `done` tells when it has ended.
struct PendingSheet {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};
inline QCoro::Task<void> keepSheetRunning(QCoro::Task<> task, PendingSheet pending) {
    co_await std::move(task);
    *pending.done = true;
}
inline PendingSheet startViewTask(QCoro::Task<> task) {
    PendingSheet pending;
    runDetached(keepSheetRunning(std::move(task), pending), "a test's sheet");
    return pending;
}

} // namespace testing
