/*
 * Builds request paths and query strings from values that may hold any character. apiPath does the
 * filling and reports an unusable value as none; the pathOf overloads turn that into an
 * ApiException, so it surfaces before a request exists.
 */
#include "api/apipath.h"

#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QUrl>

namespace {

QByteArray component(const QString &text) {
    return QUrl::toPercentEncoding(text);
}

} // namespace

std::optional<QString> apiPath(const char *pattern, std::initializer_list<QString> segments) {
    QString path = QString::fromLatin1(pattern);
    qsizetype from = 0;
    for (const QString &segment : segments) {
        // "." and ".." would climb the path once the address is normalised, even encoded.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        // The search resumes behind the text just inserted. For "/buddies/{}" and "a b" the gap is
        // at 9, "a%20b" is 5 long, and the next search starts at 14.
        const qsizetype at = path.indexOf(QLatin1String("{}"), from);
        Q_ASSERT(at >= 0);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(segment));
        path.replace(at, 2, encoded);
        from = at + encoded.size();
    }
    return path;
}

QByteArray encodeQuery(const QueryItems &query) {
    QByteArray out;
    for (const auto &[key, value] : query) {
        if (!out.isEmpty()) out += '&';
        out += component(key);
        // ("lang", "de") followed by ("x", "") gives "lang=de&x".
        if (!value.isEmpty()) out += '=' + component(value);
    }
    return out;
}

QString pathOf(const char *pattern, std::initializer_list<QString> ids, const QString &refusal) {
    const auto path = apiPath(pattern, ids);
    if (!path) throw ApiException(refusal);
    return *path;
}

QString pathOf(const char *pattern, const QString &id, const QString &refusal) {
    return pathOf(pattern, {id}, refusal);
}

QString pathOf(const char *pattern, std::initializer_list<QString> ids, const char *refusalKey) {
    const auto path = apiPath(pattern, ids);
    if (!path) throw ApiException(l10n::t(refusalKey));
    return *path;
}

QString pathOf(const char *pattern, const QString &id, const char *refusalKey) {
    return pathOf(pattern, {id}, refusalKey);
}
