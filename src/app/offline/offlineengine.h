#pragma once

#include "api/outboxengine.h"
#include "offline/offlinestore.h"

#include <QHash>
#include <QObject>
#include <memory>

class AppLocalizations;

// The connection state the offline banner shows.
enum class OfflineLink { online, waiting, failed };

// The one outbox of the run: it holds the account's store, decides the order in which
// queued writes are sent, what a replay skips and what a failure does, and keeps the
// connection state and the last rejection for the banner. Starts in memory, so that
// nothing written before sign-in is lost, and moves to the account's store on disk once
// a file store is attached.
class OfflineEngine : public QObject, public OutboxEngine {
    Q_OBJECT
public:
    // Consecutive 5xx answers after which an operation counts as refused, so that a
    // service that keeps failing one write does not keep it waiting for ever.
    static constexpr int serverErrorLimit = 5;

    explicit OfflineEngine(QObject *parent = nullptr);
    ~OfflineEngine() override;

    OfflineStore &store() const { return *m_store; }
    OfflineLink link() const { return m_link; }
    const std::optional<QString> &account() const { return m_account; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool busy() const { return m_busy; }

    // Account.
    [[nodiscard]] QCoro::Task<> setAccount(QString accountKey) override;
    // Opens the account's store on disk, whatever was attached before.
    [[nodiscard]] QCoro::Task<> attachFileStore(std::optional<QString> accountKey);
    // Sign-out: an empty store is deleted; one that still holds writes stays on disk for
    // the next sign-in of the account, and the engine goes on with an empty store.
    [[nodiscard]] QCoro::Task<> clearAccount();

    // Queueing.
    [[nodiscard]] QCoro::Task<DiveListItem> queueCreate(DiveDraft draft) override;
    [[nodiscard]] QCoro::Task<> queuePatch(QString diveId, JsonBox body) override;
    [[nodiscard]] QCoro::Task<> queueMedia(QByteArray bytes, QString contentType, QString diveId,
                                           QString fileName,
                                           std::optional<QString> title = std::nullopt) override;
    [[nodiscard]] QCoro::Task<> queueImport(QByteArray bytes, QString diveId, qint64 index,
                                            QString kind) override;
    [[nodiscard]] QCoro::Task<QString> queueCreateBuddy(JsonBox body) override;
    DiveListItem localFromDraft(const DiveDraft &draft, const QString &id) const override;

    // Sending and the connection state.
    [[nodiscard]] QCoro::Task<> flush(Sender sender) override;
    void markOnline() override;
    void markWaiting() override;
    void markFailed(const QString &message);
    bool unreachable() const override { return m_link == OfflineLink::waiting; }
    quint64 diveWritesSent() const override { return m_diveWritesSent; }

    // Questions, answered from the store.
    int pendingCount() const { return m_store->pendingCount(); }
    bool hasPending() const { return pendingCount() > 0; }
    QList<OutboxOpRef> failedOps() const;
    bool hasFailed() const { return m_store->failedCount() > 0; }
    bool isPending(const QString &id) const override { return m_store->isPending(id); }
    bool hasUnsentChanges(const QString &diveId) const;
    bool isLocalBuddy(const QString &buddyId) const override;
    bool isLocalDive(const QString &diveId) const override;

    // Cached rows.
    QList<DiveListItem> storedDives() const override { return m_store->dives(); }
    QList<DiveListItem> cachedDives() const override;
    [[nodiscard]] QCoro::Task<> rememberDives(QList<DiveListItem> rows) override;
    [[nodiscard]] QCoro::Task<> upsertDive(DiveListItem row) override;
    [[nodiscard]] QCoro::Task<> rememberSites(QList<JsonBox> rows) override;
    QList<JsonBox> cachedSiteRows() const override { return m_store->sites(); }
    std::optional<StoredSite> storedSite(const QString &siteId) const override;
    [[nodiscard]] QCoro::Task<> rememberBuddies(QList<JsonBox> rows) override;
    QList<JsonBox> pendingBuddyRows() const override;
    QList<JsonBox> cachedBuddyRows() const override;

    // Identifier changes and bytes.
    [[nodiscard]] QCoro::Task<> replaceBuddy(QString oldId, std::optional<QString> newId) override;
    [[nodiscard]] QCoro::Task<> retargetDive(QString oldId, QString newId) override;
    [[nodiscard]] QCoro::Task<bool> keepKnownBuddies(OutboxOpRef op, QSet<QString> knownIds) override;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readBytes(OutboxOpRef op) const override;

    // Failed operations.
    [[nodiscard]] QCoro::Task<> retryFailed(QString opId);
    [[nodiscard]] QCoro::Task<> discardFailed(QString opId);

    // The banner's text in the given table; empty when no banner is due.
    QString bannerText(const AppLocalizations &texts) const;

Q_SIGNALS:
    void changed();
    // A buddy created while offline now exists on the service under `newId`.
    void buddyReplaced(const QString &oldId, const QString &newId);

private:
    [[nodiscard]] QCoro::Task<std::shared_ptr<OfflineStore>> openFileStore(std::optional<QString> accountKey);
    // Names the account only once its store is open; a store that does not open leaves
    // the engine on no account with an empty store in memory, and the failure is thrown.
    [[nodiscard]] QCoro::Task<> switchFileStore(std::optional<QString> accountKey);
    void notify() { Q_EMIT changed(); }
    void clearIfNoneFailed();

    std::shared_ptr<OfflineStore> m_store;
    bool m_fileBacked = false; // a file store has been attached since the start
    quint64 m_switchGeneration = 0;
    OfflineLink m_link = OfflineLink::online;
    std::optional<QString> m_account;
    std::optional<QString> m_lastError;
    bool m_busy = false;
    quint64 m_diveWritesSent = 0;
    QHash<QString, int> m_serverErrors; // consecutive 5xx answers by operation id
    // The own sites' rows read by id once, as they were when the count was last moved (a
    // new store, new rows, an emptied store).
    quint64 m_sitesRevision = 0;
    mutable quint64 m_siteFactsRevision = ~quint64(0);
    mutable QHash<QString, StoredSite> m_siteFacts;
};

// Whether a dive payload names one of the buddies.
bool usesAnyBuddy(const Json &payload, const QSet<QString> &buddyIds);
