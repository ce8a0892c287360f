#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>
#include <string_view>

// A moment in time with microsecond precision, as the service writes it. It also
// remembers whether it was given in UTC or as a local date-time, which decides how
// it is shown; comparisons look at the moment only.
class Instant {
public:
    Instant() = default;
    static Instant fromMicros(qint64 microsSinceEpoch, bool utc = true);
    static Instant fromDateTime(const QDateTime &dateTime);
    static Instant fromMsecs(qint64 msSinceEpoch, bool utc = true) {
        return fromMicros(msSinceEpoch * 1000, utc);
    }

    // ISO-8601: a date alone is midnight; "T" or a blank between date and time; an
    // optional fraction of a second (cut after microseconds); an optional zone, "Z"
    // or a signed offset. Without a zone the text is local time.
    static std::optional<Instant> parseIso(QStringView text);
    // The same from UTF-8 bytes, as JSON texts hold them.
    static std::optional<Instant> parseIso(std::string_view utf8);

    qint64 micros() const { return m_micros; }
    qint64 msecs() const;
    bool isUtc() const { return m_utc; }
    Instant toUtc() const { return fromMicros(m_micros, true); }
    Instant toLocal() const { return fromMicros(m_micros, false); }
    // Milliseconds precision, in UTC or local time as the instant was given.
    QDateTime toDateTime() const;

    // yyyy-MM-ddTHH:mm:ss.mmm, three more digits when there are microseconds, then "Z".
    QString toIsoUtc() const;
    // yyyy-MM-dd of the instant in its own zone (local or UTC).
    QString toIsoDay() const;

    Instant addMicros(qint64 us) const { return fromMicros(m_micros + us, m_utc); }
    Instant addSecs(qint64 s) const { return addMicros(s * 1'000'000); }

    friend bool operator==(const Instant &a, const Instant &b) { return a.m_micros == b.m_micros; }
    friend std::strong_ordering operator<=>(const Instant &a, const Instant &b) {
        return a.m_micros <=> b.m_micros;
    }

private:
    qint64 m_micros = 0;
    bool m_utc = true;
};

// The day in UTC of milliseconds since the epoch, as QDateTime gives it; worked out by
// arithmetic, so long runs of instants need no QDateTime each.
QDate utcDateOf(qint64 msSinceEpoch);
// Its month, counted as QDate's year * 12 + month - 1, without making the date.
int utcMonthIndexOf(qint64 msSinceEpoch);
