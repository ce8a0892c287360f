/*
 * Holds dives, sites, buddies and an outbox of waiting operations with their attached bytes, all
 * in memory. The synchronous methods ending in Now do the work, and the coroutines at the end wrap
 * them without ever suspending. An entry gets a fresh tag whenever it is added or changed. Beside
 * the lists stand lookup tables: row positions by dive id, the dive that names each site, and
 * counts of operations by id, by target and by failure. Code that changes a list must update or
 * drop these tables in the same step, or later lookups go wrong.
 */
#include "offline/memoryofflinestore.h"

#include "api/json/jsonfull.h"
#include "offline/buddyrefs.h"
#include "offline/storefolders.h"
#include "offline/uuid7.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

#include <QStringList>

namespace {

// Covers all three places where a dive row can refer to a buddy, so replaceBuddyIdNow converts
// only the rows that need it.
bool namesBuddy(const DiveListItem &row, const QString &buddyId) {
    return row.buddyIds.contains(buddyId) || row.divemasterId == buddyId || row.instructorId == buddyId;
}

} // namespace

QList<DiveListItem> MemoryOfflineStore::dives() const {
    QList<DiveListItem> out;
    out.reserve(m_dives.size());
    for (const auto &d : m_dives)
        out << d.value;
    return out;
}

QList<JsonBox> MemoryOfflineStore::sites() const {
    QList<JsonBox> out;
    for (const auto &s : m_sites)
        out << s.value;
    return out;
}

std::optional<StoredSite> MemoryOfflineStore::siteNamedByDives(const QString &siteId) const {
    // Built at the first question, then kept up by noteNamedSite or dropped when rows move. It
    // stores row positions, and the first row that has both id and name wins, since later ones
    // find the id taken.
    if (!m_namingDive) {
        QHash<QString, qsizetype> naming;
        for (qsizetype i = 0; i < m_dives.size(); ++i) {
            const DiveListItem &d = m_dives[i].value;
            if (d.siteId && d.siteName && !naming.contains(*d.siteId)) naming.insert(*d.siteId, i);
        }
        m_namingDive = std::move(naming);
    }
    const auto at = m_namingDive->constFind(siteId);
    if (at == m_namingDive->constEnd()) return std::nullopt;
    const DiveListItem &d = m_dives[*at].value;
    return StoredSite{d.siteName, d.siteCountryCode, d.siteLatitude, d.siteLongitude};
}

// Must run before the row at this position is overwritten, because it compares the old row with
// the new one. For an appended row the old one is an empty item and the position is the current
// size.
void MemoryOfflineStore::noteNamedSite(const DiveListItem &before, const DiveListItem &after, qsizetype at) {
    // Without an index there is nothing to keep up; the next question builds it from the rows.
    if (!m_namingDive) return;
    const auto names = [](const DiveListItem &d) { return d.siteId && d.siteName; };
    const auto sameSite = [](const DiveListItem &a, const DiveListItem &b) {
        return a.siteId == b.siteId && a.siteName == b.siteName && a.siteCountryCode == b.siteCountryCode &&
               a.siteLatitude == b.siteLatitude && a.siteLongitude == b.siteLongitude;
    };
    // The row that named a site says something else now: the next row may name it first.
    if (names(before) && m_namingDive->value(*before.siteId, -1) == at && !sameSite(before, after)) {
        m_namingDive.reset();
        return;
    }
    if (!names(after)) return;
    // Keeps the lowest position, as a full rebuild would: if row 5 names the site and row 2 now
    // does too, the entry becomes 2, while row 8 would change nothing.
    const auto it = m_namingDive->find(*after.siteId);
    if (it == m_namingDive->end())
        m_namingDive->insert(*after.siteId, at);
    else if (at < *it)
        *it = at;
}

QList<JsonBox> MemoryOfflineStore::buddies() const {
    QList<JsonBox> out;
    for (const auto &b : m_buddies)
        out << b.value;
    return out;
}

QList<OutboxOpRef> MemoryOfflineStore::outbox() const {
    QList<OutboxOpRef> out;
    out.reserve(m_outbox.size());
    for (const auto &e : m_outbox)
        out << e.value;
    return out;
}

