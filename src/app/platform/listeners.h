#pragma once

#include <functional>
#include <map>

namespace platform {

// A list of change callbacks that a platform service calls; plain C++ so it can
// cross between the host and the application library without a meta-object.
template <typename... Args> class Listeners {
public:
    using Callback = std::function<void(Args...)>;

    int add(Callback callback) {
        const int id = ++m_lastId;
        m_callbacks.emplace(id, std::move(callback));
        return id;
    }
    void remove(int id) { m_callbacks.erase(id); }
    bool empty() const { return m_callbacks.empty(); }

    void notify(Args... args) const {
        // Copy first: a callback may add or remove listeners.
        const auto callbacks = m_callbacks;
        for (const auto &[id, callback] : callbacks)
            callback(args...);
    }

private:
    std::map<int, Callback> m_callbacks;
    int m_lastId = 0;
};

} // namespace platform
