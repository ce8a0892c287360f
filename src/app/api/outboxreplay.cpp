// The client's side of the outbox replay: one replay at a time, and the sender that turns
// each queued write into service requests and decides what each answer means for it.
#include "api/apipath.h"
#include "api/connectivityfailure.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/milestoneunlocks.h"
#include "api/outboxengine.h"
#include "api/records/apiexception.h"
#include "data/libdcprofile.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"

#include <QPointer>

#include <stdexcept>

namespace {

using l10n::t;

QString lowerCode(const HttpResponse &r) {
    return validationCode(r.jsonBytes()).toLower();
}

// Does not return, so a sender can end on it. The answer's status travels in the exception, where
// the engine can read it.
[[noreturn]] void refuse(const HttpResponse &r, const char *fallbackKey) {
    throw ApiException(outboxRejectMessage(r.status, r.jsonBytes(), t(fallbackKey)), r.status);
}

const QString libdivecomputer = QStringLiteral("libdivecomputer");

// The answer for a write the engine hands over once its client has gone: it waits, as
// it does for an account signed out during the pass.
QCoro::Task<> clientGone() {
    throw ApiException(t("errSessionExpired"), 401);
    // Not reached, but its presence makes this function a coroutine: the exception then arrives
    // through the task, when the engine awaits it, and not out of the call to the sender.
    co_return;
}

} // namespace

// Starts a replay or joins the one that runs. Whoever joins asks for one more pass, because a
// write queued just now may have come too late for the current one; however many join during a
// pass, a single extra pass serves them.
QCoro::Task<> HttpPelarvindeApi::flushOffline() {
    if (m_offlineFlush) {
        m_flushAgain = true;
        // A copy, since the callback that ends the replay resets m_offlineFlush while this call
        // still waits on the task.
        const SharedTask<bool> running = m_offlineFlush->task;
        (void)co_await running.wait();
        co_return;
    }
    // Ties the callback below to its own replay: if replay 1 ends while the record holds serial 2,
    // the record stays.
    const quint64 serial = ++m_flushSerial;
    // A replay can end after its client has gone: the store finishes a write it had begun.
    auto task = SharedTask<bool>::start(runFlushes(), [this, serial, alive = QPointer<QObject>(lifetime())] {
        if (alive && m_offlineFlush && m_offlineFlush->serial == serial) m_offlineFlush.reset();
    });
    // A replay can finish inside start(), for instance when no token is held. Storing it then
    // would leave a finished task in the record, and later calls would join that one instead of
    // starting a pass.
    if (!task.isDone()) m_offlineFlush = FlushInFlight{serial, task};
    (void)co_await task.wait();
}

QCoro::Task<bool> HttpPelarvindeApi::runFlushes() {
    const QPointer<QObject> alive(lifetime());
    do {
        // Cleared before the pass, not after it: a request that arrives while the pass runs sets
        // the flag again, and it must survive until the loop tests it.
        m_flushAgain = false;
        co_await doFlushOffline();
        // Has to come before the loop's test, which reads a member of the client.
        if (!alive) co_return false;
    } while (m_flushAgain);
    co_return true;
}

QCoro::Task<> HttpPelarvindeApi::doFlushOffline() {
    const QString token = m_heldAccessToken;
    if (token.isEmpty() || !m_engine) co_return;
    // Token and epoch are fixed for the whole pass; sendOutboxOp compares this epoch with the
    // current one before each write.
    const quint64 epoch = m_epoch;
    const QPointer<QObject> alive(lifetime());
    m_flushing = true;
    try {
        const OutboxEngine::Sender sender = [this, token, epoch, alive](OutboxOpRef op) {
            return alive ? sendOutboxOp(token, epoch, std::move(op)) : clientGone();
        };
        co_await m_engine->flush(sender);
    } catch (...) {
        if (alive) m_flushing = false;
        throw;
    }
    if (alive) m_flushing = false;
}

