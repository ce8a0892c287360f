/*
 * Holds the site editor's form from opening to saving. Fields start from the given site, are
 * refilled from the cache and the service, and leave as a new site or a change to one. Positions
 * from typing, pasting, the device, the map or a found place meet in applyCoords(), which keeps
 * number, text and source together. Place, copy and school searches each have a lane, where a
 * newer request replaces an older one. editSnapshot() compared with m_opened shows which fields a
 * late answer may still fill. Saving settles the site first, because photos are linked to its id.
 */
#include "features/sites/editor/siteeditorpagestate.h"

#include "widgets/media/librarymediasheetstate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "data/coordinates.h"
#include "data/countries.h"
#include "data/marlofeenscales.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "offline/mediauploadboard.h"
#include "platform/platformservices.h"
#include "platform/clipboard.h"
#include "platform/detached.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/editing/normedittext.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/map/siteregioncenter.h"
#include "widgets/map/recordsitemap.h"
#include "widgets/map/sitepinpicker.h"
#include "location/geolocatorlocationsource.h"
#include "media/mediaview.h"
#include "widgets/media/mediaviews.h"

#include <QPointer>
#include <algorithm>
#include <qcoro/qcorotimer.h>
#include <chrono>
#include <QSet>

namespace {

// Parameters after the first semicolon are cut off, so "image/png; q=1" becomes "image/png", and
// an empty type falls back to JPEG. Base64 turns 3 bytes into 4 characters, so the returned text
// is about a third larger than the photo.
QString dataUri(const QByteArray &bytes, const QString &contentType) {
    QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (mime.isEmpty()) mime = QStringLiteral("image/jpeg");
    return QStringLiteral("data:") + mime + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

// Turns blank text into an absent value, which lets a new site leave the field out instead of
// sending an empty one.
std::optional<QString> nonEmpty(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// How long typing must rest before a pair typed into one field is spread over both; each further
// keystroke that still reads as a pair starts the wait again.
constexpr int pairPauseMs = 600;
// The nearby schools wait for the position to settle, as the dive editor's do.
constexpr int schoolsPauseMs = 400;
constexpr int copySearchPauseMs = 220;
// Applied in showCopyHits() after duplicates are dropped, so repeated sites do not use up places
// in the list.
constexpr qsizetype copyHitsShown = 8;

// Two source names share each of the first two labels. An unknown source is shown as its raw text
// rather than hidden.
QString sourceLabel(const QString &source) {
    if (source == QLatin1String("catalog") || source == QLatin1String("external")) return UiCopy::t(QStringLiteral("catalog"));
    if (source == QLatin1String("shared") || source == QLatin1String("buddy")) return UiCopy::t(QStringLiteral("buddy"));
    if (source == QLatin1String("own")) return UiCopy::t(QStringLiteral("sourceOwnSite"));
    return source;
}
constexpr qint64 schoolsRadiusM = 40000;

// The limits themselves count as inside: 90 and -180 pass, 90.1 does not. A NaN fails the
// comparisons and is therefore out of range.
bool inRange(double lat, double lon) {
    return lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

} // namespace

SiteEditorPageState::SiteEditorPageState(SiteEditorServices services, std::optional<UserSite> existing,
                                         EditorStepHost *stepHost, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_existing(std::move(existing))
    , m_stepHost(stepHost) {
    // A new site and an existing one fail with different wording, and the presence of m_existing
    // decides which.
    setFailureKey(m_existing ? "errSiteEdit" : "errSiteAdd");
    m_pairPause.setSingleShot(true);
    m_pairPause.setInterval(pairPauseMs);
    connect(&m_pairPause, &QTimer::timeout, this, &SiteEditorPageState::rewriteTypedPair);
    // The row models follow each change signal, so refreshHitRows() must not emit `changed` itself
    // or it would call itself without end.
    connect(this, &SiteEditorPageState::changed, this, &SiteEditorPageState::refreshHitRows);
    m_schoolsPause.setSingleShot(true);
    m_schoolsPause.setInterval(schoolsPauseMs);
    // The timer only starts the request; loadSchools() reads the position when it runs, so it asks
    // for the place where the position came to rest.
    connect(&m_schoolsPause, &QTimer::timeout, this, [this] { runDetached(loadSchools(), "nearby schools"); });
    if (m_existing) {
        m_siteId = m_existing->id;
        m_name = m_existing->name;
        m_region = m_existing->region.value_or(QString());
        m_water = m_existing->waterType.value_or(QString());
        m_altitude = m_existing->altitudeClass;
        if (m_existing->countryCode) fillCountry(*m_existing->countryCode);
        if (m_existing->latitude && m_existing->longitude)
            applyCoords(*m_existing->latitude, *m_existing->longitude, QStringLiteral("saved"));
    }
    // Both baselines are taken after the fields above are filled. Taken earlier, the site's own
    // values would look like edits by the user.
    captureEditBaseline();
    m_opened = editSnapshot();
    runDetached(probeGps(), "site editor location probe");
    if (m_stepHost) {
        // The step actions can be called after this editor is gone, so each of them goes through
        // the guarded pointer instead of `this`.
        QPointer<SiteEditorPageState> self(this);
        StepActions actions;
        actions.editorShown = [self] { return self && !self->isClosed(); };
        actions.saving = [self] { return self && self->m_saving; };
        actions.hasUnsavedEdits = [self] { return self && self->hasUnsavedEdits(); };
        actions.askUnsaved = [] {
            return showEditorStepUnsavedDialog(QStringLiteral("siteStepUnsavedBody"), QStringLiteral("site"));
        };
        // This lambda is not a coroutine itself, so a missing editor needs a small finished task
        // that answers false. That inner lambda captures nothing, so its task does not depend on
        // it staying alive.
        actions.save = [self]() -> QCoro::Task<bool> {
            if (!self) return []() -> QCoro::Task<bool> { co_return false; }();
            return self->saveRun(true);
        };
        m_stepper = new EditorStepper(m_stepHost, std::move(actions), this);
        connect(m_stepHost, &EditorStepHost::indexChanged, this, &SiteEditorPageState::changed);
    }
}

SiteEditorPageState::~SiteEditorPageState() = default;

// Asks the session anew on each call, so a renewed token is picked up. Empty text stands for no
// session or no token, and the callers take it as a reason not to ask the service.
QString SiteEditorPageState::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

QString SiteEditorPageState::frameKey() const {
    return m_existing ? QStringLiteral("edit-site-page") : QStringLiteral("new-site-page");
}

// While stepping, the site's id is part of the key, so two neighbouring sites never share one;
// without stepping, the key depends only on new or existing.
QString SiteEditorPageState::viewKey() const {
    if (m_stepHost && m_existing) return QStringLiteral("site-editor-") + m_existing->id;
    return frameKey() + QStringLiteral("-form");
}

QString SiteEditorPageState::headerTitle() const {
    const QString trimmed = m_name.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    return UiCopy::t(m_existing ? QStringLiteral("editSite") : QStringLiteral("newDiveSite"));
}

// Joins up to three parts: the numbers, then the source after a dot, then the place label on a
// line of its own. Missing parts leave no separator behind.
QString SiteEditorPageState::coordsLine() const {
    if (!hasPosition()) return QString();
    QString line = UiCopy::t(QStringLiteral("chosenCoords"),
                             {{QStringLiteral("lat"), formatCoord(*m_lat, 4)}, {QStringLiteral("lon"), formatCoord(*m_lon, 4)}});
    // The source is told for a found place, the device and typed numbers; a pasted
    // pair, a map tap or the saved position tell none.
    QString source;
    if (m_coordSource == QStringLiteral("geocode")) source = UiCopy::t(QStringLiteral("coordSourceGeocode"));
    else if (m_coordSource == QStringLiteral("gps")) source = UiCopy::t(QStringLiteral("gps"));
    else if (m_coordSource == QStringLiteral("manual")) source = UiCopy::t(QStringLiteral("coordSourceManual"));
    if (!source.isEmpty()) line += QStringLiteral(" · ") + source;
    if (!m_coordLabel.isEmpty()) line += QLatin1Char('\n') + m_coordLabel;
    return line;
}

// Counts attached, library and newly picked photos together: 2, 1 and 3 show "6". At zero the chip
// invites adding photos instead.
QString SiteEditorPageState::photoChipText() const {
    const qsizetype total = m_attached.size() + m_library.size() + m_picked.size();
    return total > 0 ? QString::number(total) : UiCopy::t(QStringLiteral("addPhotos"));
}

QStringList SiteEditorPageState::attachedIds() const {
    QStringList ids;
    for (const DiveMediaItem &item : m_attached) ids << item.id;
    return ids;
}

// Gives exactly one source for each attached item, in the same order, because bannerPhotos() and
// openPhotos() use one index for both lists. An item without bytes or address therefore gets a
// placeholder entry rather than being skipped, and openSiteMap() filters on that prefix.
QStringList SiteEditorPageState::attachedSources() const {
    QStringList sources;
    for (const DiveMediaItem &item : m_attached) {
        if (item.previewBytes && !item.previewBytes->isEmpty())
            sources << dataUri(*item.previewBytes, item.contentType);
        else if (item.url)
            sources << *item.url;
        else
            sources << QStringLiteral("placeholder:") + item.id;
    }
    return sources;
}

QStringList SiteEditorPageState::libraryIds() const {
    QStringList ids;
    for (const LogbookMedia &item : m_library) ids << item.id;
    return ids;
}

// Keeps the same one-to-one order with m_library as attachedSources() does with m_attached.
QStringList SiteEditorPageState::librarySources() const {
    QStringList sources;
    for (const LogbookMedia &item : m_library) {
        if (item.bytes && !item.bytes->isEmpty())
            sources << dataUri(*item.bytes, item.contentType);
        else if (item.url)
            sources << *item.url;
        else
            sources << QStringLiteral("placeholder:") + item.id;
    }
    return sources;
}

// Each new text starts a run of its own; copySearchRun() takes a new ticket on the lane, which
// makes the run before it give up.
void SiteEditorPageState::setCopyQuery(const QString &text) {
    if (m_copyQuery == text) return;
    m_copyQuery = text;
    Q_EMIT changed();
    runDetached(copySearchRun(), "site copy search");
}

// Rebuilds three row models from the plain members, so the setters only have to change those
// members and emit `changed`.
void SiteEditorPageState::refreshHitRows() {
    QList<QVariantMap> countries;
    for (qsizetype i = 0; i < m_countryHitCodes.size(); ++i)
        countries << QVariantMap{{QStringLiteral("code"), m_countryHitCodes[i]},
                                 {QStringLiteral("name"), m_countryHitNames.value(i)}};
    m_countryHitRows->setRows(std::move(countries));
    QList<QVariantMap> places;
    for (const GeoHit &hit : m_geoHits) {
        const QString line = formatCoord(hit.latitude, 4) + QStringLiteral("° , ") + formatCoord(hit.longitude, 4) +
                             QStringLiteral("°");
        // Two places can share a label, so the key adds the coordinates, with a control character
        // keeping the two parts apart. The `chosen` mark compares doubles exactly, which works
        // because chooseGeoHit() passes the hit's own numbers on unaltered.
        places << QVariantMap{{QStringLiteral("key"), hit.label + QChar(0x1f) + line},
                              {QStringLiteral("label"), hit.label},
                              {QStringLiteral("line"), line},
                              {QStringLiteral("chosen"), hasPosition() && *m_lat == hit.latitude && *m_lon == hit.longitude}};
    }
    m_geoHitRows->setRows(std::move(places));
    QList<QVariantMap> sites;
    for (const NamedEntity &hit : m_copyHits) {
        const bool catalog = hit.source == QLatin1String("catalog") || hit.source == QLatin1String("external");
        const bool shared = hit.source == QLatin1String("shared") || hit.source == QLatin1String("buddy");
        sites << QVariantMap{
            {QStringLiteral("siteId"), hit.id},
            {QStringLiteral("name"), hit.name},
            {QStringLiteral("line"), hit.subtitle && !hit.subtitle->isEmpty() ? *hit.subtitle : sourceLabel(hit.source)},
            {QStringLiteral("iconName"), catalog  ? QStringLiteral("archive")
                                     : shared ? QStringLiteral("groups")
                                              : QStringLiteral("location")}};
    }
    m_copyHitRows->setRows(std::move(sites));
}

// Needs the catalog part of the copied site, which only applyCopiedDetail() fills in here, so
// choosing a hit does not give new chips until its detail has come. Absent codes are left out
// without an empty chip.
QString SiteEditorPageState::copiedChips() const {
    if (m_copiedLabel.isEmpty() || !m_copiedCatalog) return {};
    QStringList chips;
    const auto add = [&chips](const char *scale, const std::optional<qint64> &code) {
        if (code) chips << marlofeenChipText(QString::fromLatin1(scale), int(*code));
    };
    add("avg_depth_class", m_copiedCatalog->typicalDepthClass);
    add("visibility", m_copiedCatalog->typicalVisibility);
    add("current", m_copiedCatalog->typicalCurrent);
    return chips.join(QStringLiteral("  ·  "));
}

// Without a token or client the answer is an empty list and not a failure, so showCopyHits() still
// runs and can offer matching markers.
QCoro::Task<QList<NamedEntity>> SiteEditorPageState::searchCopySources(HttpPelarvindeApi *api, QString token,
                                                                       QString query) {
    if (token.isEmpty() || !api) co_return QList<NamedEntity>();
    co_return co_await api->searchSites(token, query);
}

QCoro::Task<> SiteEditorPageState::copySearchRun() {
    // The pause is the lane's too: typing on drops the wait as well as an answer on its way.
    const Ticket pause = beginLoad(m_copyLane);
    co_await QCoro::sleepFor(std::chrono::milliseconds(copySearchPauseMs));
    if (!pause) co_return;
    // Read after the pause, so the search uses the text as it stands then and not as it was at the
    // first keystroke.
    const QString query = m_copyQuery.trimmed();
    // The length is that of the trimmed text: " a " counts as one character and clears the hits
    // instead of searching.
    if (query.size() < 2) {
        m_copyHits.clear();
        Q_EMIT changed();
        co_return;
    }
    QCoro::Task<QList<NamedEntity>> searching = searchCopySources(m_services.api, token(), query);
    // The query is captured by value, so the markers are matched against the same text the service
    // was asked for, even if the field has changed since.
    std::function<void(QList<NamedEntity>)> show = [this, query](QList<NamedEntity> found) {
        showCopyHits(query, std::move(found));
    };
    // A failed search leaves the shown hits.
    RunStyle quiet{false, nullptr, {}};
    (void)co_await load(m_copyLane, std::move(searching), std::move(show), std::move(quiet));
}

void SiteEditorPageState::showCopyHits(const QString &query, QList<NamedEntity> found) {
    // Then the globe's markers whose label holds the query; a site the service found too
    // stays the service's hit.
    const QString needle = query.toLower();
    const QList<NamedEntity> markers = m_services.markers ? m_services.markers() : QList<NamedEntity>();
    for (const NamedEntity &marker : markers) {
        if (marker.id.isEmpty() || !marker.name.toLower().contains(needle)) continue;
        // A copy is altered, not the marker itself. Its source "external" becomes "catalog", while
        // the subtitle keeps the source as the marker had it.
        NamedEntity hit = marker;
        hit.source = marker.source == QLatin1String("external") ? QStringLiteral("catalog") : marker.source;
        hit.subtitle = marker.source;
        found << hit;
    }
    QList<NamedEntity> hits;
    QSet<QString> seen;
    for (const NamedEntity &hit : found) {
        // The edited site is skipped so it is not offered as a copy of itself. The first hit with
        // an id wins, and since service hits stand before markers, theirs is the one kept. Of 12
        // found with 3 repeats, 9 remain and the first 8 are shown.
        if ((m_siteId && hit.id == *m_siteId) || seen.contains(hit.id)) continue;
        seen.insert(hit.id);
        hits << hit;
        if (hits.size() == copyHitsShown) break;
    }
    m_copyHits = hits;
    Q_EMIT changed();
}

// Fills the form in two stages: at once from what the hit carries, then from the full detail that
// copyDetailRun() asks for.
void SiteEditorPageState::copyFrom(int index) {
    if (index < 0 || index >= m_copyHits.size()) return;
    // A copy is needed, because the hit list is cleared further down while the hit is still in
    // use.
    const NamedEntity hit = m_copyHits[index];
    const QString label = hit.name + QStringLiteral(" (") + sourceLabel(hit.source) + QLatin1Char(')');
    m_name = hit.name;
    // The fields from here on are overwritten only by a value the hit really has, so a sparse hit
    // does not wipe what was filled in.
    if (hit.region && !hit.region->isEmpty()) m_region = *hit.region;
    if (hit.waterType && !hit.waterType->isEmpty()) m_water = *hit.waterType;
    if (hit.altitudeClass && !hit.altitudeClass->isEmpty()) m_altitude = hit.altitudeClass;
    m_copiedLabel = label;
    // Emptying the list goes together with the new ticket on the lane below: without it, a search
    // still on its way could put the hits back after the choice.
    m_copyHits.clear();
    m_copyQuery.clear();
    (void)beginLoad(m_copyLane);
    m_message.clear();
    if (hit.countryCode) fillCountry(*hit.countryCode);
    if (hit.latitude && hit.longitude) {
        // applyCoords() clears the label, so the site's name has to be set after the call.
        applyCoords(*hit.latitude, *hit.longitude, QStringLiteral("copy"));
        m_coordLabel = hit.name;
    }
    Q_EMIT changed();
    runDetached(copyDetailRun(hit), "copied site detail");
}

// Takes the hit by value, because m_copyHits has already been cleared by the time the answer
// comes.
QCoro::Task<> SiteEditorPageState::copyDetailRun(NamedEntity hit) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_services.api) co_return;
    QCoro::Task<SiteDetail> reading = m_services.api->getSite(accessToken, hit.id);
    // What the hit filled stays.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    std::function<void(SiteDetail)> fill = [this, hit](SiteDetail detail) {
        applyCopiedDetail(detail,
                          detail.name + QStringLiteral(" (") + sourceLabel(hit.source) + QLatin1Char(')'));
    };
    (void)co_await act(std::move(reading), std::move(fill), std::move(quiet));
}

// The full detail is stricter than the hit about the region, where an absent value empties the
// field. Water type, altitude class, country and position still stay as they are when the detail
// has none.
void SiteEditorPageState::applyCopiedDetail(const SiteDetail &detail, const QString &label) {
    m_name = detail.name;
    m_region = detail.region.value_or(QString());
    if (detail.waterType) m_water = *detail.waterType;
    if (detail.altitudeClass) m_altitude = detail.altitudeClass;
    m_copiedLabel = label;
    m_copiedCatalog = detail.catalog;
    m_message.clear();
    if (detail.countryCode) fillCountry(*detail.countryCode);
    if (detail.latitude && detail.longitude) {
        applyCoords(*detail.latitude, *detail.longitude, QStringLiteral("copy"));
        // Set after applyCoords() for the same reason as in copyFrom(), this time with the label
        // that names the source too.
        m_coordLabel = label;
    }
    Q_EMIT changed();
}

bool SiteEditorPageState::schoolsEnabled() const {
    return m_services.session && m_services.session().operatorsDirectory;
}

// The order settles overlaps. Loading comes first, so a list left from the previous position is
// not shown while a new one is awaited; blocked comes before empty, because a blocked answer also
// leaves no schools.
QString SiteEditorPageState::schoolsState() const {
    if (!schoolsEnabled() || !hasPosition()) return {};
    if (m_schoolsLoading) return QStringLiteral("loading");
    if (m_schoolsBlocked) return QStringLiteral("blocked");
    return m_schools.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

// Built from the position, so moving the site to different coordinates gives the schools block a
// different key.
QString SiteEditorPageState::schoolsKey() const {
    if (!hasPosition()) return {};
    return QStringLiteral("site-editor-nearby-") + formatCoord(*m_lat) + QLatin1Char('-') + formatCoord(*m_lon);
}

// This list and the two after it walk m_schools in the same order, so one index finds a school's
// id, name and line.
QStringList SiteEditorPageState::schoolIds() const {
    QStringList out;
    for (const DirectoryHit &hit : m_schools) out << hit.id;
    return out;
}

QStringList SiteEditorPageState::schoolNames() const {
    QStringList out;
    for (const DirectoryHit &hit : m_schools) out << hit.name;
    return out;
}

QStringList SiteEditorPageState::schoolLines() const {
    QStringList out;
    for (const DirectoryHit &hit : m_schools) out << hit.subtitle();
    return out;
}

QCoro::Task<> SiteEditorPageState::loadSchools() {
    const QString accessToken = token();
    // With nothing to ask, taking a ticket still matters: it drops an earlier request, whose
    // answer would otherwise arrive later. The loading flag raised by applyCoords() is lowered
    // here as well.
    if (!hasPosition() || accessToken.isEmpty() || !m_services.api) {
        (void)beginLoad(m_schoolsLane);
        m_schoolsLoading = false;
        Q_EMIT changed();
        co_return;
    }
    // Absent for a site that has not been saved yet.
    std::optional<QString> siteId = m_siteId;
    QCoro::Task<DirectoryListResult> nearby =
        m_services.api->directoryNearby(accessToken, *m_lat, *m_lon, schoolsRadiusM, siteId);
    std::function<void(DirectoryListResult)> take = [this](DirectoryListResult result) {
        m_schoolsLoading = false;
        m_schoolsBlocked = result.blocked;
        // A blocked or disabled directory shows no schools, and m_schoolsBlocked is kept apart so
        // schoolsState() can tell blocked from merely empty.
        m_schools = result.blocked || result.disabled ? QList<DirectoryHit>{} : result.items;
        Q_EMIT changed();
    };
    // The client answers a failure with an empty list; anything else thrown empties it too.
    RunStyle quiet{false, nullptr, [this](const QString &) {
                       m_schoolsLoading = false;
                       m_schoolsBlocked.reset();
                       m_schools.clear();
                       Q_EMIT changed();
                   }};
    (void)co_await load(m_schoolsLane, std::move(nearby), std::move(take), std::move(quiet));
}

// The text in the field wins, even if a code is set too. A code without text is turned into the
// country's name in the current language, and an unknown code gives empty text.
QString SiteEditorPageState::reviewCountry() const {
    const QString typed = m_country.trimmed();
    if (!typed.isEmpty() || !m_countryCode) return typed;
    const WorldCountry *country = countryByCode(*m_countryCode);
    return country ? country->nameFor(UiCopy::boundLanguage()) : QString();
}

// The viewer's index counts through attached, library and pending photos, in that order.
void SiteEditorPageState::openPhotos(int index) {
    QList<MediaViewItem> items;
    const QStringList attached = attachedSources();
    for (qsizetype i = 0; i < m_attached.size(); ++i) {
        MediaViewItem view;
        view.url = attached[i];
        view.bytes = m_attached[i].previewBytes;
        // Headers are worked out for each address, since an item may be shown from embedded bytes,
        // an address or a placeholder.
        view.headers = mediaAuthHeaders(view.url, token());
        view.mediaId = m_attached[i].id;
        view.contentType = m_attached[i].contentType;
        items << view;
    }
    const QStringList library = librarySources();
    for (qsizetype i = 0; i < m_library.size(); ++i) {
        MediaViewItem view;
        view.url = library[i];
        view.bytes = m_library[i].bytes;
        view.headers = mediaAuthHeaders(view.url, token());
        view.mediaId = m_library[i].id;
        view.contentType = m_library[i].contentType;
        items << view;
    }
    for (const QString &source : pendingSources()) items << MediaViewItem{source};
    if (items.isEmpty()) return;
    // The empty list has to be turned away first, because clamp needs an upper bound of at least
    // 0. With four photos, index 9 opens the last one, 3.
    openMediaViewer(std::move(items), std::clamp(index, 0, int(items.size()) - 1));
}

QStringList SiteEditorPageState::pendingSources() const {
    QStringList sources;
    for (const PickedImageFile &file : m_picked) sources << dataUri(file.bytes, file.contentType);
    return sources;
}

// Stepping pauses during a save, as moving on would leave a site that is still being sent.
bool SiteEditorPageState::canStepUp() const {
    return m_stepHost && m_stepHost->hasPrevious() && !m_saving;
}

bool SiteEditorPageState::canStepDown() const {
    return m_stepHost && m_stepHost->hasNext() && !m_saving;
}

// Equal text returns early, so a value written back by the page causes neither a signal nor
// another look-up.
void SiteEditorPageState::setName(const QString &text) {
    if (m_name == text) return;
    m_name = text;
    Q_EMIT changed();
    scheduleGeocode();
}

void SiteEditorPageState::setCountry(const QString &text) {
    if (m_country == text) return;
    m_country = text;
    // Typing breaks the tie with the chosen country. Were the old code kept, the save could send a
    // country that no longer matches the text.
    m_countryCode.reset();
    m_countryHitCodes.clear();
    m_countryHitNames.clear();
    if (text.trimmed().toLower().size() >= 2)
        for (const WorldCountry *country : countriesMatching(text)) {
            // At most eight suggestions, offered from two characters on. Codes and names are added
            // as a pair, because refreshHitRows() joins them by index.
            if (m_countryHitCodes.size() == 8) break;
            m_countryHitCodes << country->code;
            m_countryHitNames << country->nameFor(UiCopy::boundLanguage());
        }
    Q_EMIT changed();
    scheduleGeocode();
}

// The user's own choice: code and name are set together, the suggestions close and the places are
// looked up again. fillCountry() sets the same two values without these extra steps.
void SiteEditorPageState::chooseCountry(const QString &code) {
    const WorldCountry *country = countryByCode(code);
    if (!country) return;
    m_countryCode = country->code;
    m_country = country->nameFor(UiCopy::boundLanguage());
    m_countryHitCodes.clear();
    m_countryHitNames.clear();
    Q_EMIT changed();
    scheduleGeocode();
}

void SiteEditorPageState::chooseGeoHit(int index) {
    if (index < 0 || index >= m_geoHits.size()) return;
    const GeoHit hit = m_geoHits[index];
    applyCoords(hit.latitude, hit.longitude, QStringLiteral("geocode"));
    // The label follows the call, since applyCoords() empties it.
    m_coordLabel = hit.label;
    Q_EMIT changed();
}

QCoro::Task<> SiteEditorPageState::probeGps() {
    const GeolocatorLocationSource source;
    QCoro::Task<bool> probing = source.isAvailable();
    // An empty result means the page closed during the wait, which is different from an answer of
    // false.
    const std::optional<bool> available = co_await whileOpen(std::move(probing));
    if (!available) co_return;
    m_gpsAvailable = *available;
    Q_EMIT changed();
}

void SiteEditorPageState::useGps() {
    // One request at a time; a second tap while the device is being asked does nothing.
    if (m_gpsBusy) return;
    runDetached(useGpsRun(), "site editor location");
}

QCoro::Task<> SiteEditorPageState::useGpsRun() {
    m_gpsBusy = true;
    Q_EMIT changed();
    const GeolocatorLocationSource source;
    QCoro::Task<std::optional<DeviceLocation>> locating = source.current();
    // Two layers of optional: the outer is empty when the page closed, the inner when no location
    // could be had. In the first case nothing is updated, in the second the user is told.
    const std::optional<std::optional<DeviceLocation>> located = co_await whileOpen(std::move(locating));
    if (!located) co_return;
    const std::optional<DeviceLocation> &position = *located;
    m_gpsBusy = false;
    if (!position) {
        m_coordError = UiCopy::t(QStringLiteral("gpsDenied"));
        Q_EMIT changed();
        co_return;
    }
    applyCoords(position->latitude, position->longitude, QStringLiteral("gps"));
    m_coordLabel = UiCopy::t(QStringLiteral("diveGps"));
    Q_EMIT changed();
}

void SiteEditorPageState::scheduleGeocode() {
    if (token().isEmpty() || m_name.trimmed().isEmpty() || !m_services.api) return;
    // Raised before the pause in geocodeRun(), so the page can show that places are being looked
    // up from the first keystroke on.
    m_geocoding = true;
    Q_EMIT changed();
    runDetached(geocodeRun(), "site place suggestions");
}

QCoro::Task<> SiteEditorPageState::geocodeRun() {
    // The pause is the lane's too: typing on drops the wait as well as an answer on its way.
    const Ticket pause = beginLoad(m_geocodeLane);
    co_await QCoro::sleepFor(std::chrono::milliseconds(280));
    if (!pause) co_return;
    // Name and region form one text, such as "Blue Hole, Dahab"; the country travels separately as
    // a code. Both are read after the pause, so they are the latest.
    QString query = m_name.trimmed();
    if (!m_region.trimmed().isEmpty()) query += QStringLiteral(", ") + m_region.trimmed();
    QCoro::Task<QList<GeoHit>> asking = m_services.api->geocodePlaces(token(), query, resolvedCode());
    // Serves success and failure alike, since an empty list from a failure must lower the flag and
    // clear old places too.
    std::function<void(QList<GeoHit>)> show = [this](QList<GeoHit> hits) {
        m_geocoding = false;
        m_geoHits = std::move(hits);
        Q_EMIT changed();
    };
    // A failed look-up offers no places.
    RunStyle quiet{false, nullptr, {}};
    // The copy of `show` is captured here, before the next line moves `show` away. In the other
    // order the failure path would hold an empty function.
    quiet.afterFailure = [show] { show(QList<GeoHit>()); };
    (void)co_await load(m_geocodeLane, std::move(asking), std::move(show), std::move(quiet));
}

// The region is part of the place query, so a change asks again; water type and altitude are not,
// and their setters stop at the signal.
void SiteEditorPageState::setRegion(const QString &text) {
    if (m_region == text) return;
    m_region = text;
    Q_EMIT changed();
    scheduleGeocode();
}

void SiteEditorPageState::setWaterType(const QString &text) {
    if (m_water == text) return;
    m_water = text;
    Q_EMIT changed();
}

// Empty text and no class are the same thing to the form. Storing it as absent keeps the
// comparison above and the save from telling them apart.
void SiteEditorPageState::setAltitudeClass(const QString &value) {
    if (m_altitude.value_or(QString()) == value) return;
    m_altitude = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    Q_EMIT changed();
}

// An unknown code changes nothing. It emits no signal and starts no look-up, which lets the
// constructor and the detail answers use it in the middle of a larger fill.
void SiteEditorPageState::fillCountry(const QString &code) {
    const WorldCountry *country = countryByCode(code);
    if (!country) return;
    m_countryCode = country->code;
    m_country = country->nameFor(UiCopy::boundLanguage());
}

// Hands over both the code and the typed text, so a country that was typed and never picked from
// the list can still be resolved.
std::optional<QString> SiteEditorPageState::resolvedCode() const {
    return resolvedCountryCode(m_countryCode.value_or(QString()), m_country);
}

// The one place where a position is set. With `rewriteFields` off, the two coordinate fields keep
// the user's typing; with `rewritePaste` off, the paste box does. Label and error are cleared each
// time, so a caller that has a label sets it afterwards.
void SiteEditorPageState::applyCoords(double lat, double lon, const QString &source, bool rewriteFields,
                                      bool rewritePaste) {
    // Comparing an empty optional with a number counts as different, so the first position is seen
    // as a move. Setting the same position again leaves the schools alone.
    const bool moved = m_lat != lat || m_lon != lon;
    m_lat = lat;
    m_lon = lon;
    if (moved && schoolsEnabled()) {
        // The flag goes up now and not when the request starts, otherwise the schools of the old
        // position would stay on show during the pause. Each further move starts the pause afresh.
        m_schoolsLoading = true;
        m_schoolsPause.start();
    }
    m_coordSource = source;
    m_coordLabel.clear();
    m_coordError.clear();
    if (rewriteFields) {
        m_latText = formatCoord(lat);
        m_lonText = formatCoord(lon);
        // Numbers typed by hand do not touch the paste box; positions from the other sources are
        // mirrored there when asked.
        if (source != QStringLiteral("manual") && rewritePaste) m_pasteText = m_latText + QStringLiteral(", ") + m_lonText;
    }
    Q_EMIT changed();
}

// The new text is stored first, because the reading below looks at both fields as well as the one
// being edited.
void SiteEditorPageState::editCoordinate(bool latitudeField, const QString &text) {
    if (latitudeField)
        m_latText = text;
    else
        m_lonText = text;
    const auto read = readCoordInput(text, m_latText, m_lonText);
    if (read && inRange(read->latitude, read->longitude)) {
        // Two separately typed numbers stay as typed; a pair in one field fills both once
        // it is complete.
        applyCoords(read->latitude, read->longitude, QStringLiteral("manual"), false);
        // With "52.1, 4.3" typed into the latitude field the position is set at once, but the
        // fields are rewritten only after a rest. Splitting sooner would take the text away from
        // someone still typing decimals.
        if (read->fromPair) {
            m_pairInLatitude = latitudeField;
            m_pairPause.start();
        } else {
            m_pairPause.stop();
        }
        return;
    }
    m_pairPause.stop();
    // Out of range or unreadable once both fields hold a number: said, and nothing changes.
    const auto lat = parseCoordNumber(m_latText);
    const auto lon = parseCoordNumber(m_lonText);
    // Each number is judged by itself, so a latitude of 95 is reported even while the longitude is
    // blank. Unreadable text alone gives no message. The message also matters to saveRun(), which
    // refuses to send while it is set.
    const bool outOfRange = (lat && std::abs(*lat) > 90) || (lon && std::abs(*lon) > 180);
    m_coordError = outOfRange ? UiCopy::t(QStringLiteral("siteCoordsOutOfRange")) : QString();
    Q_EMIT changed();
}

// Reached from the timer and from leaveCoordinate(). The text is read again, and if it is no
// longer a pair in range the fields stay as they are.
void SiteEditorPageState::rewriteTypedPair() {
    m_pairPause.stop();
    const QString text = m_pairInLatitude ? m_latText : m_lonText;
    const auto read = readCoordInput(text, m_latText, m_lonText);
    if (read && read->fromPair && inRange(read->latitude, read->longitude))
        applyCoords(read->latitude, read->longitude, QStringLiteral("manual"), true);
}

void SiteEditorPageState::leaveCoordinate(bool latitudeField) {
    // Leaving the field ends the wait early: a pair typed there is split now. A pair waiting in
    // the other field is left to its timer.
    if (m_pairPause.isActive() && m_pairInLatitude == latitudeField) {
        rewriteTypedPair();
        return;
    }
    // A reference to the member itself, so the assignment below changes the field. Text that is
    // already in its tidy form causes no signal.
    QString &text = latitudeField ? m_latText : m_lonText;
    const QString formatted = formatCoordField(text, latitudeField);
    if (formatted == text) return;
    text = formatted;
    Q_EMIT changed();
}

void SiteEditorPageState::editPaste(const QString &text) {
    m_pasteText = text;
    if (const auto pair = parseLatLonPair(text)) {
        // The box keeps exactly what was entered, as rewriting it would disturb an edit in
        // progress; only the two coordinate fields follow. Text that is not a pair leaves the
        // position alone.
        applyCoords(pair->latitude, pair->longitude, QStringLiteral("paste"), true, false);
        return;
    }
    Q_EMIT changed();
}

void SiteEditorPageState::pasteFromClipboard() {
    const QString text = platform::clipboard().text();
    // The clipboard is checked before anything is changed, so a failed paste leaves box, fields
    // and position as they were and only sets the message.
    const auto pair = parseLatLonPair(text);
    if (!pair) {
        m_message = UiCopy::t(QStringLiteral("pasteGpsFailed"));
        Q_EMIT changed();
        return;
    }
    m_pasteText = text.trimmed();
    m_message.clear();
    applyCoords(pair->latitude, pair->longitude, QStringLiteral("paste"));
}

void SiteEditorPageState::mapTapped(double latitude, double longitude) {
    applyCoords(latitude, longitude, QStringLiteral("map"));
}

void SiteEditorPageState::openSiteMap() {
    if (!hasPosition()) return;
    QStringList photos;
    // Placeholder entries stand for photos without bytes or an address, so the map gets only the
    // ones that have a source.
    for (const QString &source : attachedSources() + librarySources() + pendingSources())
        if (!source.startsWith(QStringLiteral("placeholder:"))) photos << source;
    QStringList place;
    if (!m_region.trimmed().isEmpty()) place << m_region.trimmed();
    // The place line is region, then country, each only if known, so no stray comma appears. The
    // country's name is looked up from its code when the field is empty.
    QString country = m_country.trimmed();
    if (country.isEmpty() && m_countryCode)
        if (const WorldCountry *known = countryByCode(*m_countryCode)) country = known->nameFor(UiCopy::boundLanguage());
    if (!country.isEmpty()) place << country;
    runDetached(showRecordSiteMap(photos, place.join(QStringLiteral(", ")), headerTitle(), *m_lat, *m_lon),
                "site map");
}

void SiteEditorPageState::openPinPicker() {
    runDetached(openPinPickerRun(), "site pin picker");
}

QCoro::Task<> SiteEditorPageState::openPinPickerRun() {
    // The region look-up can take a while before a picker appears, and without this flag a second
    // tap in that time would open two.
    if (m_pinPickerOpen) co_return;
    m_pinPickerOpen = true;
    const bool hasPin = hasPosition();
    const QString trimmed = m_name.trimmed();
    const QString title = trimmed.isEmpty() ? UiCopy::t(QStringLiteral("siteSetPin")) : trimmed;
    // A known pin opens closer in, at 15; a region's centre is only a rough start and opens wider,
    // at 10.
    const int zoom = hasPin ? 15 : 10;
    // The zeros only fill in until the region's centre is found below; the picker is not opened
    // with them in place of a missing position.
    double lat = m_lat.value_or(0);
    double lon = m_lon.value_or(0);
    if (!hasPin) {
        // Without a position the picker starts where the site's region or country lies.
        const std::optional<QString> code = resolvedCode();
        const QString region = m_region;
        const QString country = m_country;
        const QString accessToken = token();
        QCoro::Task<std::optional<GeoHit>> finding =
            findSiteRegionCenter(m_services.api, code, region, accessToken, country);
        const std::optional<std::optional<GeoHit>> found = co_await whileOpen(std::move(finding));
        if (!found) co_return;
        const std::optional<GeoHit> &start = *found;
        // With no place to start from, the user gets a message and the flag is lowered, so another
        // try is possible after filling in a region or country.
        if (!start) {
            showSnackBar(UiCopy::t(QStringLiteral("sitePinNoRegion")));
            m_pinPickerOpen = false;
            co_return;
        }
        lat = start->latitude;
        lon = start->longitude;
    }
    QCoro::Task<std::optional<std::pair<double, double>>> picking =
        pickSitePin(m_services.pickPin, hasPin, title, zoom, lat, lon);
    const auto picked = co_await whileOpen(std::move(picking));
    if (!picked) co_return;
    m_pinPickerOpen = false;
    // An empty inner value means the picker was left without a choice, and the old position stays.
    if (*picked) applyCoords((*picked)->first, (*picked)->second, QStringLiteral("map"));
}

// A picker supplied with the services takes the place of the built-in sheet. Both end in the same
// form, latitude first and longitude second, which openPinPickerRun() relies on.
QCoro::Task<std::optional<std::pair<double, double>>>
SiteEditorPageState::pickSitePin(SiteEditorServices::PickPin pickPin, bool hasPin, QString title, int zoom,
                                 double lat, double lon) {
    if (pickPin) co_return co_await pickPin(hasPin, title, zoom, lat, lon);
    const std::optional<PinPick> pin = co_await showSitePinPicker(hasPin, title, zoom, lat, lon);
    if (!pin) co_return std::nullopt;
    co_return std::make_pair(pin->latitude, pin->longitude);
}

void SiteEditorPageState::pickPhotos() {
    runDetached(pickPhotosRun(), "site photos");
}

// Works only from its parameters, so it does not touch the editor while the file dialog is open.
// The guarded pointer becomes null if the editor is deleted meanwhile.
QCoro::Task<QList<PickedImageFile>>
SiteEditorPageState::pickPhotoFiles(std::function<QCoro::Task<QList<PickedImageFile>>()> pickFiles,
                                    QPointer<QObject> context) {
    if (pickFiles) co_return co_await pickFiles();
    PickImagesOptions options;
    options.multiple = true;
    co_return co_await pickImages(context, options);
}

ScreenState::RunStyle SiteEditorPageState::onFormLine(const char *failureKey) {
    // The form's own flags show what runs; a failure shows on the form's line.
    return RunStyle{false, failureKey, [this](const QString &text) {
                        m_message = text;
                        Q_EMIT changed();
                    }};
}

void SiteEditorPageState::endPicking() {
    m_pickingPhotos = false;
    Q_EMIT changed();
}

// Adds the lowering of the flag to the form's failure handling. Without it, one failed pick would
// leave m_pickingPhotos up and block both ways of adding photos.
ScreenState::RunStyle SiteEditorPageState::pickingStyle() {
    RunStyle style = onFormLine("errorLoginFailed");
    style.afterFailure = [this] { endPicking(); };
    return style;
}

QCoro::Task<> SiteEditorPageState::pickPhotosRun() {
    // Picking is refused during a save too, since saveRun() works from a copy of the list and
    // would not send photos added later.
    if (m_pickingPhotos || m_saving) co_return;
    m_pickingPhotos = true;
    Q_EMIT changed();
    QCoro::Task<QList<PickedImageFile>> picking =
        pickPhotoFiles(m_services.pickFiles, QPointer<QObject>(this));
    // New files join the earlier picks instead of replacing them. An empty list only lowers the
    // flag.
    std::function<void(QList<PickedImageFile>)> take = [this](QList<PickedImageFile> files) {
        m_pickingPhotos = false;
        for (const PickedImageFile &file : files)
            m_picked << file;
        Q_EMIT changed();
    };
    RunStyle style = pickingStyle();
    (void)co_await act(std::move(picking), std::move(take), std::move(style));
}

void SiteEditorPageState::removePending(int index) {
    if (index < 0 || index >= m_picked.size()) return;
    m_picked.removeAt(index);
    Q_EMIT changed();
}

void SiteEditorPageState::removeLibraryPick(const QString &mediaId) {
    m_library.removeIf([&mediaId](const LogbookMedia &item) { return item.id == mediaId; });
    Q_EMIT changed();
}

void SiteEditorPageState::pickLibraryPhotos() {
    runDetached(pickLibraryRun(), "site library photos");
}

QCoro::Task<QList<LogbookMedia>> SiteEditorPageState::libraryImages(HttpPelarvindeApi *api, QString token) {
    QList<LogbookMedia> offered;
    // The limit of 80 applies before the filter on images, so fewer may be offered if the library
    // also holds other media.
    const LogbookMediaList page = co_await api->listLibraryMedia(token, 80);
    for (const LogbookMedia &item : page.items)
        if (item.contentType.startsWith(QStringLiteral("image/"))) offered << item;
    co_return offered;
}

// Runs in three steps: list the library's images, let the user choose, then merge the choice. The
// flag stays up throughout, so no second picker can start in between.
QCoro::Task<> SiteEditorPageState::pickLibraryRun() {
    const QString accessToken = token();
    if (m_pickingPhotos || m_saving || accessToken.isEmpty() || !m_services.api) co_return;
    m_pickingPhotos = true;
    Q_EMIT changed();
    QCoro::Task<QList<LogbookMedia>> listing = libraryImages(m_services.api, accessToken);
    QList<LogbookMedia> offered;
    RunStyle style = pickingStyle();
    // Replaces the hook from pickingStyle(), so it has to call endPicking() itself; the message on
    // the form's line is repeated in a snack bar.
    style.afterFailure = [this] {
        endPicking();
        showSnackBar(m_message);
    };
    // Capturing a local by reference works here because this coroutine, and `offered` with it,
    // stays in place while act() is awaited.
    std::function<void(QList<LogbookMedia>)> keep = [&offered](QList<LogbookMedia> images) {
        offered = std::move(images);
    };
    const bool listed = co_await act(std::move(listing), std::move(keep), std::move(style));
    if (!listed) co_return;
    LibraryPickOptions options;
    options.keyPrefix = QStringLiteral("site-library-media");
    // A chooser supplied with the services is used instead of the built-in sheet.
    QCoro::Task<std::optional<QList<LogbookMedia>>> choosing =
        m_services.chooseLibrary ? m_services.chooseLibrary(offered) : showLibraryMediaSheet(offered, options);
    const std::optional<std::optional<QList<LogbookMedia>>> chosen = co_await whileOpen(std::move(choosing));
    // The outer optional tells that the page closed; leaving the sheet without a choice is the
    // inner one and still has to lower the flag.
    if (!chosen) co_return;
    m_pickingPhotos = false;
    if (*chosen) {
        // A photo already attached or picked is not added twice.
        QSet<QString> known;
        for (const DiveMediaItem &item : m_attached) known.insert(item.id);
        for (const LogbookMedia &item : m_library) known.insert(item.id);
        for (const LogbookMedia &item : **chosen)
            if (item.contentType.startsWith(QStringLiteral("image/")) && !known.contains(item.id)) {
                // Adding the id straight away also catches the same photo occurring twice within
                // one choice.
                known.insert(item.id);
                m_library << item;
            }
    }
    Q_EMIT changed();
}

void SiteEditorPageState::detachPhoto(const QString &mediaId) {
    runDetached(detachRun(mediaId), "site photo removal");
}

// Only for a site that was opened for editing, as a photo must be linked on the service before it
// can be unlinked.
QCoro::Task<> SiteEditorPageState::detachRun(QString mediaId) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_existing || !m_siteId || !m_services.api) co_return;
    const QString siteId = *m_siteId;
    HttpPelarvindeApi *api = m_services.api;
    QCoro::Task<> detaching = api->detachMedia(accessToken, siteId, QStringLiteral("site"), mediaId);
    // The photo leaves the list only after the service has agreed, so a failure keeps it in view.
    // The cached copy of the site is dropped, because it would still name the photo.
    std::function<void()> detached = [this, api, siteId, mediaId] {
        m_attached.removeIf([&mediaId](const DiveMediaItem &item) { return item.id == mediaId; });
        // Removed on the service already: nothing left to save.
        m_opened.insert(QStringLiteral("attached"), attachedIds().join(QLatin1Char('|')));
        detailCacheFor(*api).invalidateSite(siteId);
        Q_EMIT changed();
    };
    RunStyle style = onFormLine("errSiteEdit");
    (void)co_await act(std::move(detaching), std::move(detached), std::move(style));
}

