#include "auth/incominglinks.h"

#include <QStringList>
#include <QUrlQuery>

namespace {

bool isMailKind(const QString &kind) {
    return kind == QLatin1String("magic") || kind == QLatin1String("verify") ||
           kind == QLatin1String("reset");
}

bool isWebScheme(const QString &scheme) {
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

QStringList pathSegments(const QUrl &link) {
    return link.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString trimmedParameter(const QUrlQuery &query, const QString &name) {
    return query.queryItemValue(name, QUrl::FullyDecoded).trimmed();
}

std::optional<QString> kindParameter(const QUrl &link) {
    const QString fromQuery = trimmedParameter(QUrlQuery(link), QStringLiteral("kind"));
    if (isMailKind(fromQuery)) return fromQuery;
    const QString fragment = link.fragment(QUrl::FullyEncoded);
    if (fragment.contains(QLatin1Char('='))) {
        const QString fromFragment = trimmedParameter(QUrlQuery(fragment), QStringLiteral("kind"));
        if (isMailKind(fromFragment)) return fromFragment;
    }
    return std::nullopt;
}

std::optional<QString> mailKind(const QUrl &link) {
    const QString scheme = link.scheme().toLower();
    const QStringList segments = pathSegments(link);
    if (scheme == QLatin1String("pelarvinde") && link.host().toLower() == QLatin1String("auth")) {
        if (!segments.isEmpty() && isMailKind(segments.first())) return segments.first();
        return kindParameter(link);
    }
    if (isWebScheme(scheme)) {
        const qsizetype n = segments.size();
        if (n >= 2 && segments[n - 2] == QLatin1String("a") && isMailKind(segments[n - 1]))
            return segments[n - 1];
        return kindParameter(link);
    }
    return std::nullopt;
}

std::optional<QString> mailToken(const QUrl &link) {
    const QString encoded = link.fragment(QUrl::FullyEncoded).trimmed();
    if (encoded.contains(QLatin1Char('='))) {
        const QString token = trimmedParameter(QUrlQuery(encoded), QStringLiteral("token"));
        if (!token.isEmpty()) return token;
    } else {
        const QString fragment = link.fragment(QUrl::FullyDecoded).trimmed();
        if (!fragment.isEmpty() && !fragment.startsWith(QLatin1Char('/'))) return fragment;
    }
    const QString token = trimmedParameter(QUrlQuery(link), QStringLiteral("token"));
    if (!token.isEmpty()) return token;
    return std::nullopt;
}

} // namespace

std::optional<AuthMailLink> AuthMailLink::fromUri(const QUrl &link) {
    if (!link.isValid()) return std::nullopt;
    const auto kind = mailKind(link);
    if (!kind) return std::nullopt;
    const auto token = mailToken(link);
    if (!token) return std::nullopt;
    return AuthMailLink{*kind, *token};
}

QString joinTokenFromUri(const QUrl &link) {
    const QString join = trimmedParameter(QUrlQuery(link), QStringLiteral("join"));
    if (!join.isEmpty()) return join;
    const QStringList segments = pathSegments(link);
    for (qsizetype i = segments.size() - 2; i >= 0; --i)
        if (segments[i] == QLatin1String("j")) return segments.last().trimmed();
    return {};
}

std::optional<QString> joinTokenOfLink(const QUrl &link) {
    if (!isWebScheme(link.scheme().toLower())) return std::nullopt;
    const QString host = link.host().toLower();
    // The service's two public web hosts.
    if (host != QLatin1String("pelarvinde.app") && host != QLatin1String("www.pelarvinde.app"))
        return std::nullopt;
    const QString token = joinTokenFromUri(link);
    if (token.isEmpty()) return std::nullopt;
    return token;
}
