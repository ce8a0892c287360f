/*
 * Works out the facts a trip screen needs from its moments and dives: local days, length in days,
 * covers, member dives and the number of sites. The functions share no state and work on the lists
 * handed to them. tripMomentDays() gives one day per moment in the same order, so callers can
 * match the two lists by position, and tripDistinctDays() turns that list into the sorted days.
 * tripDayCount() rests on tripSpanBounds() and tripSpanDays().
 */
#include "features/trips/tripdays.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <algorithm>

QDate tripLocalDate(const Instant &instant) {
    return QDateTime::fromMSecsSinceEpoch(instant.msecs()).date();
}

Instant tripCalendarDay(const Instant &instant) {
    // startOfDay() and not a fixed 00:00, because in some zones a clock change leaves a day
    // without a midnight.
    return Instant::fromDateTime(tripLocalDate(instant).startOfDay());
}

TripSpan tripSpanBounds(const QList<Instant> &stamps, const std::optional<Instant> &startedOn,
                        const std::optional<Instant> &endedOn) {
    TripSpan span;
    // Widens the span to hold the value: the first one taken sets both ends, so the ends are
    // either both present or both absent.
    const auto take = [&span](const Instant &value) {
        if (!span.first || value < *span.first) span.first = value;
        if (!span.second || *span.second < value) span.second = value;
    };
    if (startedOn) take(*startedOn);
    if (endedOn) take(*endedOn);
    for (const Instant &stamp : stamps)
        take(stamp);
    return span;
}

// 30 March to 2 April is 3 days apart and gives 4; the same date twice gives 1.
qint64 tripSpanDays(const Instant &first, const Instant &last) {
    // Whole dates, not hours: a day of 23 or 25 hours counts once.
    return std::abs(tripLocalDate(first).daysTo(tripLocalDate(last))) + 1;
}

qint64 tripDayCount(const QList<Instant> &stamps, const std::optional<Instant> &startedOn,
                    const std::optional<Instant> &endedOn, bool hasDives) {
    const TripSpan span = tripSpanBounds(stamps, startedOn, endedOn);
    // With neither dates nor stamps, a trip that has dives still counts as one day.
    if (!span.first || !span.second) return hasDives ? 1 : 0;
    return tripSpanDays(*span.first, *span.second);
}

std::optional<TripMoment> tripMomentById(const QList<TripMoment> &moments, const QString &id) {
    for (const TripMoment &m : moments)
        if (m.id == id || (m.diveId && *m.diveId == id)) return m;
    return std::nullopt;
}

QList<QDate> tripMomentDays(const QList<TripMoment> &moments) {
    QList<QDate> days;
    days.reserve(moments.size());
    // The zone's rules read once for the whole journal: the C library's local time looks for
    // a changed zone file again at every moment, a call to the file system each.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const TripMoment &m : moments)
        days << (zone.isValid() ? QDateTime::fromMSecsSinceEpoch(m.occurredAt.msecs(), zone).date()
                                : tripLocalDate(m.occurredAt));
    return days;
}

QList<QDate> tripDistinctDays(const QList<QDate> &momentDays) {
    QSet<QDate> seen;
    QList<QDate> days;
    for (const QDate &day : momentDays) {
        if (!seen.contains(day)) {
            seen.insert(day);
            days << day;
        }
    }
    std::sort(days.begin(), days.end());
    return days;
}

std::optional<QString> tripCoverMediaId(const std::optional<QString> &url) {
    if (!url || url->isEmpty()) return std::nullopt;
    // Captures up to the next slash or question mark: /media/ab12/content?w=200 gives ab12.
    // Static, so the pattern is built once.
    static const QRegularExpression pattern(QStringLiteral(R"(/media/([^/?]+)/content)"));
    const auto match = pattern.match(*url);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

std::optional<QString> tripDayCoverUrl(const QList<TripMoment> &dayMoments) {
    for (const TripMoment &m : dayMoments)
        if (m.kind == QLatin1String("dive") && m.photoCount > 0 && m.coverUrl && !m.coverUrl->trimmed().isEmpty())
            return m.coverUrl->trimmed();
    for (const TripMoment &m : dayMoments)
        if (m.coverUrl && !m.coverUrl->trimmed().isEmpty()) return m.coverUrl->trimmed();
    return std::nullopt;
}

QList<DiveListItem> tripMembers(const QList<TripMoment> &moments, const QList<DiveListItem> &dives,
                                const QString &tripId) {
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < dives.size(); ++i)
        byId.insert(dives[i].id, i);
    QList<DiveListItem> members;
    for (const TripMoment &m : moments) {
        if (m.kind != QLatin1String("dive")) continue;
        const QString id = m.diveId.value_or(m.id);
        if (const auto at = byId.constFind(id); at != byId.constEnd()) {
            members << dives[*at];
            continue;
        }
        // No site id is set on this row, so tripSiteCount() can count its site by name alone, and
        // does so when no member has an id.
        DiveListItem row;
        row.id = id;
        row.startedAt = m.occurredAt;
        row.siteName = m.place;
        row.siteLatitude = m.latitude;
        row.siteLongitude = m.longitude;
        row.photoUrl = m.coverUrl;
        row.notes = m.body;
        row.tripId = tripId;
        members << row;
    }
    // The tripId of the dives is asked only when no moment named a dive, as happens before the
    // journal is loaded.
    if (!members.isEmpty()) return members;
    for (const DiveListItem &d : dives)
        if (d.tripId && *d.tripId == tripId) members << d;
    return members;
}

qint64 tripSiteCount(const QList<DiveListItem> &members) {
    QSet<QString> ids;
    for (const DiveListItem &d : members)
        if (d.siteId && !d.siteId->isEmpty()) ids.insert(*d.siteId);
    // Ids and names are not mixed: one member with a site id is enough to leave the names out.
    if (!ids.isEmpty()) return ids.size();
    QSet<QString> names;
    for (const DiveListItem &d : members)
        if (d.siteName && !d.siteName->trimmed().isEmpty()) names.insert(d.siteName->trimmed());
    return names.size();
}
