#pragma once

#include "api/records/catalogrecords.h"
#include "api/records/divelistitem.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class GlobeSelectionController;
class PelarvindeAppState;

// The trip dossier as the shell opens it (from a notice, later from the logbook's trips),
// with the screens of other features its actions lead to.
[[nodiscard]] QCoro::Task<> openTripFromShell(QPointer<PelarvindeAppState> owner,
                                              QPointer<GlobeSelectionController> selection, CatalogGroup trip,
                                              std::optional<QString> momentId);
// The dossier of a trip row of the logbook, with the logbook's dives.
[[nodiscard]] QCoro::Task<> openTripFromLogbook(QPointer<PelarvindeAppState> owner,
                                                QPointer<GlobeSelectionController> selection, CatalogGroup trip,
                                                QList<DiveListItem> dives);
