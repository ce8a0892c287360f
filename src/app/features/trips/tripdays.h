#pragma once

#include "api/records/divelistitem.h"
#include "api/records/tripjournal.h"
#include "data/instant.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Trip days are the diver's local calendar days: a moment at 23:30 and one at 00:30 fall
// on two days, and a day that has 23 or 25 hours (a clock change) is still one day.

// Local midnight of the instant's local date.
Instant tripCalendarDay(const Instant &instant);
// The instant's local date.
QDate tripLocalDate(const Instant &instant);

using TripSpan = std::pair<std::optional<Instant>, std::optional<Instant>>;
// The earliest and latest of the dates and stamps; both absent without any value.
TripSpan tripSpanBounds(const QList<Instant> &stamps, const std::optional<Instant> &startedOn,
                        const std::optional<Instant> &endedOn);
// Calendar days from the first to the last, both counted; order does not matter.
qint64 tripSpanDays(const Instant &first, const Instant &last);
qint64 tripDayCount(const QList<Instant> &stamps, const std::optional<Instant> &startedOn,
                    const std::optional<Instant> &endedOn, bool hasDives);

// The first moment whose id, or whose dive's id, is the id.
std::optional<TripMoment> tripMomentById(const QList<TripMoment> &moments, const QString &id);
// The local day of each moment, in their order.
QList<QDate> tripMomentDays(const QList<TripMoment> &moments);
// The distinct days of a list of days, ascending.
QList<QDate> tripDistinctDays(const QList<QDate> &momentDays);

// The service media id inside a media URL ("…/media/<id>/content…"); none otherwise.
std::optional<QString> tripCoverMediaId(const std::optional<QString> &url);
// The cover of a day: a dive's photo first, else any moment's cover.
std::optional<QString> tripDayCoverUrl(const QList<TripMoment> &dayMoments);

// The trip's dives: those its dive moments name (rows built from the moment when the
// opener did not hand the dive in), else the handed-in dives filed under the trip.
QList<DiveListItem> tripMembers(const QList<TripMoment> &moments, const QList<DiveListItem> &dives,
                                const QString &tripId);
// Distinct site ids, else distinct trimmed site names.
qint64 tripSiteCount(const QList<DiveListItem> &members);
