#pragma once

#include <QString>
#include <optional>

// Numbers in the system's number locale (see numberLocaleName), not the interface's.

// At most `maxFractionDigits` and at least `minFractionDigits` fraction digits.
QString formatDecimal(double value, int maxFractionDigits, bool grouping = true, int minFractionDigits = 0);
// For input fields: no grouping, so the text parses back.
QString formatInputDecimal(double value, int fractionDigits = 1);
QString formatInputNumber(double value, int maxFractionDigits = 1);

// Reads what a user typed: either decimal mark, group marks, blanks of any width and the
// Unicode minus. None when the text is blank or no number.
std::optional<double> parseLocaleNumber(const QString &text);

// Money in the number locale, with the currency's own symbol and fraction digits; an
// absent or blank code gives the plain amount, an unknown one the amount and the code.
QString formatCurrencyAmount(const std::optional<QString> &currencyCode, double amount);
// Forgets the currency symbols looked up so far (they are kept per code and locale).
void clearCurrencyCache();
