#pragma once

#include <optional>

namespace platform {

class ScreenBrightness {
public:
    virtual ~ScreenBrightness() = default;
    virtual bool isSupported() const = 0;
    virtual std::optional<double> current() const = 0; // 0..1
    // false when the brightness was not changed.
    virtual bool set(double level) = 0;
    virtual bool reset() = 0;
};

} // namespace platform
