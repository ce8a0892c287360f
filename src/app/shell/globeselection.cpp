#include "shell/globeselection.h"

GlobeSelectionController::GlobeSelectionController(QObject *parent)
    : GlobeFocus(parent) {}

std::optional<QString> GlobeSelectionController::focusedSiteId() const {
    if (m_highlightedSite) return m_highlightedSite;
    return m_site ? std::optional<QString>(m_site->siteId) : std::nullopt;
}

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

void GlobeSelectionController::highlightDive(const QString &diveId, const std::optional<QString> &siteId) {
    const std::optional<QString> dive(diveId);
    const bool dropSite = m_site && siteId && m_site->siteId != *siteId;
    if (m_highlightedDive == dive && m_highlightedSite == siteId && !dropSite) return;
    m_highlightedDive = dive;
    m_highlightedSite = siteId;
    if (dropSite) {
        m_site.reset();
        m_selected = false;
    }
    Q_EMIT changed();
}

void GlobeSelectionController::highlightSite(const QString &siteId) {
    const std::optional<QString> site(siteId);
    const bool dropSite = m_site && m_site->siteId != siteId;
    if (m_highlightedSite == site && !m_highlightedDive && !dropSite) return;
    m_highlightedSite = site;
    m_highlightedDive.reset();
    if (dropSite) {
        m_site.reset();
        m_selected = false;
    }
    Q_EMIT changed();
}

GlobeSearchController::GlobeSearchController(QObject *parent)
    : QObject(parent) {}

void GlobeSearchController::open() {
    ++m_openCount;
    Q_EMIT openRequested();
}
