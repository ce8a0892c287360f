/*
 * Turns a group switch into its catalog_groups column and builds from it either an SQL condition
 * for dive queries or the set of an account's groups where that column is 0.
 */
#include "groupswitches.h"

#include "service.h"

namespace localservice {

namespace {

QString columnOf(GroupSwitch which) {
    switch (which) {
    case GroupSwitch::countsInStats:
        return QStringLiteral("calc_stats");
    case GroupSwitch::shownOnGlobe:
        return QStringLiteral("displayed");
    case GroupSwitch::printable:
        return QStringLiteral("printable");
    }
    return QStringLiteral("calc_stats");
}

} // namespace

QString switchOnFor(GroupSwitch which, const QString &tripColumn, const QString &categoryColumn) {
    // A null id matches no row, so an ungrouped dive passes; a bare column name that
    // catalog_groups also has would bind to g.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM catalog_groups g WHERE g.id IN (%1, %2) AND g.%3 = 0)")
        .arg(tripColumn, categoryColumn, columnOf(which));
}

QSet<QString> groupsWithSwitchOff(Service &service, const QString &userId, GroupSwitch which) {
    QSet<QString> out;
    for (const Row &r :
         service.store().rows(QStringLiteral("SELECT id FROM catalog_groups WHERE user_id = ? AND %1 = 0")
                                  .arg(columnOf(which)),
                              {userId}))
        out.insert(r[0].toString());
    return out;
}

} // namespace localservice
