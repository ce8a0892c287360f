/*
 * Packs the few facts a figure knows of a dive into a full dive list item that can seed the dive
 * editor.
 */
#include "features/dashboard/figureshooks.h"

DiveListItem figureSeed(const QString &diveId, const Instant &startedAt, std::optional<qint64> durationS,
                        std::optional<QString> siteId, std::optional<QString> siteName,
                        std::optional<double> maxDepthM) {
    DiveListItem seed;
    seed.id = diveId;
    seed.startedAt = startedAt;
    seed.durationS = durationS;
    seed.siteId = std::move(siteId);
    seed.siteName = std::move(siteName);
    seed.maxDepthM = maxDepthM;
    // Not taken from the dive: these are fixed starting values, the same for any seed.
    seed.hasProfile = false;
    seed.logLevel = QStringLiteral("basic");
    seed.visibility = QStringLiteral("private");
    seed.locked = false;
    seed.printable = true;
    seed.pending = false;
    seed.heartCount = 0;
    seed.hearted = false;
    return seed;
}
