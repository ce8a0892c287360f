/*
 * Holds what the smart dialogs share: the cluster rows, the checks, the questions and the
 * resumable writes. A derived class supplies clusters(), and rebuild turns them into rows.
 * Confirming starts the derived confirmTask, which can wait in ask until answer is called and then
 * passes its writes to runWrites. Dives of finished clusters are remembered and leave the lists,
 * while the progress record covers the one cluster being written.
 */
#include "features/catalog/smart/smartgroupingstate.h"

#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "platform/detached.h"
#include "platform/signalwait.h"
#include "root/keyedlistmodel.h"

#include <algorithm>

// The rows start empty because clusters() belongs to the derived class, which does not exist yet;
// its constructor has to call rebuild.
SmartGroupingState::SmartGroupingState(SmartGroupingServices services, QList<DiveListItem> dives,
                                       const char *keyPrefix, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_dives(std::move(dives))
    , m_clusterRows(new KeyedListModel("key", {"key", "position", "title", "preview", "ticked"}, this))
    , m_keyPrefix(QString::fromLatin1(keyPrefix)) {}

SmartGroupingState::~SmartGroupingState() {
    // A question still open ends unanswered; its wait finds the state gone.
    if (!m_question.isEmpty()) Q_EMIT answered(false);
}

QCoro::Task<> SmartGroupingState::confirmTask() { co_return; }

QList<DiveListItem> SmartGroupingState::remainingDives() const {
    if (m_written.isEmpty()) return m_dives;
    QList<DiveListItem> rest;
    for (const DiveListItem &dive : m_dives)
        if (!m_written.contains(dive.id)) rest << dive;
    return rest;
}

QList<int> SmartGroupingState::selectedPositions() const {
    QList<int> positions;
    const QList<DiveCluster> shown = clusters();
    // A cluster is known by the id of its first dive, so a check follows it when its position
    // changes.
    for (int i = 0; i < shown.size(); ++i)
        if (m_selected.contains(shown[i].dives.first().id)) positions << i;
    return positions;
}

void SmartGroupingState::setGap(int days) {
    // Out-of-range values are pulled to the nearest bound, so 0 becomes 1 and 45 becomes 30. If
    // that is the current gap, the checks stay.
    const int bounded = std::clamp(days, smartLeastGapDays, smartMostGapDays);
    if (bounded == m_gapDays) return;
    m_gapDays = bounded;
    m_selected.clear();
    rebuild();
}

void SmartGroupingState::clearSelection() { m_selected.clear(); }

void SmartGroupingState::toggleCluster(int position) {
    const QList<DiveCluster> shown = clusters();
    if (position < 0 || position >= shown.size()) return;
    const QString key = shown[position].dives.first().id;
    if (m_selected.contains(key))
        m_selected.removeAll(key);
    else
        m_selected << key;
    rebuild();
}

// Drops checks whose dive no longer starts a listed cluster, as happens once that cluster has been
// written.
void SmartGroupingState::pruneSelection() {
    QSet<QString> listed;
    for (const DiveCluster &cluster : clusters()) listed.insert(cluster.dives.first().id);
    m_selected.removeIf([&listed](const QString &key) { return !listed.contains(key); });
}

void SmartGroupingState::rebuild() {
    QList<QVariantMap> rows;
    const QList<DiveCluster> shown = clusters();
    for (int i = 0; i < shown.size(); ++i) {
        const DiveCluster &cluster = shown[i];
        // The key names the place in the list and not the cluster: the first row is always
        // "smart-dive-group-cluster-0" in the dive group dialog, whichever cluster is there.
        rows << QVariantMap{{QStringLiteral("key"), m_keyPrefix + QStringLiteral("cluster-") + QString::number(i)},
                            {QStringLiteral("position"), i},
                            {QStringLiteral("title"), smartClusterTitle(cluster)},
                            {QStringLiteral("preview"), smartClusterPreview(cluster)},
                            {QStringLiteral("ticked"), m_selected.contains(cluster.dives.first().id)}};
    }
    m_clusterRows->setRows(rows);
    Q_EMIT formChanged();
}

// Asks for the session on each call. With no session or no token the text is empty, which callers
// must check before writing.
QString SmartGroupingState::token() const {
    const Session session = m_services.session ? m_services.session() : Session();
    return session.accessToken.value_or(QString());
}

void SmartGroupingState::confirm() {
    if (busy() || !canConfirm()) return;
    runDetached(confirmTask(), "smart grouping confirm");
}

void SmartGroupingState::answer(bool yes) {
    if (m_question.isEmpty()) return;
    // Cleared before the signals, so a second answer does nothing. If the waiting coroutine
    // resumes inside answered and asks its next question, clearing later would wipe that one.
    m_question.clear();
    Q_EMIT questionChanged();
    Q_EMIT answered(yes);
}

QCoro::Task<bool> SmartGroupingState::ask(QString kind, QString title, QString body, QString yes) {
    const Ticket ticket = beginAction();
    // A kind that is not empty marks a question as open. With an empty one, answer would return
    // early and the wait below would go on.
    m_question = std::move(kind);
    m_questionTitle = std::move(title);
    m_questionBody = std::move(body);
    m_questionYes = std::move(yes);
    Q_EMIT questionChanged();
    const auto reply = co_await platform::nextSignal(this, &SmartGroupingState::answered);
    // The state may have been destroyed during the wait, so only these local values are read here,
    // and either one missing counts as a no.
    if (!ticket || !reply) co_return false;
    co_return std::get<0>(*reply);
}

// Remembers a single cluster, recognised by its dive ids in order; any other cluster replaces the
// record and starts from nothing. The reference is good only until then, so callers ask again
// after each wait instead of keeping it.
SmartGroupingState::Progress &SmartGroupingState::progressFor(const DiveCluster &cluster) {
    const QStringList ids = idsOf(cluster.dives);
    if (!m_progress || m_progress->diveIds != ids) m_progress = Progress{ids, std::nullopt, false, std::nullopt, 0};
    return *m_progress;
}

void SmartGroupingState::finishCluster(const QStringList &diveIds) {
    for (const QString &id : diveIds) m_written.insert(id);
    m_progress.reset();
}

QCoro::Task<> SmartGroupingState::writeClusterTrip(QString token, DiveCluster cluster, QString name) {
    HttpPelarvindeApi *api = m_services.api;
    const QStringList diveIds = idsOf(cluster.dives);
    // Creating the trip and assigning its dives are separate requests. The id is kept in between,
    // so a run after a failed assignment uses the same trip.
    if (!progressFor(cluster).tripId) {
        NewCatalogGroup group;
        group.kind = QStringLiteral("trip");
        group.name = name;
        const SmartTripDays days = smartClusterTripDays(cluster);
        group.startedOn = days.startedOn;
        group.endedOn = days.endedOn;
        QCoro::Task<CatalogGroup> creating = api->createCatalogGroup(token, group);
        const std::optional<CatalogGroup> trip = co_await whileOpen(std::move(creating));
        if (!trip) co_return;
        markWrote();
        m_applied.addCreatedTrip(trip->id);
        progressFor(cluster).tripId = trip->id;
    }
    const QString tripId = *progressFor(cluster).tripId;
    QCoro::Task<qint64> assigning = api->assignDivesToTrip(token, tripId, diveIds);
    if (!co_await whileOpen(std::move(assigning))) co_return;
    noteTripLinks(diveIds);
    m_applied.addTripDives(tripId, diveIds, true);
    // Set only after the assignment succeeded; until then another run repeats that request for the
    // same trip and dives.
    progressFor(cluster).assigned = true;
    ++m_count;
}

// A callback in the services replaces the default notice; with neither callback nor api, nobody is
// told.
void SmartGroupingState::noteTripLinks(const QStringList &diveIds) {
    if (m_services.diveTripLinksChanged)
        m_services.diveTripLinksChanged(diveIds);
    else if (m_services.api)
        noteDiveTripLinksChanged(*m_services.api, diveIds);
}

void SmartGroupingState::markWrote() {
    // The signal goes out once, at the first successful write, however many follow.
    if (m_wroteAny) return;
    m_wroteAny = true;
    Q_EMIT wrote();
}

QStringList SmartGroupingState::idsOf(const QList<DiveListItem> &dives) {
    QStringList ids;
    for (const DiveListItem &dive : dives) ids << dive.id;
    return ids;
}

QCoro::Task<> SmartGroupingState::runWrites(QCoro::Task<> writes, QString doneKey) {
    std::function<void()> finish = [this, doneKey] {
        // Read when the writes have finished, not when this lambda is built. The count and the
        // applied changes are not reset between runs: two groups before a failure and one after it
        // are reported as 3.
        const CopyArgs counted{{QStringLiteral("count"), QString::number(m_count)}};
        const QString message = UiCopy::t(doneKey, counted);
        if (m_services.done)
            m_services.done(message, m_applied);
        else
            showSmartApplyUndoSnackBar(m_services.api, message, m_services.session, m_applied, m_services.globe);
        // Comes last, because closing can end the state whose members the message above still
        // needs.
        Q_EMIT closeRequested(true);
    };
    RunStyle inLine{true, "errTripSave", {}};
    // What went through has left the lists; the checks stay on what is left.
    inLine.afterFailure = [this] {
        // If the second of three checked clusters fails, the first is gone from the list and the
        // other two stay checked, ready for another confirm.
        pruneSelection();
        rebuild();
    };
    (void)co_await act(std::move(writes), std::move(finish), std::move(inLine));
}
