#pragma once

#include "api/records/divelistitem.h"
#include "api/records/divepreview.h"

#include <QList>
#include <optional>

// The preview of a dive worked out from the dives this device holds, for when the service
// does not answer: the number the dive will get, its place in its day, the dive before it
// and an overlap with a known dive. The rows are the newest dives, so a number is exact
// for any dive later than the oldest of them.
DivePreview localDivePreview(const QList<DiveListItem> &rows, const std::optional<QString> &excludeDiveId,
                             Instant startedAt, std::optional<qint64> durationS);
