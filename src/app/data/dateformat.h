#pragma once

#include <QString>
#include <optional>

class QDate;
class QDateTime;
class QLocale;

// Dates and times in the default locale of formatting, which follows the interface
// language. The value is shown as given: a UTC value shows its UTC fields.

// The forms are the locale's own for the date skeletons yMMMd, yMd and MMMd.
QString formatDate(const QDateTime &value);      // Jan 5, 2024 · 5 jan 2024
QString formatShortDate(const QDateTime &value); // 1/5/2024 · 5-1-2024
QString formatMonthDay(const QDateTime &value);  // Jan 5 · 5 jan
QString formatNumericMonthDay(const QDateTime &value); // 1/5 · 5-1 (skeleton Md)
QString formatYear(const QDateTime &value);
// yMMMd in the given locale, whatever the interface language.
QString formatDateIn(const QDateTime &value, const QLocale &locale);
// yMMMd in the language code ("en", "nl"…); a code without locale data takes the default.
QString formatDateIn(const QDateTime &value, const QString &language);
QString formatTime(const QDateTime &value);      // 15:07, or 3:07 PM on a 12-hour system
QString formatDateTime(const QDateTime &value);
bool systemUses24HourClock();

// A typed day: yyyy-MM-dd (the whole text), the locale's short or long form (a two-digit
// year is this century's), or day-month-year with - . or /.
std::optional<QDate> parseTypedDay(const QString &text);
