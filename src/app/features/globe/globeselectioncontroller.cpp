/*
 * Keeps what is selected and what is highlighted on the globe and announces changes through
 * signals. A selection is a site, a cluster or a region; select puts a new one in and empties the
 * old cluster's member list, and setExpand or skipExpand later settles a cluster with what was
 * found. The highlight is kept beside the selection and comes first in focusedSiteId. Requests for
 * the camera, a focus or a layer are stored in fields before the signal goes out, so a listener
 * finds them there.
 */
#include "features/globe/globeselectioncontroller.h"

GlobeSiteSelection GlobeSiteSelection::fromMarker(const GlobeMarker &m) {
    return {m.siteId, m.layer, m.position, m.label, m.diveCount, m.lastDiveAt, m.photoUrl, m.countryCode, m.region,
            m.buddyName};
}

GlobeClusterSelection GlobeClusterSelection::settled(bool unavailable, std::optional<QString> bbox,
                                                     std::optional<QStringList> members) const {
    // Changes a copy: without a bbox or members the cluster's earlier ones stay, and it counts as
    // settled either way.
    GlobeClusterSelection copy = *this;
    if (bbox) copy.expandBbox = std::move(bbox);
    if (members) copy.memberSiteIds = std::move(*members);
    copy.membersUnavailable = unavailable;
    copy.membersSettled = true;
    return copy;
}

GlobeSelectionController::GlobeSelectionController(QObject *parent)
    : GlobeFocus(parent) {}

// The pointer leads into m_selection and is good only until the selection is replaced or reset.
const GlobeSiteSelection *GlobeSelectionController::siteSelection() const {
    return m_selection ? std::get_if<GlobeSiteSelection>(&*m_selection) : nullptr;
}

const GlobeClusterSelection *GlobeSelectionController::clusterSelection() const {
    return m_selection ? std::get_if<GlobeClusterSelection>(&*m_selection) : nullptr;
}

std::optional<QString> GlobeSelectionController::selectedSiteId() const {
    if (const auto *site = siteSelection()) return site->siteId;
    if (const auto *cluster = clusterSelection()) return cluster->siteId;
    return std::nullopt;
}

std::optional<QString> GlobeSelectionController::focusedSiteId() const {
    if (m_highlightedSite) return m_highlightedSite;
    return selectedSiteId();
}

void GlobeSelectionController::select(GlobeSelection selection, std::optional<QString> diveId, bool focus) {
    GeoPosition position;
    // Must run before the selection is moved into m_selection below.
    std::visit([&](const auto &s) { position = s.position; }, selection);
    if (const auto *site = std::get_if<GlobeSiteSelection>(&selection))
        m_highlightedSite = site->siteId;
    else if (const auto *cluster = std::get_if<GlobeClusterSelection>(&selection))
        m_highlightedSite = cluster->siteId;
    m_selection = std::move(selection);
    m_clusterMembers.clear();
    m_highlightedDive = std::move(diveId);
    if (focus) focusTarget = position;
    Q_EMIT changed();
}

void GlobeSelectionController::selectSite(SiteSelection site) {
    GlobeSiteSelection s;
    s.siteId = std::move(site.siteId);
    s.label = std::move(site.label);
    select(std::move(s));
}

void GlobeSelectionController::selectOther() {
    select(GlobeRegionSelection{});
}

void GlobeSelectionController::clear() {
    // Nothing to clear means no signal, so repeated calls do not make listeners work.
    if (!m_selection && m_clusterMembers.isEmpty() && !m_highlightedSite && !m_highlightedDive) return;
    m_selection.reset();
    m_clusterMembers.clear();
    m_highlightedSite.reset();
    m_highlightedDive.reset();
    Q_EMIT changed();
}

void GlobeSelectionController::setWorldSnapshot(QList<GlobeMarker> markers, QStringList skippedLayers) {
    m_worldMarkers = std::move(markers);
    m_skippedLayers = std::move(skippedLayers);
    Q_EMIT changed();
}

void GlobeSelectionController::skipExpand() {
    const auto *cluster = clusterSelection();
    if (!cluster) return;
    // settled builds its copy before the assignment overwrites what cluster points to. Members are
    // marked unavailable only if none are held.
    m_selection = cluster->settled(m_clusterMembers.isEmpty());
    Q_EMIT changed();
}

void GlobeSelectionController::setExpand(QString bbox, QList<GlobeMarker> members, QStringList memberSiteIds) {
    const auto *cluster = clusterSelection();
    if (!cluster) return;
    m_selection = cluster->settled(false, std::move(bbox), std::move(memberSiteIds));
    m_clusterMembers = std::move(members);
    Q_EMIT changed();
}

void GlobeSelectionController::requestCamera(GlobeCameraTarget target) {
    cameraTarget = target;
    Q_EMIT changed();
}

void GlobeSelectionController::requestFocus(GeoPosition position) {
    focusTarget = position;
    Q_EMIT changed();
}

void GlobeSelectionController::requestReload() {
    // Count first, then signals, so a listener already sees the new count.
    ++m_reloadTick;
    Q_EMIT reloadRequested();
    Q_EMIT changed();
}

void GlobeSelectionController::setLogMode(bool logMode) {
    if (logMode == m_logMode) return;
    m_logMode = logMode;
    if (logMode) {
        // Entering log mode drops the selection but keeps the highlights.
        m_selection.reset();
    } else if (m_highlightedDive && (!m_highlightedSite || m_highlightedSite->isEmpty())) {
        // Leaving log mode drops a highlighted dive that has no site; one with a site stays.
        m_selection.reset();
        m_clusterMembers.clear();
        m_highlightedDive.reset();
        m_highlightedSite.reset();
    }
    Q_EMIT changed();
}

bool GlobeSelectionController::requestLayer() {
    const QString external = QStringLiteral("external");
    if (m_activeLayers.contains(external)) return false;
    requestedLayer = external;
    // Added at once, so a second call gives false even before a listener has switched the layer
    // on.
    m_activeLayers = QStringList(m_activeLayers) << external;
    Q_EMIT changed();
    return true;
}

void GlobeSelectionController::highlight(std::optional<QString> diveId, std::optional<QString> siteId) {
    const auto *site = siteSelection();
    // Worked out before siteId is moved from. With site a selected, highlighting b drops the
    // selection; highlighting a, or a dive without a site, keeps it.
    const bool siteChanged = site && siteId && *siteId != site->siteId;
    if (m_highlightedSite == siteId && m_highlightedDive == diveId && !siteChanged) return;
    m_highlightedSite = std::move(siteId);
    m_highlightedDive = std::move(diveId);
    if (siteChanged) m_selection.reset();
    Q_EMIT changed();
}

void GlobeSelectionController::highlightDive(const QString &diveId, const std::optional<QString> &siteId) {
    highlight(diveId, siteId);
}

void GlobeSelectionController::highlightSite(const QString &siteId) {
    highlight(std::nullopt, siteId);
}
