#pragma once

#include "api/records/session.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class GlobeFocus;
class HttpPelarvindeApi;

// What a smart run wrote, kept so that its undo can put everything back: the trips that
// got dives (in the order written, and whether the run made them), the category each
// dive had before the run gave it one, and the categories the run made.
struct SmartApplied {
    struct TripDives {
        QString tripId;
        QStringList diveIds;
        bool created = false;
    };
    struct CategoryChange {
        QString diveId;
        std::optional<QString> before;
    };
    QList<TripDives> trips;
    QList<CategoryChange> categories;
    QStringList createdCategoryIds;

    // Dives filed under a trip; a trip named again gathers them under its first entry.
    void addTripDives(const QString &tripId, const QStringList &diveIds, bool created);
    void addCreatedTrip(const QString &tripId);
    void addCategoryChange(const QString &diveId, const std::optional<QString> &before);
    // Whether the undo would change anything.
    bool undoable() const;
    QStringList cleared() const;
};

// Puts the dives back, one request at a time: out of the trips they were given, back to
// the categories they had; then deletes the trips and categories the run made, which are
// empty by then. Stops at the first failure; completes with whether every step went through.
[[nodiscard]] QCoro::Task<bool> runSmartApplyUndo(HttpPelarvindeApi *api, Session session, SmartApplied applied);

// The result of a smart run at the foot of the window, in place of whatever shows there.
// With something to undo it offers the undo and stays until the diver acts; an undo that
// went through reloads the globe and what follows it, one that stopped half-way says so.
void showSmartApplyUndoSnackBar(HttpPelarvindeApi *api, QString message, std::function<Session()> session,
                                SmartApplied applied, QPointer<GlobeFocus> globe);
