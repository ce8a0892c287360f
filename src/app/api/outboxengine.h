#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"
#include "api/outboxop.h"
#include "api/records/divedraft.h"
#include "api/records/divelistitem.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What the outbox's store knows of a site: from the site's own row, else from the first
// dive row that names it.
struct StoredSite {
    std::optional<QString> name;
    std::optional<QString> countryCode;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// What the service client needs of the offline outbox engine, which lives in a layer
// above the client and implements this. The engine owns the order of the writes, what a
// replay skips and what a failure does; the client sends and reads the answers.
class OutboxEngine {
public:
    // Sends one operation; completes when it needs no more sending, fails otherwise
    // (with an ApiException carrying the answer's status when there was one).
    using Sender = std::function<QCoro::Task<>(OutboxOpRef)>;

    virtual ~OutboxEngine() = default;

    // Switches the outbox to the account of this key (user id, else e-mail).
    [[nodiscard]] virtual QCoro::Task<> setAccount(QString accountKey) = 0;

    // Replays the outbox once through the sender; returns at once while a replay runs.
    [[nodiscard]] virtual QCoro::Task<> flush(Sender sender) = 0;
    virtual void markOnline() = 0;
    virtual void markWaiting() = 0;
    // Whether the service was last found out of reach: reads that this device can answer
    // are then answered here at once, until a probe or a send reaches it again.
    virtual bool unreachable() const { return false; }
    // Counts the dive writes the service has taken: a list asked for before the count
    // moved may have been read before them.
    virtual quint64 diveWritesSent() const { return 0; }

    // Queueing: each completes once the write is stored.
    // A new dive under the draft's id, or a new local one; gives the pending local row.
    [[nodiscard]] virtual QCoro::Task<DiveListItem> queueCreate(DiveDraft draft) = 0;
    [[nodiscard]] virtual QCoro::Task<> queuePatch(QString diveId, JsonBox body) = 0;
    [[nodiscard]] virtual QCoro::Task<> queueMedia(QByteArray bytes, QString contentType, QString diveId,
                                                   QString fileName,
                                                   std::optional<QString> title = std::nullopt) = 0;
    [[nodiscard]] virtual QCoro::Task<> queueImport(QByteArray bytes, QString diveId, qint64 index,
                                                    QString kind) = 0;
    // Gives the new buddy's local id.
    [[nodiscard]] virtual QCoro::Task<QString> queueCreateBuddy(JsonBox body) = 0;
    // The pending row that stands for a draft until the service has the dive.
    virtual DiveListItem localFromDraft(const DiveDraft &draft, const QString &id) const = 0;

    // Questions about what waits.
    virtual bool isPending(const QString &id) const = 0;
    virtual bool isLocalBuddy(const QString &buddyId) const = 0;
    // Whether the dive exists only on this device: a create of it is queued.
    virtual bool isLocalDive(const QString &diveId) const = 0;

    // Dive rows: as stored, and with their pending flags set from the outbox.
    virtual QList<DiveListItem> storedDives() const = 0;
    virtual QList<DiveListItem> cachedDives() const = 0;
    [[nodiscard]] virtual QCoro::Task<> rememberDives(QList<DiveListItem> rows) = 0;
    [[nodiscard]] virtual QCoro::Task<> upsertDive(DiveListItem row) = 0;

    // Buddy rows as JSON objects.
    virtual QList<JsonBox> pendingBuddyRows() const = 0;
    virtual QList<JsonBox> cachedBuddyRows() const = 0;
    [[nodiscard]] virtual QCoro::Task<> rememberBuddies(QList<JsonBox> rows) = 0;

    // The account's own sites as JSON rows, as last listed.
    virtual QList<JsonBox> cachedSiteRows() const = 0;
    // A site as the stored site and dive rows know it; none when they do not.
    virtual std::optional<StoredSite> storedSite(const QString &siteId) const = 0;
    [[nodiscard]] virtual QCoro::Task<> rememberSites(QList<JsonBox> rows) = 0;

    // What the sender may do while it sends one operation.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> readBytes(OutboxOpRef op) const = 0;
    [[nodiscard]] virtual QCoro::Task<> retargetDive(QString oldId, QString newId) = 0;
    [[nodiscard]] virtual QCoro::Task<> replaceBuddy(QString oldId, std::optional<QString> newId) = 0;
    // Drops from the operation's dive payload the buddies that are not known; true when
    // it dropped any.
    [[nodiscard]] virtual QCoro::Task<bool> keepKnownBuddies(OutboxOpRef op, QSet<QString> knownIds) = 0;
};
