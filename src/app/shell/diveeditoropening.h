#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include "api/records/divelistitem.h"
#include <qcoro/qcorotask.h>

#include "features/dashboard/figureshooks.h"

class PelarvindeAppState;
class LogbookPageState;
class GlobeSelectionController;

// The shell's new-dive action: a new dive at the globe's selected site, if any. Completes
// with whether a dive was saved.
[[nodiscard]] QCoro::Task<bool> openNewDiveFromShell(QPointer<PelarvindeAppState> owner,
                                                     QPointer<GlobeSelectionController> selection);
// A logbook row: the dive with its row as seed, stepping through the rows now visible;
// after a save the logbook and the globe reload.
[[nodiscard]] QCoro::Task<> openDiveFromLogbook(QPointer<PelarvindeAppState> owner,
                                                QPointer<LogbookPageState> logbook,
                                                QPointer<GlobeSelectionController> selection, QString diveId,
                                                bool readOnly);
// A dive opened from a site's page: a new one at the site, or one of the diver's dives
// there with its row as seed. Completes with whether it was saved.
// With the globe's selection its markers are offered in the site field.
[[nodiscard]] QCoro::Task<bool> openDiveAtSite(QPointer<PelarvindeAppState> owner, QString siteId, QString siteLabel,
                                               std::optional<DiveListItem> dive,
                                               QPointer<GlobeSelectionController> selection = {});
// A dive from the dashboard or the statistics (a new one when no id is given); after a
// save the globe reloads. Completes with whether the dive was saved.
[[nodiscard]] QCoro::Task<bool> openDiveFromFigures(QPointer<PelarvindeAppState> owner,
                                                    QPointer<GlobeSelectionController> selection,
                                                    FiguresHooks::DiveOpening opening);
// A dive of a trip's journal, read-only on another diver's trip; after a save the globe
// reloads. Completes with whether the dive was saved.
[[nodiscard]] QCoro::Task<bool> openDiveFromTrip(QPointer<PelarvindeAppState> owner,
                                                 QPointer<GlobeSelectionController> selection, QString diveId,
                                                 bool readOnly);
