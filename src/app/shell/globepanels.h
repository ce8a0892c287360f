#pragma once

#include "features/globe/globepagestate.h"

#include <QPointer>

class PelarvindeAppState;
class LogbookPageState;
class GlobeSelectionController;
class SelectionPanelState;
class GlobeSearchState;
class QObject;

// The states beside the globe that the shell builds for its home view: the selection
// panel and the search of the header, with the screens they open.
SelectionPanelState *makeSelectionPanel(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                        GlobeSelectionController *selection, QObject *parent);
GlobeSearchState *makeGlobeSearch(QPointer<PelarvindeAppState> owner, GlobeSelectionController *selection,
                                  QObject *parent);
// The screens the globe's timeline opens: chats, dive profiles, outside addresses.
void installGlobeTimelineScreens(GlobePageState::Services &services, QPointer<PelarvindeAppState> owner);