// Picks the sender for the write's kind. Returning normally tells the engine that the write is
// finished, even where the service did not apply it; an exception leaves the next step to the
// engine.
QCoro::Task<> HttpPelarvindeApi::sendOutboxOp(QString token, quint64 epoch, OutboxOpRef op) {
    // Signed out during the pass: nothing more of that account is sent; the writes wait.
    if (epoch != m_epoch) throw ApiException(t("errSessionExpired"), 401);
    switch (op->kind) {
    case OutboxKind::createDive:
        co_await sendCreateDive(token, op);
        co_return;
    case OutboxKind::patchDive:
        co_await sendPatchDive(token, op);
        co_return;
    case OutboxKind::uploadMedia:
        co_await sendUploadMedia(token, op);
        co_return;
    case OutboxKind::attachImport:
        co_await sendAttachImport(token, op);
        co_return;
    case OutboxKind::createBuddy:
        co_await sendCreateBuddy(token, op);
        co_return;
    case OutboxKind::unknown:
        break;
    }
    // Fails rather than completing, since completion would count as settled a write that was not
    // sent.
    throw std::runtime_error("unknown operation");
}

QCoro::Task<> HttpPelarvindeApi::sendCreateDive(QString token, OutboxOpRef op) {
    HttpResponse r = co_await authedPost(QStringLiteral("/dives"), token, json::dump(op->payload.get()));
    const bool repaired = co_await repairOutboxBuddies(token, op, r);
    // Serialised afresh, because the repair changes the payload of the same object that op points
    // to. There is no third try.
    if (repaired) r = co_await authedPost(QStringLiteral("/dives"), token, json::dump(op->payload.get()));
    if (r.status == 200 || r.status == 201) {
        // A throw from here would report the send as failed although the service has taken the
        // dive. A malformed milestone raises JsonReadError as well, and then the row is not stored
        // either.
        try {
            const Json answer = json::parse(r.jsonBytes());
            emitMilestoneUnlocks(answer);
            const DiveListItem row = DiveListItem::fromJson(answer).withPending(false);
            // Not awaited: the row goes to disk with the removal of this write, in one go.
            runDetached(m_engine->upsertDive(row), "storing a sent dive's row");
        } catch (const JsonReadError &) {
            // The service has the dive; its row comes with the next list.
        }
        co_return;
    }
    if (r.status == 409) {
        // The service already holds a dive at that time: the local id is retargeted to it, and
        // this create is settled without a new dive.
        if (const auto overlap = co_await overlapDiveId(token, op)) {
            co_await m_engine->retargetDive(op->diveId, *overlap);
            co_return;
        }
        // Nothing it overlaps could be found: the dive stays, as a refusal to look at.
        throw ApiException(outboxRejectMessage(r.status, r.jsonBytes(), t("diveOverlapTitle")), r.status);
    }
    refuse(r, "errDiveSave");
}

QCoro::Task<> HttpPelarvindeApi::sendPatchDive(QString token, OutboxOpRef op) {
    const QString path = pathOf("/dives/{}", op->diveId, "errDiveUpdate");
    AuthedRequest request{"PATCH", path, {}, json::dump(op->payload.get()), true};
    HttpResponse r = co_await sendAuthed(token, request);
    const bool repaired = co_await repairOutboxBuddies(token, op, r);
    if (repaired) {
        // The old body was serialised before the repair and would repeat the refused buddies.
        request.body = json::dump(op->payload.get());
        r = co_await sendAuthed(token, request);
    }
    if (r.status == 200) {
        const DiveListItem row = DiveListItem::fromJson(json::parse(r.jsonBytes())).withPending(false);
        runDetached(m_engine->upsertDive(row), "storing a sent dive's row");
        co_return;
    }
    // Completes without the change having been applied; a failure would hand the engine a write
    // that the service refuses for this dive.
    if (r.status == 404 || r.status == 409) co_return;
    refuse(r, "errDiveUpdate");
}

