/*
 * Drives the page of one trip: it loads the journal, the catalogue entry and the sharing state,
 * and turns them into day, moment and viewer rows and map pins. load() fetches, takeMoments()
 * derives days and members, and rebuild() fills the models and emits changed(). User actions start
 * detached coroutines, many of which wait through whileOpen() or act(); those that change the
 * journal or the viewers end in a new load(). m_moments and m_momentDays are matched by position,
 * so they have to be replaced together.
 */
#include "features/trips/tripdossierpagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "features/trips/tripdays.h"
#include "l10n/uicopy.h"
#include "platform/appearance.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "root/keyedlistmodel.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>

namespace {

QString tripDayText(const QDate &day) {
    return formatMonthDay(day.startOfDay());
}

// The time leads, and each count follows only when above zero: 2 photos and no reactions give two
// parts and one separator.
QString tripMomentSubtitle(const TripMoment &m) {
    QStringList parts{formatDateTime(QDateTime::fromMSecsSinceEpoch(m.occurredAt.msecs()))};
    if (m.photoCount > 0) parts << l10n::t("tripDayPhotos", {{QStringLiteral("count"), QString::number(m.photoCount)}});
    if (m.heartCount > 0) parts << QStringLiteral("♥ ") + QString::number(m.heartCount);
    if (m.thumbCount > 0) parts << QStringLiteral("👍 ") + QString::number(m.thumbCount);
    if (m.commentCount > 0) parts << QStringLiteral("💬 ") + QString::number(m.commentCount);
    return parts.join(QStringLiteral(" · "));
}

// The moment's own label wins; without one, anything that is not a dive is titled as a surface
// moment.
QString tripMomentTitle(const TripMoment &m) {
    const QString label = m.label();
    if (!label.isEmpty()) return label;
    return m.kind == QLatin1String("dive") ? l10n::t("tripMomentDive") : l10n::t("tripMomentSurface");
}

// The diver's accepted buddy links; none when they cannot be read, which the dossier never
// shows: it offers fewer buddies, or says a chat is needed.
QCoro::Task<QList<BuddyLinkItem>> tripAcceptedLinks(HttpPelarvindeApi *api, QString token) {
    try {
        co_return co_await api->listBuddyLinks(token, QStringLiteral("accepted"));
    } catch (...) {
        co_return {};
    }
}

// Quiet like tripAcceptedLinks(): on a failure acceptedBuddies() still has the picks it drew from
// the links.
QCoro::Task<QList<BuddyFiche>> tripBuddyFiches(HttpPelarvindeApi *api, QString token) {
    try {
        co_return co_await api->listBuddyFiches(token, false);
    } catch (...) {
        co_return {};
    }
}

// Files the dives under the trip, or takes them out of it. Once the service took it, the
// other screens hear of it even when the dossier closed meanwhile: the dives did move.
QCoro::Task<> tripWriteDiveLinks(HttpPelarvindeApi *api, QString token, QString trip, QStringList ids, bool assign,
                                 std::function<void(QStringList)> changed) {
    if (assign)
        (void)co_await api->assignDivesToTrip(token, trip, ids);
    else
        (void)co_await api->detachDivesFromTrip(token, trip, ids);
    // A call that throws does not get this far, so the others hear only of a write that went
    // through. Nothing here touches the dossier, since all it needs came in by value.
    if (changed) changed(ids);
}

} // namespace

