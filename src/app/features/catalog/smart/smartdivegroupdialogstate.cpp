/*
 * Turns checked clusters of free dives into trips, categories or both. A change of mode drops the
 * checks and rebuilds the rows, while the two switches only announce a changed form. Confirming
 * copies the choices, asks one or two questions and then gives writeGroups to the base class's
 * runWrites. The writing goes cluster by cluster and notes each finished step in the base class's
 * progress record, so confirming again after a failure goes on where the last run stopped.
 */
#include "features/catalog/smart/smartdivegroupdialogstate.h"

#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"

SmartDiveGroupDialogState::SmartDiveGroupDialogState(SmartGroupingServices services, QList<DiveListItem> dives,
                                                     QObject *parent)
    : SmartGroupingState(std::move(services), std::move(dives), "smart-dive-group-", parent) {
    setFailureKey("errTripSave");
    // The rows are first filled here because rebuild calls the virtual clusters(), and this
    // class's version of it cannot be reached from the base constructor.
    rebuild();
}

// An unknown mode is ignored, and setting the current mode again returns early so that the checks
// survive.
void SmartDiveGroupDialogState::setMode(const QString &mode) {
    if (mode != QLatin1String("gap") && mode != QLatin1String("country")) return;
    if (mode == m_mode) return;
    m_mode = mode;
    // Checks are stored as the id of a cluster's first dive, and the same dive can start a
    // different cluster in the other mode. They must go before rebuild, which reads them for the
    // ticks.
    clearSelection();
    setErrorText(QString());
    rebuild();
}

void SmartDiveGroupDialogState::setCreateTrips(bool on) {
    if (on == m_createTrips) return;
    m_createTrips = on;
    Q_EMIT formChanged();
}

void SmartDiveGroupDialogState::setCreateCategories(bool on) {
    if (on == m_createCategories) return;
    m_createCategories = on;
    Q_EMIT formChanged();
}

QString SmartDiveGroupDialogState::modeHint() const {
    return l10n::t(m_mode == QLatin1String("country") ? "smartTripCountryHint" : "smartTripGapHint");
}

bool SmartDiveGroupDialogState::canConfirm() const {
    return !busy() && (m_createTrips || m_createCategories) && !selectedPositions().isEmpty();
}

// Worked out afresh on each call from the dives not yet written. A position in this list therefore
// holds only until the mode, the gap or the set of written dives changes.
QList<DiveCluster> SmartDiveGroupDialogState::clusters() const {
    const QList<DiveListItem> dives = remainingDives();
    if (m_mode == QLatin1String("country")) return clusterUnassignedByCountryAndGap(dives, m_gapDays);
    return clusterUnassignedByGap(dives, m_gapDays);
}