// The header photo goes first so that its hold on the form is already up when loadExisting()
// begins to emit changes. For a new site neither of the two loads anything.
void SiteEditorPageState::start() {
    startHeroPhoto();
    if (m_existing) runDetached(loadExisting(m_existing->id), "site editor load");
}

void SiteEditorPageState::applyDetail(const SiteDetail &detail) {
    // What the diver changed while the detail loaded stays as typed.
    const Snapshot before = editSnapshot();
    auto untouched = [&](const char *key) {
        const QString k = QString::fromLatin1(key);
        return before.value(k) == m_opened.value(k);
    };
    if (untouched("name")) m_name = detail.name;
    if (untouched("region")) m_region = detail.region.value_or(QString());
    if (detail.waterType && untouched("water")) m_water = *detail.waterType;
    if (detail.altitudeClass && untouched("altitude")) m_altitude = detail.altitudeClass;
    // Text and code are written together by fillCountry(), so an edit to either one protects both.
    if (detail.countryCode && untouched("country") && untouched("country_code")) fillCountry(*detail.countryCode);
    // A position is taken whole or not at all: an edit to one number or one field text keeps both
    // coordinates as typed.
    if (detail.latitude && detail.longitude && untouched("lat") && untouched("lon") && untouched("lat_text") &&
        untouched("lon_text"))
        applyCoords(*detail.latitude, *detail.longitude, QStringLiteral("saved"));
    // Fields that were untouched move their baseline to the value just filled in, so the service's
    // data does not count as an edit. Edited fields keep the old baseline and go on counting as
    // changed.
    const Snapshot after = editSnapshot();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.value() == m_opened.value(it.key())) m_opened.insert(it.key(), after.value(it.key()));
    Q_EMIT changed();
}

