#include "shell/globeselection.h"

GlobeSelectionController::GlobeSelectionController(QObject *parent)
    : QObject(parent) {}

void GlobeSelectionController::selectSite(SiteSelection site) {
    m_site = std::move(site);
    m_selected = true;
    Q_EMIT changed();
}

void GlobeSelectionController::selectOther() {
    m_site.reset();
    m_selected = true;
    Q_EMIT changed();
}

void GlobeSelectionController::clear() {
    if (!hasSelection()) return;
    m_site.reset();
    m_selected = false;
    Q_EMIT changed();
}

void GlobeSelectionController::setLogMode(bool logMode) {
    if (logMode == m_logMode) return;
    m_logMode = logMode;
    if (logMode) {
        m_site.reset();
        m_selected = false;
    }
    Q_EMIT changed();
}

void GlobeSelectionController::requestReload() {
    ++m_reloadTick;
    Q_EMIT reloadRequested();
}

GlobeSearchController::GlobeSearchController(QObject *parent)
    : QObject(parent) {}

void GlobeSearchController::open() {
    ++m_openCount;
    Q_EMIT openRequested();
}
