#pragma once

#include "api/records/diveimport.h"

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

// Lets the diver choose which dives of an import preview to bring in, and whether a dive
// that nearly matches one in the logbook may be overwritten. Completes with the picks in
// the order they were chosen, or with nothing when the sheet is cancelled. `limit` caps
// how many may be chosen; 1 makes it a single choice.
[[nodiscard]] QCoro::Task<std::optional<QList<ImportPick>>>
showImportPickSheet(QList<ImportCandidate> candidates, std::optional<int> limit = std::nullopt);
