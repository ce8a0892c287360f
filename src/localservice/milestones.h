#pragma once

#include "http.h"

#include <QString>

namespace localservice {

class Service;

// Which milestones a write may have reached: any, or only those a dive written reaches
// (its count, and its site's when it has one).
enum class MilestoneScope { any, dive, diveAtSite };

// The milestones the account reached since it was last told, as {"code", "unlocked_at"}
// objects; they count as told from now on.
Json newlyUnlocked(Service &service, const QString &userId, MilestoneScope scope = MilestoneScope::any);
// Everything reached so far counts as told, as for a logbook that did not grow here.
void markMilestonesTold(Service &service, const QString &userId);
// The answer of a write, with "newly_unlocked" added when the write reached a milestone.
Json withUnlocks(Service &service, const QString &userId, Json answer, MilestoneScope scope = MilestoneScope::any);

} // namespace localservice
