#pragma once

#include "listeners.h"

namespace platform {

// The light or dark appearance the desktop asks applications for.
class SystemAppearance {
public:
    virtual ~SystemAppearance() = default;
    virtual bool prefersDark() const = 0;
    // Called with the new preference whenever it changes.
    Listeners<bool> changed;
    // The desktop asks for less motion (animations off); false where it cannot say.
    virtual bool prefersReducedMotion() const { return false; }
    Listeners<bool> reducedMotionChanged;
};

} // namespace platform
