#pragma once

#include "widgets/pickers/datepickerstate.h"
#include "widgets/pickers/timepickerstate.h"

#include <QDateTime>

// A start to pick: first its day, then its hour and minute.
struct DateTimePickRequest {
    QDateTime current; // local time
    QDate first;
    QDate last;
    QString title;
    QString keyPrefix;
};

// The pickers a screen asks through; the dialogs unless a test answers itself.
struct DateTimePickers {
    DatePick date = showDatePicker;
    TimePick time = showTimePicker;
};

// The picked day at the picked time, seconds 0. Dismissing the time keeps the current hour
// and minute on the picked day; dismissing the day, or a screen gone meanwhile
// (`stillShown` false), gives none.
[[nodiscard]] QCoro::Task<std::optional<QDateTime>> pickDateThenTime(DateTimePickRequest request,
                                                                     DateTimePickers pickers,
                                                                     std::function<bool()> stillShown);
