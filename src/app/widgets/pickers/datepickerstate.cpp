/*
 * Moves a cursor day through a month grid and gives back the day chosen. Moves by days, months or
 * week edge go through setCursor(), which clamps into the requested range, and then rebuild(),
 * which writes the cells and emits changed. typeDate() is the other way in: it refuses a bad day
 * instead of clamping it, and the error it leaves blocks chosenIso() until a good day is typed or
 * the cursor moves. showDatePicker() wraps this in a dialog and reads the answer back from ISO
 * text.
 */
#include "widgets/pickers/datepickerstate.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "root/keyedlistmodel.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/pickers/pickerdialogroute.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

namespace {

// Six weeks of seven days. The fullest month needs 6 leading cells and 31 days, 37 in all, which
// five weeks could not hold.
constexpr int datePickerCells = 42;

// Noon, so that no change of daylight saving moves the day shown.
QString datePickerDayName(QDate day) { return formatDate(QDateTime(day, QTime(12, 0))); }

} // namespace

DatePickerState::DatePickerState(DatePickRequest request, std::function<QDate()> today, QObject *parent)
    : ScreenState(parent)
    , m_request(std::move(request))
    , m_today(today ? std::move(today) : std::function<QDate()>([] { return QDate::currentDate(); }))
    , m_days(new KeyedListModel("key", {"key", "day", "iso", "inMonth", "selectable", "cursor", "today", "name"}, this)) {
    if (!m_request.first.isValid()) m_request.first = QDate(1900, 1, 1);
    // With no last day the range ends today, or on the first day when that lies in the future.
    if (!m_request.last.isValid()) m_request.last = std::max(m_request.first, m_today());
    // Bounds that cross (a purchase after the last service) leave the first day alone.
    if (m_request.last < m_request.first) m_request.last = m_request.first;
    const QDate initial = m_request.initial.isValid() ? m_request.initial : m_today();
    setCursor(initial);
}

DatePickerState::~DatePickerState() = default;

void DatePickerState::setCursor(QDate day) {
    // std::clamp needs first <= last, which the constructor has made sure of.
    m_cursor = std::clamp(day, m_request.first, m_request.last);
    // A move replaces whatever was typed and drops its error, so a day can be chosen again.
    m_dateText = m_cursor.toString(Qt::ISODate);
    m_dateError.clear();
    rebuild();
}

void DatePickerState::rebuild() {
    const QDate first(m_cursor.year(), m_cursor.month(), 1);
    const int weekStart = int(QLocale().firstDayOfWeek());
    // Days of the previous month before the 1st. 1 June 2024 is a Saturday (6): a week from Monday
    // (1) gives 5 and a grid from 27 May, a week from Sunday (7) gives 6 and 26 May. Adding 7
    // keeps the remainder from going negative.
    const int lead = (first.dayOfWeek() - weekStart + 7) % 7;
    const QDate start = first.addDays(-lead);
    // Asked at each rebuild, so the mark moves on when the picker stays open past midnight.
    const QDate today = m_today();
    QList<QVariantMap> rows;
    rows.reserve(datePickerCells);
    for (int i = 0; i < datePickerCells; ++i) {
        const QDate d = start.addDays(i);
        // The key is the cell's position, not its date, so the same 42 keys remain when the month
        // changes.
        rows << QVariantMap{{QStringLiteral("key"), QString::number(i)},
                            {QStringLiteral("day"), QString::number(d.day())},
                            {QStringLiteral("iso"), d.toString(Qt::ISODate)},
                            {QStringLiteral("inMonth"), d.month() == m_cursor.month()},
                            {QStringLiteral("selectable"), d >= m_request.first && d <= m_request.last},
                            {QStringLiteral("cursor"), d == m_cursor},
                            {QStringLiteral("today"), d == today},
                            {QStringLiteral("name"), datePickerDayName(d)}};
    }
    m_days->setRows(rows);
    Q_EMIT changed();
}

void DatePickerState::retranslate() {
    // The error is stored as translated text; typing the same text again words it in the new
    // language.
    if (!m_dateError.isEmpty()) typeDate(m_dateText);
    rebuild();
}

