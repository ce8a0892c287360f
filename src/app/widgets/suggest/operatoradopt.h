#pragma once

#include "api/records/directoryrecords.h"
#include "widgets/suggest/operatorsuggeststate.h"

#include <optional>
#include <qcoro/qcorotask.h>

// Asks whether a directory school is taken over in full or by name only; nothing when
// the diver dismisses the sheet.
[[nodiscard]] QCoro::Task<std::optional<OperatorAdoptChoice>> showOperatorAdoptSheet(DirectoryHit hit);
