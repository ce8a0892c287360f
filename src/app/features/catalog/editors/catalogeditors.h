#pragma once

#include "api/records/catalogrecords.h"
#include "api/records/diveschool.h"
#include "api/records/session.h"

#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The editor sheets of the catalogue. Each opens on the current navigator, for a new record
// when none is given, and completes with true only after a save, so the opener reloads.
// The client must outlive the sheet.
[[nodiscard]] QCoro::Task<bool> showOperatorEditorPage(HttpPelarvindeApi *api, Session session,
                                                       std::optional<DiveSchool> existing = std::nullopt);
[[nodiscard]] QCoro::Task<bool> showCategoryEditorPage(HttpPelarvindeApi *api, Session session,
                                                       std::optional<CatalogGroup> existing = std::nullopt);
[[nodiscard]] QCoro::Task<bool> showTripEditorPage(HttpPelarvindeApi *api, Session session,
                                                   std::optional<CatalogGroup> existing = std::nullopt);
