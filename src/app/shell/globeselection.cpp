/*
 * Counts the requests to open the search, raising the count before signalling.
 */
#include "shell/globeselection.h"

GlobeSearchController::GlobeSearchController(QObject *parent)
    : QObject(parent) {}

void GlobeSearchController::open() {
    ++m_openCount;
    Q_EMIT openRequested();
}
