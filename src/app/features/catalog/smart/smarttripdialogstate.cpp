/*
 * Files dives under trips in one of three ways: new trips from clusters, one picked trip for
 * several clusters, or existing trips by their dates. The lists are worked out afresh from
 * remainingDives(), and rebuild() brings rows and selections back in line after a change.
 * confirmTask() chooses the write for the mode and hands it to runWrites(). The two writes into
 * existing trips note what went through in m_applied, for the undo, and then call finishCluster()
 * so that a second confirm leaves those dives out.
 */
#include "features/catalog/smart/smarttripdialogstate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "root/keyedlistmodel.h"

SmartTripDialogState::SmartTripDialogState(SmartGroupingServices services, QList<DiveListItem> dives,
                                           QList<CatalogGroup> groups, QObject *parent)
    : SmartGroupingState(std::move(services), std::move(dives), "smart-trip-", parent)
    , m_windowRows(new KeyedListModel("key", {"key", "diveId", "title", "subtitle", "ticked"}, this)) {
    // The copy key of the message for a failed action in this dialog.
    setFailureKey("errTripSave");
    // The groups come mixed; tripChoices(), setPickedTrip() and windowList() rely on m_trips
    // holding trips alone.
    for (const CatalogGroup &group : groups)
        if (group.kind == QLatin1String("trip")) m_trips << group;
    // A virtual call in the base constructor could not reach this class's rebuild(), so the first
    // fill happens here, once m_trips and m_windowRows are set.
    rebuild();
}

// An unknown mode is ignored, and so is the current one, which would otherwise cost the diver the
// selection.
void SmartTripDialogState::setMode(const QString &mode) {
    if (mode != QLatin1String("gap") && mode != QLatin1String("country") && mode != QLatin1String("window")) return;
    if (mode == m_mode) return;
    m_mode = mode;
    // Clusters are remembered by their first dive, and a gap cluster and a country cluster can
    // begin with the same dive. A check kept across the switch could land on a different set of
    // dives.
    clearSelection();
    m_windowSelected.clear();
    m_pickedTrip.reset();
    setErrorText(QString());
    rebuild();
}

// The checked clusters stay, since both actions work on the same list; the picked trip goes, so
// "assign" starts without one.
void SmartTripDialogState::setCountryAction(const QString &action) {
    if (action != QLatin1String("create") && action != QLatin1String("assign")) return;
    if (action == m_countryAction) return;
    m_countryAction = action;
    m_pickedTrip.reset();
    setErrorText(QString());
    rebuild();
}

// An id that is not among m_trips clears the pick, which in the "assign" case turns canConfirm()
// off.
void SmartTripDialogState::setPickedTrip(const QString &tripId) {
    std::optional<QString> picked;
    for (const CatalogGroup &trip : m_trips)
        if (trip.id == tripId) picked = tripId;
    if (picked == m_pickedTrip) return;
    m_pickedTrip = picked;
    rebuild();
}

QVariantList SmartTripDialogState::tripChoices() const {
    QVariantList choices;
    for (const CatalogGroup &trip : m_trips)
        choices << QVariantMap{{QStringLiteral("id"), trip.id}, {QStringLiteral("name"), trip.name}};
    return choices;
}

// The condition mirrors the branches of confirmTask(); change both together, or the button names
// another action than the one that runs.
QString SmartTripDialogState::confirmLabel() const {
    const bool assigns = m_mode == QLatin1String("window") ||
                         (m_mode == QLatin1String("country") && m_countryAction == QLatin1String("assign"));
    return l10n::t(assigns ? "smartTripAssignSelected" : "smartTripCreateSelected");
}

QString SmartTripDialogState::modeHint() const {
    if (m_mode == QLatin1String("country")) return l10n::t("smartTripCountryHint");
    if (m_mode == QLatin1String("window")) return l10n::t("smartTripWindowHint");
    return l10n::t("smartTripGapHint");
}

// Window mode counts checked dives, the other modes count checked clusters, and "assign" needs a
// picked trip on top.
bool SmartTripDialogState::canConfirm() const {
    if (busy()) return false;
    if (m_mode == QLatin1String("window")) return !m_windowSelected.isEmpty();
    if (selectedPositions().isEmpty()) return false;
    return !(m_mode == QLatin1String("country") && m_countryAction == QLatin1String("assign") && !m_pickedTrip);
}

QList<DiveCluster> SmartTripDialogState::clusters() const {
    const QList<DiveListItem> dives = remainingDives();
    if (m_mode == QLatin1String("country")) return clusterUnassignedByCountryAndGap(dives, m_gapDays);
    return clusterUnassignedByGap(dives, m_gapDays);
}

// A trip without a start date has no window and gives no rows. A dive that falls in the windows of
// two trips gives two rows, one under each.
QList<SmartTripDialogState::WindowRow> SmartTripDialogState::windowList() const {
    QList<WindowRow> rows;
    const QList<DiveListItem> dives = remainingDives();
    for (const CatalogGroup &trip : m_trips) {
        if (!trip.startedOn) continue;
        for (const DiveListItem &dive : divesInTripWindow(trip, dives)) rows << WindowRow{trip, dive};
    }
    return rows;
}

