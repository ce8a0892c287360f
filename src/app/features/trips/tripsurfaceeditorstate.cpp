/*
 * Drives the editor for a surface moment of a trip: its time, texts, position and photos. The
 * constructor seeds the fields from the opening, and rebuild() turns the photo lists into rows for
 * two models. A save first creates or patches the moment, because uploads need its id, then sends
 * the fresh photos one by one; those that fail stay in the list for another try. m_saving keeps a
 * save and a photo delete apart, and saveEnded reports the end of either, even when the page has
 * closed. Both hold a QPointer to notice that the object is gone.
 */
#include "features/trips/tripsurfaceeditorstate.h"

#include "api/catalogwrites.h"
#include "api/connectivityfailure.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "data/coordinates.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "root/keyedlistmodel.h"
#include "widgets/navigator/navigatorroute.h"
#include "widgets/pickers/datetimepick.h"

namespace {

// Keeps the first item of each id in the given order: a, b, a becomes a, b. The model of existing
// photos is keyed by mediaId, so a repeated id would give two rows the same key.
QList<DiveMediaItem> surfaceDistinctById(const QList<DiveMediaItem> &items) {
    QSet<QString> seen;
    QList<DiveMediaItem> out;
    for (const DiveMediaItem &m : items)
        if (!seen.contains(m.id)) {
            seen.insert(m.id);
            out << m;
        }
    return out;
}

// A task that ends at once, for when a batch must be handed a task but the editor no longer
// exists.
QCoro::Task<> surfaceNothingToUpload() {
    co_return;
}

// The total is the number of photos the batch started with, not the number left: one failure among
// three gives failed 1 and total 3.
QString surfaceSomeFailedText(int failed, qsizetype total) {
    return l10n::t("uploadSomeFailed",
                   {{QStringLiteral("failed"), QString::number(failed)}, {QStringLiteral("total"), QString::number(total)}});
}

// Five decimals and a decimal point in any locale, which leaves the comma free to part the two
// numbers: 59.3293 becomes "59.32930".
QString surfaceCoord(double value) {
    return QString::number(value, 'f', 5);
}

} // namespace

