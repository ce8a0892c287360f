#pragma once

#include "features/equipment/equipmentservices.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class PelarvindeAppState;

// What the equipment screens are given: the client, the session as it is when asked, and
// the snack bars of the current navigator.
EquipmentServices equipmentServicesOf(QPointer<PelarvindeAppState> owner);
// Opens the equipment page; completes when it closed.
[[nodiscard]] QCoro::Task<> openEquipmentFromShell(QPointer<PelarvindeAppState> owner,
                                                   std::optional<QString> openNew = std::nullopt,
                                                   std::optional<QString> openItemId = std::nullopt);
