#pragma once

#include "api/records/divelistitem.h"
#include "zonescope.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace smarttest {

// Local time in a zone with summer time for the length of a test.
class ZoneScope : public testing::ZoneScope {
public:
    explicit ZoneScope(const char *zone = "Europe/Amsterdam")
        : testing::ZoneScope(zone) {}
};

// Local wall-clock time, as the logbook hands the dialogs the dives' starts.
inline Instant localAt(QDate day, QTime time = QTime(10, 0)) {
    return Instant::fromDateTime(QDateTime(day, time, Qt::LocalTime));
}

inline DiveListItem dive(const QString &id, QDate day, QTime time = QTime(10, 0), const char *country = nullptr) {
    DiveListItem d;
    d.id = id;
    d.startedAt = localAt(day, time);
    d.siteName = QStringLiteral("Site ") + id;
    if (country) d.siteCountryCode = QString::fromUtf8(country);
    return d;
}

// Dives on these days of March 2024, ids "d<day>".
inline QList<DiveListItem> divesOnMarchDays(const QList<int> &days) {
    QList<DiveListItem> out;
    for (int day : days) out << dive(QStringLiteral("d%1").arg(day), QDate(2024, 3, day));
    return out;
}

} // namespace smarttest
