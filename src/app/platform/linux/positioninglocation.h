#pragma once

#include "../location.h"

class QGeoPositionInfoSource;

namespace platform {

// One position through Qt Positioning (GeoClue where the system runs it). The source is made
// at the first question, so that start-up does not wait for the location service.
class PositioningLocation final : public Location {
public:
    PositioningLocation();
    ~PositioningLocation() override;
    bool isAvailable() const override;
    // A timeout of 0 or less leaves the time limit to the location service.
    [[nodiscard]] QCoro::Task<Result> currentPosition(int timeoutMs) override;

private:
    QGeoPositionInfoSource *source() const;

    mutable QGeoPositionInfoSource *m_source = nullptr;
    mutable bool m_sourceTried = false;
};

} // namespace platform
