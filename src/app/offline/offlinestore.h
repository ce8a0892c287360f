#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"
#include "api/outboxengine.h"
#include "api/outboxop.h"
#include "api/records/divelistitem.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The per-account store of everything the application must still have without the
// service: the outbox of unsent writes with their bytes, and the account's dive rows,
// own sites and buddies as last listed. Reads answer from memory; a change completes
// once it is made and, for a store on disk, written.
class OfflineStore {
public:
    virtual ~OfflineStore() = default;

    // Reads the store's file once; later calls, and a store in memory, do nothing.
    [[nodiscard]] virtual QCoro::Task<> load() = 0;

    virtual QList<DiveListItem> dives() const = 0;
    virtual QList<JsonBox> sites() const = 0;
    virtual QList<JsonBox> buddies() const = 0;
    // A site as the first dive row that names it gives it; none when no row does.
    virtual std::optional<StoredSite> siteNamedByDives(const QString &siteId) const = 0;
    // The store's own operations, in queue order, which is the order they are sent in.
    virtual QList<OutboxOpRef> outbox() const = 0;
    virtual int pendingCount() const = 0; // pending and failed alike
    virtual int failedCount() const = 0;
    // Whether any operation of any kind and status targets the id.
    virtual bool isPending(const QString &targetId) const = 0;
    // Whether this very operation is still in the outbox.
    virtual bool holds(const OutboxOp *op) const = 0;

    // Queues a write under a new id; with bytes, also a blob named after the target.
    [[nodiscard]] virtual QCoro::Task<OutboxOpRef> enqueue(QString targetId, OutboxKind kind, JsonBox payload,
                                                           std::optional<QByteArray> bytes) = 0;
    [[nodiscard]] virtual QCoro::Task<> markPending(QString opId) = 0;
    [[nodiscard]] virtual QCoro::Task<> markFailed(QString opId, std::optional<QString> error) = 0;
    [[nodiscard]] virtual QCoro::Task<> markDone(QString opId) = 0;
    [[nodiscard]] virtual QCoro::Task<> upsertDive(DiveListItem row) = 0;
    [[nodiscard]] virtual QCoro::Task<> removeDive(QString diveId) = 0;
    [[nodiscard]] virtual QCoro::Task<> retargetDiveId(QString oldId, QString newId) = 0;
    // The rows of a fresh first page, followed by the local rows that still wait.
    [[nodiscard]] virtual QCoro::Task<> replaceDives(QList<DiveListItem> rows) = 0;
    [[nodiscard]] virtual QCoro::Task<> replaceSites(QList<JsonBox> rows) = 0;
    [[nodiscard]] virtual QCoro::Task<> replaceBuddies(QList<JsonBox> rows) = 0;
    // Rewrites a buddy's id in queued dive payloads and dive rows; none removes it.
    [[nodiscard]] virtual QCoro::Task<> replaceBuddyId(QString oldId, std::optional<QString> newId) = 0;
    // Drops from one queued dive payload the buddies that are not known. True when
    // it changed the payload.
    [[nodiscard]] virtual QCoro::Task<bool> keepKnownBuddies(QString opId, QSet<QString> knownIds) = 0;
    // Writes the changes into one queued payload (a null clears its key) and queues the
    // operation again: what was refused is now what the diver changed it to.
    [[nodiscard]] virtual QCoro::Task<> amendPayload(QString opId, JsonBox changes) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> readBytes(OutboxOpRef op) const = 0;
    // Empties the store; a store on disk also deletes its folder.
    [[nodiscard]] virtual QCoro::Task<> clear() = 0;
};
