/*
 * Brings a pasted mail code into the form that is sent, and builds the helper text for its input.
 */
#include "auth/login/mailcodes.h"

#include "l10n/uicopy.h"

namespace {

bool isBlank(QChar c) {
    // QChar::isSpace leaves out the byte-order mark that pasted text often starts with.
    return c.isSpace() || c == QChar(0xFEFF);
}

} // namespace

QString normalizeEmailCode(const QString &text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    const QString trimmed = text.mid(from, to - from);
    QString digits;
    for (const QChar c : trimmed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    // "123 456" and "123-456" both give "123456"; "ab12 cd34" holds only four digits and falls
    // through, giving "ab12cd34".
    if (digits.size() == 6) return digits;
    QString kept;
    kept.reserve(trimmed.size());
    for (const QChar c : trimmed)
        if (!isBlank(c)) kept += c;
    return kept;
}

QString mailCodeHelperText() {
    return l10n::t("sixDigitMailCode") + QLatin1Char('\n') + l10n::t("mailCodeSpamTip");
}
