#pragma once

#include "fakeplatform.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace bench {

// Runs the window, the application's clock with it, until the condition holds; false when
// it has not by the limit.
inline bool settleUntil(testing::FakePlatform &platform, const std::function<bool()> &condition,
                        int limitMs = 20'000) {
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QTest::qWait(5);
        const qint64 now = timer.elapsed();
        platform.clock.advanceMs(now - last);
        last = now;
    }
    return true;
}

} // namespace bench