// The selection holds dive ids without the trip, so two rows of the same dive are ticked and
// unticked together.
void SmartTripDialogState::toggleWindowDive(const QString &diveId) {
    if (m_windowSelected.contains(diveId))
        m_windowSelected.removeAll(diveId);
    else
        m_windowSelected << diveId;
    rebuild();
}

void SmartTripDialogState::rebuild() {
    QList<QVariantMap> rows;
    QSet<QString> listed;
    for (const WindowRow &row : windowList()) {
        listed.insert(row.dive.id);
        rows << QVariantMap{
            {QStringLiteral("key"), QStringLiteral("smart-trip-window-dive-") + row.dive.id},
            {QStringLiteral("diveId"), row.dive.id},
            {QStringLiteral("title"), smartDiveTitle(row.dive)},
            {QStringLiteral("subtitle"),
             row.trip.name + QStringLiteral(" · ") + formatDate(row.dive.startedAt.toLocal().toDateTime())},
            {QStringLiteral("ticked"), m_windowSelected.contains(row.dive.id)}};
    }
    // The keys repeat for a dive under two trips; the model tells such rows apart.
    m_windowRows->setRows(rows);
    // A dive that has left the list must leave the selection too, or canConfirm() would stay true
    // with nothing ticked on screen.
    m_windowSelected.removeIf([&listed](const QString &id) { return !listed.contains(id); });
    // Comes last, when the window selection that canConfirm() reads is settled.
    SmartGroupingState::rebuild();
}

// Without a token or a client it ends quietly and writes nothing.
QCoro::Task<> SmartTripDialogState::confirmTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_services.api) co_return;
    const QString doneKey = QStringLiteral("smartTripDone");
    if (m_mode == QLatin1String("window"))
        co_await runWrites(writeWindow(accessToken), doneKey);
    else if (m_mode == QLatin1String("country") && m_countryAction == QLatin1String("assign"))
        co_await runWrites(writeCountryAssign(accessToken), doneKey);
    else
        co_await runWrites(writeNewTrips(accessToken), doneKey);
}

QCoro::Task<> SmartTripDialogState::writeWindow(QString token) {
    // Per trip, in the order the trips come, the checked dives of its window.
    QList<std::pair<QString, QStringList>> perTrip;
    // Grouped in full before the first request, because finishCluster() shrinks what windowList()
    // returns.
    for (const WindowRow &row : windowList()) {
        if (!m_windowSelected.contains(row.dive.id)) continue;
        auto it = std::find_if(perTrip.begin(), perTrip.end(),
                               [&row](const auto &entry) { return entry.first == row.trip.id; });
        if (it == perTrip.end())
            perTrip.append({row.trip.id, QStringList{row.dive.id}});
        else
            it->second << row.dive.id;
    }
    HttpPelarvindeApi *api = m_services.api;
    for (const auto &entry : perTrip) {
        const QString tripId = entry.first;
        const QStringList diveIds = entry.second;
        QCoro::Task<qint64> assigning = api->assignDivesToTrip(token, tripId, diveIds);
        // An empty answer ends the run here, before anything is recorded for this trip.
        if (!co_await whileOpen(std::move(assigning))) co_return;
        markWrote();
        noteTripLinks(diveIds);
        // Passing false marks the trip as one that existed before, so the undo takes the dives out
        // but does not delete it.
        m_applied.addTripDives(tripId, diveIds, false);
        ++m_count;
        finishCluster(diveIds);
    }
}

// Sends the dives of all checked clusters in one request, so they are filed together or not at all
// as far as this dialog records it.
QCoro::Task<> SmartTripDialogState::writeCountryAssign(QString token) {
    if (!m_pickedTrip) co_return;
    const QString tripId = *m_pickedTrip;
    const QList<DiveCluster> shown = clusters();
    QStringList diveIds;
    // In the order the clusters were checked.
    for (const QString &key : m_selected)
        for (const DiveCluster &cluster : shown)
            if (cluster.dives.first().id == key)
                for (const DiveListItem &dive : cluster.dives)
                    if (!diveIds.contains(dive.id)) diveIds << dive.id;
    if (diveIds.isEmpty()) co_return;
    QCoro::Task<qint64> assigning = m_services.api->assignDivesToTrip(token, tripId, diveIds);
    if (!co_await whileOpen(std::move(assigning))) co_return;
    markWrote();
    noteTripLinks(diveIds);
    m_applied.addTripDives(tripId, diveIds, false);
    // One trip received dives, however many clusters were checked: three clusters still count as
    // 1.
    m_count = 1;
    finishCluster(diveIds);
}

// Makes a trip per checked cluster, one after the other; clusters finished before a failure stay
// finished.
QCoro::Task<> SmartTripDialogState::writeNewTrips(QString token) {
    // The positions index this list, and both are read once before the loop. With 0 and 2 checked,
    // finishing 0 would move the cluster at 2 to position 1 in a fresh list.
    const QList<DiveCluster> shown = clusters();
    for (const int position : selectedPositions()) {
        const DiveCluster cluster = shown.value(position);
        // value() gives an empty cluster for a position outside the list, which is skipped here.
        if (cluster.dives.isEmpty()) continue;
        const QString name = smartClusterName(cluster);
        QCoro::Task<> writing = writeClusterTrip(token, cluster, name);
        if (!co_await whileOpen(std::move(writing))) co_return;
        finishCluster(idsOf(cluster.dives));
    }
}
