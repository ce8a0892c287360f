#include "instant.h"

#include "../../common/civildate.h"

#include <QTimeZone>
#include <algorithm>
#include <type_traits>

namespace {

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The one grammar of ISO-8601 texts, for UTF-16 and UTF-8 alike:
//   [+-]YYYY[YY] -?MM -?DD [ (T|blank) hh [ :?mm [ :?ss [ (.|,) digits ] ] ] [ zone ] ]
// where the zone is " ?Z" or " ?(+|-)hh[:?mm]" and nothing may follow. The year takes
// six digits if the rest then matches, else five, else four, as a greedy pattern would.
// Hand-written because this runs for every date of every record read.
template <typename Char> class IsoScanner {
public:
    IsoScanner(const Char *text, qsizetype size)
        : m_text(text)
        , m_size(size) {}

    std::optional<Instant> parse() {
        if (std::optional<Instant> quick = servicesForm()) return quick;
        qsizetype pos = 0;
        bool negative = false;
        if (pos < m_size && (at(pos) == '+' || at(pos) == '-')) {
            negative = at(pos) == '-';
            ++pos;
        }
        qsizetype digits = 0;
        while (digits < 6 && isDigit(pos + digits))
            ++digits;
        for (qsizetype yearDigits = digits; yearDigits >= 4; --yearDigits) {
            Fields f;
            f.year = int(number(pos, yearDigits));
            if (negative) f.year = -f.year;
            if (rest(pos + yearDigits, f)) return build(f);
        }
        return std::nullopt;
    }

private:
    // The form the service writes, "YYYY-MM-DDThh:mm:ss[.fff]Z", read at its fixed places
    // with the calendar by arithmetic; none for any other text or a date or time out of
    // range, which the whole grammar then reads or refuses.
    std::optional<Instant> servicesForm() const {
        if (m_size != 20 && m_size != 24) return std::nullopt;
        if (!is(4, '-') || !is(7, '-') || !is(10, 'T') || !is(13, ':') || !is(16, ':') || !is(m_size - 1, 'Z') ||
            (m_size == 24 && !is(19, '.')))
            return std::nullopt;
        for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
            if (!isDigit(i)) return std::nullopt;
        qint64 millis = 0;
        if (m_size == 24) {
            if (!isDigit(20) || !isDigit(21) || !isDigit(22)) return std::nullopt;
            millis = number(20, 3);
        }
        const int year = int(number(0, 4)), month = int(number(5, 2)), day = int(number(8, 2));
        const int hour = int(number(11, 2)), minute = int(number(14, 2)), second = int(number(17, 2));
        if (year < 1 || !QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        const qint64 ms = daysFromCivil(year, month, day) * kMsPerDay +
                          (qint64(hour) * 3600 + minute * 60 + second) * 1000 + millis;
        return Instant::fromMicros(ms * 1000, true);
    }

    struct Fields {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        qint64 fractionUs = 0;
        bool hasZone = false;
        int offsetS = 0;
    };

    char16_t at(qsizetype i) const {
        if constexpr (std::is_same_v<Char, QChar>)
            return m_text[i].unicode();
        else
            return char16_t(static_cast<unsigned char>(m_text[i]));
    }
    bool is(qsizetype i, char c) const { return i < m_size && at(i) == char16_t(c); }
    bool isDigit(qsizetype i) const { return i < m_size && at(i) >= '0' && at(i) <= '9'; }
    bool twoDigits(qsizetype i) const { return isDigit(i) && isDigit(i + 1); }
    qint64 number(qsizetype i, qsizetype count) const {
        qint64 n = 0;
        for (qsizetype k = 0; k < count; ++k)
            n = n * 10 + (at(i + k) - '0');
        return n;
    }

    bool rest(qsizetype pos, Fields &f) const {
        if (is(pos, '-')) ++pos;
        if (!twoDigits(pos)) return false;
        f.month = int(number(pos, 2));
        pos += 2;
        if (is(pos, '-')) ++pos;
        if (!twoDigits(pos)) return false;
        f.day = int(number(pos, 2));
        pos += 2;
        if (pos == m_size) return true;
        if (!is(pos, 'T') && !is(pos, ' ')) return false;
        ++pos;
        if (!twoDigits(pos)) return false;
        f.hour = int(number(pos, 2));
        pos += 2;
        if (optionalPair(pos, f.minute)) {
            if (optionalPair(pos, f.second) && (is(pos, '.') || is(pos, ','))) {
                qsizetype start = pos + 1;
                qsizetype end = start;
                while (isDigit(end))
                    ++end;
                if (end == start) return false;
                const qsizetype kept = std::min<qsizetype>(end - start, 6);
                f.fractionUs = number(start, kept);
                for (qsizetype k = kept; k < 6; ++k)
                    f.fractionUs *= 10;
                pos = end;
            }
        }
        if (pos == m_size) return true;
        // The zone.
        if (is(pos, ' ')) ++pos;
        if (is(pos, 'Z') || is(pos, 'z')) {
            f.hasZone = true;
            return pos + 1 == m_size;
        }
        if (!is(pos, '+') && !is(pos, '-')) return false;
        const bool west = at(pos) == '-';
        ++pos;
        if (!twoDigits(pos)) return false;
        int offsetS = int(number(pos, 2)) * 3600;
        pos += 2;
        int minutes = 0;
        if (optionalPair(pos, minutes)) offsetS += minutes * 60;
        f.hasZone = true;
        f.offsetS = west ? -offsetS : offsetS;
        return pos == m_size;
    }

    // An optional ":?dd"; moves past it and gives its value when present.
    bool optionalPair(qsizetype &pos, int &value) const {
        const qsizetype start = is(pos, ':') ? pos + 1 : pos;
        if (!twoDigits(start)) return false;
        value = int(number(start, 2));
        pos = start + 2;
        return true;
    }

    static std::optional<Instant> build(const Fields &f) {
        const QDate date(f.year, f.month, f.day);
        // 24:00 is not taken; leap seconds are not either.
        if (!date.isValid() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
        const qint64 dayMs = (qint64(f.hour) * 3600 + f.minute * 60 + f.second) * 1000;
        qint64 ms;
        if (f.hasZone) {
            // Days since the epoch straight from the calendar: no time zone to consult.
            ms = (date.toJulianDay() - kEpochJulianDay) * 86'400'000 + dayMs - qint64(f.offsetS) * 1000;
        } else {
            ms = QDateTime(date, QTime(f.hour, f.minute, f.second), Qt::LocalTime).toMSecsSinceEpoch();
        }
        // Years beyond about ±292,000 from 1970 hold no microsecond count.
        qint64 micros = 0;
        if (__builtin_mul_overflow(ms, qint64(1000), &micros) ||
            __builtin_add_overflow(micros, f.fractionUs, &micros))
            return std::nullopt;
        return Instant::fromMicros(micros, f.hasZone);
    }

    static constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

    const Char *m_text;
    qsizetype m_size;
};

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
    return IsoScanner<QChar>(text.data(), text.size()).parse();
}

std::optional<Instant> Instant::parseIso(std::string_view utf8) {
    return IsoScanner<char>(utf8.data(), qsizetype(utf8.size())).parse();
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

QDate utcDateOf(qint64 msSinceEpoch) {
    const CivilDate civil = civilFromDays(dayOfInstant(msSinceEpoch));
    // QDate counts no year 0, and keeps its own range.
    if (civil.year < 1 || civil.year > 9999)
        return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::utc()).date();
    return QDate(int(civil.year), civil.month, civil.day);
}

int utcMonthIndexOf(qint64 msSinceEpoch) {
    const CivilDate civil = civilFromDays(dayOfInstant(msSinceEpoch));
    if (civil.year < 1 || civil.year > 9999) {
        const QDate date = utcDateOf(msSinceEpoch);
        return date.year() * 12 + date.month() - 1;
    }
    return int(civil.year) * 12 + civil.month - 1;
}
