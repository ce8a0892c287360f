#include "features/trips/tripwhenpicker.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "root/keyedlistmodel.h"

#include <QLocale>
#include <algorithm>
#include <optional>

namespace {

constexpr int tripWhenCells = 42;

// Digits only, within 0..`most`; anything else reads as nothing.
std::optional<int> tripWhenPart(const QString &text, int most) {
    const QString s = text.trimmed();
    if (s.isEmpty() || s.size() > 2) return std::nullopt;
    for (const QChar c : s)
        if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    const int value = s.toInt();
    if (value < 0 || value > most) return std::nullopt;
    return value;
}

QString tripWhenTwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

TripWhenPicker::TripWhenPicker(std::function<QDate()> today, QObject *parent)
    : QObject(parent)
    , m_today(std::move(today))
    , m_days(new KeyedListModel("key", {"key", "day", "iso", "inMonth", "selectable", "cursor", "today", "name"}, this)) {
    m_cursor = m_today();
}

void TripWhenPicker::openAt(const QDateTime &when) {
    m_open = true;
    m_choosingTime = false;
    const QDate day = when.isValid() ? when.date() : m_today();
    m_oldHour = when.isValid() ? when.time().hour() : 0;
    m_oldMinute = when.isValid() ? when.time().minute() : 0;
    m_hour = m_oldHour;
    m_minute = m_oldMinute;
    m_chosenDay = {};
    m_dateError.clear();
    m_timeError.clear();
    m_hourText = tripWhenTwoDigits(m_hour);
    m_minuteText = tripWhenTwoDigits(m_minute);
    setCursor(std::clamp(day, firstDay(), lastDay()));
}

void TripWhenPicker::setCursor(QDate day) {
    m_cursor = std::clamp(day, firstDay(), lastDay());
    m_dateText = m_cursor.toString(Qt::ISODate);
    m_dateError.clear();
    rebuild();
}

void TripWhenPicker::rebuild() {
    const QDate first(m_cursor.year(), m_cursor.month(), 1);
    const int weekStart = int(QLocale().firstDayOfWeek());
    const int lead = (first.dayOfWeek() - weekStart + 7) % 7;
    const QDate start = first.addDays(-lead);
    const QDate today = m_today();
    QList<QVariantMap> rows;
    rows.reserve(tripWhenCells);
    for (int i = 0; i < tripWhenCells; ++i) {
        const QDate d = start.addDays(i);
        rows << QVariantMap{{QStringLiteral("key"), QString::number(i)},
                            {QStringLiteral("day"), QString::number(d.day())},
                            {QStringLiteral("iso"), d.toString(Qt::ISODate)},
                            {QStringLiteral("inMonth"), d.month() == m_cursor.month()},
                            {QStringLiteral("selectable"), d >= firstDay() && d <= lastDay()},
                            {QStringLiteral("cursor"), d == m_cursor},
                            {QStringLiteral("today"), d == today},
                            {QStringLiteral("name"), formatDate(QDateTime(d, QTime(12, 0)))}};
    }
    m_days->setRows(rows);
    Q_EMIT changed();
}

QString TripWhenPicker::monthTitle() const {
    const QLocale locale;
    return locale.standaloneMonthName(m_cursor.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::number(m_cursor.year());
}

QStringList TripWhenPicker::weekdays() const {
    const QLocale locale;
    const int weekStart = int(locale.firstDayOfWeek());
    QStringList out;
    for (int i = 0; i < 7; ++i) out << locale.standaloneDayName((weekStart - 1 + i) % 7 + 1, QLocale::NarrowFormat);
    return out;
}

QString TripWhenPicker::cursorName() const {
    return formatDate(QDateTime(m_cursor, QTime(12, 0)));
}

bool TripWhenPicker::canPreviousMonth() const {
    return QDate(m_cursor.year(), m_cursor.month(), 1) > firstDay();
}

bool TripWhenPicker::canNextMonth() const {
    const QDate last = lastDay();
    return QDate(m_cursor.year(), m_cursor.month(), 1) < QDate(last.year(), last.month(), 1);
}

void TripWhenPicker::moveDays(int count) {
    if (m_choosingTime) return;
    setCursor(m_cursor.addDays(count));
}

void TripWhenPicker::moveMonths(int count) {
    if (m_choosingTime) return;
    setCursor(m_cursor.addMonths(count));
}

void TripWhenPicker::toWeekEdge(bool end) {
    if (m_choosingTime) return;
    const int weekStart = int(QLocale().firstDayOfWeek());
    const int into = (m_cursor.dayOfWeek() - weekStart + 7) % 7;
    setCursor(m_cursor.addDays(end ? 6 - into : -into));
}

void TripWhenPicker::pickCell(int index) {
    if (m_choosingTime || index < 0 || index >= m_days->count()) return;
    const QDate day = QDate::fromString(m_days->rows()[index].value(QStringLiteral("iso")).toString(), Qt::ISODate);
    if (!day.isValid() || day < firstDay() || day > lastDay()) return;
    setCursor(day);
    chooseDate();
}

void TripWhenPicker::typeDate(const QString &text) {
    m_dateText = text;
    // The whole text must be the day: the ISO reading would skip what follows it.
    const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        m_dateError = l10n::t("gearDateUnreadable");
    } else if (day < firstDay() || day > lastDay()) {
        m_dateError = l10n::t("gearDateOutOfRange", {{QStringLiteral("first"), formatDate(QDateTime(firstDay(), QTime(12, 0)))},
                                                     {QStringLiteral("last"), formatDate(QDateTime(lastDay(), QTime(12, 0)))}});
    } else {
        // The month shown follows the typed day; the field keeps what was typed.
        m_cursor = day;
        m_dateError.clear();
        rebuild();
        return;
    }
    Q_EMIT changed();
}

void TripWhenPicker::chooseDate() {
    if (m_choosingTime || !m_dateError.isEmpty()) return;
    m_chosenDay = m_cursor;
    m_choosingTime = true;
    m_hour = m_oldHour;
    m_minute = m_oldMinute;
    m_hourText = tripWhenTwoDigits(m_hour);
    m_minuteText = tripWhenTwoDigits(m_minute);
    m_timeError.clear();
    Q_EMIT changed();
}

void TripWhenPicker::stepHour(int count) {
    if (!m_choosingTime) return;
    m_hour = ((m_hour + count) % 24 + 24) % 24;
    m_hourText = tripWhenTwoDigits(m_hour);
    m_timeError.clear();
    Q_EMIT changed();
}

void TripWhenPicker::stepMinute(int count) {
    if (!m_choosingTime) return;
    m_minute = ((m_minute + count) % 60 + 60) % 60;
    m_minuteText = tripWhenTwoDigits(m_minute);
    m_timeError.clear();
    Q_EMIT changed();
}

void TripWhenPicker::typeTime(const QString &hour, const QString &minute) {
    if (!m_choosingTime) return;
    m_hourText = hour;
    m_minuteText = minute;
    const auto h = tripWhenPart(hour, 23);
    const auto m = tripWhenPart(minute, 59);
    if (h && m) {
        m_hour = *h;
        m_minute = *m;
        m_timeError.clear();
    } else {
        m_timeError = l10n::t("tripTimeUnreadable");
    }
    Q_EMIT changed();
}

void TripWhenPicker::chooseTime() {
    if (!m_choosingTime || !m_timeError.isEmpty()) return;
    finish(m_hour, m_minute);
}

void TripWhenPicker::dismiss() {
    if (!m_open) return;
    if (m_choosingTime)
        finish(m_oldHour, m_oldMinute);
    else
        m_open = false;
}

void TripWhenPicker::finish(int hour, int minute) {
    const QDate day = m_chosenDay;
    m_open = false;
    m_choosingTime = false;
    Q_EMIT changed();
    Q_EMIT chosen(QDateTime(day, QTime(hour, minute)));
    Q_EMIT closeRequested();
}