// Shows cached data at once and then asks the service only for the parts that are no longer fresh:
// first the fields, then the photos.
QCoro::Task<> SiteEditorPageState::loadExisting(QString id) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_services.api) co_return;
    HttpPelarvindeApi *api = m_services.api;
    DetailMemoryCache &cache = detailCacheFor(*api);
    const std::optional<SiteDetail> cached = cache.sites.get(id);
    const std::optional<QList<DiveMediaItem>> cachedMedia = cache.siteMedia.get(id);
    const bool detailFresh = cached && cache.sites.isFresh(id);
    const bool mediaFresh = cachedMedia && cache.siteMedia.isFresh(id);
    if (cached) {
        hydrate([&] { applyDetail(*cached); });
        if (cachedMedia) {
            hydrate([&] { m_attached = *cachedMedia; });
            // The baseline follows the list that was just put in place, so loaded photos are not
            // taken for unsaved ones.
            m_opened.insert(QStringLiteral("attached"), attachedIds().join(QLatin1Char('|')));
        }
    }
    if (detailFresh && mediaFresh) {
        Q_EMIT changed();
        co_return;
    }
    // Loading is shown only when a part is missing altogether; a complete but older copy is
    // renewed without it.
    m_loading = !cached || !cachedMedia;
    Q_EMIT changed();
    // The fields keep what the given site and the cache gave when an answer fails.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    // Lowers the flag on failure, which is why the early returns after a failed load below need
    // not do so.
    quiet.afterFailure = [this] {
        m_loading = false;
        Q_EMIT changed();
    };
    if (!detailFresh) {
        QCoro::Task<SiteDetail> detailTask = api->getSite(accessToken, id);
        std::function<void(SiteDetail)> take = [this, api, id](SiteDetail detail) {
            // An answer for a site other than the one this editor stands for is neither cached nor
            // shown.
            if (m_siteId != id) return;
            detailCacheFor(*api).sites.put(id, detail);
            hydrate([&] { applyDetail(detail); });
        };
        // Each load takes its style by move, so both get a copy and `quiet` remains usable for the
        // second.
        RunStyle style = quiet;
        // When the fields cannot be had the run ends here, and the photos are not asked for.
        if (!co_await load(std::move(detailTask), std::move(take), std::move(style))) co_return;
    }
    if (!mediaFresh) {
        QCoro::Task<QList<DiveMediaItem>> mediaTask =
            api->listEntityMedia(accessToken, id, QStringLiteral("site"));
        std::function<void(QList<DiveMediaItem>)> take = [this, api, id](QList<DiveMediaItem> media) {
            // The same check on the site's id as for the fields, before the photo list is
            // replaced.
            if (m_siteId != id) return;
            detailCacheFor(*api).siteMedia.put(id, media);
            hydrate([&] { m_attached = media; });
            m_opened.insert(QStringLiteral("attached"), attachedIds().join(QLatin1Char('|')));
        };
        RunStyle style = quiet;
        if (!co_await load(std::move(mediaTask), std::move(take), std::move(style))) co_return;
    }
    m_loading = false;
    Q_EMIT changed();
}

