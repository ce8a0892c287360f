/*
 * Cuts pasted text down to its token by dropping, in this order, the link prefix, the query, the
 * fragment and one trailing slash.
 */
#include "features/dive_edit/signing/validationtoken.h"

QString extractValidationToken(const QString &text) {
    QString token = text.trimmed();
    if (token.isEmpty()) return token;
    // "x/v/abc/?y=1" becomes "abc/?y=1" here, "abc/" below and "abc" at the end.
    if (const qsizetype at = token.lastIndexOf(QLatin1String("/v/")); at >= 0) token = token.mid(at + 3);
    if (const qsizetype at = token.indexOf(QLatin1Char('?')); at >= 0) token.truncate(at);
    if (const qsizetype at = token.indexOf(QLatin1Char('#')); at >= 0) token.truncate(at);
    token = token.trimmed();
    // "abc /" pasted from a sentence holds the token "abc".
    if (token.endsWith(QLatin1Char('/'))) token = token.chopped(1).trimmed();
    return token;
}
