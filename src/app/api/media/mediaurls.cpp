/*
 * Turns the addresses found in records into loadable ones and decides which of them may carry the
 * token. resolveRemoteUrl does the groundwork, and remoteImageFallbacks builds its list from that
 * result. mediaUrlNeedsAuth works on its own: it resolves the address against the base and then
 * compares origin and path.
 */
#include "api/media/mediaurls.h"

#include <QRegularExpression>

namespace {

// QUrl::host() gives an IPv6 host without brackets; the bracketed form covers text from elsewhere.
bool isLoopbackHost(const QString &host) {
    const QString h = host.toLower();
    return h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") ||
           h == QLatin1String("[::1]") || h == QLatin1String("0.0.0.0");
}

int defaultPort(const QString &scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

void appendOnce(QStringList &list, const QString &text) {
    if (!text.isEmpty() && !list.contains(text)) list << text;
}

std::optional<QString> secureForm(const QString &url) {
    if (!url.startsWith(QLatin1String("http://"))) return std::nullopt;
    return QStringLiteral("https://") + url.mid(7);
}

} // namespace

std::optional<QString> resolveRemoteUrl(const std::optional<QString> &value, const QString &base) {
    if (!value) return std::nullopt;
    const QString text = value->trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1String("placeholder:"))) return std::nullopt;
    if (text.startsWith(QLatin1String("asset:")) || text.startsWith(QLatin1String("data:"))) return text;
    const QUrl baseUrl(base);
    const QUrl url =
        text.startsWith(QLatin1String("//")) ? QUrl(baseUrl.scheme() + QLatin1Char(':') + text) : QUrl(text);
    if (!url.isValid()) return std::nullopt;
    if (url.scheme().isEmpty()) return baseUrl.resolved(url).toString();
    // A loopback address would point at the user's own device, so scheme, host and port are taken
    // from the base while path and query stay. With a loopback base the address is left as it is.
    if (isLoopbackHost(url.host()) && !isLoopbackHost(baseUrl.host())) {
        QUrl moved = url;
        moved.setScheme(baseUrl.scheme());
        moved.setHost(baseUrl.host());
        // The old port must not survive the move: 8000 on the loopback host becomes 443 for an
        // https base that names no port.
        moved.setPort(baseUrl.port(defaultPort(baseUrl.scheme())));
        return moved.toString();
    }
    return url.toString();
}

// "photo-300x200.jpg?v=2" becomes "photo.jpg?v=2": the match runs to the end of the text, and only
// the extension and the query are put back.
std::optional<QString> stripWpImageSize(const QString &url) {
    static const QRegularExpression wpSize(QStringLiteral("-(\\d+)x(\\d+)(\\.[A-Za-z0-9]+)(\\?.*)?$"));
    const QRegularExpressionMatch match = wpSize.match(url);
    if (!match.hasMatch()) return std::nullopt;
    QString out = url;
    out.replace(match.capturedStart(), match.capturedLength(), match.captured(3) + match.captured(4));
    return out;
}

// An http address with a size suffix gives four entries: https sized, http sized, http unsized,
// https unsized. An https address without a suffix gives just itself.
QStringList remoteImageFallbacks(const std::optional<QString> &value, const QString &base) {
    QStringList list;
    const auto u = resolveRemoteUrl(value, base);
    if (!u) return list;
    if (const auto secure = secureForm(*u)) appendOnce(list, *secure);
    appendOnce(list, *u);
    const auto s = stripWpImageSize(*u);
    if (!s) return list;
    appendOnce(list, *s);
    if (const auto secure = secureForm(*s)) appendOnce(list, *secure);
    return list;
}

// Ports are compared with defaults filled in, so an https address naming 443 matches a base that
// names none.
bool mediaUrlNeedsAuth(const QString &address, const QString &base) {
    const QUrl baseUrl(base);
    const QUrl url = baseUrl.resolved(QUrl(address.trimmed()));
    if (!url.isValid() || url.scheme() != baseUrl.scheme() ||
        url.host().compare(baseUrl.host(), Qt::CaseInsensitive) != 0 ||
        url.port(defaultPort(url.scheme())) != baseUrl.port(defaultPort(baseUrl.scheme())))
        return false;
    QString prefix = baseUrl.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const QString path = url.path();
    // The slash keeps neighbours out: under the base path "/api", "/api/media/5/content" passes
    // but "/apiother/media/5/content" does not.
    if (!prefix.isEmpty() && !(path == prefix || path.startsWith(prefix + QLatin1Char('/')))) return false;
    return path.contains(QLatin1String("/media/")) && path.contains(QLatin1String("/content"));
}
