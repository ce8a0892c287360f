#include "instant.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

const QRegularExpression &isoPattern() {
    // Year, month, day; then optional time with optional seconds, fraction and zone.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return re;
}

} // namespace

Instant Instant::fromMicros(qint64 microsSinceEpoch, bool utc) {
    Instant i;
    i.m_micros = microsSinceEpoch;
    i.m_utc = utc;
    return i;
}

Instant Instant::fromDateTime(const QDateTime &dateTime) {
    return fromMicros(dateTime.toMSecsSinceEpoch() * 1000, dateTime.timeSpec() == Qt::UTC);
}

qint64 Instant::msecs() const {
    return floorDiv(m_micros, 1000);
}

std::optional<Instant> Instant::parseIso(QStringView text) {
    const auto m = isoPattern().match(text.toString());
    if (!m.hasMatch()) return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    qint64 fractionUs = 0;
    if (!m.captured(7).isEmpty()) {
        QString digits = m.captured(7).left(6);
        while (digits.size() < 6)
            digits += QLatin1Char('0');
        fractionUs = digits.toLongLong();
    }
    const QDate date(year, month, day);
    // 24:00 is not taken; leap seconds are not either.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const QTime time(hour, minute, second);
    const bool hasZone = !m.captured(8).isEmpty();
    qint64 ms;
    if (hasZone) {
        int offsetS = 0;
        if (!m.captured(9).isEmpty()) {
            offsetS =
                m.captured(10).toInt() * 3600 + (m.captured(11).isEmpty() ? 0 : m.captured(11).toInt() * 60);
            if (m.captured(9) == QLatin1String("-")) offsetS = -offsetS;
        }
        ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offsetS) * 1000;
    } else {
        ms = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    }
    return fromMicros(ms * 1000 + fractionUs, hasZone);
}

QDateTime Instant::toDateTime() const {
    const auto dt = QDateTime::fromMSecsSinceEpoch(msecs(), Qt::UTC);
    return m_utc ? dt : dt.toLocalTime();
}

QString Instant::toIsoUtc() const {
    const auto dt = QDateTime::fromMSecsSinceEpoch(msecs(), Qt::UTC);
    const qint64 us = m_micros - msecs() * 1000;
    QString out = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (us != 0) out += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    out += QLatin1Char('Z');
    return out;
}

QString Instant::toIsoDay() const {
    return toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}
