#pragma once

#include "api/json/json.h"
#include "api/records/milestonerecords.h"

#include <QList>
#include <functional>

// The one process-wide slot through which milestone unlocks that an answer reports reach
// the celebration overlay. The overlay's host fills it while it is mounted; with the
// slot empty, unlocks are dropped, never kept for later.
class CelebrationSlot {
public:
    using Offer = std::function<void(const QList<MilestoneUnlock> &)>;

    static void fill(const void *owner, Offer offer);
    // Empties the slot only while it still holds this owner's routine.
    static void empty(const void *owner);
    static bool isFilled();
    static void offer(const QList<MilestoneUnlock> &unlocks);
};

// Hands the answer's "newly_unlocked" milestones with a non-empty code to the slot. An
// element whose "code" or "unlocked_at" is not text fails with JsonReadError.
void emitMilestoneUnlocks(const Json &answer);
