/*
 * Loads markers, temperatures and horizon sites for the current view and turns them, with the
 * selection and the timeline, into the points that the globe and the street map draw. Camera and
 * setting changes lead to `reload`, which answers from the cache or the server;
 * `applyMarkerResult` stores the answer and `syncPoints` rebuilds the points. `m_mapZoom` decides
 * which view is open: a value means the street map, none the globe. Layer and horizon choices are
 * written to the device first and then pushed to the account, with edit counters that keep a late
 * reply from overwriting a newer choice.
 */
#include "features/globe/globepagestate.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonread.h"
#include "data/countries.h"
#include "data/units.h"
#include "features/globe/globeprefs.h"
#include "l10n/uicopy.h"
#include "offline/globeaccount.h"
#include "offline/logbookprefs.h"
#include "platform/detached.h"
#include "platform/lifecycle.h"
#include "platform/location.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"
#include "widgets/map/webmercator.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

using l10n::t;
using namespace globeprefs;

namespace {

const QString own = QStringLiteral("own");
const QString external = QStringLiteral("external");
const QString other = QStringLiteral("other");
// The layers a selection may request and the preferences store. "horizon" and "timeline" pins have
// switches of their own and stay out of this list.
const QStringList switchableLayers{own, external, other};
// The order is the order of the depth slider: `setTempDepth` reads a band by its position and
// `tempDepthPosition` looks the position up again.
const QStringList depthBands{QStringLiteral("surface"), QStringLiteral("0-10"), QStringLiteral("10-20"),
                             QStringLiteral("20-30"), QStringLiteral("30+")};

constexpr int turnMs = 380;
constexpr int homeFlyMs = 520;
constexpr qint64 debounceMs = 420;
// How long the map's last centre is kept after the street map closes.
constexpr qint64 mapExitMs = 560;
constexpr qint64 doubleTapMs = 350;
constexpr qint64 expandTimeoutMs = 12'000;

// A set has no fixed order, so the names are sorted before they are joined; otherwise equal sets
// could look like a change and cause a reload.
QString layersKeyOf(const QSet<QString> &layers) {
    return sortedLayers(layers).join(QLatin1Char(','));
}

// The name a marker or a cluster goes by.
QString clusterDisplayLabel(const GlobeMarker &m) {
    // A cluster at level 1 goes by its region if it has one, and higher levels by their own label.
    // At level 0, or without a level, the country's name in the interface language is used,
    // falling back to the label when the code is unknown.
    if (m.clustered <= 1) return m.label;
    const qint64 level = m.clusterLevel.value_or(0);
    if (level > 0) {
        const QString region = m.region.value_or(QString()).trimmed();
        if (level == 1 && !region.isEmpty()) return region;
        return m.label;
    }
    if (const WorldCountry *country = countryByCode(m.countryCode.value_or(QString())))
        return country->nameFor(UiCopy::boundLanguage());
    return m.label;
}

QString layerName(const GlobeMarker &m) {
    if (m.layer == own) return t("ownDive");
    if (m.layer == external) return t("diveLocation");
    if (m.layer == QLatin1String("horizon")) return t("moreHorizon");
    return m.sourceLabel();
}

// Blends linearly between two colours: 0 degrees and below give the first, 30 and above the
// second, and 15 the middle.
QColor tempColor(double celsius) {
    const double f = std::clamp(celsius / 30, 0.0, 1.0);
    const QColor a(0x15, 0x65, 0xC0), b(0xE6, 0x51, 0x00);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f));
}

} // namespace

