/*
 * Keeps dives, buddies and uploads usable without a connection: a write goes into the outbox of
 * the current store, and flush() later hands the queued operations one by one to a sender and
 * settles what each answer means. The store starts in memory and is swapped for one on disk when
 * an account's store has opened. A refused operation stays in the outbox as failed until it is
 * retried, amended or discarded. The link state and last error gathered on the way feed the banner
 * text. Because the engine or its store can change during a wait, coroutines here hold their own
 * pointer to the store, and those that touch the engine afterwards check that it still exists.
 */
#include "offline/offlineengine.h"

#include "api/connectivityfailure.h"
#include "api/describefailure.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "api/records/siterecords.h"
#include "l10n/applocalizations.h"
#include "offline/fileofflinestore.h"
#include "offline/memoryofflinestore.h"
#include "offline/outboxlabels.h"
#include "offline/revisioncounters.h"
#include "offline/storefolders.h"
#include "offline/uuid7.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

#include <QPointer>
#include <stdexcept>

namespace {

// Rethrows the stored exception to learn its type, so the pointer must not be null. Anything other
// than an ApiException gives nothing, which callers read as "the service did not answer with a
// refusal".
std::optional<ApiException> refusalOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

bool isServerError(const std::optional<ApiException> &api) {
    return api && api->statusCode && *api->statusCode >= 500 && *api->statusCode <= 599;
}

// Blank text counts as no text: "  " gives nothing, " no access " gives "no access".
std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

// Tells whether a dive payload names one of the given buddies, in its buddy list or in either
// single role. flush() uses it to hold back dives that refer to a buddy the service has not
// accepted yet. A payload that is not an object names nobody.
bool usesAnyBuddy(const Json &payload, const QSet<QString> &buddyIds) {
    if (buddyIds.isEmpty() || !payload.is_object()) return false;
    if (const auto ids = payload.find("buddy_ids"); ids != payload.end() && ids->is_array())
        for (const auto &id : *ids)
            if (buddyIds.contains(json::asText(id))) return true;
    for (const char *key : {"divemaster_id", "instructor_id"}) {
        const auto it = payload.find(key);
        if (it != payload.end() && !it->is_null() && buddyIds.contains(json::asText(*it))) return true;
    }
    return false;
}

OfflineEngine::OfflineEngine(QObject *parent)
    : QObject(parent)
    , m_store(std::make_shared<MemoryOfflineStore>()) {}

OfflineEngine::~OfflineEngine() = default;

// Returns the store fully loaded, or throws out of the task. A missing key is looked up as an
// empty one, and a key without a folder is an error rather than a fallback to some shared folder.
QCoro::Task<std::shared_ptr<OfflineStore>> OfflineEngine::openFileStore(std::optional<QString> accountKey) {
    const auto folder = offlineAccountFolder(accountKey.value_or(QString()));
    if (!folder) throw std::invalid_argument("this account key names no store folder");
    auto store = std::make_shared<FileOfflineStore>(*folder);
    co_await store->load();
    co_return store;
}

// Before a file store has been asked for, the key is just recorded and the memory store stays in
// use. Afterwards a new key means opening that account's store.
QCoro::Task<> OfflineEngine::setAccount(QString accountKey) {
    if (m_account == accountKey) co_return;
    if (!m_fileBacked) {
        m_account = accountKey;
        co_return;
    }
    co_await switchFileStore(accountKey);
}

QCoro::Task<> OfflineEngine::attachFileStore(std::optional<QString> accountKey) {
    co_await switchFileStore(accountKey);
}

QCoro::Task<> OfflineEngine::switchFileStore(std::optional<QString> accountKey) {
    const QPointer<OfflineEngine> self(this);
    // Numbers this switch so that a slow one can tell it was overtaken. If A starts as 1 and B as
    // 2 while A is still loading, A wakes, finds 2 and leaves the engine alone, whichever of them
    // finishes first.
    const quint64 generation = ++m_switchGeneration;
    std::exception_ptr failure;
    std::shared_ptr<OfflineStore> opened;
    try {
        opened = co_await openFileStore(accountKey);
    } catch (...) {
        failure = std::current_exception();
    }
    // The session's engine went while its store opened: nobody is left to tell.
    if (!self) co_return;
    // A later switch has the last word.
    if (generation != m_switchGeneration) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    // Set on failure too, so a later setAccount() tries to open a file store again instead of
    // merely recording the key.
    m_fileBacked = true;
    if (failure) {
        // Nothing more may land in the previous account's store; what was written
        // before any sign-in stays.
        if (dynamic_cast<FileOfflineStore *>(m_store.get())) m_store = std::make_shared<MemoryOfflineStore>();
        ++m_sitesRevision;
        // With no account recorded, asking for the same key again is not cut short by the equality
        // check in setAccount().
        m_account.reset();
        notify();
        std::rethrow_exception(failure);
    }
    m_store = std::move(opened);
    ++m_sitesRevision;
    m_account = accountKey;
    notify();
}

// Ends the session. A file store that still has unsent operations is left as it is on disk and
// replaced here by an empty memory store; otherwise the store's content is cleared.
QCoro::Task<> OfflineEngine::clearAccount() {
    const QPointer<OfflineEngine> self(this);
    ++m_switchGeneration; // a store still opening belongs to the session that ended
    const auto store = m_store;
    ++m_sitesRevision;
    if (m_fileBacked && store->pendingCount() > 0) {
        m_store = std::make_shared<MemoryOfflineStore>();
    } else {
        co_await store->clear();
        if (!self) co_return;
        // Raised a second time because storedSite() may have been asked during the wait and have
        // cached facts from rows that are now gone.
        ++m_sitesRevision;
    }
    m_account.reset();
    m_link = OfflineLink::online;
    m_lastError.reset();
    m_serverErrors.clear();
    notify();
}

// Builds the row shown for a dive that exists just on this device. Fields the draft cannot know
// get neutral values: no profile, no hearts, not locked, created now by the platform clock.
DiveListItem OfflineEngine::localFromDraft(const DiveDraft &draft, const QString &id) const {
    DiveListItem row;
    row.id = id;
    row.startedAt = draft.startedAt;
    row.number = draft.number;
    row.durationS = draft.durationS;
    row.siteId = draft.siteId;
    row.maxDepthM = draft.maxDepthM;
    row.logLevel = draft.logLevel;
    if (!draft.notes.isEmpty()) row.notes = draft.notes;
    row.visibility = draft.visibility;
    row.buddyIds = draft.buddyIds;
    row.categoryId = draft.categoryId;
    row.tripId = draft.tripId;
    row.hasProfile = false;
    row.createdAt = Instant::fromMsecs(platform::clock().nowMs());
    row.locked = false;
    row.printable = true;
    row.pending = true;
    row.heartCount = 0;
    row.hearted = false;
    return row;
}

// Stores the visible row and the operation that will create the dive, both under the same id. That
// id is fixed here, so photos and changes can be queued for the dive before the service has heard
// of it.
QCoro::Task<DiveListItem> OfflineEngine::queueCreate(DiveDraft draft) {
    const QPointer<OfflineEngine> self(this);
    // An empty id in the draft counts as none and gets a fresh one.
    const QString id = draft.id && !draft.id->isEmpty() ? *draft.id : uuid7();
    const DiveDraft withId = draft.withId(id);
    const DiveListItem row = localFromDraft(withId, id);
    const auto store = m_store;
    // Both changes go to disk in one write.
    auto stored = store->upsertDive(row);
    // A QCoro task starts running when it is called, so both changes are under way before the
    // first wait. Awaiting the upsert before calling enqueue would split them into two writes.
    auto queued = store->enqueue(id, OutboxKind::createDive, JsonBox(withId.toJson()), std::nullopt);
    co_await std::move(stored);
    co_await std::move(queued);
    if (!self) co_return row;
    notify();
    co_return row;
}

QCoro::Task<> OfflineEngine::queuePatch(QString diveId, JsonBox body) {
    const QPointer<OfflineEngine> self(this);
    const auto store = m_store;
    // A new dive the service refused waits for nothing but its own change: the change goes
    // into it, and it is sent again as the diver left it. A create still on its way is
    // not touched; the change follows it.
    for (const auto &op : store->outbox()) {
        if (op->kind != OutboxKind::createDive || op->diveId != diveId || !op->isFailed()) continue;
        // The amended create is a new attempt, so earlier server errors no longer count against
        // it.
        m_serverErrors.remove(op->id);
        // The body is moved inside the loop, which works because the branch returns straight
        // after; the enqueue below is reached with the body still whole.
        co_await store->amendPayload(op->id, std::move(body));
        if (!self) co_return;
        clearIfNoneFailed();
        notify();
        co_return;
    }
    co_await store->enqueue(diveId, OutboxKind::patchDive, std::move(body), std::nullopt);
    if (!self) co_return;
    notify();
}

// The bytes are handed to the store beside the payload, not inside it; readBytes() fetches them
// when the operation is sent.
QCoro::Task<> OfflineEngine::queueMedia(QByteArray bytes, QString contentType, QString diveId,
                                        QString fileName, std::optional<QString> title) {
    const QPointer<OfflineEngine> self(this);
    Json payload = Json::object();
    payload["filename"] = json::from(fileName);
    payload["content_type"] = json::from(contentType);
    // The title travels with the photo, so a photo logged offline keeps what was typed.
    if (title) payload["title"] = json::from(*title);
    const auto store = m_store;
    co_await store->enqueue(diveId, OutboxKind::uploadMedia, JsonBox(std::move(payload)), bytes);
    if (!self) co_return;
    notify();
}

QCoro::Task<> OfflineEngine::queueImport(QByteArray bytes, QString diveId, qint64 index, QString kind) {
    const QPointer<OfflineEngine> self(this);
    Json payload = Json::object();
    payload["index"] = index;
    payload["kind"] = json::from(kind);
    const auto store = m_store;
    co_await store->enqueue(diveId, OutboxKind::attachImport, JsonBox(std::move(payload)), bytes);
    if (!self) co_return;
    notify();
}

// Gives the buddy a local id at once, so dives can name it before it is sent. The id is also the
// operation's target, which is why buddy operations are found by their diveId in the rest of this
// code.
QCoro::Task<QString> OfflineEngine::queueCreateBuddy(JsonBox body) {
    const QPointer<OfflineEngine> self(this);
    const QString id = uuid7();
    Json payload = body->is_object() ? body.get() : Json::object();
    // Overwrites an id the body may bring, so payload, target and returned value agree.
    payload["id"] = json::from(id);
    const auto store = m_store;
    co_await store->enqueue(id, OutboxKind::createBuddy, JsonBox(std::move(payload)), std::nullopt);
    if (!self) co_return id;
    notify();
    co_return id;
}

// Sends the outbox in queue order, one operation at a time. Accepted operations leave the store,
// refused ones are marked failed, and those that met a connection problem or a 401 stay queued for
// a later pass.
QCoro::Task<> OfflineEngine::flush(Sender sender) {
    const QPointer<OfflineEngine> self(this);
    // One pass at a time: a second call during a wait would send the same operations twice.
    if (m_busy) co_return;
    m_busy = true;
    // The whole pass works on the store it started with, even if the account changes.
    const auto store = m_store;
    // Targets whose create has not been accepted. Anything that depends on them is passed over
    // without being marked, so it goes out in a later pass once the create is through.
    QSet<QString> blockedDives;
    QSet<QString> blockedBuddies;
    for (const auto &op : store->outbox()) {
        if (!op->isFailed()) continue;
        if (op->kind == OutboxKind::createDive) blockedDives.insert(op->diveId);
        if (op->kind == OutboxKind::createBuddy) blockedBuddies.insert(op->diveId);
    }
    // Writes queued from here on wait for the next pass.
    const QList<OutboxOpRef> snapshot = store->outbox();
    int mediaSent = 0;
    bool stopped = false;
    std::exception_ptr escaped;
    try {
        for (const auto &op : snapshot) {
            // A discarded operation is no longer the store's, whatever its status says.
            if (!store->holds(op.get()) || op->isFailed()) continue;
            if (blockedDives.contains(op->diveId)) continue;
            // A dive sent now would name a buddy id the service does not have. The dive stays
            // queued until the buddy is created or its id replaced.
            if (isDiveWrite(op->kind) && usesAnyBuddy(op->payload.get(), blockedBuddies)) continue;

            std::exception_ptr failure;
            if (op->kind == OutboxKind::unknown) {
                // A kind this code cannot send is treated as a refusal, so it shows up as failed
                // and can be discarded instead of waiting forever.
                failure = std::make_exception_ptr(std::runtime_error("unknown operation"));
            } else {
                try {
                    co_await sender(op);
                    if (!self) co_return;
                    if (isDiveWrite(op->kind)) ++m_diveWritesSent;
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (!failure) {
                try {
                    m_serverErrors.remove(op->id);
                    co_await store->markDone(op->id);
                    if (!self) co_return;
                    if (op->kind == OutboxKind::uploadMedia) ++mediaSent;
                    if (op->kind == OutboxKind::patchDive) {
                        // The newer change has been accepted; older refused ones are moot.
                        for (const auto &other : store->outbox())
                            if (other->kind == OutboxKind::patchDive && other->isFailed() &&
                                other->diveId == op->diveId) {
                                co_await store->markDone(other->id);
                                if (!self) co_return;
                            }
                    }
                    // An accepted write proves the link works, so an earlier waiting state or
                    // error is lifted, but not while a refused operation still needs attention.
                    // The notice also lets a shown count go down while the pass runs.
                    if (store->failedCount() == 0 &&
                        (m_link != OfflineLink::online || store->pendingCount() > 0 || m_lastError)) {
                        m_link = OfflineLink::online;
                        m_lastError.reset();
                        notify();
                    }
                    continue;
                } catch (...) {
                    // Sent, but its removal is not on disk: taken for a refusal.
                    failure = std::current_exception();
                }
            }

            const std::optional<ApiException> api = refusalOf(failure);
            if (api && api->statusCode == 429) {
                // This is the engine's own markFailed(), which sets the link state and message;
                // the operation itself stays pending. Being told to slow down concerns the whole
                // pass, so the rest of the snapshot is left for the next one.
                markFailed(api->message);
                stopped = true;
                break;
            }
            // The count rises for 5xx answers alone, since the test before it short-circuits. At
            // the limit the operation is taken as refused even if the failure would otherwise pass
            // for a connection problem, so one bad write cannot be retried without end.
            const bool refusedOften = isServerError(api) && ++m_serverErrors[op->id] >= serverErrorLimit;
            if (!refusedOften && (isConnectivityFailure(failure) || (api && api->statusCode == 401))) {
                // The limit is for server errors in a row. Two 5xx answers followed by a lost
                // connection start again from zero, while a 5xx that lands here keeps its count.
                if (!isServerError(api)) m_serverErrors.remove(op->id);
                // Dives later in this pass that name the buddy must wait as well, although its
                // create has not been refused.
                if (op->kind == OutboxKind::createBuddy) blockedBuddies.insert(op->diveId);
                m_link = OfflineLink::waiting;
                notify();
                continue;
            }
            m_serverErrors.remove(op->id);
            const QString message = describeFailure(failure);
            // From here the operation is skipped by later passes until retryFailed() or an amended
            // payload makes it pending again.
            co_await store->markFailed(op->id, message);
            if (!self) co_return;
            if (op->kind == OutboxKind::createDive) blockedDives.insert(op->diveId);
            if (op->kind == OutboxKind::createBuddy) blockedBuddies.insert(op->diveId);
            m_link = OfflineLink::failed;
            // A blank description keeps the previous message rather than wiping it.
            if (const auto trimmed = trimmedOrNone(message)) m_lastError = trimmed;
            notify();
        }
        // After a 429 the state set there must stand; this closing check could otherwise replace
        // its message with that of an older refusal.
        if (!stopped) {
            const QList<OutboxOpRef> failed = failedOps();
            if (!failed.isEmpty()) {
                m_link = OfflineLink::failed;
                if (const auto trimmed = trimmedOrNone(failed.last()->error)) m_lastError = trimmed;
            } else if (store->pendingCount() == 0 && m_link != OfflineLink::waiting) {
                // Reached with nothing failed, nothing queued and no connection problem recorded,
                // for instance when a leftover failed state outlived its operation.
                markOnline();
            }
        }
    } catch (...) {
        escaped = std::current_exception();
    }
    // Released before the stored exception is thrown again, since a pass that left it set would
    // block later ones.
    m_busy = false;
    notify();
    // Told once per pass, however many photos went up.
    if (mediaSent > 0) noteDiveListChanged();
    if (escaped) std::rethrow_exception(escaped);
}

// Stays quiet when the state is already clean, so repeated calls do not wake listeners for
// nothing. With operations still queued it does notify.
void OfflineEngine::markOnline() {
    if (m_link == OfflineLink::online && pendingCount() == 0 && !m_lastError) return;
    m_link = OfflineLink::online;
    m_lastError.reset();
    notify();
}

void OfflineEngine::markWaiting() {
    m_link = OfflineLink::waiting;
    notify();
}

// Changes the link state shown to the diver and leaves the outbox alone. A blank message keeps the
// last error.
void OfflineEngine::markFailed(const QString &message) {
    m_link = OfflineLink::failed;
    const QString trimmed = message.trimmed();
    if (!trimmed.isEmpty()) m_lastError = trimmed;
    notify();
}

// Failed operations in outbox order, so the last one is the most recently queued. The count check
// spares copying the outbox in the usual case of no failures.
QList<OutboxOpRef> OfflineEngine::failedOps() const {
    QList<OutboxOpRef> out;
    if (m_store->failedCount() == 0) return out;
    for (const auto &op : m_store->outbox())
        if (op->isFailed()) out << op;
    return out;
}

// Failed operations count as well: they are still in the outbox and have not been accepted.
bool OfflineEngine::hasUnsentChanges(const QString &diveId) const {
    for (const auto &op : m_store->outbox())
        if (op->diveId == diveId) return true;
    return false;
}

// True while the buddy's create is still in the outbox, pending or failed. The lookup by target id
// comes first because it is cheap and settles the common case; the scan then makes sure the
// operation is a create.
bool OfflineEngine::isLocalBuddy(const QString &buddyId) const {
    if (!m_store->isPending(buddyId)) return false;
    for (const auto &op : m_store->outbox())
        if (op->kind == OutboxKind::createBuddy && op->diveId == buddyId) return true;
    return false;
}

bool OfflineEngine::isLocalDive(const QString &diveId) const {
    if (!m_store->isPending(diveId)) return false;
    for (const auto &op : m_store->outbox())
        if (op->kind == OutboxKind::createDive && op->diveId == diveId) return true;
    return false;
}

// The pending flag is worked out from the outbox on each read, so a flag saved with the row cannot
// go stale after its operation is sent.
QList<DiveListItem> OfflineEngine::cachedDives() const {
    QList<DiveListItem> rows = m_store->dives();
    for (auto &row : rows)
        row = row.withPending(m_store->isPending(row.id));
    return rows;
}

QCoro::Task<> OfflineEngine::rememberDives(QList<DiveListItem> rows) {
    const QPointer<OfflineEngine> self(this);
    const auto store = m_store;
    co_await store->replaceDives(std::move(rows));
    if (!self) co_return;
    notify();
}

// Stores the row without a notify(), unlike rememberDives(), so a caller that needs listeners told
// must see to it.
QCoro::Task<> OfflineEngine::upsertDive(DiveListItem row) {
    const auto store = m_store;
    co_await store->upsertDive(std::move(row));
}

QCoro::Task<> OfflineEngine::rememberSites(QList<JsonBox> rows) {
    const QPointer<OfflineEngine> self(this);
    const auto store = m_store;
    // Raised before and after the write: a lookup made during the wait may cache the old rows, and
    // the second step makes the next lookup rebuild.
    ++m_sitesRevision;
    co_await store->replaceSites(std::move(rows));
    if (!self) co_return;
    ++m_sitesRevision;
    notify();
}

// Looks a site up in facts parsed from the stored site rows, then falls back to what the dives say
// about it. The parsed facts are kept until m_sitesRevision moves, so code that changes the site
// rows or swaps the store must raise that number.
std::optional<StoredSite> OfflineEngine::storedSite(const QString &siteId) const {
    if (m_siteFactsRevision != m_sitesRevision) {
        m_siteFacts.clear();
        for (const JsonBox &row : m_store->sites()) {
            try {
                const UserSite site = UserSite::fromJson(row.get());
                // With duplicate ids the first row wins.
                if (!m_siteFacts.contains(site.id))
                    m_siteFacts.insert(site.id, StoredSite{site.name, site.countryCode, site.latitude, site.longitude});
            } catch (const JsonReadError &) {
                // A row that does not read names no site.
            }
        }
        m_siteFactsRevision = m_sitesRevision;
    }
    if (const auto it = m_siteFacts.constFind(siteId); it != m_siteFacts.constEnd()) return *it;
    // The answer from the dives is not cached, so changes to dives need not raise the revision.
    return m_store->siteNamedByDives(siteId);
}

QCoro::Task<> OfflineEngine::rememberBuddies(QList<JsonBox> rows) {
    const auto store = m_store;
    co_await store->replaceBuddies(std::move(rows));
}

// Turns queued buddy creates, failed ones included, into rows shaped like the cached ones, with
// the operation's target as their id.
QList<JsonBox> OfflineEngine::pendingBuddyRows() const {
    QList<JsonBox> rows;
    for (const auto &op : m_store->outbox()) {
        if (op->kind != OutboxKind::createBuddy) continue;
        Json row = op->payload.get();
        row["id"] = json::from(op->diveId);
        rows << JsonBox(std::move(row));
    }
    return rows;
}

// Cached rows come first, then queued buddies whose id is not among them, so a buddy present in
// both places is listed once.
QList<JsonBox> OfflineEngine::cachedBuddyRows() const {
    QList<JsonBox> rows = m_store->buddies();
    QSet<QString> ids;
    for (const auto &row : rows)
        if (const auto it = row->find("id"); it != row->end()) ids.insert(json::asText(*it));
    for (const auto &row : pendingBuddyRows())
        if (!ids.contains(json::asText(row->at("id")))) rows << row;
    return rows;
}

// Replaces a buddy's id throughout the store, or drops the buddy when there is no new id. The
// signal goes out just for a real replacement, and after the store has changed.
QCoro::Task<> OfflineEngine::replaceBuddy(QString oldId, std::optional<QString> newId) {
    const QPointer<OfflineEngine> self(this);
    const auto store = m_store;
    // Copies for the signal, because the parameters are moved into the store call below.
    const QString replaced = oldId;
    const std::optional<QString> serviceId = newId;
    co_await store->replaceBuddyId(std::move(oldId), std::move(newId));
    if (!self) co_return;
    notify();
    if (serviceId) Q_EMIT buddyReplaced(replaced, *serviceId);
}

QCoro::Task<> OfflineEngine::retargetDive(QString oldId, QString newId) {
    const QPointer<OfflineEngine> self(this);
    const auto store = m_store;
    co_await store->retargetDiveId(std::move(oldId), std::move(newId));
    if (!self) co_return;
    notify();
}

QCoro::Task<bool> OfflineEngine::keepKnownBuddies(OutboxOpRef op, QSet<QString> knownIds) {
    if (!op) co_return false;
    const auto store = m_store;
    co_return co_await store->keepKnownBuddies(op->id, std::move(knownIds));
}

QCoro::Task<std::optional<QByteArray>> OfflineEngine::readBytes(OutboxOpRef op) const {
    const auto store = m_store;
    co_return co_await store->readBytes(std::move(op));
}

// With no refusals left there is nothing to report, so the state returns to online even if
// operations are still queued. A remaining failure keeps both state and message.
void OfflineEngine::clearIfNoneFailed() {
    if (m_store->failedCount() != 0) return;
    m_link = OfflineLink::online;
    m_lastError.reset();
}

// Makes the operation pending again with a fresh allowance of server errors. Nothing is sent here;
// the next flush() picks it up.
QCoro::Task<> OfflineEngine::retryFailed(QString opId) {
    const QPointer<OfflineEngine> self(this);
    const auto store = m_store;
    m_serverErrors.remove(opId);
    co_await store->markPending(opId);
    if (!self) co_return;
    clearIfNoneFailed();
    notify();
}

// Gives up an operation together with whatever cannot exist without it. An unknown id changes
// nothing.
QCoro::Task<> OfflineEngine::discardFailed(QString opId) {
    const QPointer<OfflineEngine> self(this);
    const auto store = m_store;
    // Holding the reference keeps the operation's fields readable after markDone() has taken it
    // out of the store.
    OutboxOpRef found;
    for (const auto &op : store->outbox())
        if (op->id == opId) found = op;
    if (!found) co_return;
    m_serverErrors.remove(opId);
    switch (found->kind) {
    case OutboxKind::createBuddy:
        co_await store->markDone(opId);
        if (!self) co_return;
        // The buddy will never reach the service, so its local id is taken out of the store;
        // otherwise dives naming it would carry an id the service cannot know.
        co_await store->replaceBuddyId(found->diveId, std::nullopt);
        if (!self) co_return;
        break;
    case OutboxKind::createDive: {
        const QString diveId = found->diveId;
        // Patches, photos and imports queued for this dive have no target without its create, so
        // all of its operations go, and then the local row. The loop runs over a list returned by
        // value, so removals do not disturb it.
        for (const auto &op : store->outbox())
            if (op->diveId == diveId) {
                co_await store->markDone(op->id);
                if (!self) co_return;
            }
        co_await store->removeDive(diveId);
        if (!self) co_return;
        break;
    }
    default:
        co_await store->markDone(opId);
        if (!self) co_return;
        break;
    }
    clearIfNoneFailed();
    notify();
}

// Online with an empty queue gives an empty text, meaning there is nothing to show. Waiting is
// reported even when nothing is queued.
QString OfflineEngine::bannerText(const AppLocalizations &texts) const {
    const qint64 count = pendingCount();
    switch (m_link) {
    case OfflineLink::online:
        return count == 0 ? QString() : texts.offlinePendingSync(count);
    case OfflineLink::waiting:
        return count == 0 ? texts.offlineDisconnected() : texts.offlineDisconnectedPending(count);
    case OfflineLink::failed:
        if (const auto detail = trimmedOrNone(m_lastError)) {
            // A refused write says which dive (or buddy) it was, as the issues sheet does.
            const QList<OutboxOpRef> failed = failedOps();
            // Searched from the newest, so when several operations failed with the same message
            // the latest one is named. Both sides are trimmed, because m_lastError was stored that
            // way.
            for (auto it = failed.crbegin(); it != failed.crend(); ++it)
                if (trimmedOrNone((*it)->error) == detail)
                    return texts.offlineSendFailedDetail(outboxSubjectLabel(**it, *m_store) +
                                                         QStringLiteral(": ") + *detail);
            // The message belongs to no failed operation, as after a 429, which leaves its
            // operation pending; it is then shown without a subject.
            return texts.offlineSendFailedDetail(*detail);
        }
        return texts.offlineSendFailed();
    }
    return {};
}
