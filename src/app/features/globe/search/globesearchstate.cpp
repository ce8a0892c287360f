#include "features/globe/search/globesearchstate.h"

#include "api/httppelarvindeapi.h"
#include "api/records/directoryrecords.h"
#include "data/countries.h"
#include "features/globe/globecamera.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/preferences.h"

#include <QVariantMap>
#include <utility>

namespace {

const QList<QByteArray> searchCardRoles{"rowKey", "key",         "placeKey", "title", "placeLine",
                                        "photo",  "countryCode", "icon",     "entry", "active"};

} // namespace

GlobeSearchState::GlobeSearchState(Services services, GlobeSelectionController *controller, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_controller(controller)
    , m_rowModel(new GlobeSearchRowModel(this))
    , m_suggestModel(new KeyedListModel("rowKey", searchCardRoles, this))
    , m_debounce(this, [this] { runDetached(searchRemote(m_pending), "globe search"); }) {
    reloadRecent();
}

void GlobeSearchState::reloadRecent() {
    const Session session = m_services.session ? m_services.session() : Session();
    if (!m_services.prefs) return;
    m_recent = globesearch::loadRecent(*m_services.prefs, session.userId.value_or(QString()));
    m_discoveryHits = m_recent + m_discovery;
    rebuild();
}

bool GlobeSearchState::isBusy() const {
    return m_searching || (trimmedQuery().isEmpty() && m_discoveryLoading && m_discovery.isEmpty());
}

QList<GlobeSearchHit> GlobeSearchState::shownHits() const {
    if (!m_controller) return {};
    if (!trimmedQuery().isEmpty()) return m_results;
    return m_discoveryHits;
}

QString GlobeSearchState::emptyText() const {
    if (m_rowModel->count() > 0 || m_suggestModel->count() > 0) return {};
    if (!trimmedQuery().isEmpty()) return l10n::t(isBusy() ? "searchingEllipsisShort" : "noSites");
    return l10n::t("searchDiveLocation");
}

QStringList GlobeSearchState::layersToAsk() const {
    if (m_controller) return m_controller->activeLayers();
    return {QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
}

const GlobeSearchHit &GlobeSearchState::entryAt(int entry) const {
    return entry < m_cards.size() ? m_cards[entry] : m_rowHits[m_entryHits[entry - m_cards.size()]];
}

std::optional<GlobeSearchHit> GlobeSearchState::activeRowHit() const {
    if (m_active >= entryCount()) return std::nullopt;
    const GlobeSearchHit &active = entryAt(m_active);
    // A row is marked when the first entry with its identity is the active one.
    for (int i = 0; i < m_active; ++i)
        if (globesearch::sameEntry(entryAt(i), active)) return std::nullopt;
    return active;
}

const GlobeSearchState::Grouping &GlobeSearchState::groupingFor(const QList<GlobeSearchHit> &hits, bool discovery) {
    Grouping &grouping = m_groupings[discovery ? 1 : 0];
    if (hits.isSharedWith(grouping.hits)) return grouping;
    const QList<QPair<int, QString>> grouped = globesearch::rowIndicesFor(hits, discovery);
    globesearch::releaseAside(std::exchange(grouping.hits, hits));
    grouping.cards = globesearch::suggestionHits(hits);
    grouping.entryHits.clear();
    grouping.entryHits.reserve(grouped.size());
    grouping.rows.assign(size_t(grouped.size()), {});
    int entry = int(grouping.cards.size());
    for (size_t i = 0; i < grouping.rows.size(); ++i) {
        const auto &[hit, header] = grouped[qsizetype(i)];
        if (hit >= 0) grouping.entryHits << hit;
        grouping.rows[i] =
            hit < 0 ? GlobeSearchRowModel::Row{-1, header, -1} : GlobeSearchRowModel::Row{hit, {}, entry++};
    }
    return grouping;
}

void GlobeSearchState::rebuild() {
    const QList<GlobeSearchHit> hits = shownHits();
    const bool discovery = trimmedQuery().isEmpty();
    // A keystroke while the same hits are shown (the answer for it is on its way) keeps
    // the rows; only the keyboard's entry may have moved.
    if (hits.isSharedWith(m_rowHits) && discovery == m_rowsDiscovery) {
        if (m_active >= entryCount()) m_active = 0;
        showActive();
        return;
    }
    const Grouping &grouping = groupingFor(hits, discovery);
    m_rowHits = hits;
    m_rowsDiscovery = discovery;
    m_cards = grouping.cards;
    m_entryHits = grouping.entryHits;
    if (m_active >= entryCount()) m_active = 0;
    applyCards();
    m_rowModel->setRows(hits, grouping.rows, activeRowHit());
    Q_EMIT changed();
}

void GlobeSearchState::showActive() {
    applyCards();
    m_rowModel->setActive(activeRowHit());
    Q_EMIT changed();
}

void GlobeSearchState::applyCards() {
    QList<QVariantMap> cardMaps;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const GlobeSearchHit &hit = m_cards[i];
        const QString tail = hit.siteId ? *hit.siteId : hit.label;
        QString line = globesearch::placeLine(hit);
        if (line.isEmpty()) line = hit.asMarker().sourceLabel();
        cardMaps << QVariantMap{{QStringLiteral("rowKey"), QStringLiteral("card-") + tail},
                                {QStringLiteral("key"), QStringLiteral("search-suggest-") + tail},
                                {QStringLiteral("placeKey"), QStringLiteral("search-suggest-place-") + tail},
                                {QStringLiteral("title"), globesearch::titleOf(hit)},
                                {QStringLiteral("placeLine"), line},
                                {QStringLiteral("photo"), hit.photoUrl.value_or(QString())},
                                {QStringLiteral("countryCode"), hit.countryCode.value_or(QString())},
                                {QStringLiteral("icon"), globesearch::leadingIcon(hit)},
                                {QStringLiteral("entry"), int(i)},
                                {QStringLiteral("active"), m_active == i}};
    }
    m_suggestModel->setRows(cardMaps);
}

void GlobeSearchState::retranslate() {
    // The headers are worded in the grouping.
    for (Grouping &grouping : m_groupings)
        grouping = {};
    m_rowHits = {};
    rebuild();
    m_rowModel->retranslate();
}

void GlobeSearchState::open() {
    if (!m_shown) m_shown = true;
    rebuild();
    if (trimmedQuery().isEmpty()) loadDiscover();
}

void GlobeSearchState::close(bool clear) {
    m_shown = false;
    m_layerNotice = false;
    if (clear) setQuery(QString(), false);
    rebuild();
}

void GlobeSearchState::setQuery(const QString &text, bool typed) {
    if (text == m_query) return;
    m_query = text;
    Q_EMIT queryChanged();
    m_debounce.stop();
    const QString q = trimmedQuery();
    if (typed) m_active = 0;
    if (!q.isEmpty()) {
        m_searching = true;
        m_pending = q;
        m_debounce.start(debounceMs);
        rebuild();
        return;
    }
    (void)beginLoad(m_searchLane);
    m_results.clear();
    m_searching = false;
    rebuild();
    loadDiscover();
}

QCoro::Task<> GlobeSearchState::searchRemote(QString query) {
    const Ticket ticket = beginLoad(m_searchLane);
    const Session session = m_services.session ? m_services.session() : Session();
    if (!session.accessToken || !m_services.api) {
        m_searching = false;
        rebuild();
        co_return;
    }
    if (m_controller && m_controller->requestLayer()) {
        if (m_shown) {
            m_layerNotice = true;
            rebuild();
        } else if (m_services.snack) {
            m_services.snack(l10n::t("globeSitesAutoOn"));
        }
    }
    const QStringList layers = layersToAsk();
    const std::optional<GeoPosition> at = m_controller ? m_controller->userPosition : std::nullopt;
    QCoro::Task<GlobeSearchResult> globe =
        m_services.api->searchGlobe(*session.accessToken, query, layers, std::nullopt, std::nullopt, searchLimit);
    QCoro::Task<DirectoryListResult> schools = m_services.api->directorySearch(
        *session.accessToken, query, std::nullopt, at ? std::optional<double>(at->latitude) : std::nullopt,
        at ? std::optional<double>(at->longitude) : std::nullopt);
    std::optional<GlobeSearchResult> found;
    try {
        found = co_await std::move(globe);
    } catch (...) {
    }
    DirectoryListResult directory;
    try {
        directory = co_await std::move(schools);
    } catch (...) {
        // A failed school search is an empty one; the globe's hits still show.
    }
    if (!ticket) co_return;
    if (!found) {
        m_results.clear();
        m_searching = false;
        rebuild();
        co_return;
    }
    if (trimmedQuery() != query) co_return;
    QList<GlobeSearchHit> hits;
    for (const DirectoryHit &school : directory.items)
        hits << school.asSearchHit();
    hits << found->items;
    m_results = hits;
    m_searching = false;
    rebuild();
}

void GlobeSearchState::loadDiscover() {
    const Session session = m_services.session ? m_services.session() : Session();
    if (!m_controller || !session.accessToken || !m_services.api || m_discoveryLoading) return;
    m_discoveryLoading = true;
    if (m_discovery.isEmpty()) rebuild();
    const GeoPosition at = m_controller->userPosition.value_or(homePosition);
    runDetached(runDiscover(*session.accessToken, layersToAsk(), at), "globe discovery");
}

QCoro::Task<> GlobeSearchState::runDiscover(QString token, QStringList layers, GeoPosition at) {
    const Ticket ticket = beginAction();
    try {
        const GlobeSearchResult found =
            co_await m_services.api->searchGlobe(token, QString(), layers, at.latitude, at.longitude);
        if (!ticket) co_return;
        if (trimmedQuery().isEmpty()) {
            m_discovery = found.items;
            m_discoveryHits = m_recent + m_discovery;
        }
    } catch (...) {
        if (!ticket) co_return;
        if (trimmedQuery().isEmpty()) {
            m_discovery.clear();
            m_discoveryHits = m_recent;
        }
    }
    m_discoveryLoading = false;
    rebuild();
}

void GlobeSearchState::moveActive(int step) {
    const int n = entryCount();
    if (n == 0) return;
    m_active = ((m_active + step) % n + n) % n;
    showActive();
}

void GlobeSearchState::chooseActive() {
    if (!m_controller || entryCount() == 0) return;
    chooseEntry(m_active);
}

void GlobeSearchState::chooseEntry(int entry) {
    if (!m_controller || entry < 0 || entry >= entryCount()) return;
    // Choosing closes the palette, which may make new rows: the hit is taken first.
    const GlobeSearchHit hit = entryAt(entry);
    choose(hit);
}

void GlobeSearchState::rememberRecent(const GlobeSearchHit &hit) {
    m_recent = globesearch::rememberedList(hit, m_recent);
    m_discoveryHits = m_recent + m_discovery;
    const Session session = m_services.session ? m_services.session() : Session();
    if (m_services.prefs) globesearch::storeRecent(*m_services.prefs, session.userId.value_or(QString()), m_recent);
}

void GlobeSearchState::choose(const GlobeSearchHit &hit) {
    if (!m_controller) return;
    rememberRecent(hit);
    if (hit.kind == QLatin1String("operator")) chooseOperator(hit);
    else if (hit.isPlace()) choosePlace(hit);
    else chooseSite(hit);
}

void GlobeSearchState::chooseSite(const GlobeSearchHit &hit) {
    GlobeMarker marker = hit.asMarker();
    for (const GlobeMarker &shown : m_controller->worldMarkers())
        if (shown.siteId == marker.siteId) marker = shown;
    m_controller->highlightSite(marker.siteId);
    if (!m_controller) return;
    m_controller->select(GlobeSiteSelection::fromMarker(marker));
    m_controller->requestCamera(globecamera::cameraForSearchHit(
        hit.bbox.isEmpty() ? std::nullopt : std::optional<QString>(hit.bbox), marker.position, QStringLiteral("site")));
    close(true);
}

void GlobeSearchState::choosePlace(const GlobeSearchHit &hit) {
    GlobeRegionSelection region;
    region.countryCode = hit.countryCode.value_or(QString());
    region.position = hit.position;
    region.label = localizedPlaceLabel(region.countryCode, hit.label, hit.placeKind.value_or(QString()));
    region.placeKind = hit.placeKind.value_or(QStringLiteral("region"));
    region.siteCount = hit.siteCount;
    if (!hit.bbox.isEmpty()) region.bbox = hit.bbox;
    for (const GlobeSearchHit &preview : hit.preview)
        region.markers << preview.asMarker();
    m_controller->select(region);
    m_controller->requestCamera(globecamera::cameraForSearchHit(
        hit.bbox.isEmpty() ? std::nullopt : std::optional<QString>(hit.bbox), hit.position, hit.placeKind));
    close(true);
}

void GlobeSearchState::chooseOperator(const GlobeSearchHit &hit) {
    GlobeRegionSelection region;
    region.countryCode = hit.countryCode.value_or(QString());
    region.position = hit.position;
    region.label = hit.label;
    region.placeKind = QStringLiteral("city");
    region.siteCount = 0;
    m_controller->select(region);
    m_controller->requestCamera(globecamera::cameraForSearchHit(
        hit.bbox.isEmpty() ? std::nullopt : std::optional<QString>(hit.bbox), hit.position, QStringLiteral("city")));
    close(true);
}
