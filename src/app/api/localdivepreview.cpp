/*
 * Works out the preview in one pass over the held dives, sorted oldest first after the excluded
 * dive is dropped. The pass counts the dives of the same UTC day, notes the first overlap and
 * remembers the latest earlier dive. That sorted list then also yields the number, and the
 * remembered dive fills the "last" fields.
 */
#include "api/localdivepreview.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace {

// As the service counts it: a dive without a duration takes its start minute.
qint64 spanMs(std::optional<qint64> durationS) {
    // The floor also covers short, zero and negative durations: 30 s gives 60,000 ms, 90 s gives
    // 90,000 ms.
    return std::max<qint64>(durationS.value_or(60), 60) * 1000;
}

QDate utcDay(const Instant &at) {
    return QDateTime::fromMSecsSinceEpoch(at.msecs(), QTimeZone::utc()).date();
}

// Counted on from the newest numbered dive before the start (0 is no number); before
// every numbered dive, the slot of the oldest of them; with no numbers, from the count.
qint64 numberAt(const QList<DiveListItem> &oldestFirst, qint64 start) {
    // Counts the unnumbered dives passed on the way back: with #10, then one unnumbered dive, then
    // this start, the result is 10 + 1 + 1 = 12.
    qint64 between = 0;
    for (auto it = oldestFirst.crbegin(); it != oldestFirst.crend(); ++it) {
        if (it->startedAt.msecs() >= start) continue;
        if (it->number && *it->number > 0) return *it->number + 1 + between;
        ++between;
    }
    // Reached only when no earlier dive has a number, so the first number found belongs to a dive
    // at or after the start.
    for (const DiveListItem &row : oldestFirst)
        if (row.number && *row.number > 0) return *row.number;
    return between + 1;
}

} // namespace

DivePreview localDivePreview(const QList<DiveListItem> &rows, const std::optional<QString> &excludeDiveId,
                             Instant startedAt, std::optional<qint64> durationS) {
    QList<DiveListItem> others;
    for (const DiveListItem &row : rows)
        if (!excludeDiveId || row.id != *excludeDiveId) others << row;
    std::stable_sort(others.begin(), others.end(),
                     [](const DiveListItem &a, const DiveListItem &b) { return a.startedAt < b.startedAt; });

    DivePreview preview;
    const qint64 start = startedAt.msecs();
    const QDate day = utcDay(startedAt);
    qint64 dayBefore = 0;
    qint64 dayTotal = 0;
    const DiveListItem *last = nullptr;
    for (const DiveListItem &row : std::as_const(others)) {
        const bool earlier = row.startedAt.msecs() < start;
        // Rows ascend by start, so the final assignment is the nearest earlier dive. The pointer
        // stays valid because `others` no longer changes.
        if (earlier) last = &row;
        if (utcDay(row.startedAt) == day) {
            ++dayTotal;
            if (earlier) ++dayBefore;
        }
        const qint64 rowStart = row.startedAt.msecs();
        // Both comparisons are strict, so a dive that starts exactly when the other ends is no
        // overlap. Only the earliest-starting match is kept.
        if (!preview.overlapDiveId && rowStart < start + spanMs(durationS) &&
            rowStart + spanMs(row.durationS) > start) {
            preview.overlapDiveId = row.id;
            preview.overlapNumber = row.number;
            preview.overlapStartedAt = row.startedAt;
        }
    }
    // The previewed dive is not among the rows, hence the added one: two dives before it and one
    // after that day give place 3 of 4.
    preview.dayIndex = dayBefore + 1;
    preview.dayTotal = dayTotal + 1;

    preview.number = numberAt(others, start);

    if (last) {
        // Without a recorded duration no end is set; the one-minute floor serves the overlap test
        // alone.
        if (last->durationS) preview.previousEndedAt = last->startedAt.addSecs(*last->durationS);
        preview.lastSiteId = last->siteId;
        preview.lastSiteName = last->siteName;
        preview.lastSiteLat = last->siteLatitude;
        preview.lastSiteLon = last->siteLongitude;
        preview.lastMaxDepthM = last->maxDepthM;
        preview.lastDurationS = last->durationS;
        preview.lastCategoryId = last->categoryId;
        preview.lastCategoryName = last->categoryName;
        preview.lastTripId = last->tripId;
        preview.lastTripName = last->tripName;
    }
    return preview;
}
