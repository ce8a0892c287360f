/*
 * Keeps the record of a smart run and plays it back. The add methods fill the record, and
 * smartUndoSteps() walks it in its own order: links and categories are put back before anything is
 * deleted. runSmartApplyUndo() turns an exception into false, and smartUndoAndReport() turns that
 * answer into a globe reload or a snack bar. The snack bar's action carries its own copy of the
 * record, so it does not depend on the dialog that made it.
 */
#include "features/catalog/smart/smartundo.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "platform/detached.h"
#include "root/globefocus.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QDebug>
#include <QSet>
#include <exception>

void SmartApplied::addTripDives(const QString &tripId, const QStringList &diveIds, bool created) {
    for (TripDives &trip : trips)
        if (trip.tripId == tripId) {
            for (const QString &dive : diveIds)
                if (!trip.diveIds.contains(dive)) trip.diveIds << dive;
            // Once created, a trip stays marked so. addCreatedTrip("t") followed by
            // addTripDives("t", {"a"}, false) leaves one entry with dive "a" and created true, so
            // the undo still deletes the trip.
            trip.created = trip.created || created;
            return;
        }
    trips << TripDives{tripId, diveIds, created};
}

// An entry without dives: the undo deletes this trip but has nothing to detach from it.
void SmartApplied::addCreatedTrip(const QString &tripId) { addTripDives(tripId, {}, true); }

void SmartApplied::addCategoryChange(const QString &diveId, const std::optional<QString> &before) {
    // The first change of a dive holds what it had before the run.
    for (const CategoryChange &change : categories)
        if (change.diveId == diveId) return;
    categories << CategoryChange{diveId, before};
}

// A trip or category that was made but never used does not count by itself, so such a run is
// offered no undo.
bool SmartApplied::undoable() const {
    for (const TripDives &trip : trips)
        if (!trip.diveIds.isEmpty()) return true;
    return !categories.isEmpty();
}

QStringList SmartApplied::cleared() const {
    QStringList ids;
    for (const CategoryChange &change : categories) ids << change.diveId;
    return ids;
}

namespace {

// Fills in the id and kind alone; the other fields keep their defaults.
CatalogGroup smartUndoGroup(const QString &id, const char *kind) {
    CatalogGroup group;
    group.id = id;
    group.kind = QString::fromLatin1(kind);
    return group;
}

QCoro::Task<> smartUndoSteps(HttpPelarvindeApi *api, QString token, SmartApplied applied) {
    for (const SmartApplied::TripDives &trip : applied.trips) {
        if (trip.diveIds.isEmpty()) continue;
        (void)co_await api->detachDivesFromTrip(token, trip.tripId, trip.diveIds);
        // Told after each request, so the trips already undone are known even if a later step
        // throws.
        noteDiveTripLinksChanged(*api, trip.diveIds);
    }
    for (const SmartApplied::CategoryChange &change : applied.categories) {
        DivePatch patch;
        patch.categoryId = change.before;
        // A dive that had no category before needs an explicit clear, since an unset categoryId
        // alone does not ask for one.
        patch.clearCategory = !change.before;
        (void)co_await api->patchDive(token, change.diveId, patch);
    }
    // Deleting waits until all dives are detached and all categories restored; a failure above
    // leaves the made groups in place.
    for (const SmartApplied::TripDives &trip : applied.trips)
        if (trip.created) co_await api->deleteCatalogGroup(token, smartUndoGroup(trip.tripId, "trip"), false);
    for (const QString &category : applied.createdCategoryIds)
        co_await api->deleteCatalogGroup(token, smartUndoGroup(category, "category"), false);
}

QCoro::Task<> smartUndoAndReport(HttpPelarvindeApi *api, std::function<Session()> session, SmartApplied applied,
                                 QPointer<GlobeFocus> globe) {
    // The session is asked for when the undo is pressed, not when the run ended, so a token
    // renewed in between is used.
    const Session now = session ? session() : Session();
    const bool complete = co_await runSmartApplyUndo(api, now, std::move(applied));
    if (complete) {
        // The pointer is tested after the wait because the globe may have gone meanwhile.
        if (globe) globe->requestReload();
        co_return;
    }
    showSnackBar(l10n::t("smartUndoIncomplete"));
}

} // namespace

// False covers a missing client or token as well as a step that threw. Steps done before the throw
// are not reversed.
QCoro::Task<bool> runSmartApplyUndo(HttpPelarvindeApi *api, Session session, SmartApplied applied) {
    if (!api || !session.accessToken || session.accessToken->isEmpty()) co_return false;
    try {
        co_await smartUndoSteps(api, *session.accessToken, std::move(applied));
    } catch (const std::exception &e) {
        qWarning().noquote() << "smart grouping undo stopped:" << e.what();
        co_return false;
    } catch (...) {
        qWarning().noquote() << "smart grouping undo stopped";
        co_return false;
    }
    co_return true;
}

void showSmartApplyUndoSnackBar(HttpPelarvindeApi *api, QString message, std::function<Session()> session,
                                SmartApplied applied, QPointer<GlobeFocus> globe) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) {
        qWarning().noquote() << "snack bar without a navigator:" << message;
        return;
    }
    SnackBars::Sticky sticky;
    sticky.key = QStringLiteral("smart-apply-snackbar");
    if (applied.undoable()) {
        sticky.actionLabel = l10n::t("undo");
        sticky.actionKey = QStringLiteral("smart-apply-undo");
        // Captured by value: the action may run long after this function and its arguments are
        // gone.
        sticky.action = [api, session, applied, globe] {
            runDetached(smartUndoAndReport(api, session, applied, globe), "smart grouping undo");
        };
    }
    navigator->snackBars()->showNow(message, std::move(sticky));
}
