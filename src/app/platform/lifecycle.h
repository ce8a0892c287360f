#pragma once

#include "listeners.h"

namespace platform {

// The application's passage between the foreground and the background.
class AppLifecycle {
public:
    virtual ~AppLifecycle() = default;
    // The application became active again after it had left the foreground; the first
    // activation at start does not count.
    Listeners<> resumed;
    // The application left the foreground (it is hidden or another one is active).
    Listeners<> paused;
    // The system's locale settings changed while the application runs.
    Listeners<> localesChanged;
};

} // namespace platform
