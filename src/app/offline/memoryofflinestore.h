#pragma once

#include "offline/offlinestore.h"

#include <QHash>
#include <QMap>
#include <memory>

// The store in memory: the engine's store before an account is known, and the content
// of every store on disk. Its changes are made at once; the file store mirrors each of
// them to its file.
class MemoryOfflineStore final : public OfflineStore {
public:
    // An element with a tag that is new whenever the element changes, so the state file
    // can keep the text of an unchanged element from one write to the next.
    template <typename T> struct Tagged {
        T value;
        quint64 tag;
    };
    using OpEntry = Tagged<std::shared_ptr<OutboxOp>>;

    [[nodiscard]] QCoro::Task<> load() override { co_return; }

    QList<DiveListItem> dives() const override;
    QList<JsonBox> sites() const override;
    QList<JsonBox> buddies() const override;
    std::optional<StoredSite> siteNamedByDives(const QString &siteId) const override;
    QList<OutboxOpRef> outbox() const override;
    int pendingCount() const override { return int(m_outbox.size()); }
    int failedCount() const override { return m_failed; }
    bool isPending(const QString &targetId) const override { return m_targets.value(targetId) > 0; }
    bool holds(const OutboxOp *op) const override { return m_live.contains(op); }

    [[nodiscard]] QCoro::Task<OutboxOpRef> enqueue(QString targetId, OutboxKind kind, JsonBox payload,
                                                   std::optional<QByteArray> bytes) override;
    [[nodiscard]] QCoro::Task<> markPending(QString opId) override;
    [[nodiscard]] QCoro::Task<> markFailed(QString opId, std::optional<QString> error) override;
    [[nodiscard]] QCoro::Task<> markDone(QString opId) override;
    [[nodiscard]] QCoro::Task<> upsertDive(DiveListItem row) override;
    [[nodiscard]] QCoro::Task<> removeDive(QString diveId) override;
    [[nodiscard]] QCoro::Task<> retargetDiveId(QString oldId, QString newId) override;
    [[nodiscard]] QCoro::Task<> replaceDives(QList<DiveListItem> rows) override;
    [[nodiscard]] QCoro::Task<> replaceSites(QList<JsonBox> rows) override;
    [[nodiscard]] QCoro::Task<> replaceBuddies(QList<JsonBox> rows) override;
    [[nodiscard]] QCoro::Task<> replaceBuddyId(QString oldId, std::optional<QString> newId) override;
    [[nodiscard]] QCoro::Task<bool> keepKnownBuddies(QString opId, QSet<QString> knownIds) override;
    [[nodiscard]] QCoro::Task<> amendPayload(QString opId, JsonBox changes) override;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readBytes(OutboxOpRef op) const override;
    [[nodiscard]] QCoro::Task<> clear() override;

    // The changes themselves, made at once.
    OutboxOpRef enqueueNow(const QString &targetId, OutboxKind kind, JsonBox payload,
                           const std::optional<QByteArray> &bytes);
    // Appends an operation as read from a state file.
    void appendLoaded(OutboxOp op);
    void setPendingNow(const QString &opId);
    void setFailedNow(const QString &opId, const std::optional<QString> &error);
    // The blob names of the removed operations.
    QStringList removeOpNow(const QString &opId);
    void upsertDiveNow(const DiveListItem &row);
    void removeDiveNow(const QString &diveId);
    void retargetNow(const QString &oldId, const QString &newId);
    void replaceDivesNow(const QList<DiveListItem> &rows);
    void replaceSitesNow(const QList<JsonBox> &rows);
    void replaceBuddiesNow(const QList<JsonBox> &rows);
    void replaceBuddyIdNow(const QString &oldId, const std::optional<QString> &newId);
    bool keepKnownBuddiesNow(const QString &opId, const QSet<QString> &knownIds);
    void amendPayloadNow(const QString &opId, const Json &changes);
    void clearNow();

    std::optional<QByteArray> blob(const QString &name) const;
    // Forgets the bytes of a blob that now lives on disk.
    void dropBlob(const QString &name) { m_blobs.remove(name); }

    // What the state file is written from.
    const QList<Tagged<DiveListItem>> &taggedDives() const { return m_dives; }
    const QList<Tagged<JsonBox>> &taggedSites() const { return m_sites; }
    const QList<Tagged<JsonBox>> &taggedBuddies() const { return m_buddies; }
    const QList<OpEntry> &taggedOutbox() const { return m_outbox; }

private:
    quint64 nextTag() { return ++m_lastTag; }
    void forget(const OutboxOp &op);
    template <typename Change> void forEachWithId(const QString &opId, Change change);
    void reindexDives();
    // Keeps the index of dive rows naming sites up as a row comes or changes at `at`.
    void noteNamedSite(const DiveListItem &before, const DiveListItem &after, qsizetype at);

    QList<Tagged<DiveListItem>> m_dives;
    QList<Tagged<JsonBox>> m_sites;
    QList<Tagged<JsonBox>> m_buddies;
    QList<OpEntry> m_outbox;
    QMap<QString, QByteArray> m_blobs;
    QHash<QString, qsizetype> m_diveAt; // dive row by id
    // The first dive row that names each site, made when first asked. Most changes only add
    // rows, which keep it up; any other change drops it until the next question.
    mutable std::optional<QHash<QString, qsizetype>> m_namingDive;
    QHash<QString, int> m_targets;      // operations per target id
    QHash<QString, int> m_ids;          // operations per operation id
    QSet<const OutboxOp *> m_live;
    int m_failed = 0;
    quint64 m_lastTag = 0;
};
