#pragma once

#include "../location.h"

class QGeoPositionInfoSource;

namespace platform {

// One position through Qt Positioning, where the system has a source.
class PositioningLocation final : public Location {
public:
    PositioningLocation();
    ~PositioningLocation() override;
    bool isAvailable() const override;
    [[nodiscard]] QCoro::Task<Result> currentPosition(int timeoutMs) override;

private:
    QGeoPositionInfoSource *m_source = nullptr;
};

} // namespace platform