// Members are initialised in the order of their declaration, so m_trip has to be declared before
// m_readOnly, which reads it; the parameter has been moved from by then.
TripDossierPageState::TripDossierPageState(TripServices services, CatalogGroup trip, QList<DiveListItem> dives,
                                           std::optional<QString> initialMomentId, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_trip(std::move(trip))
    , m_initialMomentId(std::move(initialMomentId))
    , m_readOnly(m_trip.shared)
    , m_dayModel(new KeyedListModel("key", {"key", "index", "chip", "label", "date", "photos", "mediaId", "coverUrl",
                                            "selected"},
                                    this))
    , m_momentModel(new KeyedListModel("momentId", {"momentId", "kind", "title", "subtitle", "icon", "mediaId", "canDetach",
                                              "detachId"},
                                       this))
    , m_viewerModel(new KeyedListModel("userId", {"userId", "name"}, this)) {
    setFailureKey("errTripMomentLoad");
    // No moment is known yet, so the members are the handed-in dives filed under this trip, and
    // the counts have something to show before the first answer.
    takeDives(std::move(dives));
}

TripDossierPageState::~TripDossierPageState() = default;

// Replaces the moments and everything derived from them in one go. rebuild() and buildMapPins()
// read m_momentDays at the index of a moment, so the two lists must keep the same length and
// order.
void TripDossierPageState::takeMoments(QList<TripMoment> moments) {
    m_moments = std::move(moments);
    m_momentDays = tripMomentDays(m_moments);
    m_days = tripDistinctDays(m_momentDays);
    m_members = tripMembers(m_moments, m_dives, m_trip.id);
}

// Members depend on both the dives and the moments, so they are worked out again here as well. The
// models are not touched until the next rebuild().
void TripDossierPageState::takeDives(QList<DiveListItem> dives) {
    m_dives = std::move(dives);
    m_members = tripMembers(m_moments, m_dives, m_trip.id);
}

bool TripDossierPageState::reduceMotion() const {
    return platform::appearance().prefersReducedMotion();
}

void TripDossierPageState::start() {
    rebuild();
    runDetached(load(), "trip dossier load");
}

// No session callback, no token and an empty token all read as signed out, so callers test one
// optional. It is read anew at each call, which makes an action use the session as it is at that
// time.
std::optional<QString> TripDossierPageState::token() const {
    if (!m_services.session) return std::nullopt;
    const auto t = m_services.session().accessToken;
    if (!t || t->isEmpty()) return std::nullopt;
    return t;
}

void TripDossierPageState::snack(const QString &text) const {
    if (m_services.snack) m_services.snack(text);
}

// Callers take just the earliest and the latest, so the order does not matter, nor that a dive and
// its moment both add a stamp.
QList<Instant> TripDossierPageState::activityStamps() const {
    QList<Instant> stamps;
    stamps.reserve(m_members.size() + m_moments.size());
    for (const DiveListItem &d : m_members)
        stamps << d.startedAt;
    for (const TripMoment &m : m_moments)
        stamps << m.occurredAt;
    return stamps;
}

// Without a known member, as before the journal is read, the catalogue's own count is used.
qint64 TripDossierPageState::diveCount() const {
    const qsizetype n = m_members.size();
    return n > 0 ? n : m_trip.diveCount;
}

qint64 TripDossierPageState::siteCount() const {
    return tripSiteCount(m_members);
}

// The trip's own dates and its activity count together: dates of 3 to 5 May with a dive on 6 May
// give 4 days.
qint64 TripDossierPageState::tripDays() const {
    return tripDayCount(activityStamps(), m_trip.startedOn, m_trip.endedOn, !m_members.isEmpty());
}

QString TripDossierPageState::rangeLabel() const {
    const TripSpan span = tripSpanBounds(activityStamps(), m_trip.startedOn, m_trip.endedOn);
    if (!span.first) return QString();
    const auto local = [](const Instant &i) { return QDateTime::fromMSecsSinceEpoch(i.msecs()); };
    const QString from = formatDate(local(*span.first));
    // Compared as calendar days: 09:00 and 17:00 on the same date show that one date, not a range.
    if (!span.second || tripSpanDays(*span.first, *span.second) == 1) return from;
    return l10n::t("slideshowTitleRange",
                   {{QStringLiteral("from"), from}, {QStringLiteral("to"), formatDate(local(*span.second))}});
}

QString TripDossierPageState::divesPill() const {
    return l10n::t("slideshowTripDives", {{QStringLiteral("count"), QString::number(diveCount())}});
}

QString TripDossierPageState::sitesPill() const {
    return l10n::t("tripSitesCount", {{QStringLiteral("count"), QString::number(siteCount())}});
}

QString TripDossierPageState::daysPill() const {
    // Without a member dive there is no text, even when the trip's dates would give a length.
    if (m_members.isEmpty()) return QString();
    return l10n::t("tripDaysCount", {{QStringLiteral("count"), QString::number(tripDays())}});
}

bool TripDossierPageState::hasSurface() const {
    return std::any_of(m_moments.begin(), m_moments.end(), [](const TripMoment &m) { return m.isSurface(); });
}

bool TripDossierPageState::selectedDayEmpty() const {
    return !m_days.isEmpty() && m_selectedMoments.isEmpty();
}

// Takes the first moment of the selected day that has both coordinates. Callers rely on this and
// read the two values without a check of their own; without such a moment focusLatitude() and
// focusLongitude() give 0.
std::optional<TripMoment> TripDossierPageState::focusMoment() const {
    for (const TripMoment &m : m_selectedMoments)
        if (m.latitude && m.longitude) return m;
    return std::nullopt;
}

double TripDossierPageState::focusLatitude() const {
    const auto m = focusMoment();
    return m ? *m->latitude : 0;
}

double TripDossierPageState::focusLongitude() const {
    const auto m = focusMoment();
    return m ? *m->longitude : 0;
}

// Pins cover the whole journal, with a flag on those of the selected day. An invalid date, which
// rebuild() passes when there are no days, flags none.
TripMapPins TripDossierPageState::buildMapPins(const QDate &selected) const {
    TripMapPins pins;
    pins.reserve(m_moments.size());
    // Counted by index because m_momentDays is read at the same position; a moment without
    // coordinates is passed over but keeps its index.
    for (qsizetype i = 0; i < m_moments.size(); ++i) {
        const TripMoment &m = m_moments[i];
        if (!m.latitude || !m.longitude) continue;
        pins << TripMapPin{{*m.latitude, *m.longitude},
                           m.kind,
                           selected.isValid() && m_momentDays[i] == selected,
                           m.coverUrl.value_or(QString()),
                           tripCoverMediaId(m.coverUrl).value_or(QString())};
    }
    return pins;
}

bool TripDossierPageState::linkActive() const {
    return m_link && m_link->active && m_link->url && !m_link->url->isEmpty();
}

// Writes the models and the pins from the current members and fetches nothing, so it can follow
// any change of state, also in the middle of a load.
void TripDossierPageState::rebuild() {
    // When the list of days shrank, the selection moves to the last one: with 3 days an index of 5
    // becomes 2.
    if (!m_days.isEmpty() && m_selectedDay >= m_days.size()) m_selectedDay = int(m_days.size()) - 1;
    QHash<QDate, qsizetype> dayAt;
    for (qsizetype i = 0; i < m_days.size(); ++i)
        dayAt.insert(m_days[i], i);
    QList<QList<TripMoment>> byDay(m_days.size());
    // Each moment's day is found in dayAt, because m_days was derived from m_momentDays. With days
    // 1 May and 3 May, a moment of 3 May goes to byDay[1]; within a day the journal's order is
    // kept.
    for (qsizetype i = 0; i < m_moments.size(); ++i)
        byDay[dayAt.value(m_momentDays[i])] << m_moments[i];
    QList<QVariantMap> dayRows;
    for (int i = 0; i < m_days.size(); ++i) {
        const QList<TripMoment> &on = byDay[i];
        qint64 photos = 0;
        for (const TripMoment &m : on)
            photos += m.photoCount;
        // The label of the day's first moment names the day; when it is empty the row shows the
        // date instead.
        const QString first = on.isEmpty() ? QString() : on.first().label();
        // A cover at /media/ab12/content gives the row the media id ab12 and an empty coverUrl; a
        // cover at another kind of address gives it an empty media id and the address.
        const auto cover = tripDayCoverUrl(on);
        const auto mediaId = tripCoverMediaId(cover);
        dayRows << QVariantMap{
            {QStringLiteral("key"), m_days[i].toString(Qt::ISODate)},
            {QStringLiteral("index"), i},
            {QStringLiteral("chip"), l10n::t("tripJournalDay", {{QStringLiteral("n"), QString::number(i + 1)}})},
            {QStringLiteral("label"), first.isEmpty() ? tripDayText(m_days[i]) : first},
            {QStringLiteral("date"), tripDayText(m_days[i])},
            {QStringLiteral("photos"), l10n::t("tripDayPhotos", {{QStringLiteral("count"), QString::number(photos)}})},
            {QStringLiteral("mediaId"), mediaId.value_or(QString())},
            // Only covers from elsewhere load straight from their address.
            {QStringLiteral("coverUrl"), mediaId ? QString() : cover.value_or(QString())},
            {QStringLiteral("selected"), i == m_selectedDay}};
    }
    m_dayModel->setRows(dayRows);
    // Whether a dive has a profile is known from the member dives, so their ids are gathered here
    // to choose the icon of each moment below.
    QSet<QString> profiled;
    for (const DiveListItem &d : std::as_const(m_members))
        if (d.hasProfile) profiled.insert(d.id);
    QList<QVariantMap> rows;
    // Kept as a member because focusMoment() reads it later, so it has to be set before changed()
    // goes out.
    m_selectedMoments = m_days.isEmpty() ? QList<TripMoment>() : byDay[std::clamp(m_selectedDay, 0, int(m_days.size()) - 1)];
    for (const TripMoment &m : std::as_const(m_selectedMoments)) {
        // The same fallback as in tripMembers(), so the id matches the member's row and is also
        // the one offered for detaching.
        const QString diveId = m.diveId.value_or(m.id);
        QString icon = QStringLiteral("sun");
        if (!m.isSurface()) icon = profiled.contains(diveId) ? QStringLiteral("chart") : QStringLiteral("diver");
        rows << QVariantMap{{QStringLiteral("momentId"), m.id},
                            {QStringLiteral("kind"), m.kind},
                            {QStringLiteral("title"), tripMomentTitle(m)},
                            {QStringLiteral("subtitle"), tripMomentSubtitle(m)},
                            {QStringLiteral("icon"), icon},
                            {QStringLiteral("mediaId"), tripCoverMediaId(m.coverUrl).value_or(QString())},
                            {QStringLiteral("canDetach"), m.kind == QLatin1String("dive") && !m_readOnly},
                            {QStringLiteral("detachId"), diveId}};
    }
    m_momentModel->setRows(rows);
    QList<QVariantMap> viewers;
    for (const TripViewer &v : m_viewers)
        viewers << QVariantMap{{QStringLiteral("userId"), v.userId}, {QStringLiteral("name"), v.name}};
    m_viewerModel->setRows(viewers);
    // Unchanged pins stay the same list, which the map takes without reading them again.
    TripMapPins pins =
        buildMapPins(m_days.isEmpty() ? QDate() : m_days.value(std::clamp(m_selectedDay, 0, int(m_days.size()) - 1)));
    if (pins != m_mapPins) m_mapPins = std::move(pins);
    // Comes last, so that a listener reads rows, selected moments and pins that belong together.
    Q_EMIT changed();
}

QCoro::Task<> TripDossierPageState::reload() {
    co_await load();
}

// The journal is awaited here, while the catalogue entry and the sharing state run as detached
// tasks on lanes of their own. A slow answer to one does not hold back the others, and each shows
// its result through rebuild().
QCoro::Task<> TripDossierPageState::load() {
    const auto t = token();
    if (!t) {
        m_loading = false;
        setErrorText(l10n::t("notSignedIn"));
        rebuild();
        co_return;
    }
    // The newest load wins: one that answers after a later one began is dropped.
    const Ticket ticket = beginLoad();
    m_loading = true;
    setErrorText(QString());
    // Lets the page see the loading flag and the cleared error; the rows of the previous load stay
    // until the answer is in.
    rebuild();
    runDetached(loadCatalog(*t), "trip dossier catalogue");
    // On a read-only trip the link and the viewers are not asked for.
    if (!m_readOnly) runDetached(loadShare(*t), "trip dossier sharing");
    QList<TripMoment> moments;
    try {
        moments = (co_await m_services.api->listTripMoments(*t, m_trip.id)).items;
    } catch (...) {
        // A journal that cannot be read shows empty, without a message.
    }
    // Checked before any member is written, since m_moments and m_loading belong to the newer load
    // by now.
    if (!ticket) co_return;
    try {
        takeMoments(std::move(moments));
        // An index past the end goes back to the first day. This has to come before rebuild(),
        // whose own rule would choose the last day.
        if (m_selectedDay >= m_days.size()) m_selectedDay = 0;
        m_loading = false;
        rebuild();
    } catch (...) {
        m_loading = false;
        showFailure(std::current_exception());
        rebuild();
    }
    maybeOpenInitialMoment();
}

QCoro::Task<> TripDossierPageState::loadCatalog(QString token) {
    QCoro::Task<QList<CatalogGroup>> listing = m_services.api->listCatalogGroups(token);
    // Quiet: a catalogue that cannot be read leaves the trip as it is.
    (void)co_await ScreenState::load<QList<CatalogGroup>>(m_catalogLane, std::move(listing),
                                                          [this](QList<CatalogGroup> groups) {
                                                              for (const CatalogGroup &g : groups) {
                                                                  // Both the id and the kind have to match; when no
                                                                  // group does, m_trip stays as it was.
                                                                  if (g.id != m_trip.id ||
                                                                      g.kind != QLatin1String("trip"))
                                                                      continue;
                                                                  // The flag from the listing is not taken over.
                                                                  // m_readOnly was set once from the flag the dossier
                                                                  // was opened with, and the two have to agree.
                                                                  const bool shared = m_trip.shared;
                                                                  m_trip = g;
                                                                  m_trip.shared = shared;
                                                                  rebuild();
                                                                  break;
                                                              }
                                                          });
}

QCoro::Task<> TripDossierPageState::loadShare(QString token) {
    const Ticket ticket = beginLoad(m_shareLane);
    std::optional<TripJournalLink> link;
    QList<TripViewer> viewers;
    // A QCoro task starts when it is called, so both requests are under way before the first is
    // awaited. Each has its own try, so a failed link does not cost the viewers.
    auto linkTask = m_services.api->getTripJournalLink(token, m_trip.id);
    auto viewersTask = m_services.api->listTripViewers(token, m_trip.id);
    try {
        link = co_await std::move(linkTask);
    } catch (...) {
    }
    try {
        viewers = co_await std::move(viewersTask);
    } catch (...) {
    }
    if (!ticket) co_return;
    // A request that failed arrives here absent or empty and replaces what was held before.
    m_link = link;
    m_viewers = viewers;
    rebuild();
}

void TripDossierPageState::maybeOpenInitialMoment() {
    if (m_initialHandled || !m_initialMomentId || m_initialMomentId->isEmpty()) return;
    // Set before the lookup, so the moment is tried once, found or not, and later loads do not
    // open it again.
    m_initialHandled = true;
    const auto moment = tripMomentById(m_moments, *m_initialMomentId);
    if (!moment) return;
    QPointer<TripDossierPageState> self(this);
    const TripMoment found = *moment;
    // Waits for the next turn of the event loop, so load() can finish before the moment opens and
    // perhaps starts a load of its own. The timer drops the call when the dossier is destroyed;
    // isClosed() covers one that is closed but still exists.
    QTimer::singleShot(0, this, [self, found] {
        if (self && !self->isClosed()) runDetached(self->runOpenMoment(found), "trip moment");
    });
}

void TripDossierPageState::selectDay(int index) {
    if (index < 0 || index >= m_days.size()) return;
    if (index != m_selectedDay) {
        m_selectedDay = index;
        rebuild();
    }
    // Goes out for the day already selected too, so choosing it again can reveal it without a
    // rebuild.
    Q_EMIT revealDay(index);
}

// Compares the moment's own id alone, unlike tripMomentById(), which also accepts the id of its
// dive.
void TripDossierPageState::openMoment(const QString &momentId) {
    for (const TripMoment &m : m_moments)
        if (m.id == momentId) {
            runDetached(runOpenMoment(m), "trip moment");
            return;
        }
}

// The moment comes by value, because a load during the wait may replace m_moments.
QCoro::Task<> TripDossierPageState::runOpenMoment(TripMoment moment) {
    if (!m_services.openMoment) co_return;
    QCoro::Task<bool> opening = m_services.openMoment(moment, m_trip);
    // whileOpen() gives an absent value when the dossier closed during the wait. A false answer
    // means that nothing changed there, so the journal is not read again.
    const std::optional<bool> changedThere = co_await whileOpen(std::move(opening));
    if (!changedThere || !*changedThere) co_return;
    co_await load();
}

// Loads before it looks, since the moment may be newer than the rows on the page. The id may be
// that of the moment or of its dive; one that is not found opens nothing.
QCoro::Task<> TripDossierPageState::focusFromNotice(QString momentId) {
    QCoro::Task<> loading = load();
    if (!co_await whileOpen(std::move(loading)) || momentId.isEmpty()) co_return;
    if (const auto m = tripMomentById(m_moments, momentId)) co_await runOpenMoment(*m);
}

// Takes a QPointer, so a dossier that has gone by the time this runs ends it here. After that
// focusFromNotice() watches for the closing itself.
QCoro::Task<> TripDossierPageState::focusOn(QPointer<TripDossierPageState> dossier, QString momentId) {
    if (!dossier || dossier->isClosed()) co_return;
    co_await dossier->focusFromNotice(std::move(momentId));
}

void TripDossierPageState::assign() {
    if (busy()) return;
    runDetached(runAssign(), "trip assign");
}

QCoro::Task<> TripDossierPageState::runAssign() {
    const auto t = token();
    if (!t || !m_services.pickDives) co_return;
    // Runs on the dives at hand and, if that gives nothing, again on the fetched list. A dive
    // filed under another trip is still a candidate; one filed under this trip is not.
    const auto candidatesOf = [this] {
        QList<DiveListItem> out;
        for (const DiveListItem &d : m_dives)
            if (!d.tripId || *d.tripId != m_trip.id) out << d;
        return out;
    };
    QList<DiveListItem> candidates = candidatesOf();
    if (candidates.isEmpty()) {
        DiveListQuery query;
        // One request with this limit; no further page is asked for.
        query.limit = 200;
        QCoro::Task<DiveListResult> listing = m_services.api->listDives(*t, query);
        std::function<void(DiveListResult)> take = [this](DiveListResult page) { takeDives(std::move(page.items)); };
        RunStyle style = snackStyle(false, "errDivesLoad");
        // Without a listing there is nothing to pick from, and the style has a failure shown as a
        // snack.
        if (!co_await act(std::move(listing), std::move(take), std::move(style))) co_return;
        candidates = candidatesOf();
    }
    if (candidates.isEmpty()) {
        snack(l10n::t("slideshowEmpty"));
        co_return;
    }
    QCoro::Task<std::optional<QStringList>> picking = m_services.pickDives(candidates);
    const std::optional<std::optional<QStringList>> picked = co_await whileOpen(std::move(picking));
    // Three ways to end up with nothing: the dossier closed (outer value absent), the picker gave
    // no answer (inner value absent), or no dive was ticked.
    if (!picked || !*picked || (*picked)->isEmpty()) co_return;
    const QStringList ids = **picked;
    QCoro::Task<> assigning = writeDiveLinks(*t, ids, true);
    // Left empty, as there is no result to take: writeDiveLinks() has already loaded the journal
    // again when it ends.
    std::function<void()> keep;
    RunStyle style = snackStyle(true, "errTripAssign");
    (void)co_await act(std::move(assigning), std::move(keep), std::move(style));
}

void TripDossierPageState::detach(const QString &diveId) {
    if (busy() || diveId.isEmpty() || !token()) return;
    runDetached(runDetach(diveId), "trip detach");
}

QCoro::Task<> TripDossierPageState::runDetach(QString diveId) {
    const auto t = token();
    if (!t) co_return;
    // A list of one, so that taking a dive out goes through the same write, notice and reload as
    // filing several.
    const QStringList ids{diveId};
    QCoro::Task<> detaching = writeDiveLinks(*t, ids, false);
    std::function<void()> keep;
    RunStyle style = snackStyle(true, "errTripAssign");
    (void)co_await act(std::move(detaching), std::move(keep), std::move(style));
}

// The reload runs inside the write's action, so the dossier stays busy until its journal
// shows the change and a second write cannot start on the old rows.
QCoro::Task<> TripDossierPageState::writeDiveLinks(QString token, QStringList ids, bool assign) {
    const Ticket ticket = beginAction();
    co_await tripWriteDiveLinks(m_services.api, token, m_trip.id, std::move(ids), assign,
                                m_services.diveTripLinksChanged);
    // The dossier may have closed while the write ran. The other screens have been told by then;
    // what is left concerns this page alone.
    if (!ticket) co_return;
    co_await load();
}

void TripDossierPageState::addSurface() {
    if (busy() || m_readOnly) return;
    TripSurfaceOpening opening;
    opening.trip = m_trip;
    // The editor opens at the start of the selected day and at the place of that day's first
    // located moment. An empty journal gives it neither.
    if (!m_days.isEmpty()) {
        opening.initialWhen = m_days.value(std::clamp(m_selectedDay, 0, int(m_days.size()) - 1)).startOfDay();
        if (const auto m = focusMoment()) {
            opening.latitude = m->latitude;
            opening.longitude = m->longitude;
        }
    }
    runDetached(runAddSurface(std::move(opening)), "trip surface");
}

QCoro::Task<> TripDossierPageState::runAddSurface(TripSurfaceOpening opening) {
    if (!m_services.openSurfaceEditor) co_return;
    QCoro::Task<std::optional<TripMoment>> editing = m_services.openSurfaceEditor(std::move(opening));
    const std::optional<std::optional<TripMoment>> saved = co_await whileOpen(std::move(editing));
    if (!saved || !*saved) co_return;
    // The saved moment is not put into the list by hand: the load brings it in and works out the
    // days and members again.
    co_await load();
}

void TripDossierPageState::edit() {
    runDetached(runEdit(), "trip edit");
}

QCoro::Task<> TripDossierPageState::runEdit() {
    if (!canEdit()) co_return;
    QCoro::Task<bool> editing = m_services.editTrip(m_trip);
    const std::optional<bool> saved = co_await whileOpen(std::move(editing));
    if (!saved || !*saved) co_return;
    // m_trip is not changed here; the edited entry arrives through loadCatalog(), which load()
    // starts.
    co_await load();
}

void TripDossierPageState::openSlideshow() {
    if (!slideshowEnabled() || !m_services.openSlideshow) return;
    runDetached(m_services.openSlideshow(m_trip.id, m_trip.name), "trip slideshow");
}

// Turns to the first viewer in the order the service gave them; chatWith() is the way to reach a
// particular one.
void TripDossierPageState::talk() {
    if (m_viewers.isEmpty()) {
        snack(l10n::t("tripTalkNeedBuddy"));
        return;
    }
    runDetached(runChat(m_viewers.first()), "trip chat");
}

void TripDossierPageState::chatWith(const QString &userId) {
    for (const TripViewer &v : m_viewers)
        if (v.userId == userId) {
            runDetached(runChat(v), "trip chat");
            return;
        }
}

// The viewer's own chat link is used first, and the accepted links are searched only without one.
// A listing that fails comes back empty, so it ends in the same message as a buddy without a link.
QCoro::Task<> TripDossierPageState::runChat(TripViewer viewer) {
    QString link = viewer.chatLinkId.value_or(QString());
    if (link.isEmpty()) {
        if (const auto t = token()) {
            QCoro::Task<QList<BuddyLinkItem>> listing = tripAcceptedLinks(m_services.api, *t);
            const std::optional<QList<BuddyLinkItem>> links = co_await whileOpen(std::move(listing));
            if (!links) co_return;
            for (const BuddyLinkItem &l : *links)
                if (l.peerUserId == viewer.userId && !l.id.isEmpty()) {
                    link = l.id;
                    break;
                }
        }
    }
    if (link.isEmpty() || !m_services.openChat) {
        snack(l10n::t("tripTalkNeedChat"));
        co_return;
    }
    // Nothing of the dossier is used after this wait, so it needs no whileOpen().
    co_await m_services.openChat(link, viewer.name, viewer.userId);
}

void TripDossierPageState::mintShare() {
    if (busy() || !token()) return;
    runDetached(runMint(), "trip share mint");
}

// Makes an action report its failure as a snack, with the text chosen by the key. showsBusy is
// true for filing dives, taking them out and minting a link, and false for the other actions here.
ScreenState::RunStyle TripDossierPageState::snackStyle(bool showsBusy, const char *failureKey) {
    RunStyle style;
    style.showsBusy = showsBusy;
    style.failureKey = failureKey;
    // Called only while the dossier is open.
    style.failed = [this](const QString &text) { snack(text); };
    return style;
}

// Needs a token: mintShare() checks for one first, and a QCoro task runs at once up to its first
// wait, so nothing comes between the check and the use.
QCoro::Task<> TripDossierPageState::runMint() {
    // Captures nothing, because the captures of a coroutine lambda live in the lambda object and
    // not in the coroutine's frame. Passed as parameters, the values last as long as the call,
    // even if this function's frame goes first.
    auto minting = [](HttpPelarvindeApi *api, QString token, QString trip) -> QCoro::Task<TripJournalLink> {
        co_return co_await api->mintTripJournalLink(token, trip);
    };
    QCoro::Task<TripJournalLink> task = minting(m_services.api, *token(), m_trip.id);
    std::function<void(TripJournalLink)> take = [this](TripJournalLink link) {
        // The answer holds the new link, so no load is needed. A new link also ends the revoked
        // state, and one rebuild() shows both.
        m_link = link;
        m_revokedHere = false;
        rebuild();
    };
    RunStyle style = snackStyle(true, "errTripShareMint");
    (void)co_await act(std::move(task), std::move(take), std::move(style));
}

void TripDossierPageState::revokeShare() {
    if (!token()) return;
    runDetached(runRevoke(), "trip share revoke");
}

QCoro::Task<> TripDossierPageState::runRevoke() {
    // Parameters and no captures, for the same reason as in runMint().
    auto revoking = [](HttpPelarvindeApi *api, QString token, QString trip) -> QCoro::Task<> {
        co_await api->revokeTripJournalLink(token, trip);
    };
    QCoro::Task<> task = revoking(m_services.api, *token(), m_trip.id);
    std::function<void()> take = [this] {
        // An empty link takes the place of the old one without asking the service again.
        // m_revokedHere stays set until dismissRevoked() or a newly minted link clears it.
        m_link = TripJournalLink{};
        m_revokedHere = true;
        rebuild();
        snack(l10n::t("tripShareRevoked"));
    };
    RunStyle style = snackStyle(false, "errTripShareRevoke");
    (void)co_await act(std::move(task), std::move(take), std::move(style));
}

void TripDossierPageState::dismissRevoked() {
    m_revokedHere = false;
    rebuild();
}

void TripDossierPageState::copyShare() {
    if (linkUrl().isEmpty()) return;
    if (m_services.copyText) m_services.copyText(linkUrl());
    snack(l10n::t("copied"));
}

void TripDossierPageState::nativeShare() {
    if (linkUrl().isEmpty()) return;
    // Runs on its own and does not hold back the sheet. It goes out before the sheet is answered,
    // so it tells that sharing was begun, not that it was completed.
    if (const auto t = token()) runDetached(m_services.api->markTripJournalShared(*t, m_trip.id), "trip shared mark");
    if (m_services.shareText) runDetached(runShare(linkUrl()), "trip share sheet");
}

QCoro::Task<> TripDossierPageState::runShare(QString url) {
    QCoro::Task<QString> sharing = m_services.shareText(std::move(url));
    std::function<void(QString)> take = [this](QString said) {
        // The answer is a text to show; an empty one means there is nothing to say.
        if (!said.isEmpty()) snack(said);
    };
    RunStyle style = snackStyle(false, "errShareFail");
    (void)co_await act(std::move(sharing), std::move(take), std::move(style));
}

// Merges two sources into one pick per user. The accepted links come first and give user, name and
// link id; a fiche for the same user then replaces the pick, so the fiche's name wins and the link
// id is kept. A fiche without an accepted link adds nobody.
QCoro::Task<QList<TripBuddyPick>> TripDossierPageState::acceptedBuddies(QString token) {
    HttpPelarvindeApi *api = m_services.api;
    QList<TripBuddyPick> picks;
    // Replaces a pick in its place, so the order of the links is kept and no user appears twice.
    const auto put = [&picks](TripBuddyPick pick) {
        for (TripBuddyPick &p : picks)
            if (p.userId == pick.userId) {
                p = std::move(pick);
                return;
            }
        picks << std::move(pick);
    };
    // The dossier may close, and go, during the first wait: then nothing more is asked.
    QCoro::Task<QList<BuddyLinkItem>> listing = tripAcceptedLinks(api, token);
    const std::optional<QList<BuddyLinkItem>> links = co_await whileOpen(std::move(listing));
    if (!links) co_return picks;
    for (const BuddyLinkItem &l : *links)
        if (!l.peerUserId.isEmpty()) {
            TripBuddyPick pick;
            pick.userId = l.peerUserId;
            pick.name = l.peerDisplayName;
            pick.linkId = l.id;
            put(pick);
        }
    // From this wait on only locals and parameters are used, which is why api was copied from
    // m_services at the start: the dossier may be gone when the answer comes.
    const QList<BuddyFiche> fiches = co_await tripBuddyFiches(api, token);
    for (const BuddyFiche &b : fiches) {
        if (!b.linkedUserId || b.linkedUserId->isEmpty()) continue;
        std::optional<QString> link;
        for (const TripBuddyPick &p : picks)
            if (p.userId == *b.linkedUserId) link = p.linkId;
        // Only a buddy whose link was accepted may view the trip; the service refuses others.
        if (!link) continue;
        TripBuddyPick pick;
        pick.userId = *b.linkedUserId;
        pick.name = b.name;
        pick.linkId = link;
        put(pick);
    }
    co_return picks;
}

void TripDossierPageState::addBuddyViewer() {
    if (busy() || !token()) return;
    runDetached(runAddViewer(), "trip viewer add");
}

QCoro::Task<> TripDossierPageState::runAddViewer() {
    const QString t = *token();
    QCoro::Task<QList<TripBuddyPick>> gathering = acceptedBuddies(t);
    const std::optional<QList<TripBuddyPick>> all = co_await whileOpen(std::move(gathering));
    if (!all) co_return;
    QList<TripBuddyPick> candidates;
    // Compared with m_viewers as it stands after the wait, so a viewer who was loaded meanwhile is
    // left out too.
    for (const TripBuddyPick &p : *all)
        if (std::none_of(m_viewers.begin(), m_viewers.end(), [&](const TripViewer &v) { return v.userId == p.userId; }))
            candidates << p;
    if (candidates.isEmpty()) {
        snack(l10n::t("tripShareNoBuddies"));
        co_return;
    }
    if (!m_services.pickBuddy) co_return;
    QCoro::Task<std::optional<TripBuddyPick>> picking = m_services.pickBuddy(candidates);
    const std::optional<std::optional<TripBuddyPick>> picked = co_await whileOpen(std::move(picking));
    if (!picked || !*picked) co_return;
    const TripBuddyPick chosen = **picked;
    auto adding = [](HttpPelarvindeApi *api, QString token, QString trip, QString user) -> QCoro::Task<TripViewer> {
        co_return co_await api->addTripViewer(token, trip, user);
    };
    QCoro::Task<TripViewer> task = adding(m_services.api, t, m_trip.id, chosen.userId);
    std::function<void(TripViewer)> keep;
    RunStyle style = snackStyle(false, "errTripShareBuddy");
    if (!co_await act(std::move(task), std::move(keep), std::move(style))) co_return;
    // The new viewer is not added to the rows by hand; loadShare(), started by this load, brings
    // the list from the service.
    co_await load();
}

void TripDossierPageState::removeViewer(const QString &userId) {
    if (!token()) return;
    runDetached(runRemoveViewer(userId), "trip viewer remove");
}

QCoro::Task<> TripDossierPageState::runRemoveViewer(QString userId) {
    auto removing = [](HttpPelarvindeApi *api, QString token, QString trip, QString user) -> QCoro::Task<> {
        co_await api->removeTripViewer(token, trip, user);
    };
    QCoro::Task<> task = removing(m_services.api, *token(), m_trip.id, userId);
    std::function<void()> keep;
    RunStyle style = snackStyle(false, "errTripShareBuddy");
    // The row stays until the service has taken the removal; the load then brings the shorter
    // list.
    if (!co_await act(std::move(task), std::move(keep), std::move(style))) co_return;
    co_await load();
}

void TripDossierPageState::inviteBuddy() {
    if (busy() || !token()) return;
    runDetached(runInvite(), "trip invite");
}

QCoro::Task<> TripDossierPageState::runInvite() {
    if (!m_services.askInviteEmail) co_return;
    QCoro::Task<QString> asking = m_services.askInviteEmail();
    const std::optional<QString> typed = co_await whileOpen(std::move(asking));
    // The session may have ended while the address was being typed, so the token is checked again
    // before it is used below.
    if (!typed || typed->trimmed().isEmpty() || !token()) co_return;
    const QString email = typed->trimmed();
    auto inviting = [](HttpPelarvindeApi *api, QString token, QString email) -> QCoro::Task<> {
        co_await api->inviteBuddy(token, email);
    };
    QCoro::Task<> task = inviting(m_services.api, *token(), email);
    // The call gives back no result to tell cases apart, so the message is the same for each
    // invitation the service takes.
    std::function<void()> take = [this] { snack(l10n::t("inviteSentIfKnown")); };
    RunStyle style = snackStyle(false, "errInviteSend");
    (void)co_await act(std::move(task), std::move(take), std::move(style));
}

void TripDossierPageState::showBuddyQr() {
    if (busy() || !m_services.showBuddyQr) return;
    runDetached(m_services.showBuddyQr(), "trip buddy qr");
}
