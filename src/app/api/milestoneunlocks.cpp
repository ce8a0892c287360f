/*
 * Reads the unlocks from an answer's "newly_unlocked" list and hands them to the one routine held
 * in a process-wide slot. Elements that are not objects or have no code are skipped, and with the
 * slot empty the unlocks are dropped, not kept for later.
 */
#include "api/milestoneunlocks.h"

#include "api/json/jsonfull.h"

namespace {

struct Slot {
    const void *owner = nullptr;
    CelebrationSlot::Offer offer;
};

Slot &slot() {
    static Slot s;
    return s;
}

} // namespace

void CelebrationSlot::fill(const void *owner, Offer offer) {
    slot() = {owner, std::move(offer)};
}

// The owner is only compared. If A fills the slot, then B does, a late empty() from A leaves B's
// routine in place.
void CelebrationSlot::empty(const void *owner) {
    if (slot().owner == owner) slot() = {};
}

bool CelebrationSlot::isFilled() {
    return bool(slot().offer);
}

void CelebrationSlot::offer(const QList<MilestoneUnlock> &unlocks) {
    // A copy: the routine may empty the slot while it runs.
    const Offer routine = slot().offer;
    if (routine) routine(unlocks);
}

void emitMilestoneUnlocks(const Json &answer) {
    if (!answer.is_object()) return;
    const auto list = answer.find("newly_unlocked");
    if (list == answer.end() || !list->is_array() || list->empty()) return;
    QList<MilestoneUnlock> unlocks;
    for (const auto &element : *list) {
        if (!element.is_object()) continue;
        MilestoneUnlock unlock = MilestoneUnlock::fromJson(element);
        if (!unlock.code.isEmpty()) unlocks << unlock;
    }
    if (unlocks.isEmpty() || !CelebrationSlot::isFilled()) return;
    CelebrationSlot::offer(unlocks);
}
