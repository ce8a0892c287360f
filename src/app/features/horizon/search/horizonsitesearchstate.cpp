/*
 * Runs the search dialog in which a diver picks a site for the horizon. Typed text passes a
 * debounce into runSearch(), the answer lands in m_hits, and rebuild() turns the hits into keyed
 * rows for the list and a map from row key to hit. A tap goes back through that map: a site is
 * stored in the shared m_chosen and ends the search, a place narrows the list to its sites.
 * Changes to text, hits or place must be followed by rebuild(), or the list and the map fall
 * behind.
 */
#include "features/horizon/search/horizonsitesearchstate.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>
#include <QSet>

namespace {

const QStringList horizonSearchLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};

// A hit can be chosen when it has a non-empty site id. Code that passes this test may dereference
// siteId.
bool horizonSearchSelectable(const GlobeSearchHit &hit) {
    return hit.siteId && !hit.siteId->isEmpty();
}

QString horizonPlaceTitle(const GlobeSearchHit &place) {
    return localizedPlaceLabel(place.countryCode.value_or(QString()), place.label, place.placeKind.value_or(QString()));
}

// Joins the hit's own subtitle and, for a place with sites, their number. Either part may be
// missing, and with neither the text is empty.
QString horizonHitSubtitle(const GlobeSearchHit &hit) {
    QStringList parts;
    if (hit.subtitle && !hit.subtitle->isEmpty()) parts << *hit.subtitle;
    if (hit.isPlace() && hit.siteCount > 0)
        parts << l10n::t("nSitesPlain", {{QStringLiteral("count"), QString::number(hit.siteCount)}});
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// The debounce searches for m_pending as it stands when the timer fires. The role names given to
// the row model match the map keys written in rebuild(), so a new role has to be added in both
// places.
HorizonSiteSearchState::HorizonSiteSearchState(HttpPelarvindeApi *api, QString accessToken, Chosen chosen,
                                               QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_token(std::move(accessToken))
    , m_chosen(std::move(chosen))
    , m_debounce(this, [this] { search(m_pending); })
    , m_rows(new KeyedListModel("key", {"key", "header", "title", "subtitle", "place", "nested"}, this)) {}

QString HorizonSiteSearchState::title() const {
    return m_placeTitle ? *m_placeTitle : l10n::t("siteOnHorizon");
}

// An empty search brings the suggestions shown before anything is typed.
void HorizonSiteSearchState::start() {
    search(QString());
}

// Typing leaves the view of a single place and restarts the wait. Emptied text searches at once;
// other text waits for debounceMs, so quick typing of "reef" sends one search instead of four.
void HorizonSiteSearchState::textChanged(const QString &text) {
    m_debounce.stop();
    m_placeSites.reset();
    m_placeTitle.reset();
    m_text = text.trimmed();
    if (m_text.isEmpty()) {
        search(QString());
        return;
    }
    // Set already during the debounce, so the dialog counts as searching before the request goes
    // out. The rebuild below still lists the previous hits, now grouped as for typed text.
    m_searching = true;
    m_pending = m_text;
    m_debounce.start(debounceMs);
    rebuild();
}

void HorizonSiteSearchState::search(QString text) {
    runDetached(runSearch(std::move(text)), "horizon site search");
}

QCoro::Task<> HorizonSiteSearchState::runSearch(QString text) {
    m_searching = true;
    rebuild();
    if (!m_api) {
        showHits({});
        co_return;
    }
    const QStringList layers = horizonSearchLayers;
    QCoro::Task<GlobeSearchResult> searching = m_api->searchGlobe(m_token, text, layers);
    // No error line here: a failed search lists nothing, and the diver types again. An
    // answer to an older search is dropped.
    RunStyle quiet{false, nullptr, {}};
    // Failure takes the same way as an empty answer, which also clears m_searching.
    quiet.afterFailure = [this] { showHits({}); };
    (void)co_await load<GlobeSearchResult>(
        m_lane, std::move(searching), [this](GlobeSearchResult found) { showHits(std::move(found.items)); },
        std::move(quiet));
}

void HorizonSiteSearchState::showHits(QList<GlobeSearchHit> hits) {
    m_hits = std::move(hits);
    m_searching = false;
    rebuild();
}

// Returns true when a site was chosen, and false when the dialog should stay: for a header or
// unknown key, for a place that was opened, and for a hit that leads nowhere.
bool HorizonSiteSearchState::tap(const QString &key) {
    const auto it = m_rowHits.constFind(key);
    if (it == m_rowHits.constEnd()) return false;
    // Copied because rebuild() below clears the map that the iterator points into.
    const GlobeSearchHit hit = *it;
    if (horizonSearchSelectable(hit)) {
        if (m_chosen) *m_chosen = hit;
        // Stops a search still waiting on the timer from starting after the choice is made.
        m_debounce.stop();
        return true;
    }
    if (!hit.isPlace()) return false;
    QList<GlobeSearchHit> sites;
    for (const GlobeSearchHit &p : hit.preview)
        if (horizonSearchSelectable(p)) sites << p;
    // A place whose preview has no selectable site isn't opened, which would leave an empty list.
    if (sites.isEmpty()) return false;
    m_placeSites = std::move(sites);
    m_placeTitle = horizonPlaceTitle(hit);
    rebuild();
    return false;
}

// Back from one place to the full list. m_hits was kept, so no new search is needed.
void HorizonSiteSearchState::allResults() {
    m_placeSites.reset();
    m_placeTitle.reset();
    rebuild();
}

// Lays out the rows for one of three cases: the sites of an opened place, the suggestions for
// empty text, or the results for typed text. A header is added with the first hit of its group, so
// empty groups show none.
QList<HorizonSiteSearchState::HorizonSearchRow> HorizonSiteSearchState::buildRows() const {
    QList<HorizonSearchRow> rows;
    auto addHit = [&rows](const GlobeSearchHit &hit, bool nested) { rows.append({hit.label, false, nested, hit}); };
    auto addPreview = [&addHit](const GlobeSearchHit &hit) {
        for (const GlobeSearchHit &p : hit.preview)
            if (horizonSearchSelectable(p)) addHit(p, true);
    };
    auto addHeader = [&rows](const QString &title) { rows.append({title, true, false, {}}); };

    if (m_placeSites) {
        for (const GlobeSearchHit &hit : *m_placeSites)
            if (horizonSearchSelectable(hit)) addHit(hit, true);
        return rows;
    }
    if (m_hits.isEmpty()) return rows;
    if (m_text.isEmpty()) {
        // Lists the hits of one section in the order they came. With nestFirst, the first hit is
        // followed by its selectable preview sites; hits of a section not named below aren't
        // listed.
        auto addSection = [&](const QString &section, const QString &title, bool nestFirst) {
            bool first = true;
            for (const GlobeSearchHit &hit : m_hits) {
                if (hit.section.value_or(QString()) != section) continue;
                if (first) addHeader(title);
                addHit(hit, false);
                if (first && nestFirst) addPreview(hit);
                first = false;
            }
        };
        addSection(QStringLiteral("last"), l10n::t("yourLastDiveArea"), true);
        addSection(QStringLiteral("nearby"), l10n::t("nearYou"), true);
        addSection(QStringLiteral("popular"), l10n::t("popularDestinations"), false);
        return rows;
    }
    // Places come before sites, and the first place alone shows its preview. Place A with site s1
    // in its preview, place B and an own site s2 give: areas header, A, s1 nested, B, logbook
    // header, s2.
    bool firstPlace = true;
    for (const GlobeSearchHit &hit : m_hits) {
        if (!hit.isPlace()) continue;
        if (firstPlace) addHeader(l10n::t("areas"));
        addHit(hit, false);
        if (firstPlace) addPreview(hit);
        firstPlace = false;
    }
    auto addLayer = [&](const QString &layer, const QString &title) {
        bool first = true;
        for (const GlobeSearchHit &hit : m_hits) {
            if (hit.isPlace() || hit.layer.value_or(QString()) != layer) continue;
            if (first) addHeader(title);
            addHit(hit, false);
            first = false;
        }
    };
    addLayer(QStringLiteral("own"), l10n::t("ownLogbook"));
    addLayer(QStringLiteral("external"), l10n::t("catalog"));
    addLayer(QStringLiteral("other"), l10n::t("buddy"));
    return rows;
}

// Gives each row a unique key, refills the map used by tap() and passes the rows to the model.
// Headers are numbered from 0 and stay out of the map, so tapping one finds nothing.
void HorizonSiteSearchState::rebuild() {
    const QList<HorizonSearchRow> built = buildRows();
    QList<QVariantMap> rows;
    QSet<QString> used;
    m_rowHits.clear();
    int headers = 0;
    for (const HorizonSearchRow &row : built) {
        QString key;
        if (row.header) {
            key = QStringLiteral("horizon-search-header-%1").arg(headers++);
        } else {
            // A site keeps its key wherever it is listed; a place is keyed by its label.
            const QString base = horizonSearchSelectable(row.hit)
                                     ? QStringLiteral("horizon-search-hit-") + *row.hit.siteId
                                     : QStringLiteral("horizon-search-place-") + row.hit.label;
            key = base;
            // Repeats get a number from 2 up: site 7 listed three times is keyed
            // horizon-search-hit-7, then with -2, then with -3. Without this the map would keep
            // one hit for several rows.
            for (int n = 2; used.contains(key); ++n) key = base + QLatin1Char('-') + QString::number(n);
            m_rowHits.insert(key, row.hit);
        }
        used.insert(key);
        rows.append({{QStringLiteral("key"), key},
                     {QStringLiteral("header"), row.header},
                     {QStringLiteral("title"), row.title},
                     {QStringLiteral("subtitle"), row.header ? QString() : horizonHitSubtitle(row.hit)},
                     {QStringLiteral("place"), !row.header && row.hit.isPlace()},
                     {QStringLiteral("nested"), row.nested}});
    }
    m_rows->setRows(std::move(rows));
    Q_EMIT changed();
}

QCoro::Task<std::optional<GlobeSearchHit>> showHorizonSiteSearch(HttpPelarvindeApi *api, QString accessToken) {
    // Shared between this coroutine and the state, because the route owns the state and it may be
    // gone by the time the choice is read here.
    auto chosen = std::make_shared<std::optional<GlobeSearchHit>>();
    auto *state = new HorizonSiteSearchState(api, std::move(accessToken), chosen);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("HorizonSiteSearchDialog");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("horizon-search-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    // Started before the dialog is shown, so the suggestions are already on their way when it
    // opens.
    state->start();
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // Only the chosen row's close counts: a dismissal leaves nothing chosen.
    if (!result.isValid() || result.isNull() || result.toString().isEmpty()) co_return std::nullopt;
    co_return *chosen;
}
