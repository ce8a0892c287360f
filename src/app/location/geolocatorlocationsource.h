#pragma once

#include "devicelocation.h"

#include <optional>
#include <qcoro/qcorotask.h>

// The device's position, through the platform's location service. Never fails: what cannot be
// had gives false or nothing, and callers show their own message.
class GeolocatorLocationSource {
public:
    // Whether the location service is switched on; says nothing of the permission.
    [[nodiscard]] QCoro::Task<bool> isAvailable() const;
    // One position; nothing when the service is off, the permission is refused or the
    // service fails. Nothing is asked of the user while the service is off.
    [[nodiscard]] QCoro::Task<std::optional<DeviceLocation>> current() const;
};
