#include "platform/clock.h"

#include "platform/platformservices.h"

namespace platform {

void ClockTimer::start(qint64 ms) {
    const quint64 mine = ++m_state->generation;
    m_state->active = true;
    const std::weak_ptr<State> weak = m_state;
    clock().callAfter(ms, m_context, [weak, mine] {
        const auto state = weak.lock();
        if (!state || state->generation != mine) return;
        state->active = false;
        if (state->onTimeout) state->onTimeout();
    });
}

} // namespace platform
