#include "router.h"

#include "fields.h"

#include <algorithm>
#include <tuple>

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

// Which segments of a pattern are {name}s, and how many are literal.
std::pair<quint64, int> shapeOf(const QStringList &segments) {
    quint64 holes = 0;
    int literals = 0;
    for (int i = 0; i < int(segments.size()); ++i) {
        if (isPlaceholder(segments[i]))
            holes |= quint64(1) << std::min(i, 63);
        else
            ++literals;
    }
    return {holes, literals};
}

template <typename Pattern> bool matches(const Pattern &pattern, const QStringList &path) {
    for (int i = 0; i < int(path.size()); ++i) {
        if (pattern.holes & (quint64(1) << i)) {
            if (path[i].isEmpty() || path[i].size() > maxSegment) return false;
        } else if (pattern.segments[i] != path[i]) {
            return false;
        }
    }
    return true;
}

void index(QList<QList<int>> &byLength, int length, int at) {
    if (byLength.size() <= length) byLength.resize(length + 1);
    byLength[length].append(at);
}

} // namespace

Json Call::body() const {
    return Fields::parseObject(request.body);
}

void Router::add(QByteArray method, const QString &pattern, Handler handler, RouteOptions options) {
    Route route{std::move(method), pattern, options, std::move(handler), segmentsOf(pattern)};
    std::tie(route.holes, route.literals) = shapeOf(route.segments);
    index(m_routesByLength, int(route.segments.size()), int(m_routes.size()));
    m_routes.append(std::move(route));
}

void Router::unserved(QByteArray method, const QString &pattern, const QString &operation) {
    UnservedOperation op{std::move(method), pattern, operation, segmentsOf(pattern)};
    std::tie(op.holes, op.literals) = shapeOf(op.segments);
    index(m_unservedByLength, int(op.segments.size()), int(m_unserved.size()));
    m_unserved.append(std::move(op));
}

Router::Match Router::match(const QByteArray &method, const QString &path) const {
    Match m;
    const QStringList segments = segmentsOf(path);
    // A pattern marks its {name}s in 64 bits (see shapeOf): so long a path names nothing.
    const int length = int(segments.size());
    if (length > 63) return m;
    // A literal segment wins over a placeholder: "/dives/preview" before "/dives/{dive}".
    int best = -1;
    for (const int at : m_routesByLength.value(length)) {
        const Route &route = m_routes[at];
        if (!matches(route, segments)) continue;
        m.pathKnown = true;
        if (route.method != method) continue;
        if (route.literals > best) {
            best = route.literals;
            m.route = &route;
        }
    }
    if (m.route) {
        for (int i = 0; i < length; ++i)
            if (m.route->holes & (quint64(1) << i))
                m.params.insert(m.route->segments[i].mid(1, m.route->segments[i].size() - 2), segments[i]);
        return m;
    }
    best = -1;
    for (const int at : m_unservedByLength.value(length)) {
        const UnservedOperation &op = m_unserved[at];
        if (!matches(op, segments)) continue;
        m.pathKnown = true;
        if (op.method == method && op.literals > best) {
            best = op.literals;
            m.unserved = &op;
        }
    }
    return m;
}

} // namespace localservice
