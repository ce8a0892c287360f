#pragma once

#include "offline/memoryofflinestore.h"
#include "offline/offlinestatefile.h"
#include "offline/storefolders.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

// One account's store on disk: the content lives in an inner memory store and every
// change is mirrored to "state.json" in the account's folder, with queued bytes as
// files under "blobs". Always owned through a shared pointer: a change that waits for
// its write keeps the store alive.
//
// Rewriting the whole state for every change would make queueing or replaying n writes
// cost n times the state, so each change is appended as one line to
// "state.json.journal" instead, which belongs to exactly one state text and is folded
// into a whole write once it has grown as large as the state.
class FileOfflineStore final : public OfflineStore, public std::enable_shared_from_this<FileOfflineStore> {
public:
    // `directory` is deleted by clear() only when it lies directly under `root`.
    explicit FileOfflineStore(QString directory, QString root = offlineRoot());
    ~FileOfflineStore() override;

    const QString &directory() const { return m_dir; }
    bool isLoaded() const { return m_loaded; }
    // Whether the last load had to skip something; the file as it was is then kept beside
    // the state as "state.json.damaged-<time>".
    bool loadedDamaged() const { return m_damaged; }

    [[nodiscard]] QCoro::Task<> load() override;

    QList<DiveListItem> dives() const override { return m_inner.dives(); }
    QList<JsonBox> sites() const override { return m_inner.sites(); }
    QList<JsonBox> buddies() const override { return m_inner.buddies(); }
    std::optional<StoredSite> siteNamedByDives(const QString &siteId) const override {
        return m_inner.siteNamedByDives(siteId);
    }
    QList<OutboxOpRef> outbox() const override { return m_inner.outbox(); }
    int pendingCount() const override { return m_inner.pendingCount(); }
    int failedCount() const override { return m_inner.failedCount(); }
    bool isPending(const QString &targetId) const override { return m_inner.isPending(targetId); }
    bool holds(const OutboxOp *op) const override { return m_inner.holds(op); }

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

private:
    // One write of the whole state. It starts on the next turn of the event loop, so the
    // changes made until then share it; each of them completes when it is on disk.
    struct PendingWrite {
        bool done = false;
        bool skip = false; // cleared away before it started
        bool whole = false;
        QList<QByteArray> journal; // lines, when the write may go to the journal
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct WriteAwaiter {
        std::shared_ptr<PendingWrite> write;
        bool await_ready() const noexcept { return write->done; }
        void await_suspend(std::coroutine_handle<> waiter) { write->waiters.push_back(waiter); }
        void await_resume() const {
            if (write->error) std::rethrow_exception(write->error);
        }
    };

    QString stateFile() const;
    QString tmpFile() const;
    QString blobDir() const;
    QString journalFile() const;
    // Writes the whole state, or, with journal lines, may append those instead.
    [[nodiscard]] QCoro::Task<> persist(std::optional<QByteArray> journalLine = std::nullopt);
    void runWrite(const std::shared_ptr<PendingWrite> &write);
    void writeState();
    void appendJournal(const QList<QByteArray> &lines);
    void replayJournal(const QByteArray &stateText);
    // False for a line this version cannot apply; the lines after it are not applied.
    bool replayLine(const Json &entry);
    void writeBlob(const QString &name, const QByteArray &bytes);
    void deleteBlobs(const QStringList &names);
    void keepDamagedCopy(const QString &file);
    void deleteFolder();

    QString m_dir;
    QString m_root;
    MemoryOfflineStore m_inner;
    StateFileWriter m_writer;
    bool m_loaded = false;
    bool m_damaged = false;
    std::shared_ptr<PendingWrite> m_next;
    bool m_writesBeforeQuit = false;
    // The journal: the state text it follows, its size, and whether it must be folded
    // into a whole write before anything is appended again.
    QByteArray m_journalBase;
    qint64 m_journalBytes = 0;
    qint64 m_stateBytes = 0;
    bool m_wholeWriteDue = true;
};