TripSurfaceEditorState::TripSurfaceEditorState(TripServices services, TripSurfaceOpening opening,
                                               TripSurfaceHooks hooks, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_opening(std::move(opening))
    , m_hooks(std::move(hooks))
    , m_existingModel(new KeyedListModel("mediaId", {"mediaId", "contentType", "bytes"}, this))
    , m_freshModel(new KeyedListModel("key", {"key", "index", "bytes", "name", "uploading", "failed", "errorLine"},
                                      this)) {
    setFailureKey("errTripMomentSave");
    const auto &existing = m_opening.existing;
    // The moment's own time wins, then the suggested time turned into local time, then now. These
    // are stored as they come; only setWhen() cuts the seconds off.
    if (existing)
        m_when = QDateTime::fromMSecsSinceEpoch(existing->occurredAt.msecs());
    else if (m_opening.initialWhen)
        m_when = m_opening.initialWhen->toLocalTime();
    else
        m_when = QDateTime::currentDateTime();
    m_latitude = existing && existing->latitude ? existing->latitude : m_opening.latitude;
    m_longitude = existing && existing->longitude ? existing->longitude : m_opening.longitude;
    // A position is both numbers or neither, so a latitude without a longitude is dropped. That
    // lets writeMoment() judge by the latitude alone.
    if (!m_latitude || !m_longitude) {
        m_latitude.reset();
        m_longitude.reset();
    }
    if (existing) {
        m_title = existing->title;
        m_body = existing->body;
    }
}

TripSurfaceEditorState::~TripSurfaceEditorState() {
    // Withdraws a pending wait for the network. The function is tested as well as its holder,
    // since calling an empty one would fail.
    if (m_resumeCancel && *m_resumeCancel) (*m_resumeCancel)();
}

void TripSurfaceEditorState::start() {
    rebuild();
    if (m_opening.existing) runDetached(loadExisting(), "trip surface media");
}

// No session function, no token and an empty token all come back as nullopt, so callers need a
// single test.
std::optional<QString> TripSurfaceEditorState::token() const {
    if (!m_services.session) return std::nullopt;
    const auto t = m_services.session().accessToken;
    if (!t || t->isEmpty()) return std::nullopt;
    return t;
}

// Unchanged text returns early, so a text field bound in both directions does not set off a loop
// of signals. The texts are in neither model, hence no rebuild().
void TripSurfaceEditorState::setTitle(const QString &text) {
    if (text == m_title) return;
    m_title = text;
    Q_EMIT changed();
}

void TripSurfaceEditorState::setBody(const QString &text) {
    if (text == m_body) return;
    m_body = text;
    Q_EMIT changed();
}

// Cuts the time to whole minutes: 14:05:37 becomes 14:05:00. An invalid time leaves m_when as it
// was.
void TripSurfaceEditorState::setWhen(const QDateTime &when) {
    if (!when.isValid()) return;
    m_when = QDateTime(when.date(), QTime(when.time().hour(), when.time().minute()));
    rebuild();
}

void TripSurfaceEditorState::pickWhen() {
    if (m_pickingWhen) return;
    runDetached(runPickWhen(), "a moment's time");
}

QCoro::Task<> TripSurfaceEditorState::runPickWhen() {
    // The ticket outlasts the wait for the dialogs. The picker asks it whether it may still show,
    // and it is tested again below before a member is touched.
    const Ticket ticket = beginAction();
    m_pickingWhen = true;
    DateTimePickRequest request;
    request.current = m_when;
    request.first = QDate(1990, 1, 1);
    request.last = QDateTime::currentDateTime().addDays(14).date();
    request.title = l10n::t("tripMomentWhen");
    request.keyPrefix = QStringLiteral("trip-surface-when");
    std::function<bool()> shown = [ticket] { return ticket.alive(); };
    const std::optional<QDateTime> picked = co_await pickDateThenTime(std::move(request), DateTimePickers(), std::move(shown));
    if (!ticket) co_return;
    m_pickingWhen = false;
    if (picked) setWhen(*picked);
}

QString TripSurfaceEditorState::whenText() const {
    return formatDate(m_when) + QLatin1Char(' ') + m_when.toString(QStringLiteral("HH:mm"));
}

QString TripSurfaceEditorState::positionText() const {
    return hasPosition() ? coordsFieldText() : l10n::t("tripMomentNoPosition");
}

QString TripSurfaceEditorState::coordsFieldText() const {
    return hasPosition() ? surfaceCoord(*m_latitude) + QStringLiteral(", ") + surfaceCoord(*m_longitude) : QString();
}

// Has to run after a change to the photo lists, their errors or m_uploading, since the models hold
// copies. A fresh row's key is its place, not the photo's identity: when row "0" is removed, the
// old row "1" becomes "0".
void TripSurfaceEditorState::rebuild() {
    QList<QVariantMap> existing;
    for (const DiveMediaItem &m : m_existing)
        existing << QVariantMap{{QStringLiteral("mediaId"), m.id},
                                {QStringLiteral("contentType"), m.contentType},
                                {QStringLiteral("bytes"), m.previewBytes ? QVariant(*m.previewBytes) : QVariant()}};
    m_existingModel->setRows(existing);
    QList<QVariantMap> fresh;
    for (int i = 0; i < m_fresh.size(); ++i) {
        // An empty string means that the photo has not failed.
        const QString error = m_freshErrors.value(i);
        fresh << QVariantMap{{QStringLiteral("key"), QString::number(i)},
                             {QStringLiteral("index"), i},
                             {QStringLiteral("bytes"), m_fresh[i].bytes},
                             {QStringLiteral("name"), m_fresh[i].name},
                             {QStringLiteral("uploading"), i == m_uploading},
                             {QStringLiteral("failed"), !error.isEmpty()},
                             {QStringLiteral("errorLine"),
                              error.isEmpty() ? QString() : m_fresh[i].name + QStringLiteral(": ") + error}};
    }
    m_freshModel->setRows(fresh);
    Q_EMIT changed();
}

void TripSurfaceEditorState::takeExisting(const QList<DiveMediaItem> &items) {
    m_existing = surfaceDistinctById(items);
    for (const DiveMediaItem &m : items)
        m_knownIds.insert(m.id);
}

// Needs m_opening.existing, which start() checks before calling. Without a token the list simply
// stays empty.
QCoro::Task<> TripSurfaceEditorState::loadExisting() {
    const auto t = token();
    if (!t) co_return;
    QCoro::Task<QList<DiveMediaItem>> listing =
        m_services.api->listEntityMedia(*t, m_opening.existing->id, QStringLiteral("trip_moment"));
    std::function<void(QList<DiveMediaItem>)> take = [this](QList<DiveMediaItem> items) {
        takeExisting(items);
        rebuild();
    };
    // Not the editor's busy: the moment can be edited while its photos come.
    RunStyle style{false, "errMediaLoad", {}};
    (void)co_await act(std::move(listing), std::move(take), std::move(style));
}

// GPS, map and typed coordinates all end here. It also takes back an earlier clearPosition(), so
// the next patch sends the new numbers and does not ask for the position to be cleared.
void TripSurfaceEditorState::setPosition(double latitude, double longitude) {
    m_latitude = latitude;
    m_longitude = longitude;
    m_positionCleared = false;
    m_gpsError.clear();
    rebuild();
}

// The flag records that the position was removed on purpose. An empty latitude alone would look
// the same as a moment that never had one.
void TripSurfaceEditorState::clearPosition() {
    if (m_saving) return;
    m_latitude.reset();
    m_longitude.reset();
    m_positionCleared = true;
    m_gpsError.clear();
    rebuild();
}

void TripSurfaceEditorState::useGps() {
    if (m_locating || m_saving || !m_hooks.currentPosition) return;
    runDetached(runGps(), "trip surface gps");
}

QCoro::Task<> TripSurfaceEditorState::runGps() {
    m_locating = true;
    m_gpsError.clear();
    rebuild();
    using Position = std::optional<std::pair<double, double>>;
    QCoro::Task<Position> locating = m_hooks.currentPosition();
    // Serves both outcomes: act() gets it for the result, and the failure handler below calls it
    // with nullopt. Either way m_locating is cleared, so the button works again.
    std::function<void(Position)> located = [this](Position at) {
        m_locating = false;
        if (at) {
            setPosition(at->first, at->second);
            return;
        }
        m_gpsError = l10n::t("tripMomentGpsFailed");
        rebuild();
    };
    // Whatever keeps the position away, the position's own line says the same.
    RunStyle style{false, nullptr, [located](const QString &) { located(std::nullopt); }};
    (void)co_await act(std::move(locating), located, std::move(style));
}

void TripSurfaceEditorState::pickOnMap() {
    if (m_mapPicking || m_saving || !m_hooks.pickOnMap) return;
    runDetached(runMapPick(), "trip surface map");
}

QCoro::Task<> TripSurfaceEditorState::runMapPick() {
    m_mapPicking = true;
    const bool placed = hasPosition();
    const auto lat = m_latitude ? m_latitude : m_opening.latitude;
    const auto lon = m_longitude ? m_longitude : m_opening.longitude;
    // With a position set the map opens at zoom 15; with only the opening's latitude to go by, at
    // 10; with neither, at 2 around latitude 20, longitude 0.
    const int zoom = placed ? 15 : lat ? 10 : 2;
    QCoro::Task<std::optional<std::pair<double, double>>> picking =
        m_hooks.pickOnMap(placed, zoom, lat.value_or(20), lon.value_or(0));
    // There are two layers of optional. An empty outer one ends the coroutine without touching a
    // member; an empty inner one means that the map closed without a choice, and the position
    // stays.
    const auto picked = co_await whileOpen(std::move(picking));
    if (!picked) co_return;
    m_mapPicking = false;
    if (*picked) setPosition((*picked)->first, (*picked)->second);
}

// Returns the error to show, or an empty string when the position was taken. The limits themselves
// pass: latitude 90 is accepted, 91 is refused and changes nothing.
QString TripSurfaceEditorState::submitCoordinates(const QString &text) {
    const auto pair = parseLatLonPair(text);
    if (!pair || std::abs(pair->latitude) > 90 || std::abs(pair->longitude) > 180)
        return l10n::t("tripMomentCoordsInvalid");
    setPosition(pair->latitude, pair->longitude);
    return QString();
}

void TripSurfaceEditorState::pickPhotos() {
    if (m_picking || m_saving || !canAddPhoto() || !m_hooks.pickPhotos) return;
    runDetached(runPick(), "trip surface pick");
}

QCoro::Task<> TripSurfaceEditorState::runPick() {
    m_picking = true;
    QCoro::Task<QList<PickedImageFile>> picking = m_hooks.pickPhotos(photoLimit - photoCount());
    std::function<void(QList<PickedImageFile>)> take = [this](QList<PickedImageFile> files) {
        m_picking = false;
        addPicked(std::move(files));
    };
    // A dialog that failed says so in the editor's failure line, which a pick otherwise
    // leaves as it was; the photos can be picked again.
    RunStyle inLine{false, "errorLoginFailed", [this](const QString &text) { setErrorText(text); }};
    inLine.afterFailure = [this] { m_picking = false; };
    (void)co_await act(std::move(picking), std::move(take), std::move(inLine));
}

void TripSurfaceEditorState::addPicked(QList<PickedImageFile> files) {
    // Counted again here, because the number of files handed over need not respect the number
    // asked for. With room for two, the first two of four files are kept and the rest dropped.
    const int room = photoLimit - photoCount();
    for (int i = 0; i < files.size() && i < room; ++i) {
        m_fresh << files[i];
        m_freshErrors << QString();
        m_freshOffline << false;
    }
    rebuild();
}

// The photo, its error and its offline mark sit at the same index in three lists, so they must be
// removed together. Refused during a save, when uploadAll() is working on these lists.
void TripSurfaceEditorState::removeFresh(int index) {
    if (m_saving || index < 0 || index >= m_fresh.size()) return;
    m_fresh.removeAt(index);
    m_freshErrors.removeAt(index);
    m_freshOffline.removeAt(index);
    rebuild();
}

void TripSurfaceEditorState::removeExisting(const QString &mediaId) {
    if (m_saving || !token()) return;
    runDetached(runRemoveExisting(mediaId), "trip surface media delete");
}

// Takes m_saving for the length of the delete, so neither a save nor a second delete can start
// meanwhile.
QCoro::Task<> TripSurfaceEditorState::runRemoveExisting(QString mediaId) {
    QPointer<TripSurfaceEditorState> self(this);
    m_saving = true;
    rebuild();
    // Carried out of the try block so that success and failure share one ending, which releases
    // m_saving and emits saveEnded.
    std::exception_ptr failure;
    try {
        const QString signedIn = token().value_or(QString());
        co_await m_services.api->deleteMedia(signedIn, mediaId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    m_saving = false;
    // The page may have closed meanwhile: its opener waits for the write to end.
    if (!isClosed()) {
        // The photo leaves the list only after the service has deleted it; on failure it stays and
        // can be tried again.
        if (failure)
            showFailure(failure, "errMediaDelete");
        else
            m_existing.removeIf([&](const DiveMediaItem &m) { return m.id == mediaId; });
        rebuild();
    }
    Q_EMIT saveEnded();
}

void TripSurfaceEditorState::save() {
    if (m_saving || !token()) return;
    runDetached(runSave(), "trip surface save");
}

// Patches the moment that was opened or, failing that, the one an earlier save of this editor
// created; with neither it creates one. So when the first save creates the moment but a photo
// fails, the second save patches it and makes no twin.
QCoro::Task<TripMoment> TripSurfaceEditorState::writeMoment(QString token) {
    SurfaceMomentFields fields;
    fields.title = m_title.trimmed();
    fields.body = m_body.trimmed();
    fields.occurredAt = Instant::fromDateTime(m_when);
    fields.latitude = m_latitude;
    fields.longitude = m_longitude;
    const std::optional<QString> id = m_opening.existing ? std::optional<QString>(m_opening.existing->id) : m_createdId;
    HttpPelarvindeApi *api = m_services.api;
    const QString trip = m_opening.trip.id;
    if (!id) co_return co_await api->createSurfaceMoment(token, trip, fields);
    // Asks for clearing only if the position was removed and none has been set since.
    const bool clear = m_positionCleared && !m_latitude;
    co_return co_await api->patchSurfaceMoment(token, trip, *id, fields, clear);
}

// False when the listing failed or the page closed meanwhile, and then the lists are untouched. On
// true the existing photos have been replaced by what the service holds; the fresh ones are kept.
QCoro::Task<bool> TripSurfaceEditorState::reconcile(QString token, QString momentId) {
    QPointer<TripSurfaceEditorState> self(this);
    QList<DiveMediaItem> items;
    try {
        items = co_await m_services.api->listEntityMedia(token, momentId, QStringLiteral("trip_moment"));
    } catch (...) {
        co_return false;
    }
    if (!self || isClosed()) co_return false;
    // What the service holds shows at once. A photo in doubt is not taken for one of these
    // by its size: it is sent again, and the upload's key makes a repeat land once.
    takeExisting(items);
    rebuild();
    co_return true;
}

// Walks through its own copy of the photos while m_fresh shrinks. A failure is noted on its photo
// and the loop goes on: if B fails among A, B and C, then A and C leave the list and B remains
// with its error.
QCoro::Task<> TripSurfaceEditorState::uploadAll(QString token, QString momentId, QList<PickedImageFile> snapshot) {
    QPointer<TripSurfaceEditorState> self(this);
    for (const PickedImageFile &photo : snapshot) {
        if (!self || isClosed()) co_return;
        // Looks the place up anew on each call, since indexes shift: once A is removed, B moves
        // from 1 to 0. It gives -1 for a photo no longer in the list, hence the checks below.
        const auto indexOf = [this, &photo] { return int(m_fresh.indexOf(photo)); };
        m_uploading = indexOf();
        rebuild();
        try {
            MediaUploadOptions options;
            const QString id = co_await m_services.api->uploadEntityMedia(token, photo.bytes, photo.contentType, momentId,
                                                                          QStringLiteral("trip_moment"), photo.name,
                                                                          options);
            if (!self) co_return;
            if (!id.isEmpty()) m_knownIds.insert(id);
            const int at = indexOf();
            if (at >= 0) {
                m_fresh.removeAt(at);
                m_freshErrors.removeAt(at);
                m_freshOffline.removeAt(at);
            }
        } catch (...) {
            if (!self) co_return;
            const std::exception_ptr failure = std::current_exception();
            const int at = indexOf();
            if (at >= 0) {
                m_freshErrors[at] = describeFailure(failure, "errPhotoUpload");
                const bool offline = isUploadOffline(failure);
                // Offline is noted twice: on the photo, and in m_offlineUpload for the batch,
                // which runSave() reads to decide whether to wait for the network.
                m_freshOffline[at] = offline;
                if (offline) m_offlineUpload = true;
            }
        }
        // Matches no index, so no row shows as uploading.
        m_uploading = -1;
        rebuild();
    }
}

// Relies on save() having found a token, as it dereferences one at once. m_saving is set before
// the first wait, so a second save() is turned away.
QCoro::Task<> TripSurfaceEditorState::runSave() {
    const QString t = *token();
    QPointer<TripSurfaceEditorState> self(this);
    m_saving = true;
    setErrorText(QString());
    rebuild();
    std::exception_ptr failure;
    try {
        const TripMoment moment = co_await writeMoment(t);
        if (!self) co_return;
        m_savedMoment = moment;
        // Kept before any upload starts, so a failure further on leaves the next save something to
        // patch.
        if (!m_opening.existing) m_createdId = moment.id;
        // Photos that failed offline may have arrived all the same, so the service's list is
        // fetched before they are sent again. If that fails, the throw leads to the catch below
        // and nothing is uploaded in this run.
        if (offlineCount() > 0 && !co_await reconcile(t, moment.id))
            throw ApiException(l10n::t("uploadOffline"), std::nullopt, QStringLiteral("offline"));
        if (!self) co_return;
        const QList<PickedImageFile> snapshot = m_fresh;
        // The errors are emptied and not removed, which keeps the three lists equally long. An
        // error found after the batch therefore comes from this run.
        for (QString &e : m_freshErrors)
            e.clear();
        m_offlineUpload = false;
        // Captures by value and holds a QPointer, so it depends on neither this frame nor a living
        // editor when the board calls it. uploadAll() takes its arguments by value too, so its
        // task does not need the lambda afterwards.
        auto sendAll = [self, t, id = moment.id, snapshot] {
            if (!self) return surfaceNothingToUpload();
            return self->uploadAll(t, id, snapshot);
        };
        if (!snapshot.isEmpty()) co_await mediaUploadBoard().runBatch(int(snapshot.size()), sendAll);
        if (!self) co_return;
        // On a closed page there is no error line to fill and no route to close; the lock is
        // released and the waiting opener told.
        if (isClosed()) {
            m_saving = false;
            Q_EMIT saveEnded();
            co_return;
        }
        const int failed = int(std::count_if(m_freshErrors.begin(), m_freshErrors.end(),
                                             [](const QString &e) { return !e.isEmpty(); }));
        if (failed > 0) {
            (void)co_await reconcile(t, moment.id);
            if (!self) co_return;
            // A new try is arranged only if at least one photo failed for being offline. After
            // other failures the photos stay until the next save.
            if (!isClosed() && m_offlineUpload) resumeWhenOnline();
            m_uploading = -1;
            m_saving = false;
            setErrorText(surfaceSomeFailedText(failed, snapshot.size()));
            rebuild();
            Q_EMIT saveEnded();
            co_return;
        }
        // The lock is released and saveEnded sent before the route closes with true.
        m_uploading = -1;
        m_saving = false;
        rebuild();
        Q_EMIT saveEnded();
        if (m_route && m_route->isActive()) m_route->close(QVariant(true));
        co_return;
    } catch (...) {
        // Reached when writing the moment fails or the listing above could not be had. Failed
        // photos do not come here, as uploadAll() catches them one by one.
        failure = std::current_exception();
    }
    if (!self) co_return;
    m_saving = false;
    m_uploading = -1;
    if (!isClosed()) {
        showFailure(failure, "errTripMomentSave");
        // Tests for both kinds of lost connection, since the failure may stem from the moment's
        // own write and not from an upload.
        if (isUploadOffline(failure) || isConnectivityFailure(failure)) resumeWhenOnline();
    }
    rebuild();
    Q_EMIT saveEnded();
}

// Keeps at most one wait: an earlier one is cancelled before the next is set up. Without the hook
// there is no automatic retry.
void TripSurfaceEditorState::resumeWhenOnline() {
    if (m_resumeCancel && *m_resumeCancel) (*m_resumeCancel)();
    m_resumeCancel.reset();
    if (!m_hooks.whenBackOnline) return;
    QPointer<TripSurfaceEditorState> self(this);
    m_resumeCancel = m_hooks.whenBackOnline([self] {
        if (!self) return;
        // The wait has been used up, so its cancel function is dropped before save() can arrange a
        // new one.
        self->m_resumeCancel.reset();
        // Saves again only if the page is open, no other write is running and a fresh photo is
        // left to send.
        if (!self->isClosed() && !self->m_saving && !self->m_fresh.isEmpty()) self->save();
    });
}
