#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QString>
#include <optional>

// A milestone newly reached, as the answer of a write reports it under "newly_unlocked".
struct MilestoneUnlock {
    QString code; // empty codes are dropped by the hand-off

    static MilestoneUnlock fromJson(const Json &json);
};

// One milestone on the shelf, reached or not.
struct MilestoneShelfItem {
    QString code;
    bool unlocked = false;
    std::optional<Instant> unlockedAt;

    static MilestoneShelfItem fromJson(const Json &json);
};
