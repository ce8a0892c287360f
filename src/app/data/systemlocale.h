#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The process-wide locale of formatting. Dates follow the default locale, which the
// root view keeps on the interface language; numbers follow the system's own locale.

// "de-ch" → "de_CH", "NL" → "nl", "sr-latn-rs" → "sr_Latn_RS".
QString canonicalLocaleName(const QString &name);

// Makes the given locale (else the platform's) the default of formatting; returns its
// canonical name.
QString syncSystemLocale(const std::optional<QString> &locale = std::nullopt);
[[nodiscard]] QCoro::Task<> initSystemLocale();
[[nodiscard]] QCoro::Task<> ensureDateFormatting(QString localeName);
// The canonical name that syncSystemLocale set last; empty before the first call.
QString formattingLocaleName();

// The operating system's locale name, trimmed; none when it is empty.
std::optional<QString> platformLocaleName();
// Two upper-case letters, or none.
std::optional<QString> systemCountryCode();

// The locale whose number symbols every number format and parse uses, worked out anew
// on each call so that a change of the system's locale shows at once.
QString numberLocaleName();
QLocale numberLocale();

struct LogbookUnits {
    QString tempScale; // "c" or "f"
    QString units;     // "metric" or "imperial"
    friend bool operator==(const LogbookUnits &, const LogbookUnits &) = default;
};
LogbookUnits inferLogbookUnitsFromSystem();
