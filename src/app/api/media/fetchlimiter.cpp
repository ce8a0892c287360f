#include "api/media/fetchlimiter.h"

void FetchLimiter::release() {
    if (m_waiters.empty()) {
        --m_active;
        return;
    }
    // The slot passes on; `active` counts it still.
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    next.resume();
}
