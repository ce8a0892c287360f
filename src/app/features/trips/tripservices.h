#pragma once

#include "api/records/catalogrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/session.h"
#include "api/records/tripjournal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// One buddy who may be made a viewer of a trip.
struct TripBuddyPick {
    QString userId;
    QString name;
    std::optional<QString> linkId;
};

// Where the surface editor opens and what it starts with.
struct TripSurfaceOpening {
    CatalogGroup trip;
    std::optional<TripMoment> existing;
    std::optional<QDateTime> initialWhen;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// What the trip screens reach beyond themselves; the shell fills in what other features
// show, and the show routines fill in the dialogs of these screens.
struct TripServices {
    HttpPelarvindeApi *api = nullptr;
    std::function<Session()> session;
    std::function<void(QString)> snack;
    // The dives whose trip changed, for the screens that show trips and dives.
    std::function<void(QStringList)> diveTripLinksChanged;

    // The dive editor on an existing dive, read-only when asked; completes when it closes.
    std::function<QCoro::Task<bool>(QString, bool)> openDive;
    // The one-to-one chat of a buddy link (link id, peer name, peer user id).
    std::function<QCoro::Task<>(QString, QString, QString)> openChat;
    std::function<QCoro::Task<>()> showBuddyQr;
    // The trip editor; whether it saved. Absent: the edit button does nothing.
    std::function<QCoro::Task<bool>(CatalogGroup)> editTrip;
    // The slideshow wizard of the trip (id, title).
    std::function<QCoro::Task<>(QString, QString)> openSlideshow;
    // The system share sheet with a text; completes with what was done, for the diver to
    // read (empty when the sheet said so itself).
    std::function<QCoro::Task<QString>(QString)> shareText;
    std::function<void(QString)> copyText;

    // The dialogs; the show routines give the real ones.
    std::function<QCoro::Task<std::optional<QStringList>>(QList<DiveListItem>)> pickDives;
    std::function<QCoro::Task<std::optional<TripBuddyPick>>(QList<TripBuddyPick>)> pickBuddy;
    std::function<QCoro::Task<QString>()> askInviteEmail;
    std::function<QCoro::Task<bool>()> confirmDeleteSurface;

    // The trip screens opening one another.
    std::function<QCoro::Task<bool>(TripMoment, CatalogGroup)> openMoment;
    std::function<QCoro::Task<std::optional<TripMoment>>(TripSurfaceOpening)> openSurfaceEditor;
};
