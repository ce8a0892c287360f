#include "data/dateformat.h"

#include "platform/localeprovider.h"
#include "platform/platformservices.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// The locale's own pattern for a date skeleton ("yMMMd" → "d MMM y" in Dutch), as the
// locale data of ICU expands it. Kept per locale and skeleton, so a change of the
// interface language takes effect with the next call; per thread, as ICU's formats are
// not to be shared between threads.
const icu::SimpleDateFormat *formatFor(const QString &localeName, const char *skeleton) {
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
    const QString key = localeName + QLatin1Char('|') + QLatin1String(skeleton);
    if (const auto it = formats.constFind(key); it != formats.constEnd()) return it->get();
    std::shared_ptr<icu::SimpleDateFormat> made;
    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_SUCCESS(status)) {
            auto format = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_SUCCESS(status)) {
                // The fields are shown as the value holds them; no zone is applied.
                format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
                made = std::move(format);
            }
        }
    }
    formats.insert(key, made);
    return made.get();
}

QString formatted(const QDateTime &value, const char *skeleton, QLocale::FormatType fallback,
                  const QLocale &locale = QLocale()) {
    if (!value.isValid()) return {};
    const icu::SimpleDateFormat *format = formatFor(locale.name(), skeleton);
    if (!format) return locale.toString(value.date(), fallback);
    // The value's own fields, read as if they were UTC, so the GMT format shows them.
    const QDateTime fields(value.date(), value.time(), Qt::UTC);
    icu::UnicodeString out;
    format->format(UDate(fields.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace

QString formatDate(const QDateTime &value) {
    return formatted(value, "yMMMd", QLocale::LongFormat);
}

QString formatShortDate(const QDateTime &value) {
    return formatted(value, "yMd", QLocale::ShortFormat);
}

QString formatMonthDay(const QDateTime &value) {
    return formatted(value, "MMMd", QLocale::LongFormat);
}

QString formatNumericMonthDay(const QDateTime &value) {
    return formatted(value, "Md", QLocale::ShortFormat);
}

QString formatYear(const QDateTime &value) {
    return value.isValid() ? QString::number(value.date().year()) : QString();
}

QString formatDateIn(const QDateTime &value, const QLocale &locale) {
    return formatted(value, "yMMMd", QLocale::LongFormat, locale);
}

QString formatDateIn(const QDateTime &value, const QString &language) {
    const QLocale wanted(language);
    const bool known = !language.isEmpty() && wanted.language() != QLocale::C;
    return formatted(value, "yMMMd", QLocale::LongFormat, known ? wanted : QLocale());
}

bool systemUses24HourClock() {
    return platform::locale().uses24HourClock();
}

QString formatTime(const QDateTime &value) {
    if (!value.isValid()) return {};
    const QLocale locale;
    if (systemUses24HourClock()) return locale.toString(value.time(), QStringLiteral("HH:mm"));
    const int hour = value.time().hour();
    const QTime twelveHour(hour % 12 == 0 ? 12 : hour % 12, value.time().minute());
    return locale.toString(twelveHour, QStringLiteral("h:mm")) + QLatin1Char(' ') +
           (hour < 12 ? locale.amText() : locale.pmText());
}

QString formatDateTime(const QDateTime &value) {
    return formatDate(value) + QLatin1Char(' ') + formatTime(value);
}

std::optional<QDate> parseTypedDay(const QString &text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    // The whole text must be the day: the ISO reading would skip what follows it.
    QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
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
