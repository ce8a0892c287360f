/*
 * Turns a field's text into one canonical form so that equal numbers compare equal as strings.
 * Text that is not a plain number is only trimmed; a number is split into sign, whole part and
 * fraction, rounded digit by digit, stripped of needless zeros and put together again.
 */
#include "widgets/editing/normedittext.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &numericEditText() {
    // Digits are required on both sides of the separator, so ".5", "5." and "1.000,5" do not count
    // as numbers.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d+(?:[.,]\\d+)?$"));
    return pattern;
}

// Adds one to a string of decimal digits, growing it on a carry out of the first digit.
QString incrementDigits(QString digits) {
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

} // namespace

QString normEditText(const QString &text) {
    const QString trimmed = text.trimmed();
    if (!numericEditText().match(trimmed).hasMatch()) return trimmed;

    QString body = trimmed;
    bool negative = false;
    if (body.startsWith(QLatin1Char('+')) || body.startsWith(QLatin1Char('-'))) {
        negative = body.startsWith(QLatin1Char('-'));
        body.remove(0, 1);
    }
    body.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? body : body.left(point);
    QString fraction = point < 0 ? QString() : body.mid(point + 1);

    // Three decimals, halves away from zero: the magnitude rounds, the sign stays.
    if (fraction.size() > 3) {
        const bool up = fraction[3] >= QLatin1Char('5');
        fraction.truncate(3);
        if (up) {
            // Whole part and fraction are joined so a carry can cross the point: "9.9996" gives
            // "9999", then "10000", split again into "10" and "000", and ends as "10".
            const QString joined = incrementDigits(whole + fraction);
            whole = joined.left(joined.size() - 3);
            fraction = joined.right(3);
        }
    }
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Stops before the last digit, so "000" keeps one zero.
    qsizetype lead = 0;
    while (lead < whole.size() - 1 && whole[lead] == QLatin1Char('0'))
        ++lead;
    whole = whole.mid(lead);
    if (whole.isEmpty()) whole = QStringLiteral("0");

    // Checked after rounding, so "-0.0004" becomes "0" and not "-0".
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    QString result = (negative && !zero) ? QStringLiteral("-") : QString();
    result += whole;
    if (!fraction.isEmpty()) result += QLatin1Char('.') + fraction;
    return result;
}