OutboxOpRef MemoryOfflineStore::enqueueNow(const QString &targetId, OutboxKind kind, JsonBox payload,
                                           const std::optional<QByteArray> &bytes) {
    OutboxOp op;
    op.id = uuid7();
    op.kind = kind;
    op.diveId = targetId;
    // Anything but an object becomes an empty one, so that amendPayloadNow can later set and erase
    // keys in it.
    op.payload = payload->is_object() ? std::move(payload) : JsonBox::emptyObject();
    op.createdAt = Instant::fromMsecs(platform::clock().nowMs());
    if (bytes) {
        // The target id may be anything the service sent; the name must stay one file.
        op.fileName = safePathSegment(targetId) + QLatin1Char('-') + uuid7();
        // The fresh id in the name keeps two attachments for the same target apart.
        m_blobs.insert(*op.fileName, *bytes);
    }
    appendLoaded(std::move(op));
    return m_outbox.last().value;
}

// Enters an operation into the list and its lookup tables together; forget is the counterpart on
// removal.
void MemoryOfflineStore::appendLoaded(OutboxOp op) {
    auto shared = std::make_shared<OutboxOp>(std::move(op));
    m_targets[shared->diveId] += 1;
    m_ids[shared->id] += 1;
    // Keeps the bare address, valid only while the outbox holds the operation. It has to be taken
    // before the pointer is moved into the list below.
    m_live.insert(shared.get());
    if (shared->isFailed()) ++m_failed;
    m_outbox.push_back({std::move(shared), nextTag()});
}

// Several operations may share an id, and the change is applied to each; an unknown id counts 0
// and skips the loop. The change must not add or remove entries, since the iterator is still
// walking the list.
template <typename Change> void MemoryOfflineStore::forEachWithId(const QString &opId, Change change) {
    // The count lets the search stop at the last one: the operation at hand is nearly
    // always among the first of a long outbox.
    int left = m_ids.value(opId);
    for (auto it = m_outbox.begin(); left > 0 && it != m_outbox.end(); ++it) {
        if (it->value->id != opId) continue;
        change(*it);
        --left;
    }
}

void MemoryOfflineStore::setPendingNow(const QString &opId) {
    forEachWithId(opId, [this](OpEntry &e) {
        // Has to look at the old status, so it comes before the status is overwritten.
        if (e.value->isFailed()) --m_failed;
        e.value->status = OutboxStatus::pending;
        e.value->error.reset();
        e.tag = nextTag();
    });
}

void MemoryOfflineStore::setFailedNow(const QString &opId, const std::optional<QString> &error) {
    forEachWithId(opId, [this, &error](OpEntry &e) {
        // Failing an operation that has failed already replaces its error but does not count it
        // twice.
        if (!e.value->isFailed()) ++m_failed;
        e.value->status = OutboxStatus::failed;
        e.value->error = error;
        e.tag = nextTag();
    });
}

void MemoryOfflineStore::forget(const OutboxOp &op) {
    // A count that reaches zero is removed, so the tables hold just the ids still in the outbox.
    if (--m_targets[op.diveId] <= 0) m_targets.remove(op.diveId);
    if (--m_ids[op.id] <= 0) m_ids.remove(op.id);
    m_live.remove(&op);
    if (op.isFailed()) --m_failed;
}

// Returns the names of the attachments whose bytes were dropped, empty if there were none or the
// id is unknown.
QStringList MemoryOfflineStore::removeOpNow(const QString &opId) {
    QStringList blobs;
    int left = m_ids.value(opId);
    // The index moves on only past entries that stay, because removeAt shifts the next one into
    // the same place.
    for (qsizetype i = 0; left > 0 && i < m_outbox.size();) {
        const auto &op = *m_outbox[i].value;
        if (op.id != opId) {
            ++i;
            continue;
        }
        if (op.fileName) {
            blobs << *op.fileName;
            m_blobs.remove(*op.fileName);
        }
        // Reads the operation, so it must run before removeAt lets go of it.
        forget(op);
        m_outbox.removeAt(i);
        --left;
    }
    return blobs;
}

// A known dive is replaced in its place with its position unchanged; a new one goes to the end.
void MemoryOfflineStore::upsertDiveNow(const DiveListItem &row) {
    if (const auto at = m_diveAt.constFind(row.id); at != m_diveAt.cend()) {
        noteNamedSite(m_dives[*at].value, row, *at);
        m_dives[*at] = {row, nextTag()};
        return;
    }
    // The current size is the position the row gets from the push_back below, so both tables are
    // told before it happens.
    noteNamedSite(DiveListItem(), row, m_dives.size());
    m_diveAt.insert(row.id, m_dives.size());
    m_dives.push_back({row, nextTag()});
}

