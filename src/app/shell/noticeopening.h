#pragma once

#include <QObject>
#include <QPointer>

class GlobeSelectionController;
class LogbookPageState;
class NoticeHostState;
class PelarvindeAppState;

// The notice host of the signed-in shell, with the screens its notices open that exist
// so far (a group's page and the globe's site selection open nothing yet); also lets
// the buddies sheet's chat rows open the chat.
NoticeHostState *makeNoticeHost(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                QPointer<GlobeSelectionController> selection, QObject *parent);
