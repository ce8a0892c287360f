#include "router.h"

#include "fields.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

QStringList segmentsOf(const QString &path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isPlaceholder(const QString &segment) {
    return segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

// Ids are short; a longer segment names nothing here.
constexpr int maxSegment = 200;

bool matches(const QStringList &pattern, const QStringList &path, QHash<QString, QString> *params) {
    if (pattern.size() != path.size()) return false;
    for (int i = 0; i < int(pattern.size()); ++i) {
        if (isPlaceholder(pattern[i])) {
            if (path[i].isEmpty() || path[i].size() > maxSegment) return false;
            if (params) params->insert(pattern[i].mid(1, pattern[i].size() - 2), path[i]);
        } else if (pattern[i] != path[i]) {
            return false;
        }
    }
    return true;
}

int literalCount(const QStringList &segments) {
    return int(
        std::count_if(segments.begin(), segments.end(), [](const QString &s) { return !isPlaceholder(s); }));
}

} // namespace

Json Call::body() const {
    return Fields::parseObject(request.body);
}

void Router::add(QByteArray method, const QString &pattern, Handler handler, RouteOptions options) {
    m_routes.append(Route{std::move(method), pattern, options, std::move(handler), segmentsOf(pattern)});
}

void Router::unserved(QByteArray method, const QString &pattern, const QString &operation) {
    m_unserved.append(UnservedOperation{std::move(method), pattern, operation, segmentsOf(pattern)});
}

Router::Match Router::match(const QByteArray &method, const QString &path) const {
    Match m;
    const QStringList segments = segmentsOf(path);
    // A literal segment wins over a placeholder: "/dives/preview" before "/dives/{dive}".
    int best = -1;
    for (const Route &route : m_routes) {
        QHash<QString, QString> params;
        if (!matches(route.segments, segments, &params)) continue;
        m.pathKnown = true;
        if (route.method != method) continue;
        const int literal = literalCount(route.segments);
        if (literal > best) {
            best = literal;
            m.route = &route;
            m.params = params;
        }
    }
    if (m.route) return m;
    best = -1;
    for (const UnservedOperation &op : m_unserved) {
        if (!matches(op.segments, segments, nullptr)) continue;
        m.pathKnown = true;
        const int literal = literalCount(op.segments);
        if (op.method == method && literal > best) {
            best = literal;
            m.unserved = &op;
        }
    }
    return m;
}

} // namespace localservice
