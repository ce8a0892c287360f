#pragma once

// A position in decimal degrees.
struct DeviceLocation {
    double latitude = 0;
    double longitude = 0;
};
