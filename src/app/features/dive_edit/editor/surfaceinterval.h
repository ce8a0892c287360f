#pragma once

#include "data/instant.h"

#include <optional>

// Whole minutes between the end of the previous dive and the start of this one; none
// without a previous dive, when they overlap, or after more than 12 hours.
std::optional<qint64> surfaceIntervalMinutes(const std::optional<Instant> &previousEnd, const Instant &start);