GlobePageState::GlobePageState(Services services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_globe(new GlobeController(this))
    , m_mapPoints(new GlobePointModel(this))
    , m_timeline(nullptr)
    , m_layers(globeDefaultLayers())
    , m_cache(platform::clock())
    , m_viewReloadTimer(this,
                        [this] {
                            // Temperatures are asked for the same view box as the markers, so a
                            // movement reloads both while they are shown.
                            runDetached(reload(false), "reloading the globe's markers");
                            if (m_showTemp) runDetached(loadTemperature(), "loading the temperatures");
                        })
    , m_historySettleTimer(this,
                           [this] {
                               m_history.settled(snapshot());
                               changedView();
                           })
    , m_mapExitTimer(this, [this] {
        // If the map was opened again during the wait, its centre is in use and must stay.
        if (m_mapZoom) return;
        m_mapCenter.reset();
        changedView();
    }) {
    setFailureKey("errGlobeLoad");
    if (m_services.session) m_session = m_services.session();
    GlobeTimelineState::Services timeline;
    timeline.api = m_services.api;
    timeline.session = m_services.session;
    // The timeline gets functions instead of copies, so it reads the markers as they are at the
    // time of the call.
    timeline.markers = [this] { return m_markers; };
    timeline.layerForSite = [this](QString siteId) { return layerForSite(siteId); };
    timeline.openChat = m_services.openChatWith;
    timeline.openProfile = m_services.openProfile;
    timeline.openUrl = m_services.openUrl;
    timeline.snack = m_services.snack;
    m_timeline = new GlobeTimelineState(std::move(timeline), this);
    connect(m_timeline, &GlobeTimelineState::eventsPublished, this, &GlobePageState::syncPoints);
    // Stored at each switch; `start` reads the value back and hands it to the timeline.
    connect(m_timeline, &GlobeTimelineState::switched, this, [](bool on) {
        platform::preferences().setValue(globeprefs::kTimeline, on);
    });
    connect(m_globe, &GlobeController::zoomed, this, [this](double) {
        changedView();
        scheduleViewReload();
    });
    connect(m_globe, &GlobeController::tapped, this, [this](bool onSphere, double lat, double lon) {
        onGlobeTap(onSphere ? std::optional<GeoPosition>(GeoPosition{lat, lon}) : std::nullopt);
    });
    connect(m_globe, &GlobeController::settled, this, [this] {
        scheduleViewReload();
        scheduleHistorySettle();
    });
    connect(m_globe, &GlobeController::readyChanged, this, [this] {
        applySpin();
        changedView();
    });
    // The first view is set without an animation. Spin and points follow here because they may
    // have been worked out before the globe had loaded.
    m_globe->setLoadedCallback([this] {
        m_globe->turnTo(m_userCoords, false);
        applySpin();
        syncPoints();
    });
}

GlobePageState::~GlobePageState() {
    // The lifecycle object outlives this page and its listener captures `this`, so a listener left
    // behind would be called on a destroyed object.
    if (m_resumeListener) platform::lifecycle().resumed.remove(m_resumeListener);
}

std::optional<QString> GlobePageState::token() const {
    // An empty token counts as signed out. The loaders stop quietly when this returns nothing.
    if (!m_session.accessToken || m_session.accessToken->isEmpty()) return std::nullopt;
    return m_session.accessToken;
}

void GlobePageState::start() {
    // A second start would register another resume listener, and the destructor removes just the
    // one whose id was kept last.
    if (m_started) return;
    m_started = true;
    m_resumeListener = platform::lifecycle().resumed.add([this] { onResumed(); });
    // None of these tasks is waited for. The first markers can therefore load around the default
    // position and with default settings; `loadSpinPref` reloads them when the stored settings
    // differ.
    runDetached(locateUser(), "locating the diver");
    runDetached(loadSpinPref(), "reading the globe's settings");
    m_timeline->setOn(globeprefs::flagOf(platform::preferences(), globeprefs::kTimeline).value_or(false));
    runDetached(reload(true), "loading the globe's markers");
    runDetached(refreshChatUnread(), "counting unread chats");
}

void GlobePageState::setSelectionController(GlobeSelectionController *controller) {
    if (controller == m_selection) return;
    if (m_selection) disconnect(m_selection, nullptr, this, nullptr);
    m_selection = controller;
    m_timeline->setSelectionController(controller);
    if (!controller) return;
    // The current tick is taken over as seen, so reloads requested before this controller was
    // attached do not trigger one now.
    m_seenReloadTick = controller->reloadTick();
    connect(controller, &GlobeSelectionController::changed, this, &GlobePageState::onGlobe);
    // A new controller knows neither the layers nor the position yet, so both are handed over at
    // once.
    controller->setActiveLayers(layerList());
    controller->userPosition = m_userCoords;
}

void GlobePageState::sessionReplaced() {
    const Session next = m_services.session ? m_services.session() : Session();
    const Session previous = m_session;
    // Nothing is thrown away unless the token or the user changed.
    if (next.accessToken == previous.accessToken && next.userId == previous.userId) return;
    m_session = next;
    m_cache.clear();
    m_horizonLoaded = false;
    m_horizonSites.clear();
    // Without a last box, the next `reload` cannot take the shortcut for an unchanged view, so the
    // new session gets its own markers.
    m_lastBbox.reset();
    // A new token for the same account needs just a sync. Another account has to resolve its
    // stored layers and horizon again, and `loadSpinPref` ends with that same sync.
    if (globeAccountKey(previous) == globeAccountKey(next))
        runDetached(syncAccountLayers(), "syncing the globe's layers");
    else
        runDetached(loadSpinPref(), "reading the globe's settings");
    runDetached(refreshChatUnread(), "counting unread chats");
}

void GlobePageState::onResumed() {
    runDetached(syncAccountLayers(), "syncing the globe's layers");
    runDetached(refreshChatUnread(), "counting unread chats");
    // `m_lastLayersKey` belongs to the last answer shown. If the layers differ from it, their
    // reload did not arrive, for instance because it failed, and is started again.
    if (m_lastLayersKey && *m_lastLayersKey != layersKeyOf(m_layers))
        runDetached(reload(false), "reloading the globe's markers");
}

QStringList GlobePageState::layerList() const {
    return sortedLayers(m_layers);
}

// In log mode the own layer is put back whatever the caller passes. This neither reloads nor
// rebuilds the points; callers do that when they need it.
void GlobePageState::setLayers(QSet<QString> layers) {
    m_layers = std::move(layers);
    if (logMode()) m_layers.insert(own);
    if (m_selection) m_selection->setActiveLayers(layerList());
    changedView();
}

QString GlobePageState::bundleCaption(int bundle) {
    // Each step stands for 20%, so a bundle of 3 reads as 60.
    if (bundle > 0) return t("tighterPct", {{QStringLiteral("pct"), QString::number(bundle * 20)}});
    return t("globeAuto");
}

QString GlobePageState::densityCaption() const {
    // Comparing doubles for equality works here because quarters have an exact binary form.
    if (m_density == 1.25) return t("densityPlus25");
    if (m_density == 0.75) return t("densityMinus25");
    if (m_density == 0.5) return t("densityMinus50");
    if (m_density == 0.25) return t("densityMinus75");
    return t("densityCurrent");
}

// The inverse of the table in `setTempMode`: 0 is air, 1 water without a period, then 7, 14, 30
// and 60 days. Another number of days shows at position 3, the place of 14.
int GlobePageState::tempModePosition() const {
    if (m_tempMode == QLatin1String("air")) return 0;
    if (m_tempDays <= 0) return 1;
    if (m_tempDays == 7) return 2;
    if (m_tempDays == 30) return 4;
    if (m_tempDays == 60) return 5;
    return 3;
}

int GlobePageState::tempDepthPosition() const {
    // An unknown band has index -1 and is shown at the first position.
    return std::max<int>(0, int(depthBands.indexOf(m_tempDepth)));
}

QString GlobePageState::tempDepthLabel() const {
    if (m_tempDepth == QLatin1String("0-10")) return t("globeTempDepth0");
    if (m_tempDepth == QLatin1String("10-20")) return t("globeTempDepth10");
    if (m_tempDepth == QLatin1String("20-30")) return t("globeTempDepth20");
    if (m_tempDepth == QLatin1String("30+")) return t("globeTempDepth30");
    return t("globeTempSurface");
}

QString GlobePageState::tempCaption() const {
    if (m_tempLoading) return QStringLiteral("\u2026");
    if (m_tempMode == QLatin1String("air")) return t("globeTempAir");
    if (m_tempDays < 1) return t("globeTempWater");
    const QString days = QString::number(m_tempDays);
    if (m_tempDepth == QLatin1String("surface")) return t("globeTempDives", {{QStringLiteral("days"), days}});
    return t("globeTempDivesDepth", {{QStringLiteral("days"), days}, {QStringLiteral("band"), tempDepthLabel()}});
}

bool GlobePageState::showSitesPill() const {
    return !logMode() && !m_error && !m_layers.contains(external);
}

QColor GlobePageState::layerColor(const QString &layer) {
    if (layer == own) return QColor(0x14, 0xB8, 0xA6);
    if (layer == external) return QColor(0x3B, 0x82, 0xF6);
    if (layer == QLatin1String("horizon")) return QColor(0xE8, 0xB8, 0x6D);
    if (layer == QLatin1String("timeline")) return QColor(0xD4, 0xA0, 0x54);
    if (layer == QLatin1String("temperature")) return QColor(0xE6, 0x51, 0x00);
    return QColor(0x7C, 0x6F, 0xBF);
}

void GlobePageState::setError(std::optional<QString> error) {
    m_error = std::move(error);
    changedView();
}

// The controller

void GlobePageState::onGlobe() {
    // Handles one change of the controller in a fixed order: a requested layer, log mode, a reload
    // request, then camera, spin and cluster. Branches that reload the page return early, and
    // requests left on the controller are picked up at a later change.
    if (isClosed() || !m_selection) return;
    GlobeSelectionController *c = m_selection;
    if (c->requestedLayer) {
        const QString layer = *c->requestedLayer;
        // Cleared before it is acted on, so a change signal raised by the steps below does not
        // carry it out twice.
        c->requestedLayer.reset();
        if (switchableLayers.contains(layer) && !m_layers.contains(layer)) {
            QSet<QString> next = m_layers;
            next.insert(layer);
            setLayers(next);
            runDetached(reload(false), "reloading the globe's markers");
            runDetached(saveLayerPrefs(true), "saving the globe's layers");
        }
    }
    const bool compact = c->logMode();
    // Passing the same layers is enough, because `setLayers` adds the own layer in log mode.
    if (compact && !m_layers.contains(own)) {
        setLayers(m_layers);
        runDetached(reload(false), "reloading the globe's markers");
        return;
    }
    // The markers on show were loaded for the other mode. The reload waits for the next turn of
    // the event loop and checks again, so switching there and back within one turn loads nothing.
    if (m_lastCompact && *m_lastCompact != compact) {
        QPointer<GlobePageState> self(this);
        QTimer::singleShot(0, this, [self, compact] {
            if (!self || !self->m_selection) return;
            if (self->m_selection->logMode() == compact && self->m_lastCompact && *self->m_lastCompact != compact)
                runDetached(self->reload(false), "reloading the globe's markers");
        });
        changedView();
        syncPoints();
        return;
    }
    // A new tick asks for fresh data. The cache, the horizon and the last box are dropped first,
    // or `reload` could answer with what is already there.
    if (c->reloadTick() != m_seenReloadTick) {
        m_seenReloadTick = c->reloadTick();
        m_timeline->load();
        m_cache.clear();
        m_horizonLoaded = false;
        m_lastBbox.reset();
        runDetached(reload(true), "reloading the globe's markers");
        return;
    }
    changedView();
    syncPoints();
    // A camera target wins over a focus target and discards it. Both are cleared before the camera
    // moves, so that later changes do not repeat the jump.
    if (c->cameraTarget) {
        const GlobeCameraTarget target = *c->cameraTarget;
        c->cameraTarget.reset();
        c->focusTarget.reset();
        applyCamera(target);
    } else if (c->focusTarget) {
        const GeoPosition at = *c->focusTarget;
        c->focusTarget.reset();
        focusSelection(at);
    }
    if (m_globe->isReady()) {
        // The globe stands still while something is selected and resumes once the selection is
        // gone, provided spin is on and the street map is closed.
        if (c->hasSelection() && m_globe->isRotating())
            m_globe->stopRotation();
        else if (!c->hasSelection() && m_spin && !m_globe->isRotating() && !m_mapZoom)
            m_globe->startRotation(spinSpeed);
    }
    if (const auto *cluster = c->clusterSelection()) {
        // Changes keep arriving while a cluster is open; these checks stop each of them from
        // starting the same request again.
        if (!cluster->membersSettled && !cluster->membersUnavailable && m_expandingClusterId != cluster->siteId)
            runDetached(expandCluster(*cluster), "opening a cluster");
    }
}

// Loading

void GlobePageState::scheduleViewReload() {
    m_viewReloadTimer.start(debounceMs);
}

QString GlobePageState::bboxForView() const {
    const GeoPosition centre = viewCenter();
    if (!m_mapZoom) return globeareas::markersBboxForZoom(centre, m_globe->zoom());
    return webmercator::markersBboxForOsmZoom(centre, *m_mapZoom);
}

// Loads the markers for the current view. `resetSelection` forces the load even if nothing changed
// and clears the selection once the answer is applied.
QCoro::Task<> GlobePageState::reload(bool resetSelection) {
    const auto accessToken = token();
    if (!accessToken || isClosed()) co_return;
    const QString bbox = bboxForView();
    const QString layersKey = layersKeyOf(m_layers);
    const bool compact = m_selection && m_selection->logMode();
    // The `m_last` values are set when an answer is applied, not when it is asked for. A failed
    // load leaves them alone, so a retry with the same view gets through.
    if (!resetSelection && m_lastBbox == bbox && m_lastLayersKey == layersKey && m_lastDensity == m_density &&
        m_lastOwnBundle == m_ownBundle && m_lastOtherBundle == m_otherBundle && m_lastCompact == compact)
        co_return;
    const QString key = globeareas::globeMarkersCacheKey(bbox, compact, layerList(), m_ownBundle, m_otherBundle,
                                                         m_density, globeareas::spanOfBbox(bbox));
    // A cached answer is shown at once. Up to 2 minutes old, it is enough; between 2 and 15
    // minutes it is also replaced by a silent load.
    if (const auto cached = m_cache.get(key)) {
        applyMarkerResult(*cached, bbox, compact, layersKey, resetSelection);
        runDetached(ensureHorizon(*accessToken), "loading the horizon");
        if (m_cache.isFresh(key)) co_return;
        // The reset is not passed on: the cached answer has already cleared the selection, and a
        // second clear would remove what was selected since.
        co_await fetchMarkers(0, true, bbox, key, compact, layersKey, false, *accessToken);
        co_return;
    }
    co_await fetchMarkers(0, false, bbox, key, compact, layersKey, resetSelection, *accessToken);
}

// Makes up to three attempts. Transient network failures wait 280 ms before the second and 560 ms
// before the third; other failures end the load at once.
QCoro::Task<> GlobePageState::fetchMarkers(int attempt, bool silent, QString bbox, QString key, bool compact,
                                           QString layersKey, bool resetSelection, QString accessToken) {
    // A newer load of the markers drops this one's answer and its retries.
    const Ticket ticket = beginLoad(m_markerLane);
    // A silent load runs behind markers that are already shown, so it touches neither the loading
    // state nor the error.
    if (!silent) {
        m_loading = true;
        m_error.reset();
        changedView();
    }
    GlobeMarkerQuery query;
    query.bbox = bbox;
    query.layers = QStringList(m_layers.begin(), m_layers.end());
    query.compact = compact;
    query.density = m_density;
    query.ownBundle = m_ownBundle;
    query.otherBundle = m_otherBundle;
    std::exception_ptr failure;
    std::optional<GlobePageResult> answer;
    try {
        answer = co_await m_services.api->markers(accessToken, query);
    } catch (...) {
        // Kept for later, so that the ticket is checked before the failure leads to a retry or a
        // message.
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    if (answer) {
        // Stored under the key worked out before the request, because the view may have moved on
        // since.
        m_cache.put(key, *answer);
        applyMarkerResult(*answer, bbox, compact, layersKey, resetSelection);
        co_await ensureHorizon(accessToken);
        co_return;
    }
    if (attempt < 2 && isTransientNetworkError(failure)) {
        const int next = attempt + 1;
        platform::clock().callAfter(qint64(next) * 280, this,
                                    [this, ticket, next, silent, bbox, key, compact, layersKey, resetSelection,
                                     accessToken] {
                                        // A newer load may have begun during the delay, so the
                                        // ticket is checked once more.
                                        if (!ticket) return;
                                        runDetached(fetchMarkers(next, silent, bbox, key, compact, layersKey,
                                                                 resetSelection, accessToken),
                                                    "loading the globe's markers");
                                    });
        co_return;
    }
    // The cached markers stay on the globe and the failure is not reported.
    if (silent) co_return;
    m_loading = false;
    setError(describeFailure(failure, "errGlobeLoad"));
}

void GlobePageState::applyMarkerResult(const GlobePageResult &result, const QString &bbox, bool compact,
                                       const QString &layersKey, bool resetSelection) {
    // Records what the shown markers were loaded for; `reload` and `onResumed` compare against
    // these values to see whether a new load is needed.
    m_lastBbox = bbox;
    m_lastLayersKey = layersKey;
    m_lastDensity = m_density;
    m_lastOwnBundle = m_ownBundle;
    m_lastOtherBundle = m_otherBundle;
    m_lastCompact = compact;
    const auto merged = globeareas::mergeViewportMarkers(result.items, layerList(), m_layers.contains(own), m_ownCarry);
    // The carry is kept for the next answer, so own sites survive a view whose answer has none.
    m_ownCarry = merged.ownCarry;
    m_markers = merged.shown;
    m_skippedLayers = result.skippedLayers;
    m_loading = false;
    changedView();
    if (m_selection) {
        // The selection is cleared before the new markers are handed over, so it does not refer to
        // the old ones.
        if (resetSelection) m_selection->clear();
        m_selection->setActiveLayers(layerList());
        m_selection->setWorldSnapshot(m_markers, m_skippedLayers);
    }
    syncPoints();
}

// What is shown

QList<GlobeMarker> GlobePageState::displayMarkers() const {
    // Starts from the loaded markers and adds pins that the answer lacks: horizon sites, the
    // selected site, carried own sites and timeline events. Layers are filtered later, in
    // `visibleMarkers`.
    const GlobeSelectionController *c = m_selection;
    std::optional<QString> focusId = c ? c->selectedSiteId() : std::nullopt;
    if (!focusId && c) focusId = c->highlightedSiteId();
    QList<GlobeMarker> list = m_markers;
    QSet<QString> ids;
    for (const GlobeMarker &m : list) ids.insert(m.siteId);
    if (m_showHorizon) {
        for (const HorizonSiteView &h : m_horizonSites) {
            // A horizon site without coordinates cannot be placed, and one that is already loaded
            // keeps its own marker.
            if (!h.latitude || !h.longitude || ids.contains(h.siteId)) continue;
            GlobeMarker m;
            m.siteId = h.siteId;
            m.layer = QStringLiteral("horizon");
            m.position = {*h.latitude, *h.longitude};
            m.label = h.name;
            m.photoUrl = h.photoUrl;
            m.countryCode = h.countryCode;
            m.region = h.region;
            list << m;
            ids.insert(h.siteId);
        }
    }
    if (const GlobeSiteSelection *site = c ? c->siteSelection() : nullptr) {
        const bool loaded = std::any_of(m_markers.begin(), m_markers.end(),
                                        [&](const GlobeMarker &m) { return m.siteId == site->siteId; });
        // A selected site outside the loaded area gets a marker built from the selection, so its
        // pin does not vanish when the view moves away.
        if (!loaded) {
            GlobeMarker m;
            m.siteId = site->siteId;
            m.layer = site->layer;
            m.position = site->position;
            m.label = site->label;
            m.diveCount = site->diveCount;
            m.photoUrl = site->heroUrl;
            m.lastDiveAt = site->lastDiveAt;
            m.countryCode = site->countryCode;
            m.region = site->region;
            m.buddyName = site->buddyName;
            list << m;
        }
    }
    if (m_layers.contains(own)) {
        for (const GlobeMarker &m : m_ownCarry) {
            const bool there =
                std::any_of(list.begin(), list.end(), [&](const GlobeMarker &x) { return x.siteId == m.siteId; });
            if (!there) list << m;
        }
    }
    if (m_timeline->isOn()) {
        QSet<QString> listed;
        for (const GlobeMarker &m : list) listed.insert(m.siteId);
        for (const TimelineEvent &e : m_timeline->eventList()) {
            // Several events can belong to one site; the first with a position makes the pin, and
            // sites already listed get none.
            if (!e.siteId || !e.position || listed.contains(*e.siteId)) continue;
            GlobeMarker m;
            m.siteId = *e.siteId;
            m.layer = QStringLiteral("timeline");
            m.position = *e.position;
            m.label = e.title;
            m.photoUrl = e.imageUrl;
            m.clustered = 1;
            if (e.buddyDive) m.buddyName = e.personName;
            list << m;
            listed.insert(m.siteId);
        }
    }
    QSet<QString> pinned;
    if (focusId) pinned.insert(*focusId);
    if (c && c->highlightedSiteId()) pinned.insert(*c->highlightedSiteId());
    if (pinned.isEmpty()) return list;
    QList<GlobeMarker> ordered, top;
    // Selected and highlighted pins move to the end of the list, and both groups keep their inner
    // order.
    for (const GlobeMarker &m : list) (pinned.contains(m.siteId) ? top : ordered) << m;
    return ordered + top;
}

// Filters the pins of `displayMarkers` by what is switched on, with exceptions for the site in
// focus, and groups overlapping ones on the street map.
QList<GlobeMarker> GlobePageState::visibleMarkers() const {
    const GlobeSelectionController *c = m_selection;
    QList<GlobeMarker> list = displayMarkers();
    const std::optional<QString> highlightSite = c ? c->highlightedSiteId() : std::nullopt;
    const std::optional<QString> highlightDive = c ? c->highlightedDiveId() : std::nullopt;
    // A highlighted dive shows its own site alone.
    if (highlightDive && highlightSite && !highlightSite->isEmpty()) {
        QList<GlobeMarker> only;
        for (const GlobeMarker &m : list)
            if (m.siteId == *highlightSite) only << m;
        list = only;
    }
    const GlobeSiteSelection *site = c ? c->siteSelection() : nullptr;
    if (site && highlightSite && !highlightSite->isEmpty()) {
        // A blank photo address counts as none, so it does not replace the photo the marker
        // already has.
        const QString photo = site->heroUrl.value_or(QString()).trimmed();
        if (!photo.isEmpty())
            for (GlobeMarker &m : list)
                if (m.siteId == *highlightSite) m.photoUrl = photo;
    }
    const bool compact = logMode();
    QList<GlobeMarker> kept;
    for (const GlobeMarker &m : list) {
        const bool focused = (site && m.siteId == site->siteId) || (highlightSite && m.siteId == *highlightSite);
        // Log mode shows own sites; a selected or highlighted site of another layer stays visible.
        if (compact && m.layer != own && !focused) continue;
        if (m.layer == QLatin1String("timeline")) {
            if (!m_timeline->isOn()) continue;
        } else if (m.layer == QLatin1String("horizon")) {
            if (!m_showHorizon) continue;
        } else if (!m_layers.contains(m.layer) && !focused) {
            // A site in focus is kept even when its layer is switched off.
            continue;
        }
        kept << m;
    }
    // The grouping depends on the map level, so changes of level must be followed by `syncPoints`,
    // while moving the centre needs no rebuild.
    if (m_mapZoom) return webmercator::clusterOverlappingMarkers(kept, *m_mapZoom);
    return kept;
}

// A highlighted site counts as selected here, even when nothing or something else is selected.
bool GlobePageState::isSelected(const GlobeMarker &marker) const {
    if (!m_selection) return false;
    if (m_selection->highlightedSiteId() == marker.siteId) return true;
    return m_selection->selectedSiteId() == marker.siteId;
}

bool GlobePageState::isHorizonPin(const GlobeMarker &marker) const {
    if (!m_showHorizon) return false;
    if (marker.layer == QLatin1String("horizon")) return true;
    // A site that was loaded under another layer also counts when it is among the horizon sites.
    return std::any_of(m_horizonSites.begin(), m_horizonSites.end(),
                       [&](const HorizonSiteView &h) { return h.siteId == marker.siteId; });
}

// Looks in the loaded markers first, then in the carried own sites, and falls back to "other".
// `onPinTap` uses it to give a timeline pin the layer of its site.
QString GlobePageState::layerForSite(const QString &siteId) const {
    for (const GlobeMarker &m : m_markers)
        if (m.siteId == siteId && m.layer != QLatin1String("timeline")) return m.layer;
    for (const GlobeMarker &m : m_ownCarry)
        if (m.siteId == siteId) return own;
    return other;
}

// Rebuilds the points of both views and the table that leads from a point back to its marker. It
// must run after changes to markers, selection, layers, temperatures or map level, or the pins
// show the old state.
void GlobePageState::syncPoints() {
    const QList<GlobeMarker> visible = visibleMarkers();
    QList<GlobePoint> points;
    points.reserve(visible.size() + m_tempCells.size());
    m_pinMarkers.clear();
    for (const GlobeMarker &m : visible) {
        GlobePoint p;
        // The photo is part of the key, so a new photo makes a new point. Taps come back with this
        // same text and are looked up in `m_pinMarkers`.
        p.id = m.siteId + QLatin1Char('|') + m.photoUrl.value_or(QString());
        p.latitude = m.position.latitude;
        p.longitude = m.position.longitude;
        const bool selected = isSelected(m);
        // A selected pin lies above the temperature dots, which have 2; own pins lie below those
        // but above the remaining pins.
        p.z = selected ? 10 : m.layer == own ? 1 : 0;
        const QString display = clusterDisplayLabel(m);
        const QString layer = layerName(m);
        p.label = QStringList{display, layer, UiCopy::diveCountLabel(m.diveCount)}.join(QStringLiteral(", "));
        p.tooltip = display + QStringLiteral(" \u00b7 ") + layer;
        p.colour = layerColor(m.layer);
        p.photoUrl = m.photoUrl.value_or(QString()).trimmed();
        p.badge = m.clustered;
        p.selected = selected;
        p.horizon = isHorizonPin(m);
        m_pinMarkers.insert(p.id, m);
        points << p;
    }
    QList<GlobePoint> mapPoints = points;
    if (m_showTemp) {
        const LogbookPrefs *prefs = m_services.logbookPrefs ? m_services.logbookPrefs() : nullptr;
        const bool fahrenheit = prefs && prefs->fahrenheit();
        for (const GlobeTempCell &cell : m_tempCells) {
            GlobePoint p;
            // Temperature points are not entered in `m_pinMarkers`, so `pinTapped` finds no marker
            // for them and does nothing.
            p.kind = QStringLiteral("temp");
            p.id = QStringLiteral("temp|") + cell.mode + QLatin1Char('|') + json::realText(cell.lat) +
                   QLatin1Char('|') + json::realText(cell.lon);
            p.latitude = cell.lat;
            p.longitude = cell.lon;
            p.z = 2;
            p.colour = tempColor(cell.celsius);
            // The dot shows a whole number to stay short; the tooltip below uses the formatter's
            // default precision.
            p.valueText = formatTempValue(fahrenheit, cell.celsius, 0) + QStringLiteral("\u00b0");
            p.label = formatTemp(cell.celsius, fahrenheit, 0);
            const QString temp = formatTemp(cell.celsius, fahrenheit);
            const QString n = QString::number(cell.diveCount);
            const QString days = QString::number(m_tempDays);
            const bool deep = cell.depth != QLatin1String("surface");
            if (cell.kind == own)
                p.tooltip = deep ? t("globeTempOwnDepth", {{"temp", temp}, {"n", n}, {"band", tempDepthLabel()}})
                                 : t("globeTempOwn", {{"temp", temp}, {"n", n}});
            else if (cell.kind == QLatin1String("dives"))
                p.tooltip = deep ? t("globeTempDivesNDepth",
                                     {{"temp", temp}, {"n", n}, {"days", days}, {"band", tempDepthLabel()}})
                                 : t("globeTempDivesN", {{"temp", temp}, {"n", n}, {"days", days}});
            else
                p.tooltip = t("globeTempTap", {{"temp", temp},
                                               {"kind", cell.mode == QLatin1String("air") ? t("globeTempAir")
                                                                                          : t("globeTempWater")}});
            // Values from dives and own measurements get a larger dot and a thicker border than
            // "meteo" values.
            const bool meteo = cell.kind == QLatin1String("meteo");
            p.dotSize = meteo ? 28 : 32;
            p.borderWidth = meteo ? 1 : 2;
            p.border = cell.kind == own ? QColor(0x14, 0xB8, 0xA6)
                       : cell.kind == QLatin1String("dives") ? QColor(0xE6, 0x51, 0x00)
                                                             : QColor(255, 255, 255, 178);
            points << p;
            mapPoints << p;
        }
    }
    // The views stack by their z-order, so the rows keep one order by key: a selection or
    // a highlight changes rows in place instead of moving them.
    const auto byKey = [](const GlobePoint &a, const GlobePoint &b) { return a.id < b.id; };
    std::stable_sort(points.begin(), points.end(), byKey);
    std::stable_sort(mapPoints.begin(), mapPoints.end(), byKey);
    m_globe->replacePoints(std::move(points));
    m_mapPoints->setPoints(std::move(mapPoints));
}

void GlobePageState::pinTapped(const QString &pointKey) {
    const auto it = m_pinMarkers.constFind(pointKey);
    // The points may have been rebuilt between the press and this call, so an unknown key is
    // ignored.
    if (it == m_pinMarkers.constEnd()) return;
    // A copy: telling the selection rebuilds the points and their markers.
    const GlobeMarker tapped = *it;
    onPinTap(tapped);
}

void GlobePageState::onPinTap(GlobeMarker tapped) {
    if (!m_selection) return;
    // Each call on the controller can run handlers that replace or delete it, so the pointer is
    // guarded and checked between the steps.
    QPointer<GlobeSelectionController> c = m_selection;
    // The handler of the globe's tap runs later for the same press; this mark keeps it from
    // clearing the selection made here.
    c->markPinHandled();
    // Tapping the selected site again closes it.
    if (const auto *site = c->siteSelection(); site && site->siteId == tapped.siteId) {
        c->clear();
        return;
    }
    c->highlightSite(tapped.siteId);
    if (!c) return;
    GlobeMarker marker = tapped;
    if (marker.clustered <= 1) {
        if (marker.layer == QLatin1String("timeline")) {
            // "timeline" says where the pin came from. The selection needs the layer of the site
            // itself.
            marker.layer = layerForSite(marker.siteId);
            marker.clustered = 1;
        }
        c->select(GlobeSiteSelection::fromMarker(marker), std::nullopt, true);
        return;
    }
    GlobeClusterSelection cluster;
    cluster.siteId = marker.siteId;
    cluster.sitesCount = marker.clustered;
    cluster.position = marker.position;
    cluster.label = marker.label;
    cluster.diveCount = marker.diveCount;
    cluster.clusterId = marker.clusterId;
    cluster.clusterLevel = marker.clusterLevel;
    cluster.countryCode = marker.countryCode;
    cluster.region = marker.region;
    c->select(cluster);
    if (!c) return;
    // Until the members arrive, the cluster is listed as one single site at its own position, so
    // there is something to show while the request runs.
    GlobeMarker placeholder = marker;
    placeholder.clustered = 1;
    placeholder.clusterId.reset();
    placeholder.clusterLevel.reset();
    c->setExpand(globeareas::kWorldBbox, {placeholder}, {marker.siteId});
    if (!c) return;
    // `onGlobe` may already have started this expansion when the selection changed;
    // `expandCluster` then stops at its check of the cluster id.
    runDetached(expandCluster(cluster), "opening a cluster");
    const qint64 level = marker.clusterLevel.value_or(-1);
    // The finer the cluster, the closer the view. From the globe, a missing level or level 0 gives
    // a span of 16 and zoom 2.6, level 1 gives 6 and map level 8, and higher levels give 1.5 and
    // map level 10.
    const double span = level < 1 ? 16 : level == 1 ? 6 : 1.5;
    applyCamera(globecamera::cameraToFitSpan(marker.position, span));
}

// Camera and history

GeoPosition GlobePageState::viewCenter() const {
    // The map's centre counts while the map is open; it outlives the map for a moment and is then
    // ignored. Without a centre from the globe, the user's position is used.
    const auto globeCentre = m_globe->viewCentre();
    if (m_mapZoom && m_mapCenter) return *m_mapCenter;
    return globeCentre.value_or(m_userCoords);
}

GlobeViewpoint GlobePageState::snapshot() const {
    const GeoPosition c = viewCenter();
    return {c.latitude, c.longitude, m_globe->zoom(), m_mapZoom};
}

// Must be called before the camera changes, because it records the view as it is at this moment.
void GlobePageState::noteLeaving() {
    m_history.leave(snapshot());
    changedView();
}

void GlobePageState::scheduleHistorySettle() {
    m_historySettleTimer.start(debounceMs);
}

// A target with a map level opens or moves the street map. A target without one zooms and turns
// the globe or, if the map is open, moves its centre and keeps its level.
void GlobePageState::applyCamera(const GlobeCameraTarget &target) {
    noteLeaving();
    const bool animate = !reduceMotion();
    if (target.mapZoom) {
        m_mapExitTimer.stop();
        m_mapZoom = target.mapZoom;
        m_lastMapZoom = *target.mapZoom;
        m_mapCenter = target.position;
        changedView();
        // The globe follows behind the map, so it already faces the same place when the map
        // closes.
        m_globe->setZoom(globecamera::kMaxZoom, animate);
        m_globe->turnTo(target.position, animate);
        applySpin();
        syncPoints();
    } else if (!m_mapZoom) {
        m_globe->setZoom(std::clamp(target.globeZoom, globecamera::kMinZoom, globecamera::kMaxZoom), animate);
        m_globe->turnTo(target.position, animate, turnMs);
        changedView();
    } else {
        m_mapCenter = target.position;
        changedView();
    }
    scheduleViewReload();
}

void GlobePageState::focusSelection(GeoPosition position) {
    noteLeaving();
    if (!m_mapZoom) {
        // With reduced motion, a globe that is not ready yet is not turned.
        if (m_globe->isReady() || !reduceMotion()) m_globe->turnTo(position, !reduceMotion(), turnMs);
    } else {
        m_mapCenter = position;
        changedView();
    }
}

void GlobePageState::goBackView() {
    // `pop` starts a replay that lasts until the history settles; `restoreViewpoint` schedules
    // that settling.
    const auto viewpoint = m_history.pop();
    if (!viewpoint) return;
    changedView();
    restoreViewpoint(*viewpoint);
}

void GlobePageState::restoreViewpoint(const GlobeViewpoint &v) {
    const bool animate = !reduceMotion();
    const GeoPosition at{v.latitude, v.longitude};
    if (!v.mapZoom) {
        // The history is replaying here, so closing the map records no view.
        if (m_mapZoom) exitMap(false);
        m_globe->setZoom(std::clamp(v.globeZoom, globecamera::kMinZoom, globecamera::kMaxZoom), animate);
        m_globe->turnTo(at, animate, turnMs);
    } else {
        m_mapExitTimer.stop();
        m_mapZoom = v.mapZoom;
        m_lastMapZoom = *v.mapZoom;
        m_mapCenter = at;
        m_globe->setZoom(globecamera::kMaxZoom, animate);
        m_globe->turnTo(at, animate);
        applySpin();
    }
    changedView();
    syncPoints();
    scheduleViewReload();
    // This ends the replay. Without it the history would go on ignoring the views that are left,
    // and pinching into the map would stay blocked.
    scheduleHistorySettle();
}

// Gestures and the street map

void GlobePageState::nudgeZoom(int step) {
    // On the globe a step adds to the zoom; on the map it moves one level whatever its size. The
    // two join at the ends: past the closest zoom the map opens, and below its lowest level the
    // globe returns.
    const bool animate = !reduceMotion();
    if (!m_mapZoom) {
        // From where the zoom is going: quick steps add up.
        const double current = m_globe->targetZoom();
        double target = current + step;
        // The limit lies a hair under 2.6 to allow for rounding: from 1.6 one step reaches 2.6 and
        // opens the map.
        if (step > 0 && target >= 2.599999) {
            enterMap();
            return;
        }
        target = std::clamp(target, globecamera::kMinZoom, globecamera::kMaxZoom);
        // At the far limit nothing moves, so no view is recorded.
        if (target == current) return;
        noteLeaving();
        m_globe->setZoom(target, animate);
        changedView();
        scheduleViewReload();
        return;
    }
    const int a = *m_mapZoom;
    if (step > 0) {
        const int b = std::clamp(a + 1, globecamera::kMinMapZoom, globecamera::kMaxMapZoom);
        if (b == a) return;
        noteLeaving();
        m_mapZoom = b;
        m_lastMapZoom = b;
    } else if (a <= globecamera::kMinMapZoom) {
        // `exitMap` records the view itself. The zoom of 1.6 lies one step below the map, so a
        // single step in opens it again.
        exitMap(true);
        m_globe->setZoom(1.6, animate);
    } else {
        noteLeaving();
        m_mapZoom = a - 1;
        m_lastMapZoom = a - 1;
    }
    changedView();
    syncPoints();
    scheduleViewReload();
}

void GlobePageState::enterMap() {
    if (m_mapZoom) return;
    // Comes before the fields change, so the history gets the globe view and not the map.
    noteLeaving();
    if (m_spin) {
        // For this run only: the stored choice stays.
        m_spin = false;
        if (m_globe->isReady()) m_globe->stopRotation();
    }
    m_mapExitTimer.stop();
    m_mapCenter = m_globe->viewCentre().value_or(m_userCoords);
    m_mapZoom = globecamera::kMinMapZoom;
    m_lastMapZoom = globecamera::kMinMapZoom;
    // Set without an animation, as the map now lies over the globe.
    m_globe->setZoom(globecamera::kMaxZoom, false);
    changedView();
    syncPoints();
    scheduleViewReload();
}

void GlobePageState::exitMap(bool animateGlobe) {
    if (!m_mapZoom) return;
    // A replay must not add the view it leaves to the history.
    if (!m_history.restoring()) noteLeaving();
    m_mapZoom.reset();
    // The globe turns to where the map was, so the place stays in view.
    if (m_mapCenter && m_globe->isReady()) m_globe->turnTo(*m_mapCenter, animateGlobe && !reduceMotion(), turnMs);
    // The centre is dropped after a delay, not at once; the timer leaves it alone if the map has
    // been opened again by then.
    m_mapExitTimer.start(mapExitMs);
    applySpin();
    changedView();
    syncPoints();
}

// Returns whether it closed the map, so the caller can use the key for something else when it did
// not.
bool GlobePageState::escape() {
    if (!m_mapZoom) return false;
    exitMap(true);
    m_globe->setZoom(1.6, !reduceMotion());
    scheduleViewReload();
    return true;
}

void GlobePageState::rotateBy(double dLatitude, double dLongitude) {
    if (m_mapZoom && m_mapCenter) {
        // A step of about a fifth of the view.
        const double span = globeareas::spanOfBbox(webmercator::markersBboxForOsmZoom(*m_mapCenter, *m_mapZoom));
        // With a span of 5 degrees, a step of 2 moves the centre by 1 degree. Latitude stops at
        // 80, while longitude wraps below: 180.5 becomes -179.5.
        m_mapCenter = GeoPosition{std::clamp(m_mapCenter->latitude + dLatitude / 10 * span, -80.0, 80.0),
                                  m_mapCenter->longitude + dLongitude / 10 * span};
        if (m_mapCenter->longitude > 180) m_mapCenter->longitude -= 360;
        if (m_mapCenter->longitude < -180) m_mapCenter->longitude += 360;
        changedView();
    } else {
        const GeoPosition c = viewCenter();
        // Smaller steps the closer the globe is.
        const double scale = std::pow(2.0, -m_globe->zoom());
        m_globe->turnTo({std::clamp(c.latitude + dLatitude * scale, -85.0, 85.0), c.longitude + dLongitude * scale},
                        false);
    }
    scheduleViewReload();
    scheduleHistorySettle();
}

void GlobePageState::pinchHandover() {
    // While a view is being replayed, the zoom may pass the limit by itself, and that must not
    // open the map.
    if (m_mapZoom || m_history.restoring()) return;
    enterMap();
}

void GlobePageState::trackpadPinch(double scale) {
    // The globe has to be almost at its closest zoom and the fingers have to spread by at least
    // 8%, so a slight tremble does not open the map.
    if (m_globe->zoom() >= 2.58 && scale >= 1.08) pinchHandover();
}

double GlobePageState::pinchSpread() const {
    if (m_touchPointers.size() < 2) return 0;
    const QPointF d = m_touchPointers[0].second - m_touchPointers[1].second;
    return std::hypot(d.x(), d.y());
}

void GlobePageState::touchDown(int id, double x, double y) {
    // An id that is pressed again replaces its old entry, so one finger is not counted twice.
    m_touchPointers.removeIf([id](const auto &p) { return p.first == id; });
    m_touchPointers.append({id, QPointF(x, y)});
    // The starting distance is taken when exactly two fingers are down; a third one cancels the
    // measurement.
    if (m_touchPointers.size() == 2)
        m_pinchStartSpread = pinchSpread();
    else
        m_pinchStartSpread.reset();
}

void GlobePageState::touchMove(int id, double x, double y) {
    auto it = std::find_if(m_touchPointers.begin(), m_touchPointers.end(), [id](const auto &p) { return p.first == id; });
    if (it == m_touchPointers.end()) return;
    it->second = QPointF(x, y);
    // A starting distance of 0 would mean a division by zero. From 200, the fingers must reach 216
    // to open the map.
    if (m_pinchStartSpread && *m_pinchStartSpread > 0 && m_globe->zoom() >= 2.58 &&
        pinchSpread() / *m_pinchStartSpread >= 1.08) {
        // Cleared first, so one pinch hands over at most once.
        m_pinchStartSpread.reset();
        pinchHandover();
    }
}

void GlobePageState::touchEnd(int id) {
    m_touchPointers.removeIf([id](const auto &p) { return p.first == id; });
    if (m_touchPointers.size() != 2) m_pinchStartSpread.reset();
}

void GlobePageState::wheelScrolled(double deltaY) {
    // Scrolling up: a negative delta, as the pointer reports it.
    if (m_mapZoom || deltaY >= 0) return;
    // This decides just about opening the map and leaves the zoom alone. At the closest zoom a
    // slight scroll is enough; from 1.6 upwards it takes a scroll of at least 40, since one full
    // step would reach the limit.
    const double d = std::abs(deltaY);
    const double zoom = m_globe->zoom();
    if (zoom >= 2.599)
        enterMap();
    else if (d >= 40 && zoom + 1 >= 2.599999)
        enterMap();
}

void GlobePageState::onGlobeTap(std::optional<GeoPosition> at) {
    if (!m_selection) return;
    // The page may be gone by the time the delayed call runs, or after the selection is cleared
    // inside it.
    QPointer<GlobePageState> self(this);
    // After the frame: a pin's own tap handling of the same press comes first.
    QTimer::singleShot(0, this, [self, at] {
        if (!self || !self->m_selection) return;
        GlobeSelectionController *c = self->m_selection;
        const bool handled = c->pinHandled();
        const qint64 now = platform::clock().nowMs();
        if (!handled) {
            if (c->hasSelection() || c->highlightedDiveId() || c->highlightedSiteId()) c->clear();
            if (!self) return;
            // A second tap within 350 ms turns to the tapped point, if it lies on the sphere, and
            // zooms one step. The stored time is then cleared, so a third tap begins a new pair.
            if (self->m_lastBackgroundTap && now - *self->m_lastBackgroundTap < doubleTapMs) {
                if (at) self->m_globe->turnTo(*at, !self->reduceMotion(), turnMs);
                self->nudgeZoom(1);
                self->m_lastBackgroundTap.reset();
                if (self->m_selection) self->m_selection->resetPinHandled();
                return;
            }
        }
        // A tap on a pin breaks the sequence, so it cannot form a double tap together with a tap
        // beside it.
        self->m_lastBackgroundTap = handled ? std::nullopt : std::optional<qint64>(now);
        // The mark belongs to one press and has to be gone before the next.
        if (self->m_selection) self->m_selection->resetPinHandled();
    });
}

void GlobePageState::mapCentreMoved(double latitude, double longitude) {
    m_mapCenter = GeoPosition{latitude, longitude};
    changedView();
    scheduleViewReload();
    scheduleHistorySettle();
}

void GlobePageState::mapZoomChanged(int level) {
    // A level that is already set, for example one reported back after `nudgeZoom`, causes no new
    // work.
    if (!m_mapZoom || level == *m_mapZoom) return;
    m_mapZoom = level;
    m_lastMapZoom = level;
    changedView();
    syncPoints();
    scheduleViewReload();
    scheduleHistorySettle();
}

void GlobePageState::mapBackgroundTapped() {
    if (!m_selection) return;
    if (m_selection->hasSelection() || m_selection->highlightedDiveId() || m_selection->highlightedSiteId())
        m_selection->clear();
}

// The zoom controls

void GlobePageState::applySpin() {
    // Works out the rotation afresh from the choice, the map and the selection, so it can be
    // called after a change to any of them.
    if (!m_globe->isReady()) return;
    if (m_spin && !m_mapZoom && !(m_selection && m_selection->hasSelection()))
        m_globe->startRotation(spinSpeed);
    else
        m_globe->stopRotation();
}

void GlobePageState::toggleSpin() {
    m_spin = !m_spin;
    changedView();
    applySpin();
    // Stored here because the user chose it; `enterMap` stops the spin without storing.
    platform::preferences().setValue(kSpin, m_spin);
}

void GlobePageState::goHome() {
    runDetached(focusHere(), "going home on the globe");
}

void GlobePageState::applyHomeView() {
    // Does nothing if the map is closed. Otherwise it records the view again, but the history
    // drops an entry equal to its last one.
    exitMap(false);
    m_globe->resetPan();
    m_globe->setZoom(0, false);
    if (m_globe->isReady()) m_globe->turnTo(m_userCoords, !reduceMotion(), homeFlyMs);
    else m_globe->turnTo(m_userCoords, false);
    changedView();
    scheduleViewReload();
}

QCoro::Task<> GlobePageState::focusHere() {
    noteLeaving();
    if (m_spin) {
        m_spin = false;
        changedView();
        if (m_globe->isReady()) m_globe->stopRotation();
        platform::preferences().setValue(kSpin, false);
    }
    // Goes to the last known position right away, since finding the current one can take a while.
    applyHomeView();
    const std::optional<GeoPosition> at = co_await whereTheUserIs();
    if (!at) co_return;
    // Less than 0.05 degrees off on both axes counts as the same place, which avoids a second
    // flight that hardly moves.
    if (std::abs(at->latitude - m_userCoords.latitude) < 0.05 &&
        std::abs(at->longitude - m_userCoords.longitude) < 0.05)
        co_return;
    m_userCoords = *at;
    if (m_selection) m_selection->userPosition = *at;
    applyHomeView();
}

QCoro::Task<> GlobePageState::locateUser() {
    const std::optional<GeoPosition> at = co_await whereTheUserIs();
    if (!at) co_return;
    m_userCoords = *at;
    if (m_selection) m_selection->userPosition = *at;
    m_globe->turnTo(*at, false);
    changedView();
}

// Returns nothing when the page has closed. A missing or failed location gives the default home
// instead, so callers have a place to go to.
QCoro::Task<std::optional<GeoPosition>> GlobePageState::whereTheUserIs() {
    platform::Location &location = platform::location();
    if (!location.isAvailable()) co_return isClosed() ? std::nullopt : std::optional<GeoPosition>(homeDefault);
    QCoro::Task<platform::Location::Result> locating = location.currentPosition(4000);
    const std::optional<platform::Location::Result> r = co_await whileOpen(std::move(locating));
    if (!r) co_return std::nullopt;
    // Unknown: the default home.
    if (r->status != platform::Location::Status::Ok) co_return homeDefault;
    co_return GeoPosition{r->latitude, r->longitude};
}

void GlobePageState::retry() {
    setError(std::nullopt);
    runDetached(reload(false), "reloading the globe's markers");
}

void GlobePageState::dismissError() {
    setError(std::nullopt);
}

// The chips' settings

void GlobePageState::toggleLayer(const QString &layer) {
    QSet<QString> next = m_layers;
    if (next.contains(layer))
        next.remove(layer);
    else
        next.insert(layer);
    // The last layer cannot be switched off: with just "own" active, toggling it leaves "own" in
    // place.
    if (next.isEmpty()) next.insert(layer);
    setLayers(next);
    // Pins of a layer that was switched off disappear now, without waiting for the answer.
    syncPoints();
    runDetached(reload(true), "reloading the globe's markers");
    runDetached(saveLayerPrefs(true), "saving the globe's layers");
}

void GlobePageState::setDensity(double value) {
    // Snapped before it is compared, so slider movements that end at the same step neither reload
    // nor store anything.
    const double d = nearestDensity(value);
    if (d == m_density) return;
    m_density = d;
    changedView();
    runDetached(reload(false), "reloading the globe's markers");
    platform::preferences().setValue(kDensity, d);
}

void GlobePageState::setBundle(bool ownLayer, double value) {
    const int n = clampBundle(value);
    // A reference, so the assignment below changes the member that belongs to the chosen layer.
    int &bundle = ownLayer ? m_ownBundle : m_otherBundle;
    if (n == bundle) return;
    bundle = n;
    changedView();
    runDetached(reload(false), "reloading the globe's markers");
    platform::preferences().setValue(ownLayer ? kOwnBundle : kOtherBundle, n);
}

void GlobePageState::toggleTemp() {
    m_showTemp = !m_showTemp;
    if (!m_showTemp) m_tempCells.clear();
    changedView();
    if (m_showTemp)
        runDetached(loadTemperature(), "loading the temperatures");
    else
        syncPoints();
}

void GlobePageState::setTempMode(double value) {
    const int p = std::clamp(int(std::round(value)), 0, 5);
    const QString mode = p == 0 ? QStringLiteral("air") : QStringLiteral("sst");
    // Indexed by slider position. Positions 0 and 1 both have no period and differ in the mode: 0
    // is air and 1 is water. A value of 2.6 rounds to 3 and means 14 days.
    static const int daysAt[] = {0, 0, 7, 14, 30, 60};
    const int days = daysAt[p];
    if (mode == m_tempMode && days == m_tempDays) return;
    m_tempMode = mode;
    m_tempDays = days;
    changedView();
    if (m_showTemp) runDetached(loadTemperature(), "loading the temperatures");
}

void GlobePageState::setTempDepth(double value) {
    const QString depth = depthBands[std::clamp(int(std::round(value)), 0, 4)];
    if (depth == m_tempDepth) return;
    m_tempDepth = depth;
    changedView();
    if (m_showTemp) runDetached(loadTemperature(), "loading the temperatures");
}

QCoro::Task<> GlobePageState::loadTemperature() {
    const auto accessToken = token();
    if (!accessToken || !m_showTemp) co_return;
    m_tempLoading = true;
    changedView();
    // Air has neither a period nor a depth, and water without a period is asked for at the
    // surface. The user's choices stay in the members and apply again when the mode changes back.
    const qint64 days = m_tempMode == QLatin1String("air") ? 0 : m_tempDays;
    const QString depth =
        m_tempMode == QLatin1String("air") || m_tempDays < 1 ? QStringLiteral("surface") : m_tempDepth;
    const Ticket ticket = beginAction();
    try {
        QList<GlobeTempCell> cells =
            co_await m_services.api->globeTemperature(*accessToken, bboxForView(), days, depth, m_tempMode);
        if (!ticket || !m_showTemp) co_return;
        m_tempCells = std::move(cells);
        m_tempLoading = false;
        changedView();
        syncPoints();
    } catch (...) {
        // After a failure the temperatures shown before stay in place.
        if (!ticket) co_return;
        m_tempLoading = false;
        changedView();
    }
}

void GlobePageState::toggleHorizon() {
    m_showHorizon = !m_showHorizon;
    changedView();
    if (m_showHorizon) {
        if (const auto accessToken = token()) runDetached(ensureHorizon(*accessToken), "loading the horizon");
    }
    // Sites loaded earlier appear or disappear at once; a first load rebuilds the points itself
    // when it arrives.
    syncPoints();
    runDetached(saveHorizonChoice(), "saving the horizon choice");
}

QCoro::Task<> GlobePageState::saveHorizonChoice() {
    // Counted before the first wait, so a sync already under way sees that its answer about the
    // horizon is out of date.
    ++m_horizonEdits;
    // This has to come before the pending mark is set: saving for a new owner removes that mark,
    // and the choice would then not be pushed again after a failure.
    QCoro::Task<> saving = saveLayerPrefs(false);
    if (!co_await whileOpen(std::move(saving))) co_return;
    platform::preferences().setValue(kHorizonPending, true);
    co_await pushAccountHorizon(m_showHorizon);
}

// Nothing on the globe follows from it, so nothing waits for it.
void GlobePageState::openSpecies() {
    if (m_services.openSpecies) runDetached(m_services.openSpecies(), "opening the species collection");
}

void GlobePageState::openChat() {
    if (m_services.openChat) runDetached(runOpenChat(), "opening the chats");
}

QCoro::Task<> GlobePageState::runOpenChat() {
    QCoro::Task<> chatting = m_services.openChat();
    if (!co_await whileOpen(std::move(chatting))) co_return;
    // Chats may have been read in the meantime, so the badge is counted again when the user
    // returns.
    co_await refreshChatUnread();
}

// The device's and the account's choices

QCoro::Task<> GlobePageState::loadSpinPref() {
    const platform::Preferences &prefs = platform::preferences();
    m_spin = flagOf(prefs, kSpin).value_or(false);
    m_density = nearestDensity(numberOf(prefs, kDensity).value_or(1.0));
    m_ownBundle = clampBundle(numberOf(prefs, kOwnBundle).value_or(0));
    m_otherBundle = clampBundle(numberOf(prefs, kOtherBundle).value_or(0));
    const std::optional<QString> key = globeAccountKey(m_session);
    const std::optional<QStringList> list = listOf(prefs, kLayers);
    const std::optional<QString> owner = textOf(prefs, kOwner);
    // The stored layers may belong to another account, so the owner and the account at launch are
    // weighed along with the list.
    const QSet<QString> layers = resolveGlobeLayers(key, globeLaunchAccount(), owner, prefs, list);
    bool needsSave = false;
    // The owner saves just when the stored list cannot be used. Another account saves in any case
    // and thereby becomes the owner.
    if (key) needsSave = owner == key ? !globeLayersFromPref(list).has_value() : true;
    // The stored horizon choice counts when nobody is signed in, when the account owns it, or when
    // no owner is recorded and this is the account from the launch.
    bool ownStore = false;
    if (!key || owner == key)
        ownStore = true;
    else if (!owner)
        ownStore = key == globeLaunchAccount();
    const std::optional<bool> storedHorizon = ownStore ? flagOf(prefs, kHorizon) : std::nullopt;
    if (isClosed()) co_return;
    bool layersChanged = false;
    if (layers != m_layers) {
        setLayers(layers);
        layersChanged = true;
    }
    bool horizonTurnedOn = false;
    if (storedHorizon) {
        m_showHorizon = *storedHorizon;
    } else if (!ownStore && !m_showHorizon) {
        m_showHorizon = true;
        horizonTurnedOn = true;
    }
    QPointer<GlobePageState> self(this);
    // Saving writes `m_showHorizon` too, so it has to follow the decision above.
    if (needsSave) runDetached(saveLayerPrefs(false), "saving the globe's layers");
    applySpin();
    changedView();
    // These settings change what the server is asked for; the horizon just adds or removes pins
    // and needs no new markers.
    if (m_density != 1.0 || m_ownBundle != 0 || m_otherBundle != 0 || layersChanged)
        runDetached(reload(false), "reloading the globe's markers");
    else if ((storedHorizon && !*storedHorizon) || horizonTurnedOn)
        syncPoints();
    if (horizonTurnedOn) {
        if (const auto accessToken = token()) runDetached(ensureHorizon(*accessToken), "loading the horizon");
    }
    if (!self) co_return;
    // Comes last, so the account's choices can override those found on the device.
    co_await syncAccountLayers();
}

// Writes layers and horizon under the current account. `toAccount` marks the layers as the user's
// own choice and pushes them; without it they stay on the device.
QCoro::Task<> GlobePageState::saveLayerPrefs(bool toAccount) {
    QStringList list;
    for (const QString &layer : layerList())
        if (switchableLayers.contains(layer)) list << layer;
    const std::optional<QString> key = globeAccountKey(m_session);
    if (toAccount) ++m_layerEdits;
    platform::Preferences &prefs = platform::preferences();
    // The marks describe unsent choices of the previous owner. Left in place, they would cause one
    // account's choices to be pushed to another.
    if (!key || textOf(prefs, kOwner) != key) {
        prefs.remove(kExplicit);
        prefs.remove(kPending);
        prefs.remove(kHorizonPending);
    }
    prefs.setValue(kLayers, list);
    prefs.setValue(kHorizon, m_showHorizon);
    if (key) prefs.setValue(kOwner, *key);
    if (toAccount) {
        prefs.setValue(kExplicit, true);
        // Set before the push and cleared after it succeeds, so a failed push is made up for by
        // the next `syncAccountLayers`.
        prefs.setValue(kPending, true);
        co_await pushAccountLayers(list);
    }
}

QCoro::Task<> GlobePageState::pushAccountLayers(QStringList layers) {
    const auto accessToken = token();
    if (!accessToken || layers.isEmpty()) co_return;
    const int edits = m_layerEdits;
    QPointer<GlobePageState> self(this);
    try {
        co_await m_services.api->putGlobeLayers(*accessToken, layers);
    } catch (...) {
        co_return;
    }
    // The layers were changed again while this push ran. The mark must stay for the newer choice.
    if (!self || m_layerEdits != edits) co_return;
    if (token() == accessToken) platform::preferences().setValue(kPending, false);
}

QCoro::Task<> GlobePageState::syncAccountLayers() {
    const auto accessToken = token();
    if (!accessToken) co_return;
    // Both counters are read before the request, so an edit made while it runs can be told from
    // one made earlier.
    const int layerEdits = m_layerEdits;
    const int horizonEdits = m_horizonEdits;
    const Ticket ticket = beginAction();
    std::optional<GlobeAccountPrefs> remote;
    try {
        remote = co_await m_services.api->getGlobePrefs(*accessToken);
    } catch (...) {
        co_return;
    }
    if (!ticket || token() != accessToken) co_return;
    const auto remoteHorizon = remote ? remote->horizon : std::nullopt;
    co_await syncAccountHorizon(*accessToken, remoteHorizon, horizonEdits);
    // The horizon sync may have waited for the server, so session and edits are checked again
    // before the layers are touched.
    if (!ticket || token() != accessToken || m_layerEdits != layerEdits) co_return;
    const QStringList local = layerList();
    const auto remoteLayers = globeLayersFromPref(remote ? remote->layers : std::nullopt);
    const platform::Preferences &prefs = platform::preferences();
    const std::optional<QString> key = globeAccountKey(m_session);
    // A choice that was not sent yet wins over the account's; otherwise the account's layers
    // replace those on the device.
    const bool pending = key && textOf(prefs, kOwner) == key && flagOf(prefs, kExplicit).value_or(false) &&
                         flagOf(prefs, kPending).value_or(false);
    if (pending) {
        co_await pushAccountLayers(local);
    } else if (remoteLayers && *remoteLayers != m_layers) {
        setLayers(*remoteLayers);
        // Saved without the push, because the account already has these layers.
        runDetached(saveLayerPrefs(false), "saving the globe's layers");
        runDetached(reload(false), "reloading the globe's markers");
    }
}

QCoro::Task<> GlobePageState::syncAccountHorizon(QString accessToken, std::optional<bool> remote, int edits) {
    // The user switched the horizon during the request, so the received value is outdated.
    if (edits != m_horizonEdits) co_return;
    const platform::Preferences &prefs = platform::preferences();
    const std::optional<QString> key = globeAccountKey(m_session);
    const bool pending = key && textOf(prefs, kOwner) == key && flagOf(prefs, kHorizonPending).value_or(false);
    if (isClosed() || token() != accessToken || edits != m_horizonEdits) co_return;
    // The same rule as for layers: an unsent choice is pushed, otherwise the account's value is
    // taken over.
    if (pending) {
        co_await pushAccountHorizon(m_showHorizon);
    } else if (remote && *remote != m_showHorizon) {
        applyHorizon(*remote);
        runDetached(saveLayerPrefs(false), "saving the globe's layers");
    }
}

// Like `toggleHorizon`, but it counts no edit and stores nothing, since the value comes from the
// account.
void GlobePageState::applyHorizon(bool flag) {
    if (flag == m_showHorizon) return;
    m_showHorizon = flag;
    changedView();
    if (flag) {
        if (const auto accessToken = token()) runDetached(ensureHorizon(*accessToken), "loading the horizon");
    }
    syncPoints();
}

QCoro::Task<> GlobePageState::pushAccountHorizon(bool flag) {
    const auto accessToken = token();
    if (!accessToken) co_return;
    const int edits = m_horizonEdits;
    QPointer<GlobePageState> self(this);
    try {
        co_await m_services.api->putGlobeHorizon(*accessToken, flag);
    } catch (...) {
        co_return;
    }
    // A newer switch has its own push and needs the pending mark until that one succeeds.
    if (!self || m_horizonEdits != edits) co_return;
    if (token() == accessToken) platform::preferences().setValue(kHorizonPending, false);
}

QCoro::Task<> GlobePageState::ensureHorizon(QString accessToken) {
    // The sites are loaded once and kept until the session changes or a reload is requested. A
    // failed load does not count, so the next `reload` that gets markers tries again.
    if (!m_showHorizon || m_horizonLoaded || m_horizonLoading) co_return;
    m_horizonLoading = true;
    const Ticket ticket = beginAction();
    try {
        HorizonBoard board = co_await m_services.api->getHorizon(accessToken);
        if (!ticket) co_return;
        m_horizonLoading = false;
        m_horizonLoaded = true;
        m_horizonSites = std::move(board.sites);
        syncPoints();
        changedView();
    } catch (...) {
        if (ticket) m_horizonLoading = false;
    }
}

QCoro::Task<> GlobePageState::refreshChatUnread() {
    const auto accessToken = token();
    if (!accessToken) {
        // Signed out, there is nothing to count and the badge goes away.
        if (m_chatUnread != 0 && !isClosed()) {
            m_chatUnread = 0;
            changedView();
        }
        co_return;
    }
    // One count runs at a time. Requests made meanwhile are merged into a single new count after
    // it.
    if (m_chatUnreadBusy) {
        m_chatUnreadAgain = true;
        co_return;
    }
    m_chatUnreadBusy = true;
    const Ticket ticket = beginAction();
    try {
        const qint64 count = co_await m_services.api->chatUnreadTotal(*accessToken);
        if (!ticket) co_return;
        // A count that was asked for with an earlier session's token is discarded.
        if (token() == accessToken && count != m_chatUnread) {
            m_chatUnread = count;
            changedView();
        }
    } catch (...) {
        // The badge keeps its number until the next count.
        if (!ticket) co_return;
    }
    m_chatUnreadBusy = false;
    if (m_chatUnreadAgain) {
        // Cleared before the repeat, or the count would go on repeating itself.
        m_chatUnreadAgain = false;
        co_await refreshChatUnread();
    }
}

// Clusters

QCoro::Task<> GlobePageState::expandCluster(GlobeClusterSelection cluster) {
    const auto accessToken = token();
    if (!accessToken || !m_selection) co_return;
    if (m_expandingClusterId == cluster.siteId) co_return;
    std::optional<QString> bbox;
    // With a cluster id the members can be asked for worldwide. Without one, a box of 5 degrees to
    // each side has to do.
    if (cluster.clusterId && !cluster.clusterId->isEmpty())
        bbox = globeareas::kWorldBbox;
    else
        bbox = globeareas::expandBboxAround(cluster.position);
    // Close to the 180th meridian there is no such box, so the cluster keeps the members it has.
    if (!bbox) {
        m_selection->skipExpand();
        co_return;
    }
    m_expandingClusterId = cluster.siteId;
    // Numbers this expansion. The timeout and the answer both raise the counter, so whichever
    // comes second finds another number and stops.
    const quint64 mine = ++m_expansion;
    const Ticket ticket = beginAction();
    const QString siteId = cluster.siteId;
    // Given up after a while: the members known so far stay.
    platform::clock().callAfter(expandTimeoutMs, this, [this, mine, siteId] {
        if (m_expansion != mine || m_expandingClusterId != siteId) return;
        m_expandingClusterId.reset();
        ++m_expansion;
        if (!isClosed() && m_selection) {
            const auto *current = m_selection->clusterSelection();
            // The user may have selected something else during the wait; then the new selection is
            // left alone.
            if (current && current->siteId == siteId) m_selection->skipExpand();
        }
    });
    GlobeMarkerQuery query;
    query.bbox = *bbox;
    query.layers = QStringList(m_layers.begin(), m_layers.end());
    query.compact = m_selection->logMode();
    query.density = m_density;
    query.ownBundle = m_ownBundle;
    query.otherBundle = m_otherBundle;
    // Asks for the single sites, not for groups, with the same settings as the view.
    query.cluster = false;
    query.clusterId = cluster.clusterId;
    std::optional<GlobePageResult> answer;
    try {
        answer = co_await m_services.api->markers(*accessToken, query);
    } catch (...) {
    }
    if (!ticket || m_expansion != mine) co_return;
    // Released before the selection is checked, so the cluster can be opened again whatever
    // happens below.
    m_expandingClusterId.reset();
    ++m_expansion;
    if (!m_selection) co_return;
    const auto *current = m_selection->clusterSelection();
    if (!current || current->siteId != siteId) co_return;
    // Failures of the request end up here as a missing answer.
    if (!answer) {
        m_selection->skipExpand();
        co_return;
    }
    // An empty answer does not empty the list: the known members stay, at first the placeholder
    // set by `onPinTap`.
    const QList<GlobeMarker> members = answer->items.isEmpty() ? m_selection->clusterMembers() : answer->items;
    QStringList ids;
    for (const GlobeMarker &m : members) ids << m.siteId;
    m_selection->setExpand(*bbox, members, ids);
}
