#pragma once

#include "listeners.h"

namespace platform {

class Connectivity {
public:
    virtual ~Connectivity() = default;
    // Whether any network interface other than loopback is up.
    virtual bool anyInterfaceUp() const = 0;
    // Called with the new state whenever it changes.
    Listeners<bool> changed;
};

} // namespace platform