// Needed after rows were removed or appended directly, since each position after a removed row is
// off by one.
void MemoryOfflineStore::reindexDives() {
    m_diveAt.clear();
    m_diveAt.reserve(m_dives.size());
    for (qsizetype i = 0; i < m_dives.size(); ++i)
        m_diveAt.insert(m_dives[i].value.id, i);
}

void MemoryOfflineStore::removeDiveNow(const QString &diveId) {
    if (!m_diveAt.contains(diveId)) return;
    // Positions shift with the removal. This index is dropped and built again on demand, while the
    // one by id is rebuilt at once.
    m_namingDive.reset();
    m_dives.removeIf([&](const Tagged<DiveListItem> &d) { return d.value.id == diveId; });
    reindexDives();
}

// Touches only the outbox; the dive row itself keeps its old id.
void MemoryOfflineStore::retargetNow(const QString &oldId, const QString &newId) {
    if (oldId == newId) return;
    for (auto &e : m_outbox) {
        if (e.value->diveId != oldId) continue;
        // The counts move with each operation: three for the old id go 3, 2, 1, gone, while the
        // new id gains three.
        if (--m_targets[oldId] <= 0) m_targets.remove(oldId);
        m_targets[newId] += 1;
        e.value->diveId = newId;
        e.tag = nextTag();
    }
}

void MemoryOfflineStore::replaceDivesNow(const QList<DiveListItem> &rows) {
    // Collects the dives with local work outstanding. A failed change no longer protects its row,
    // but a failed creation does, or the dive would vanish from the list.
    QSet<QString> waiting;
    for (const auto &e : m_outbox)
        if (!e.value->isFailed() || e.value->kind == OutboxKind::createDive) waiting.insert(e.value->diveId);
    // Has to be gathered before the list is cleared. The kept rows are copied with their tags, so
    // they do not count as changed.
    QList<Tagged<DiveListItem>> kept;
    for (const auto &d : m_dives)
        if (d.value.pending && waiting.contains(d.value.id)) kept << d;

    m_dives.clear();
    m_diveAt.clear();
    m_namingDive.reset();
    // Going through the upsert merges repeated ids: the last row given wins, at the place of the
    // first.
    for (const auto &row : rows)
        upsertDiveNow(row.withPending(false));
    // A given row wins over a kept one with the same id. With A and B given and pending B and C
    // kept, the result is A, B as given, then C.
    QSet<QString> given;
    for (const auto &row : rows)
        given.insert(row.id);
    for (const auto &d : kept)
        if (!given.contains(d.value.id)) m_dives.push_back(d);
    // The kept rows were pushed without an entry by id, so the table is completed here.
    reindexDives();
}

// Takes the rows as they come, without merging repeated ones. The site index is built from dives
// and is not affected.
void MemoryOfflineStore::replaceSitesNow(const QList<JsonBox> &rows) {
    m_sites.clear();
    for (const auto &row : rows)
        m_sites.push_back({row, nextTag()});
}

void MemoryOfflineStore::replaceBuddiesNow(const QList<JsonBox> &rows) {
    m_buddies.clear();
    for (const auto &row : rows)
        m_buddies.push_back({row, nextTag()});
}

void MemoryOfflineStore::replaceBuddyIdNow(const QString &oldId, const std::optional<QString> &newId) {
    // An empty old id is refused, and replacing an id by itself would change nothing.
    if (oldId.isEmpty() || oldId == newId) return;
    for (auto &e : m_outbox) {
        if (!isDiveWrite(e.value->kind)) continue;
        // Only the references and the tag change; a failed operation stays failed, unlike after
        // amendPayloadNow.
        if (rewriteBuddyRefs(e.value->payload.get(), oldId, newId)) e.tag = nextTag();
    }
    // The rows below are replaced without noteNamedSite, so the index is dropped beforehand.
    m_namingDive.reset();
    for (auto &d : m_dives) {
        if (!namesBuddy(d.value, oldId)) continue;
        // The row goes through JSON so that the helper used for the payloads can rewrite it too.
        Json row = d.value.toJson();
        rewriteBuddyRefs(row, oldId, newId);
        try {
            // The pending flag is taken from the old row, whatever the JSON holds.
            d = {DiveListItem::fromJson(row).withPending(d.value.pending), nextTag()};
        } catch (const std::exception &) {
            // A row that no longer reads stays as it was.
        }
    }
}

