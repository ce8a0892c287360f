#pragma once

#include "api/records/divelistitem.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The screens of other features that the dashboard and the statistics open, installed by
// the shell. A hook left empty hides what would open it.
struct FiguresHooks {
    struct DiveOpening {
        std::optional<QString> existingDiveId;
        std::optional<QString> siteId;
        std::optional<QString> siteLabel;
        std::optional<DiveListItem> seed;
    };
    // The dive editor; completes with whether the dive was saved.
    std::function<QCoro::Task<bool>(DiveOpening)> openDive;
};

// A seed for the dive editor from what a figure knows of its dive.
DiveListItem figureSeed(const QString &diveId, const Instant &startedAt, std::optional<qint64> durationS,
                        std::optional<QString> siteId, std::optional<QString> siteName,
                        std::optional<double> maxDepthM);