void SiteEditorPageState::save() {
    runDetached(saveRun(false), "site save");
}

// Answers true only when the site and its photos were all sent. With `forStep` the editor stays
// open and the stepper decides what follows; otherwise success asks the page to close.
QCoro::Task<bool> SiteEditorPageState::saveRun(bool forStep) {
    const QString accessToken = token();
    // The m_saving test keeps a second tap from creating the site twice.
    if (accessToken.isEmpty() || !m_services.api || m_saving) co_return false;
    QPointer<SiteEditorPageState> self(this);
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        m_message = l10n::t("enterName");
        Q_EMIT changed();
        co_return false;
    }
    // A position typed out of range is sent nowhere.
    if (!m_coordError.isEmpty() || (hasPosition() && !inRange(*m_lat, *m_lon))) {
        // Two causes lead here: typed text that was refused and so never became the position, and
        // a position from another source that lies outside the limits.
        m_message = UiCopy::t(QStringLiteral("siteCoordsOutOfRange"));
        Q_EMIT changed();
        co_return false;
    }
    m_saving = true;
    m_message.clear();
    Q_EMIT changed();
    HttpPelarvindeApi *api = m_services.api;
    // The form is copied into locals before the first wait, so typing during the save cannot mix
    // old and new values in what is sent.
    const std::optional<QString> code = resolvedCode();
    const QString region = m_region.trimmed();
    const QString water = m_water.trimmed();
    const std::optional<QString> altitude = m_altitude && !m_altitude->isEmpty() ? m_altitude : std::nullopt;
    const std::optional<double> lat = m_lat;
    // The longitude stands for the whole position: where it is absent, the latitude is left out
    // below as well, so half a position is never sent.
    const std::optional<double> lon = hasPosition() ? m_lon : std::nullopt;
    const QList<PickedImageFile> files = m_picked;
    const QList<LogbookMedia> library = m_library;
    // Photos linked by an earlier save that failed further on are counted in, so a retry does not
    // link them again.
    QSet<QString> known = m_linked;
    for (const DiveMediaItem &item : m_attached) known.insert(item.id);
    // The exception is carried out of the catch block so that one check for a deleted editor
    // covers success and failure before any member is touched.
    std::exception_ptr failure;
    try {
        // A site this editor created already is changed, never created a second time.
        if (!m_siteId) {
            NewSite site;
            site.name = name;
            site.countryCode = code;
            site.region = nonEmpty(region);
            site.waterType = nonEmpty(water);
            site.altitudeClass = altitude;
            site.latitude = lon ? lat : std::nullopt;
            site.longitude = lon;
            QCoro::Task<NamedEntity> creating = api->createSite(accessToken, site);
            const NamedEntity created = co_await std::move(creating);
            if (!self) co_return false;
            // Kept as soon as the site exists. If a photo fails afterwards, the next save takes
            // the other branch and changes this site.
            m_siteId = created.id;
            Q_EMIT changed();
        } else {
            // Region and water type go out as text even when empty here, while a new site leaves
            // empty ones out.
            SiteChanges changes;
            changes.name = name;
            changes.region = region;
            changes.waterType = water;
            changes.countryCode = code;
            changes.altitudeClass = altitude;
            changes.latitude = lon ? lat : std::nullopt;
            changes.longitude = lon;
            const QString siteId = *m_siteId;
            QCoro::Task<NamedEntity> patching = api->patchSite(accessToken, siteId, changes);
            (void)co_await std::move(patching);
            if (!self) co_return false;
        }
        const QString siteId = *m_siteId;
        for (const LogbookMedia &item : library) {
            if (known.contains(item.id)) continue;
            const QString mediaId = item.id;
            const QString entityType = QStringLiteral("site");
            QCoro::Task<> attaching = api->attachMedia(accessToken, siteId, entityType, mediaId);
            co_await std::move(attaching);
            if (!self) co_return false;
            known.insert(mediaId);
            // `known` lasts for this run only; m_linked remembers the photo for the next save.
            m_linked.insert(mediaId);
        }
        // Files an earlier save sent up were taken off the list; they still count.
        qsizetype n = known.size() + m_uploaded;
        for (const PickedImageFile &file : files) {
            MediaUploadOptions options;
            // Titles go on counting from the photos the site already has: with 2 known and 1
            // uploaded earlier, the next one is "Name 4".
            options.title = name + QLatin1Char(' ') + QString::number(n + 1);
            const QByteArray bytes = file.bytes;
            const QString type = file.contentType;
            const QString fileName = file.name;
            // Captures copies throughout, so the upload depends neither on the loop's variables
            // nor on the editor still being there.
            std::function<QCoro::Task<QString>()> upload = [api, accessToken, bytes, type, siteId, fileName,
                                                            options] {
                return api->uploadEntityMedia(accessToken, bytes, type, siteId, QStringLiteral("site"), fileName,
                                              options);
            };
            (void)co_await trackMediaUpload<QString>(std::move(upload), fileName);
            if (!self) co_return false;
            ++n;
            // Up: a retried save does not send it again.
            ++m_uploaded;
            // Looked up by name and content instead of by position, since the user may have
            // removed a pending photo during the upload. Only the first match goes, so two
            // identical picks are ticked off one at a time.
            for (qsizetype i = 0; i < m_picked.size(); ++i)
                if (m_picked.at(i).name == fileName && m_picked.at(i).bytes == bytes) {
                    m_picked.removeAt(i);
                    break;
                }
            Q_EMIT changed();
        }
        // Drops the cached copy, so the next opening reads the saved fields and photos from the
        // service.
        detailCacheFor(*api).invalidateSite(siteId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
        // Only the flag and the message change; the form keeps its contents and what was already
        // sent stays remembered, ready for another try.
        m_saving = false;
        // Goes by how the editor was opened, so a new site whose photo failed is still reported as
        // an addition that failed.
        m_message = describeFailure(failure, m_existing ? "errSiteEdit" : "errSiteAdd");
        Q_EMIT changed();
        co_return false;
    }
    if (forStep || isClosed()) {
        m_saving = false;
        Q_EMIT changed();
        co_return true;
    }
    // m_saving is left up on purpose of order: no further save or step can start between this
    // signal and the page closing.
    Q_EMIT closeRequested(true);
    co_return true;
}

