#include "api/media/fetchlimiter.h"

void FetchLimiter::State::release() {
    if (waiters.empty()) {
        --active;
        return;
    }
    // The slot passes on; `active` counts it still.
    const auto next = waiters.front();
    waiters.pop_front();
    next.resume();
}