QCoro::Task<> HttpPelarvindeApi::sendUploadMedia(QString token, OutboxOpRef op) {
    const QPointer<QObject> alive(lifetime());
    const auto bytes = co_await m_engine->readBytes(op);
    if (!alive) co_await clientGone();
    if (!bytes) throw ApiException(t("errPhotoMissing"));
    const Json &payload = op->payload.get();
    JsonFields f(payload, "uploadMedia");
    const QString contentType = f.textOr("content_type", QStringLiteral("image/jpeg"));
    const QString fileName = f.textOr("filename", QStringLiteral("photo.jpg"));
    MediaUploadOptions options;
    options.title = f.text("title");
    // Keeps the refusal beyond the handler, because co_await is not allowed inside a catch block
    // and the overlap question needs one.
    std::optional<ApiException> refused;
    try {
        (void)co_await uploadEntityMedia(token, *bytes, contentType, op->diveId, QStringLiteral("dive"),
                                         fileName, options);
        co_return;
    } catch (const ApiException &e) {
        // Only these two lead to the search for another dive to attach to; other statuses go
        // straight to the engine.
        if (e.statusCode != 400 && e.statusCode != 404) throw;
        refused = e;
    }
    if (const auto overlap = co_await overlapDiveId(token, op)) {
        // Retargeted before the second upload, so that if this one fails the write already names
        // the dive found.
        co_await m_engine->retargetDive(op->diveId, *overlap);
        if (!alive) co_await clientGone();
        (void)co_await uploadEntityMedia(token, *bytes, contentType, *overlap, QStringLiteral("dive"),
                                         fileName, options);
        co_return;
    }
    // Both stay in the outbox with their reason until the user retries or discards them.
    if (refused->statusCode == 404) throw ApiException(t("errPhotoDiveGone"), 404);
    throw *refused;
}

QCoro::Task<> HttpPelarvindeApi::sendAttachImport(QString token, OutboxOpRef op) {
    const QPointer<QObject> alive(lifetime());
    const auto bytes = co_await m_engine->readBytes(op);
    if (!alive) co_await clientGone();
    if (!bytes) throw ApiException(t("errComputerFileMissing"));
    JsonFields f(op->payload.get(), "attachImport");
    const qint64 index = f.truncatedOr("index", 0);
    const QString kind = f.textOr("kind", libdivecomputer);
    try {
        // The direct route is essential: the other one would queue the import again and then wait
        // in flushOffline for the very replay that is running this write.
        co_await attachDiveImport(token, op->diveId, *bytes, index, kind, WriteRoute::direct);
    } catch (const ApiException &e) {
        // Counts as settled: the import is given up without an error when the service answers 404
        // or 409.
        if (e.statusCode == 404 || e.statusCode == 409) co_return;
        throw;
    }
}

QCoro::Task<> HttpPelarvindeApi::sendCreateBuddy(QString token, OutboxOpRef op) {
    // Works on a copy, so the stored payload keeps its local id while the service gets a body
    // without one.
    Json body = op->payload.get();
    body.erase("id");
    const HttpResponse r = co_await authedPost(QStringLiteral("/buddies"), token, json::dump(body));
    if (r.status != 200 && r.status != 201) refuse(r, "errBuddyAdd");
    const Json answer = json::parse(r.jsonBytes());
    const QString serviceId = JsonFields(answer, "createBuddy").requiredText("id");
    // For this kind diveId holds the local buddy id. The replacement is awaited, so the write is
    // not complete until the service's id has taken its place.
    co_await m_engine->replaceBuddy(op->diveId, serviceId);
}