QCoro::Task<> SmartDiveGroupDialogState::confirmTask() {
    // The choices as they stood when the diver confirmed.
    const bool trips = m_createTrips;
    const bool categories = m_createCategories;
    QList<DiveCluster> chosen;
    const QList<DiveCluster> shown = clusters();
    // The positions come from a second call to clusters(). They fit the list above because nothing
    // is awaited between the two; the clusters are copied so that later changes cannot shift them.
    for (const int position : selectedPositions()) chosen << shown[position];
    const QString dash = QStringLiteral("—");
    const QString body = l10n::t("smartDiveGroupConfirmBody",
                                 {{QStringLiteral("count"), QString::number(chosen.size())},
                                  {QStringLiteral("trip"), trips ? l10n::t("smartDiveGroupCreateTrip") : dash},
                                  {QStringLiteral("category"),
                                   categories ? l10n::t("smartDiveGroupCreateCategory") : dash}});
    const QString confirmKind = QStringLiteral("confirm");
    const QString confirmTitle = l10n::t("smartDiveGroupConfirmTitle");
    const QString confirmYes = l10n::t("smartDiveGroupApply");
    // A question the diver did not answer before the dialog closed counts as a no.
    const bool yes = co_await ask(confirmKind, confirmTitle, body, confirmYes);
    if (!yes) co_return;
    if (categories) {
        // Dives that have a category lose it to the new one: only when the diver agrees.
        qint64 replaced = 0;
        // Counts dives, not clusters: with two categorised dives in one cluster and one in
        // another, the question speaks of 3.
        for (const DiveCluster &cluster : chosen)
            for (const DiveListItem &dive : cluster.dives)
                if (dive.categoryId) ++replaced;
        if (replaced > 0) {
            const CopyArgs counted{{QStringLiteral("count"), QString::number(replaced)}};
            const QString replaceKind = QStringLiteral("replace");
            const QString replaceTitle = l10n::t("smartDiveGroupReplaceTitle", counted);
            const QString replaceBody = l10n::t("smartDiveGroupReplaceBody", counted);
            const QString replaceYes = l10n::t("smartDiveGroupReplaceYes");
            const bool replace = co_await ask(replaceKind, replaceTitle, replaceBody, replaceYes);
            if (!replace) co_return;
        }
    }
    // Read after the questions, so the writes use the session as it is now and not as it was when
    // the dialog asked.
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_services.api) co_return;
    const QString doneKey = QStringLiteral("smartDiveGroupDone");
    co_await runWrites(writeGroups(accessToken, chosen, trips, categories), doneKey);
}

// The arguments are taken by value because the coroutine needs them after each wait, when the
// caller's own variables may no longer exist.
QCoro::Task<> SmartDiveGroupDialogState::writeGroups(QString token, QList<DiveCluster> chosen, bool trips,
                                                     bool categories) {
    HttpPelarvindeApi *api = m_services.api;
    for (const DiveCluster &cluster : chosen) {
        const QStringList diveIds = idsOf(cluster.dives);
        const QString name = smartClusterName(cluster);
        // Already true when an earlier run linked this cluster's dives and then failed on the
        // category; the trip is not made a second time.
        if (trips && !progressFor(cluster).assigned) {
            QCoro::Task<> writing = writeClusterTrip(token, cluster, name);
            if (!co_await whileOpen(std::move(writing))) co_return;
        }
        if (categories) {
            // The new category's id is kept before any dive is patched. If a patch fails, the next
            // run finds the id and goes on with the same category instead of creating another.
            if (!progressFor(cluster).categoryId) {
                NewCatalogGroup group;
                group.kind = QStringLiteral("category");
                group.name = name;
                QCoro::Task<CatalogGroup> creating = api->createCatalogGroup(token, group);
                const std::optional<CatalogGroup> category = co_await whileOpen(std::move(creating));
                if (!category) co_return;
                markWrote();
                m_applied.createdCategoryIds << category->id;
                progressFor(cluster).categoryId = category->id;
            }
            const QString categoryId = *progressFor(cluster).categoryId;
            // Starts after the dives already moved: if the third of five patches fails, patched
            // stays 2 and the next run begins at index 2.
            for (int i = progressFor(cluster).patched; i < cluster.dives.size(); ++i) {
                const DiveListItem dive = cluster.dives[i];
                DivePatch patch;
                patch.categoryId = categoryId;
                QCoro::Task<DiveDetail> patching = api->patchDive(token, dive.id, patch);
                if (!co_await whileOpen(std::move(patching))) co_return;
                markWrote();
                // The dive comes from the list as it was loaded, so its categoryId is still the
                // one it had before the patch.
                m_applied.addCategoryChange(dive.id, dive.categoryId);
                progressFor(cluster).patched = i + 1;
            }
            // Counts groups made, not clusters: writeClusterTrip adds one for the trip, so three
            // clusters with both switches on give 6.
            ++m_count;
        }
        // Only now do the dives leave the lists. Doing this between the trip and the category
        // would throw away the progress that a later run needs.
        finishCluster(diveIds);
    }
}
