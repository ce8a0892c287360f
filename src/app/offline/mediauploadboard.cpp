/*
 * Runs media uploads and publishes their shared progress, one row per file and the position in a
 * batch through change signals. trackUpload is the main path: it adds a row, races the upload
 * against a lost network in guardOffline, classifies a failure, settles the row and rethrows the
 * classified error to the caller. Two timers tidy up afterwards, the linger timer dropping done
 * rows and the clear timer the failed ones. runBatch only reserves places in the count; each
 * upload that starts takes one. The free functions at the end reach one application-wide board.
 */
#include "offline/mediauploadboard.h"

#include "api/errortexts.h"
#include "api/httptransport.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/connectivity.h"
#include "platform/platformservices.h"

#include <qcoro/qcorosignal.h>

namespace {

// The code "offline" is what the classification below looks for, so an error made here is
// recognised again and not replaced a second time.
std::exception_ptr offlineError() {
    return std::make_exception_ptr(
        ApiException(UiCopy::t(QStringLiteral("uploadOffline")), std::nullopt, QStringLiteral("offline")));
}

// The ApiException inside, if that is what the failure is.
std::optional<ApiException> apiFailure(const std::exception_ptr &error) {
    if (!error) return std::nullopt;
    try {
        // An exception_ptr can be examined only by throwing it again, so the rethrow serves to
        // copy an ApiException out of it.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Holds the upload (and the function that made it) until it ends, even after the race
// was lost; its late outcome, failure included, is then dropped.
QCoro::Task<> runInRace(std::shared_ptr<detail::UploadRace> race, std::function<QCoro::Task<>()> upload) {
    std::exception_ptr failure;
    try {
        co_await upload();
    } catch (...) {
        failure = std::current_exception();
    }
    race->end(failure);
}

} // namespace

// An empty optional leaves its field alone, so a percent can be replaced but not taken back to
// none this way.
MediaFileUpload MediaFileUpload::copyWith(const Changes &changes) const {
    MediaFileUpload copy = *this;
    if (changes.percent) copy.percent = changes.percent;
    if (changes.state) copy.state = *changes.state;
    if (changes.error) copy.error = *changes.error;
    return copy;
}

UploadFailureKind classifyUploadFailure(const std::exception_ptr &error) {
    if (const auto api = apiFailure(error)) {
        if (api->code == QLatin1String("offline")) return UploadFailureKind::offline;
        // With a status code the service did answer, so the message text is not consulted: 429 and
        // 503 give busy, 404 or 500 give other. Only without a status does the wording decide.
        if (const auto status = api->statusCode)
            return *status == 429 || *status == 503 ? UploadFailureKind::busy : UploadFailureKind::other;
        return readsAsTransientNetworkFailure(api->message) ? UploadFailureKind::offline
                                                            : UploadFailureKind::other;
    }
    // rethrow_exception must not get a null pointer, so a missing error is settled first.
    if (!error) return UploadFailureKind::other;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &) {
        // No answer at all, time-outs included.
        return UploadFailureKind::offline;
    } catch (const std::exception &e) {
        return readsAsTransientNetworkFailure(QString::fromUtf8(e.what())) ? UploadFailureKind::offline
                                                                           : UploadFailureKind::other;
    } catch (...) {
    }
    return UploadFailureKind::other;
}

bool isUploadOffline(const std::exception_ptr &error) {
    return classifyUploadFailure(error) == UploadFailureKind::offline;
}

UploadConnectivity platformUploadConnectivity() {
    UploadConnectivity hooks;
    hooks.onlineCheck = []() -> QCoro::Task<bool> { co_return platform::connectivity().anyInterfaceUp(); };
    hooks.changes = [](std::function<void(bool)> listener) -> UploadConnectivity::Cancel {
        platform::Connectivity &monitor = platform::connectivity();
        // Empty at first, so the first report passes whatever its value; after that only a flip
        // does: up, up, down reaches the listener as up, down. It sits behind a pointer because
        // the lambda's own captures are const.
        auto previous = std::make_shared<std::optional<bool>>();
        const int id = monitor.changed.add([listener = std::move(listener), previous](bool up) {
            if (*previous == up) return;
            *previous = up;
            listener(up);
        });
        // The cancel refers to the monitor and must not be called after the monitor is gone.
        return [&monitor, id] { monitor.changed.remove(id); };
    };
    return hooks;
}

MediaUploadBoard::MediaUploadBoard(Timings timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_linger(this, [this] { lingerEnded(); })
    , m_clear(this, [this] {
        // trackUpload stops the linger timer but not this one, so it can fire in the middle of a
        // new upload. The rows must stay then; the end of that upload schedules the tidying anew.
        if (m_active == 0) setRows({});
    }) {}

MediaUploadBoard::~MediaUploadBoard() {
    // A board that another one has replaced must not take its successor out.
    if (MediaUploadTracker::installed() == this) MediaUploadTracker::install(nullptr);
}

void MediaUploadBoard::setStatus(std::optional<MediaUploadStatus> status) {
    if (status == m_status) return;
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

// Signals on every call, equal rows included, unlike setStatus.
void MediaUploadBoard::setRows(QList<MediaFileUpload> rows) {
    m_rows = std::move(rows);
    Q_EMIT fileUploadsChanged();
}

void MediaUploadBoard::changeRow(qint64 id, const MediaFileUpload::Changes &changes) {
    // An id that has left the list changes no row, but the signal still goes out.
    QList<MediaFileUpload> rows = m_rows;
    for (MediaFileUpload &row : rows)
        if (row.id == id) row = row.copyWith(changes);
    setRows(std::move(rows));
}

QCoro::Task<QString> MediaUploadBoard::track(std::function<QCoro::Task<QString>()> upload, QString name) {
    return detail::trackedResult<QString>(this, std::move(upload), std::move(name));
}

QCoro::Task<> MediaUploadBoard::trackUpload(std::function<QCoro::Task<>()> upload, QString name) {
    ++m_active;
    // The board has one status for all uploads, so a new one resets percent and slow even while
    // another is running.
    setStatus(MediaUploadStatus{});
    // Starting within the linger time keeps the done rows of the previous uploads on the list.
    m_linger.stop();
    const qint64 id = ++m_nextId;
    // A retry replaces the failed row of the same name; rows of that name which are done or still
    // uploading stay.
    QList<MediaFileUpload> rows;
    for (const MediaFileUpload &row : std::as_const(m_rows))
        if (row.state != MediaFileUploadState::failed || row.name != name) rows << row;
    MediaFileUpload row;
    row.id = id;
    row.name = name;
    rows << row;
    setRows(std::move(rows));
    batchFileStarted();

    // Local to the coroutine, so each upload has its own timer. It sets only the slow flag and
    // keeps the percent reported by then.
    platform::ClockTimer slow(this, [this] {
        if (m_status) setStatus(MediaUploadStatus{m_status->percent, true});
    });
    slow.start(m_timings.slowMs);

    // co_await is not allowed inside a catch handler, so the failure is carried out of it and
    // classified afterwards.
    std::exception_ptr failure;
    try {
        co_await guardOffline(std::move(upload));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const Classified classified = co_await classifiedUploadError(failure);
        failure = classified.error;
    }

    // Named, not braced: GCC 12 mishandles braced temporaries inside coroutines.
    MediaFileUpload::Changes outcome;
    if (failure) {
        outcome.state = MediaFileUploadState::failed;
        outcome.error = failure;
    } else {
        outcome.percent = 100;
        outcome.state = MediaFileUploadState::done;
    }
    changeRow(id, outcome);

    slow.stop();
    // The count must drop before batchFileFinished, which resets the batch numbers only at zero.
    // With two uploads running, the first to end leaves 1 and the status stays.
    if (--m_active <= 0) {
        m_active = 0;
        setStatus(std::nullopt);
        scheduleLinger();
    }
    batchFileFinished();
    // Comes last, so the row, status and batch are already settled when the caller sees the
    // failure.
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> MediaUploadBoard::onlineNow() {
    if (!m_hooks.onlineCheck) co_return true;
    try {
        co_return co_await m_hooks.onlineCheck();
    } catch (...) {
        // A check that cannot tell does not block the upload.
    }
    co_return true;
}

QCoro::Task<> MediaUploadBoard::guardOffline(std::function<QCoro::Task<>()> upload) {
    const bool online = co_await onlineNow();
    // Thrown before the upload function is called, so nothing is started without a network.
    if (!online) std::rethrow_exception(offlineError());
    if (!m_hooks.changes) {
        co_await upload();
        co_return;
    }
    auto race = std::make_shared<detail::UploadRace>();
    UploadConnectivity::Cancel cancel;
    try {
        // The listener holds the race weakly, so a subscription does not keep a finished race
        // alive. Reports of the network being up are ignored; only a loss ends the race.
        cancel = m_hooks.changes([weak = std::weak_ptr<detail::UploadRace>(race)](bool up) {
            if (up) return;
            if (const auto r = weak.lock()) r->end(offlineError());
        });
    } catch (...) {
        // Without the change stream the upload runs unwatched.
    }
    // Not awaited on purpose: a QCoro task starts at once and runs on by itself, which lets this
    // function return while a lost upload is still winding down.
    runInRace(race, std::move(upload));
    // An upload that never suspends has ended the race already, and its signal has passed; waiting
    // for it then would never return.
    if (!race->ended) co_await qCoro(race.get(), &detail::UploadRace::finished);
    if (cancel) cancel();
    if (race->error) std::rethrow_exception(race->error);
}

QCoro::Task<MediaUploadBoard::Classified> MediaUploadBoard::classifiedUploadError(std::exception_ptr error) {
    UploadFailureKind kind = classifyUploadFailure(error);
    const std::optional<ApiException> api = apiFailure(error);
    // A failure without a status that could not be placed may still come from the network, so
    // connectivity is asked once more before it counts as other.
    if (kind == UploadFailureKind::other && api && !api->statusCode && !co_await onlineNow())
        kind = UploadFailureKind::offline;
    // The original error passes through unless a better text exists. One that already has the
    // offline code is kept, and so is a 429, though it counts as busy; only a 503 gets the
    // server-busy text, with its code preserved.
    Classified out;
    out.error = error;
    if (kind == UploadFailureKind::offline && !(api && api->code == QLatin1String("offline")))
        out.error = offlineError();
    else if (kind == UploadFailureKind::busy && api && api->statusCode == 503)
        out.error =
            std::make_exception_ptr(ApiException(UiCopy::t(QStringLiteral("serverBusy")), 503, api->code));
    co_return out;
}

void MediaUploadBoard::reportPercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    setStatus(MediaUploadStatus{percent, m_status ? m_status->slow : false});
    // Searches from the end: with rows 1 and 2 uploading and row 3 done, the percent goes to row
    // 2.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (m_rows[i].state != MediaFileUploadState::uploading) continue;
        MediaFileUpload::Changes changes;
        changes.percent = percent;
        changeRow(m_rows[i].id, changes);
        return;
    }
}

void MediaUploadBoard::scheduleLinger() {
    m_linger.start(m_timings.lingerMs);
}

void MediaUploadBoard::lingerEnded() {
    if (m_active != 0) return;
    QList<MediaFileUpload> failed;
    for (const MediaFileUpload &row : std::as_const(m_rows))
        if (row.state == MediaFileUploadState::failed) failed << row;
    // Without done rows to drop, the list is unchanged and no signal is sent.
    if (failed.size() != m_rows.size()) setRows(failed);
    if (failed.isEmpty()) return;
    // Failed rows get a second stretch: with the default timings they go 4 + 90 = 94 seconds after
    // the last upload ended.
    m_clear.start(m_timings.clearMs);
}

QCoro::Task<> MediaUploadBoard::runBatch(int count, std::function<QCoro::Task<>()> body) {
    if (count < 1) {
        co_await body();
        co_return;
    }
    // Shared between this coroutine and batchFileStarted, which counts it down while the body
    // runs.
    const auto reservation = std::make_shared<Reservation>(Reservation{count});
    m_reservations << reservation;
    m_reserved += count;
    publishBatch();
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    m_reservations.removeOne(reservation);
    // Gives back the places the body did not use: with 5 announced and 3 started, the remaining 2
    // leave m_reserved. This happens on failure too, or the batch would never reset.
    m_reserved = std::max(0, m_reserved - reservation->remaining);
    maybeResetBatch();
    if (failure) std::rethrow_exception(failure);
}

void MediaUploadBoard::batchFileStarted() {
    // The oldest reservation with places left pays for the file, whichever batch started it. The
    // file moves from reserved to started, so the total holds still; without a reservation the
    // total grows by one.
    for (const auto &reservation : std::as_const(m_reservations)) {
        if (reservation->remaining < 1) continue;
        --reservation->remaining;
        m_reserved = std::max(0, m_reserved - 1);
        break;
    }
    ++m_started;
    publishBatch();
}

void MediaUploadBoard::batchFileFinished() {
    ++m_finished;
    maybeResetBatch();
}

void MediaUploadBoard::maybeResetBatch() {
    // Between two files of a batch no upload is active, but the places still reserved keep the
    // numbering going.
    if (m_active == 0 && m_reserved == 0) {
        m_reserved = 0;
        m_started = 0;
        m_finished = 0;
    }
    publishBatch();
}

void MediaUploadBoard::publishBatch() {
    const int total = m_started + m_reserved;
    std::optional<MediaUploadBatch> next;
    // Shows the finished files plus one: in a batch of 3 with 1 finished, that is 2 of 3. A total
    // of zero means no batch at all.
    if (total > 0) next = MediaUploadBatch{std::clamp(m_finished + 1, 1, total), total};
    if (next == m_batch) return;
    m_batch = next;
    Q_EMIT batchChanged();
}

std::optional<UploadConnectivity::Cancel> MediaUploadBoard::whenBackOnline(std::function<void()> callback) {
    if (!m_hooks.changes) return std::nullopt;
    struct Watch {
        bool done = false;
        UploadConnectivity::Cancel cancel;
    };
    auto watch = std::make_shared<Watch>();
    try {
        watch->cancel = m_hooks.changes([watch, callback = std::move(callback)](bool up) {
            // The flag, shared with the returned cancel, limits the callback to one call and
            // silences it after a cancel.
            if (!up || watch->done) return;
            watch->done = true;
            if (watch->cancel) watch->cancel();
            callback();
        });
    } catch (...) {
        return std::nullopt;
    }
    // Reported up while subscribing: the subscription could not be cancelled then.
    if (watch->done && watch->cancel) watch->cancel();
    // Calling the cancel twice, or after the callback has run, does nothing.
    return [watch] {
        if (std::exchange(watch->done, true)) return;
        if (watch->cancel) watch->cancel();
    };
}

QList<MediaFileUpload> MediaUploadBoard::bannerFailedRows() const {
    QList<MediaFileUpload> failed;
    for (const MediaFileUpload &row : m_rows)
        if (row.state == MediaFileUploadState::failed) failed << row;
    // Two failed rows are listed, and so is one failed row beside a done one; a single failed row
    // on its own gives an empty list.
    if (failed.size() > 1 || (failed.size() == 1 && m_rows.size() > 1)) return failed;
    return {};
}

namespace {
// Set only by installUploadBoard. A board made on demand is not noted here, so one installed later
// takes precedence over it.
MediaUploadBoard *installedBoard = nullptr;
}

MediaUploadBoard &mediaUploadBoard() {
    if (installedBoard) return *installedBoard;
    // Never destroyed: uploads may still end while the program quits.
    static MediaUploadBoard *board = [] {
        auto *made = new MediaUploadBoard;
        MediaUploadTracker::install(made);
        return made;
    }();
    return *board;
}

void installUploadBoard(MediaUploadBoard *board) {
    installedBoard = board;
    MediaUploadTracker::install(board);
}

// The hooks go to the board that is current at this moment; a board installed later does not
// inherit them, so install the board first.
void installUploadConnectivity() {
    mediaUploadBoard().setConnectivity(platformUploadConnectivity());
}

QString uploadFailedText(const QString &message) {
    return UiCopy::t(QStringLiteral("uploadFailed")) + QLatin1Char(' ') + message;
}

QString uploadFileFailedText(const MediaFileUpload &row) {
    return UiCopy::t(QStringLiteral("uploadFileFailed"), {{QStringLiteral("name"), row.name}});
}
