#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What both page designs print alike: the language of a document, the legal line, the
// signed-by phrase and the small formatting routines of numbers, depths and times.

// "en-GB" and "EN_gb" give "en"; the code as it is, lower-cased and cut before "-" or "_".
QString printLanguageCode(const QString &locale);
// One of the five languages of the printed texts, else "en".
QString printTextLanguage(const QString &locale);

QString printLegalFooter(const QString &locale);
QString printSignedBy(const QString &name, const QString &locale);

// "#007", "#1234"; nothing gives the empty text.
QString printDiveNo(std::optional<qint64> number);
// A depth without unit: whole values without decimals, others with one (system locale).
QString printMetres(std::optional<double> metres);
// Hours of underwater time: "12 h" from ten hours on, "1.5 h" below.
QString printHours(qint64 seconds);
// Rounds halves away from zero.
qint64 printRound(double value);
// A coordinate with exactly four decimals and "." as separator.
QString printCoord(double degrees);
// The shortest decimal text of the number, with at least one decimal: 12 gives "12.0".
QString printPlainDecimal(double value);
// The date in the system locale's abbreviated form (skeleton "yMMMd") and the 24-hour time.
QString printShortDate(const QDateTime &at);
QString printTime(const QDateTime &at);
