#pragma once

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class PelarvindeAppState;
class LogbookPageState;
class GlobeSelectionController;

// The shell's new-site action: an empty site editor. Completes with whether it saved.
[[nodiscard]] QCoro::Task<bool> openNewSiteFromShell(QPointer<PelarvindeAppState> owner);
// A site row of the logbook: its editor, stepping through the sites now shown; after a
// save the logbook and the globe reload.
[[nodiscard]] QCoro::Task<> openSiteFromLogbook(QPointer<PelarvindeAppState> owner,
                                                QPointer<LogbookPageState> logbook,
                                                QPointer<GlobeSelectionController> selection, QString siteId);
