#pragma once

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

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
