/*
 * Reduces typed, pasted or scanned text to a join token. buddyJoinTokenFromScan() is the strict
 * way in: it chooses a path by scheme, cuts with extractJoinToken(), and lets through only what
 * isJoinTokenShaped() accepts. extractJoinToken() by itself checks no shape.
 */
#include "features/buddies/joining/jointoken.h"

#include "auth/incominglinks.h"

#include <QRegularExpression>
#include <QUrl>

QString extractJoinToken(const QString &input) {
    QString text = input.trimmed();
    if (text.isEmpty()) return {};
    const qsizetype at = text.lastIndexOf(QStringLiteral("/j/"));
    // Skips the three characters of "/j/". "site/j/abc12345/?x=1" becomes "abc12345/?x=1", then
    // "abc12345/" without the query, then "abc12345".
    if (at >= 0) text = text.mid(at + 3);
    text = text.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0).trimmed();
    if (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

bool isJoinTokenShaped(const QString &text) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_\\-]{8,256}$"));
    return shape.match(text).hasMatch();
}

std::optional<QString> buddyJoinTokenFromScan(const QString &input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression schemed(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    if (schemed.match(text).hasMatch()) {
        const QUrl url(text);
        const QString scheme = url.scheme().toLower();
        // Refused before any cutting, so another scheme does not get through even when its text
        // holds "/j/" and a well-shaped token.
        if (!url.isValid() || (scheme != u"https" && scheme != u"http")) return std::nullopt;
        const QString token = extractJoinToken(joinTokenFromUri(url));
        if (!isJoinTokenShaped(token)) return std::nullopt;
        return token;
    }
    const QString token = text.contains(QStringLiteral("/j/")) ? extractJoinToken(text) : text;
    if (!isJoinTokenShaped(token)) return std::nullopt;
    return token;
}
