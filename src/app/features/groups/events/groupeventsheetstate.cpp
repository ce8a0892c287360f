/*
 * Holds the form for a new or existing group event and turns it into a GroupEventDraft. A typed
 * place starts a delayed look-up, with m_geocodeSeq tying each reply to the text it was asked for.
 * A chosen hit, the device's position, a map point and typed coordinates all meet in
 * applyCoords(), which records where the position came from and marks the matching hit. Results
 * that arrive after the sheet has closed are dropped. draft() packs the form into a map for the
 * route's result, and draftFromResult() unpacks it.
 */
#include "features/groups/events/groupeventsheetstate.h"

#include "api/httppelarvindeapi.h"
#include "data/coordinates.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "location/geolocatorlocationsource.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <algorithm>

using l10n::t;

namespace {

QString groupEventCoords(double latitude, double longitude) {
    return formatCoord(latitude, 4) + QStringLiteral("° , ") + formatCoord(longitude, 4) + QStringLiteral("°");
}

} // namespace

GroupEventSheetState::GroupEventSheetState(HttpPelarvindeApi *api, Session session, std::optional<GroupEvent> existing,
                                           Screens screens, GroupCoverStart cover, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_existing(std::move(existing))
    , m_screens(std::move(screens))
    , m_hitRows(new KeyedListModel("key", {"key", "index", "label", "coords", "marked"}, this))
    , m_geocodeTimer(this, [this] { runDetached(geocodeFlow(m_session.accessToken.value_or(QString()), m_place.trimmed(), m_geocodeSeq), "event place look-up"); }) {
    if (m_existing) {
        m_title = m_existing->title;
        m_body = m_existing->body;
        m_place = m_existing->placeText;
        // Turned to local time because whenText() prints m_starts as it stands.
        m_starts = m_existing->startsAt.toLocal().toDateTime();
        if (m_existing->latitude && m_existing->longitude)
            applyCoords(*m_existing->latitude, *m_existing->longitude, QStringLiteral("saved"), QString(), true);
    } else {
        // A new event is proposed one week ahead: 7 * 24 * 3600 is 604800 seconds.
        m_starts = localNow().addSecs(7 * 24 * 3600);
    }
    if (!hasCoords() && !m_place.trimmed().isEmpty()) {
        const QString place = m_place;
        // setPlace() returns early on unchanged text, so the field is emptied first. An event
        // saved with a place but no coordinates thus gets its look-up as the sheet opens.
        m_place.clear();
        setPlace(place);
    }
    // The saved cover fills in only when the caller did not bring one.
    if (m_existing && !cover.mediaId) cover.mediaId = m_existing->coverMediaId;
    m_cover = new GroupCoverChoice(m_api, m_session.accessToken.value_or(QString()),
                                   QStringLiteral("group-event-photo-preview-"), std::move(cover), this);
    runDetached(probeGps(), "whether the device knows its position");
}

QCoro::Task<> GroupEventSheetState::probeGps() {
    // Lives in the coroutine's frame, so it lasts through the wait below.
    const GeolocatorLocationSource source;
    QCoro::Task<bool> probing = source.isAvailable();
    const std::optional<bool> available = co_await whileOpen(std::move(probing));
    // No value means the sheet has closed; an answer equal to the current one needs no signal.
    if (!available || *available == m_gpsAvailable) co_return;
    m_gpsAvailable = *available;
    Q_EMIT changed();
}

void GroupEventSheetState::useGps() {
    if (m_gpsBusy || !m_gpsAvailable) return;
    runDetached(gpsFlow(), "the device's position for an event");
}

// No position (the service off, the permission refused) leaves the place as it was.
QCoro::Task<> GroupEventSheetState::gpsFlow() {
    m_gpsBusy = true;
    Q_EMIT changed();
    const GeolocatorLocationSource source;
    QCoro::Task<std::optional<DeviceLocation>> locating = source.current();
    // Two layers: the outer one is empty when the sheet closed during the wait, the inner one when
    // the device gave no position.
    const std::optional<std::optional<DeviceLocation>> position = co_await whileOpen(std::move(locating));
    if (!position) co_return;
    // Cleared before applyCoords(), whose changed() then shows the new position and the end of the
    // wait together.
    m_gpsBusy = false;
    if (*position)
        applyCoords((*position)->latitude, (*position)->longitude, QStringLiteral("gps"),
                    t("gpsCurrentPosition"), true);
    else
        Q_EMIT changed();
}

QString GroupEventSheetState::heading() const { return t(m_existing ? "groupEditEvent" : "groupNewEvent"); }

QDateTime GroupEventSheetState::localNow() const {
    return m_screens.now ? m_screens.now() : QDateTime::currentDateTime();
}

void GroupEventSheetState::setTitle(const QString &text) {
    if (text == m_title) return;
    m_title = text;
    Q_EMIT changed();
}

void GroupEventSheetState::setBody(const QString &text) {
    if (text == m_body) return;
    m_body = text;
    Q_EMIT changed();
}

void GroupEventSheetState::setPlace(const QString &text) {
    if (text == m_place) return;
    m_place = text;
    // Every change retires the look-up under way, clearing too: its hits would belong to
    // a place no longer typed.
    ++m_geocodeSeq;
    if (!m_session.accessToken || m_place.trimmed().isEmpty()) {
        m_geocodeTimer.stop();
        m_geocoding = false;
        m_hits.clear();
        rebuildHits();
    } else {
        // Set from the keystroke on, so the delay counts as searching too. Earlier hits stay
        // listed until the reply replaces them.
        m_geocoding = true;
        // The timer's callback reads the place and the sequence when it fires, so it asks for the
        // text as it is then.
        m_geocodeTimer.start(geocodeDelayMs);
    }
    Q_EMIT changed();
}

QCoro::Task<> GroupEventSheetState::geocodeFlow(QString token, QString text, int sequence) {
    const Ticket ticket = beginAction();
    if (token.isEmpty() || text.isEmpty() || !m_api) co_return;
    QList<GeoHit> found;
    try {
        found = co_await m_api->geocodePlaces(token, text);
    } catch (...) {
        found.clear();
    }
    // The ticket is tested first, because with the sheet gone m_geocodeSeq must not be read.
    // Example: "Kar" is asked as 1 and "Karlsk" raises the count to 2, so the late reply to 1 is
    // dropped.
    if (!ticket || sequence != m_geocodeSeq) co_return;
    m_geocoding = false;
    m_hits = found.mid(0, 3);
    rebuildHits();
    Q_EMIT changed();
}

// Needed after a change of position as well as of hits, since each row carries its mark.
void GroupEventSheetState::rebuildHits() {
    QList<QVariantMap> rows;
    for (int i = 0; i < m_hits.size(); ++i) {
        const GeoHit &hit = m_hits.at(i);
        QVariantMap row;
        row.insert(QStringLiteral("key"), QStringLiteral("group-event-geo-") + QString::number(i));
        row.insert(QStringLiteral("index"), i);
        row.insert(QStringLiteral("label"), hit.label);
        row.insert(QStringLiteral("coords"), groupEventCoords(hit.latitude, hit.longitude));
        // Exact comparison works because chooseHit() stores the hit's own numbers unrounded. With
        // no position set, the empty optionals equal no hit.
        row.insert(QStringLiteral("marked"), m_lat == hit.latitude && m_lon == hit.longitude);
        rows << row;
    }
    m_hitRows->setRows(rows);
}

QString GroupEventSheetState::whenText() const {
    return formatDate(m_starts) + QLatin1Char(' ') + m_starts.time().toString(QStringLiteral("HH:mm"));
}

void GroupEventSheetState::pickWhen() {
    if (m_pickingWhen) return;
    runDetached(whenFlow(), "an event's start");
}

// The picker runs from 2020 to 2100; an older start opens it on its first day.
QCoro::Task<> GroupEventSheetState::whenFlow() {
    m_pickingWhen = true;
    DateTimePickRequest request;
    request.current = m_starts;
    request.first = QDate(2020, 1, 1);
    request.last = QDate(2100, 1, 1);
    request.title = t("groupWhen");
    request.keyPrefix = QStringLiteral("group-event-when");
    // Lets the picker ask whether the sheet is still there while it runs.
    std::function<bool()> shown = [open = beginAction()] { return open.alive(); };
    QCoro::Task<std::optional<QDateTime>> picking =
        pickDateThenTime(std::move(request), m_screens.pickers, std::move(shown));
    const std::optional<std::optional<QDateTime>> picked = co_await whileOpen(std::move(picking));
    if (!picked) co_return;
    // Cleared before the test for a cancelled picker; otherwise one cancel would make pickWhen()
    // refuse from then on.
    m_pickingWhen = false;
    if (!*picked) co_return;
    m_starts = **picked;
    Q_EMIT changed();
}

QString GroupEventSheetState::coordsText() const {
    if (!hasCoords()) return QString();
    QString text = t("chosenCoords", {{QStringLiteral("lat"), formatCoord(*m_lat, 4)}, {QStringLiteral("lon"), formatCoord(*m_lon, 4)}});
    // A source without a key here, such as "saved", adds no suffix to the coordinates.
    const char *sourceKey = m_source == u"geocode" ? "coordSourceGeocode"
                            : m_source == u"gps"   ? "gps"
                            : m_source == u"manual" ? "coordSourceManual"
                            : m_source == u"map"   ? "position"
                                                   : nullptr;
    if (sourceKey) text += QStringLiteral(" · ") + t(sourceKey);
    if (!m_label.isEmpty()) text += QLatin1Char('\n') + m_label;
    return text;
}

void GroupEventSheetState::applyCoords(double latitude, double longitude, const QString &source, const QString &label,
                                       bool rewrite) {
    m_lat = latitude;
    m_lon = longitude;
    m_source = source;
    m_label = label;
    // Typed coordinates may come with rewrite off, so that the field being edited keeps the user's
    // own text; the other sources replace both fields.
    if (rewrite) {
        m_latText = formatCoord(latitude);
        m_lonText = formatCoord(longitude);
    }
    rebuildHits();
    Q_EMIT changed();
}

void GroupEventSheetState::chooseHit(int index) {
    // The index comes from a row in the list, and the hits may have changed since that row was
    // drawn.
    if (index < 0 || index >= m_hits.size()) return;
    const GeoHit hit = m_hits.at(index);
    applyCoords(hit.latitude, hit.longitude, QStringLiteral("geocode"), hit.label, true);
}

void GroupEventSheetState::chooseOnMap(double latitude, double longitude) {
    applyCoords(latitude, longitude, QStringLiteral("map"), QString(), true);
}

// The typed place and its hits stay; rebuilding only takes the mark away.
void GroupEventSheetState::clearCoords() {
    m_lat.reset();
    m_lon.reset();
    m_source.clear();
    m_label.clear();
    m_latText.clear();
    m_lonText.clear();
    rebuildHits();
    Q_EMIT changed();
}

void GroupEventSheetState::manualCoords(const QString &edited) {
    // Both fields are read along with the edited text. If they give no coordinates, the position
    // is left alone and only the text change is announced.
    const std::optional<CoordInput> read = readCoordInput(edited, m_latText, m_lonText);
    if (read) applyCoords(read->latitude, read->longitude, QStringLiteral("manual"), QString(), read->fromPair);
    else Q_EMIT changed();
}

void GroupEventSheetState::editLat(const QString &text) {
    // Stored first, because manualCoords() reads both fields from the members.
    m_latText = text;
    manualCoords(text);
}

void GroupEventSheetState::editLon(const QString &text) {
    m_lonText = text;
    manualCoords(text);
}

void GroupEventSheetState::leaveLat() {
    // Tidied only on leaving the field, so the text does not shift during typing.
    m_latText = formatCoordField(m_latText, true);
    Q_EMIT changed();
}

void GroupEventSheetState::leaveLon() {
    m_lonText = formatCoordField(m_lonText, false);
    Q_EMIT changed();
}

std::optional<GroupEventDraft> GroupEventSheetState::draftValue() const {
    // draft() relies on this too: a form that cannot be saved gives no draft here and an empty map
    // there.
    if (!canSave()) return std::nullopt;
    GroupEventDraft d;
    d.title = m_title.trimmed();
    d.body = m_body.trimmed();
    d.starts = m_starts;
    d.placeText = m_place.trimmed();
    if (hasCoords()) {
        d.latitude = m_lat;
        d.longitude = m_lon;
    }
    d.cover = m_cover->chosen();
    return d;
}

QVariantMap GroupEventSheetState::draft() const {
    const std::optional<GroupEventDraft> d = draftValue();
    if (!d) return {};
    QVariantMap out;
    out.insert(QStringLiteral("title"), d->title);
    out.insert(QStringLiteral("body"), d->body);
    out.insert(QStringLiteral("starts"), d->starts);
    out.insert(QStringLiteral("placeText"), d->placeText);
    // Without a position both keys are left out, and draftFromResult() takes their absence as
    // none.
    if (d->latitude && d->longitude) {
        out.insert(QStringLiteral("latitude"), *d->latitude);
        out.insert(QStringLiteral("longitude"), *d->longitude);
    }
    putGroupCoverPick(out, d->cover);
    return out;
}

GroupEventDraft GroupEventSheetState::draftFromResult(const QVariantMap &result) {
    GroupEventDraft d;
    d.title = result.value(QStringLiteral("title")).toString();
    d.body = result.value(QStringLiteral("body")).toString();
    d.starts = result.value(QStringLiteral("starts")).toDateTime();
    d.placeText = result.value(QStringLiteral("placeText")).toString();
    if (result.contains(QStringLiteral("latitude")) && result.contains(QStringLiteral("longitude"))) {
        d.latitude = result.value(QStringLiteral("latitude")).toDouble();
        d.longitude = result.value(QStringLiteral("longitude")).toDouble();
    }
    d.cover = groupCoverPickOf(result);
    return d;
}
