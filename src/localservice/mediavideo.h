#pragma once

#include <QByteArray>
#include <optional>

namespace localservice {

// What an MP4 or QuickTime file says of itself in its movie header and track headers.
struct StoredVideoFacts {
    std::optional<double> durationS;
    // The picture as it is shown: a track turned a quarter swaps width and height.
    std::optional<qint64> widthPx;
    std::optional<qint64> heightPx;
    std::optional<qint64> createdAtMs; // UTC, as the container writes it
};

// Reads the container's boxes; whatever is missing, truncated or out of its bounds is left
// out. Never throws, and reads each byte at most a few times whatever the boxes claim.
StoredVideoFacts readStoredVideoFacts(const QByteArray &bytes);

} // namespace localservice
