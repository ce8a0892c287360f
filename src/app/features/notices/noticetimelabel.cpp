/*
 * Picks the wording for a notice's age by elapsed seconds within the first hour and by local
 * calendar date after that.
 */
#include "features/notices/noticetimelabel.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"

QString noticeTimeLabel(const Instant &time, const QDateTime &now) {
    const QDateTime then = time.toLocal().toDateTime().toLocalTime();
    const QDateTime here = now.toLocalTime();
    const qint64 seconds = then.secsTo(here);
    // A time ahead of now gives negative seconds and reads as now too.
    if (seconds < 60) return UiCopy::t(QStringLiteral("noticeTimeNow"));
    if (seconds / 60 < 60)
        return UiCopy::t(QStringLiteral("noticeTimeMinutes"), {{QStringLiteral("n"), QString::number(seconds / 60)}});
    const QString clock = formatTime(then);
    // At 00:30 a notice from 23:00 is 90 minutes old but one date back, so it reads as yesterday.
    const qint64 days = then.date().daysTo(here.date());
    if (days < 1) return UiCopy::t(QStringLiteral("noticeTimeToday"), {{QStringLiteral("time"), clock}});
    if (days == 1) return UiCopy::t(QStringLiteral("noticeTimeYesterday"), {{QStringLiteral("time"), clock}});
    const QString day = then.date().year() == here.date().year() ? formatMonthDay(then) : formatDate(then);
    return day + QLatin1Char(' ') + clock;
}