void SiteEditorPageState::stepBy(int delta) {
    runDetached(stepRun(delta), "site step");
}

QCoro::Task<> SiteEditorPageState::stepRun(int delta) {
    // The stepper exists only when a step host was given, and a step is refused while a save is
    // under way.
    if (!m_stepper || m_saving) co_return;
    (void)co_await m_stepper->stepBy(delta);
}

// Edits are tracked only for an existing site opened with stepping, the case in which moving on
// could lose them.
bool SiteEditorPageState::tracksEdits() const {
    return m_stepHost != nullptr && m_existing.has_value();
}

// Reduces the form to texts under fixed keys, so two states can be compared field by field.
// applyDetail() looks fields up by these keys and the photo code writes "attached", so a key
// renamed here must be renamed there too.
HydrationEditTracking::Snapshot SiteEditorPageState::editSnapshot() const {
    Snapshot s;
    s.insert(QStringLiteral("name"), normEditText(m_name));
    s.insert(QStringLiteral("country"), normEditText(m_country));
    s.insert(QStringLiteral("country_code"), m_countryCode.value_or(QString()));
    s.insert(QStringLiteral("region"), normEditText(m_region));
    s.insert(QStringLiteral("water"), normEditText(m_water));
    s.insert(QStringLiteral("altitude"), m_altitude.value_or(QString()));
    s.insert(QStringLiteral("lat_text"), normEditText(m_latText));
    s.insert(QStringLiteral("lon_text"), normEditText(m_lonText));
    // The numbers are compared as formatted text, the same form applyCoords() puts in the fields;
    // an absent coordinate is empty text.
    s.insert(QStringLiteral("lat"), m_lat ? formatCoord(*m_lat) : QString());
    s.insert(QStringLiteral("lon"), m_lon ? formatCoord(*m_lon) : QString());
    QStringList photos;
    // A picked photo is noted by name and size, such as "reef.jpg:20480", which keeps its bytes
    // out of the snapshot. Two files that agree in both look the same here.
    for (const PickedImageFile &file : m_picked) photos << file.name + QLatin1Char(':') + QString::number(file.bytes.size());
    s.insert(QStringLiteral("photos"), photos.join(QLatin1Char('|')));
    s.insert(QStringLiteral("library"), libraryIds().join(QLatin1Char('|')));
    s.insert(QStringLiteral("attached"), attachedIds().join(QLatin1Char('|')));
    return s;
}
