/*
 * Asks for a day and then for a time on that day, each through a picker passed in, and joins the
 * two answers into one local date and time.
 */
#include "widgets/pickers/datetimepick.h"

#include "data/dateformat.h"

QCoro::Task<std::optional<QDateTime>> pickDateThenTime(DateTimePickRequest request, DateTimePickers pickers,
                                                       std::function<bool()> stillShown) {
    const QTime oldTime(request.current.time().hour(), request.current.time().minute());
    DatePickRequest dateRequest;
    dateRequest.first = request.first;
    dateRequest.initial = request.current.date();
    dateRequest.last = request.last;
    dateRequest.title = request.title;
    dateRequest.keyPrefix = request.keyPrefix;
    dateRequest.timeFollows = true;
    const std::optional<QDate> day = co_await pickers.date(std::move(dateRequest));
    // The await can outlast the screen that asked, so this check also keeps the time picker from
    // opening over a screen that is gone.
    if (!day || !stillShown()) co_return std::nullopt;
    TimePickRequest timeRequest;
    timeRequest.initial = oldTime;
    timeRequest.title = request.title;
    timeRequest.keyPrefix = request.keyPrefix;
    // Noon only completes the date for formatting; it is not offered as a time.
    timeRequest.dayText = formatDate(QDateTime(*day, QTime(12, 0)));
    const std::optional<QTime> time = co_await pickers.time(std::move(timeRequest));
    if (!stillShown()) co_return std::nullopt;
    co_return QDateTime(*day, time.value_or(oldTime), Qt::LocalTime);
}