bool MemoryOfflineStore::keepKnownBuddiesNow(const QString &opId, const QSet<QString> &knownIds) {
    bool changed = false;
    forEachWithId(opId, [&](OpEntry &e) {
        if (!isDiveWrite(e.value->kind)) return;
        // Only a payload that really changed gets a new tag and makes the result true.
        if (keepKnownBuddyRefs(e.value->payload.get(), knownIds)) {
            e.tag = nextTag();
            changed = true;
        }
    });
    return changed;
}

void MemoryOfflineStore::amendPayloadNow(const QString &opId, const Json &changes) {
    if (!changes.is_object()) return;
    forEachWithId(opId, [this, &changes](OpEntry &e) {
        Json &payload = e.value->payload.get();
        // Merges the top level only: null erases a key, any other value sets it. Changes of {a:
        // null, b: 2} turn {a: 1, c: 3} into {b: 2, c: 3}.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it->is_null())
                payload.erase(it.key());
            else
                payload[it.key()] = *it;
        }
        // An amended operation is put back to pending without its error, even when the changes
        // were an empty object.
        if (e.value->isFailed()) --m_failed;
        e.value->status = OutboxStatus::pending;
        e.value->error.reset();
        e.tag = nextTag();
    });
}

// The tables go together with the lists; one left behind would answer for rows that are gone, and
// m_live would hold addresses of released operations.
void MemoryOfflineStore::clearNow() {
    m_dives.clear();
    m_diveAt.clear();
    m_namingDive.reset();
    m_sites.clear();
    m_buddies.clear();
    m_outbox.clear();
    m_blobs.clear();
    m_targets.clear();
    m_ids.clear();
    m_live.clear();
    m_failed = 0;
}

// None means the name is unknown; an attachment of zero bytes still gives a value.
std::optional<QByteArray> MemoryOfflineStore::blob(const QString &name) const {
    const auto it = m_blobs.find(name);
    if (it == m_blobs.end()) return std::nullopt;
    return *it;
}

// The wrappers take their arguments by value, so the coroutine owns them. As nothing in them
// suspends, the change is complete when the task is handed back.
QCoro::Task<OutboxOpRef> MemoryOfflineStore::enqueue(QString targetId, OutboxKind kind, JsonBox payload,
                                                     std::optional<QByteArray> bytes) {
    co_return enqueueNow(targetId, kind, std::move(payload), bytes);
}

QCoro::Task<> MemoryOfflineStore::markPending(QString opId) {
    setPendingNow(opId);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::markFailed(QString opId, std::optional<QString> error) {
    setFailedNow(opId, error);
    co_return;
}

// Drops the operation together with its attached bytes; the names it returns are not needed here.
QCoro::Task<> MemoryOfflineStore::markDone(QString opId) {
    removeOpNow(opId);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::upsertDive(DiveListItem row) {
    upsertDiveNow(row);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::removeDive(QString diveId) {
    removeDiveNow(diveId);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::retargetDiveId(QString oldId, QString newId) {
    retargetNow(oldId, newId);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::replaceDives(QList<DiveListItem> rows) {
    replaceDivesNow(rows);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::replaceSites(QList<JsonBox> rows) {
    replaceSitesNow(rows);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::replaceBuddies(QList<JsonBox> rows) {
    replaceBuddiesNow(rows);
    co_return;
}

QCoro::Task<> MemoryOfflineStore::replaceBuddyId(QString oldId, std::optional<QString> newId) {
    replaceBuddyIdNow(oldId, newId);
    co_return;
}

QCoro::Task<bool> MemoryOfflineStore::keepKnownBuddies(QString opId, QSet<QString> knownIds) {
    co_return keepKnownBuddiesNow(opId, knownIds);
}

QCoro::Task<> MemoryOfflineStore::amendPayload(QString opId, JsonBox changes) {
    amendPayloadNow(opId, changes.get());
    co_return;
}

QCoro::Task<std::optional<QByteArray>> MemoryOfflineStore::readBytes(OutboxOpRef op) const {
    // The bytes are looked up by name, so an operation already removed from the outbox gives none,
    // as does a null reference.
    if (!op || !op->fileName) co_return std::nullopt;
    co_return blob(*op->fileName);
}

QCoro::Task<> MemoryOfflineStore::clear() {
    clearNow();
    co_return;
}
