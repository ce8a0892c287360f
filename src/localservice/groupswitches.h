#pragma once

#include <QSet>
#include <QString>

namespace localservice {

class Service;

// The switches a trip or category holds for the dives filed under it: whether they count
// in the statistics, show on the globe and go into a printed logbook. A dive is left out
// when its own trip or its own category has the switch off; being in no group leaves it in.
enum class GroupSwitch { countsInStats, shownOnGlobe, printable };

// An SQL condition over the columns holding a dive's trip id and category id (either may be
// null): no group the dive is filed under has the switch off.
QString switchOnFor(GroupSwitch which, const QString &tripColumn, const QString &categoryColumn);
// The account's groups with the switch off.
QSet<QString> groupsWithSwitchOff(Service &service, const QString &userId, GroupSwitch which);

} // namespace localservice