QString DatePickerState::monthTitle() const {
    const QLocale locale;
    return locale.standaloneMonthName(m_cursor.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::number(m_cursor.year());
}

QStringList DatePickerState::weekdays() const {
    const QLocale locale;
    const int weekStart = int(locale.firstDayOfWeek());
    QStringList out;
    // Turns the offset into Qt's 1 to 7. With a week from Sunday (7), i = 0 gives 7 and i = 1
    // wraps to 1, Monday.
    for (int i = 0; i < 7; ++i) out << locale.standaloneDayName((weekStart - 1 + i) % 7 + 1, QLocale::NarrowFormat);
    return out;
}

QString DatePickerState::cursorName() const { return datePickerDayName(m_cursor); }

// With a first day of 10 March, April may go back (1 April is later) but March may not.
bool DatePickerState::canPreviousMonth() const { return QDate(m_cursor.year(), m_cursor.month(), 1) > m_request.first; }

bool DatePickerState::canNextMonth() const {
    const QDate last = m_request.last;
    // Compares months, not days: a last day of 5 June still lets May move on.
    return QDate(m_cursor.year(), m_cursor.month(), 1) < QDate(last.year(), last.month(), 1);
}

void DatePickerState::moveDays(int count) { setCursor(m_cursor.addDays(count)); }

// addMonths() shortens to the month's end, so 31 January goes to the last of February; the clamp
// then handles a month that is only partly in range.
void DatePickerState::moveMonths(int count) { setCursor(m_cursor.addMonths(count)); }

void DatePickerState::toWeekEdge(bool end) {
    const int weekStart = int(QLocale().firstDayOfWeek());
    // Days since the week began: a Wednesday in a week from Monday gives 2, so the edges are 2
    // back and 4 on.
    const int into = (m_cursor.dayOfWeek() - weekStart + 7) % 7;
    setCursor(m_cursor.addDays(end ? 6 - into : -into));
}

void DatePickerState::typeDate(const QString &text) {
    m_dateText = text;
    const std::optional<QDate> day = parseDay(text);
    if (!day) {
        m_dateError = l10n::t("gearDateUnreadable");
    } else if (*day < m_request.first || *day > m_request.last) {
        m_dateError = l10n::t("gearDateOutOfRange", {{QStringLiteral("first"), datePickerDayName(m_request.first)},
                                                     {QStringLiteral("last"), datePickerDayName(m_request.last)}});
    } else {
        // The month shown follows the typed day; the field keeps what was typed.
        m_cursor = *day;
        m_dateError.clear();
        rebuild();
        return;
    }
    // Only the error cases get here: the cursor and grid stay as they were, so a signal is enough.
    // The good case has already signalled through rebuild().
    Q_EMIT changed();
}

QString DatePickerState::chosenIso() const { return canChoose() ? m_cursor.toString(Qt::ISODate) : QString(); }

QString DatePickerState::cellIso(int index) const {
    if (index < 0 || index >= m_days->count()) return QString();
    const QVariantMap &row = m_days->rows()[index];
    return row.value(QStringLiteral("selectable")).toBool() ? row.value(QStringLiteral("iso")).toString() : QString();
}

std::optional<QDate> DatePickerState::parseDay(const QString &text) { return parseTypedDay(text); }

QCoro::Task<std::optional<QDate>> showDatePicker(DatePickRequest request) {
    // Built before the request is moved into the state.
    const QString routeKey = request.keyPrefix + QStringLiteral("-date-route");
    auto *state = new DatePickerState(std::move(request));
    RouteSpec routeSpec = pickerDialogRoute(QStringLiteral("DatePickerDialog"), routeKey, state);
    // A dismissed dialog gives empty text, which parses to an invalid day and so to none.
    const QDate day = QDate::fromString(plainRouteResult(co_await showRoute(std::move(routeSpec))).toString(), Qt::ISODate);
    if (!day.isValid()) co_return std::nullopt;
    co_return day;
}
