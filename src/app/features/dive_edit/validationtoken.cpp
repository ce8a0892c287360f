/*
 * Reduces pasted text to a bare token in fixed steps: link prefix, query, fragment, outer blanks,
 * trailing slash.
 */
#include "features/dive_edit/validationtoken.h"

QString extractValidationToken(const QString &text) {
    QString token = text.trimmed();
    if (token.isEmpty()) return token;
    if (const qsizetype at = token.lastIndexOf(QLatin1String("/v/")); at >= 0) token = token.mid(at + 3);
    if (const qsizetype at = token.indexOf(QLatin1Char('?')); at >= 0) token.truncate(at);
    if (const qsizetype at = token.indexOf(QLatin1Char('#')); at >= 0) token.truncate(at);
    // Trimmed again, since "abc/ ?y=1" leaves "abc/ " and hides the slash.
    token = token.trimmed();
    if (token.endsWith(QLatin1Char('/'))) token.chop(1);
    return token;
}