// Asks the service which of its dives overlaps the one this write is about, and gives nothing when
// there is no start time, no 200 or no other dive. A request that throws passes through to the
// sender.
QCoro::Task<std::optional<QString>> HttpPelarvindeApi::overlapDiveId(QString token, OutboxOpRef op) {
    const Json &payload = op->payload.get();
    std::optional<Instant> start;
    std::optional<qint64> duration;
    if (const auto it = payload.find("started_at"); it != payload.end() && it->is_string())
        start = Instant::parseIso(it->get_ref<const std::string &>());
    if (const auto it = payload.find("duration_s"); it != payload.end() && it->is_number())
        duration = qint64(it->get<double>());
    // A payload without a readable start, as an upload's may be, falls back on the stored row. The
    // row's duration then replaces one read from the payload, so both values describe the same
    // dive.
    if (!start) {
        for (const auto &row : m_engine->storedDives()) {
            if (row.id != op->diveId) continue;
            start = row.startedAt;
            duration = row.durationS;
            break;
        }
    }
    if (!start) co_return std::nullopt;
    QueryItems query{{QStringLiteral("started_at"), Instant::fromMsecs(start->msecs()).toIsoUtc()}};
    if (duration) query << qMakePair(QStringLiteral("duration_s"), QString::number(*duration));
    // Without an answer the write waits for the next replay rather than being settled.
    const HttpResponse r = co_await authedGet(QStringLiteral("/dives/preview"), token, query);
    if (r.status != 200) co_return std::nullopt;
    const Json body = json::parseOrNull(r.jsonBytes());
    if (!body.is_object()) co_return std::nullopt;
    const auto it = body.find("overlap_dive_id");
    if (it == body.end() || it->is_null()) co_return std::nullopt;
    const QString id = json::asText(*it);
    // The dive itself is no overlap: retargeting it to its own id would settle nothing.
    if (id.isEmpty() || id == op->diveId) co_return std::nullopt;
    co_return id;
}

// True means the payload has changed and the caller should send again. It acts only on a 400 whose
// code contains "buddy" in upper or lower case.
QCoro::Task<bool> HttpPelarvindeApi::repairOutboxBuddies(QString token, OutboxOpRef op,
                                                         HttpResponse response) {
    if (response.status != 400 || !lowerCode(response).contains(QLatin1String("buddy"))) co_return false;
    try {
        // Only against the list the service gives now: stripping against remembered
        // rows could drop a buddy the service does know.
        const auto known = co_await fetchBuddyIds(token);
        if (!known) co_return false;
        co_return co_await m_engine->keepKnownBuddies(op, *known);
    } catch (...) {
        // A failed repair is not reported: the caller goes on to judge the first answer as it
        // stands.
        co_return false;
    }
}

QCoro::Task<> HttpPelarvindeApi::attachDiveImport(QString accessToken, QString diveId, QByteArray bytes,
                                                  qint64 index, QString kind, WriteRoute route) {
    // Cut before the routes part, so a queued import carries the slice too. The index must change
    // along with the bytes, as it counts within them; without a slice both stay as they came.
    if (kind == libdivecomputer) {
        if (const auto slice = sliceLibdcDump(bytes, index)) {
            bytes = slice->bytes;
            index = slice->index;
        }
    }
    if (route == WriteRoute::direct || !m_engine) {
        const QString path = pathOf("/dives/{}/attach-import", diveId, "errComputerProfile");
        Json body = Json::object();
        body["kind"] = json::from(kind);
        body["dump"] = json::from(QString::fromUtf8(bytes));
        body["index"] = index;
        const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
        if (r.status != 200) throw ApiException(t("errComputerProfile"), r.status);
        co_return;
    }
    const QPointer<QObject> alive(lifetime());
    // Stored before the replay is tried, so the import is already in the outbox if sending fails.
    co_await m_engine->queueImport(bytes, diveId, index, kind);
    if (!alive) co_return;
    co_await flushOffline();
    // Something for this dive still waits after the replay, so the engine is told that writes are
    // waiting.
    if (alive && m_engine->isPending(diveId)) m_engine->markWaiting();
}
