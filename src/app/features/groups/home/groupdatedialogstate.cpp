/*
 * Keeps a day both as text and as a parsed date: setText() parses what was typed, step() writes
 * the two together, and valid(), shown() and error() are worked out from the parsed day and the
 * range. Text that cannot be read leaves the day empty but stays as typed, so the user can go on
 * correcting it. The first day must not be later than the last, since std::clamp needs an ordered
 * range.
 */
#include "features/groups/home/groupdatedialogstate.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

using l10n::t;

GroupDateDialogState::GroupDateDialogState(QDate first, QDate initial, QDate last, QObject *parent)
    : ScreenState(parent)
    , m_first(first)
    , m_last(last)
    , m_text(std::clamp(initial, first, last).toString(Qt::ISODate))
    , m_day(std::clamp(initial, first, last)) {}

void GroupDateDialogState::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    m_day = parseDay(text);
    Q_EMIT changed();
}

QString GroupDateDialogState::shown() const {
    return valid() ? formatDate(QDateTime(*m_day, QTime(12, 0))) : QString();
}

QString GroupDateDialogState::error() const {
    if (m_text.trimmed().isEmpty() || !m_day) return t("gearDateUnreadable");
    if (valid()) return QString();
    return t("gearDateOutOfRange", {{QStringLiteral("first"), formatDate(QDateTime(m_first, QTime(12, 0)))},
                                    {QStringLiteral("last"), formatDate(QDateTime(m_last, QTime(12, 0)))}});
}

void GroupDateDialogState::step(int days) {
    // Unreadable text counts as the first day: with a range from the 3rd to the 20th, step(2) then
    // gives the 5th, and step(-1) stays on the 3rd.
    const QDate from = m_day ? *m_day : m_first;
    const QDate next = std::clamp(from.addDays(days), m_first, m_last);
    m_day = next;
    m_text = next.toString(Qt::ISODate);
    Q_EMIT changed();
}

std::optional<QDate> GroupDateDialogState::parseDay(const QString &text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid()) return d;
    const QLocale locale;
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        d = locale.toDate(s, format);
        // A two-digit year is this century's.
        if (d.isValid()) return d.year() < 1970 ? d.addYears(100) : d;
    }
    for (const char *pattern : {"d-M-yyyy", "d.M.yyyy", "d/M/yyyy", "yyyy/M/d"}) {
        d = QDate::fromString(s, QString::fromLatin1(pattern));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}
