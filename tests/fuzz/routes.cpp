// The local service's routes as a signed-in client reaches them, the demo account's: the
// first line is the method and the path with its query, header lines follow up to a blank
// line, and the rest is the body (most routes read JSON). A "{name}" or "{name#k}" segment
// of the path takes the account's k-th real id of that kind (its dives, trips, groups...).
// A first line that names no route picks one of the service's own table by its bytes, so
// every route there, those added later too, is reached without a seed of its own.
#include "fuzzsupport.h"
#include "servicefixture.h"

#include <QUrl>

namespace {

fuzzing::ServiceFixture *fixture = nullptr;

// The path with its placeholders filled; `pick` chooses among the ids.
QString filled(const QString &path, quint32 pick) {
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (!segment.startsWith(QLatin1Char('{')) || !segment.endsWith(QLatin1Char('}'))) continue;
        const QString inner = segment.mid(1, segment.size() - 2);
        const QString name = inner.section(QLatin1Char('#'), 0, 0);
        const quint32 k =
            inner.contains(QLatin1Char('#')) ? inner.section(QLatin1Char('#'), 1).toUInt() : pick++;
        const QStringList ids = fixture->idsFor(name);
        segment = ids.isEmpty() ? QStringLiteral("x") : ids[int(k % quint32(ids.size()))];
    }
    return segments.join(QLatin1Char('/'));
}

} // namespace

// Seeding the demo account hashes its passwords: it is done once, before the first input.
// The fixture is never destroyed, so the store never closes after the application object.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::application();
    fixture = new fuzzing::ServiceFixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = fuzzing::bytes(data, size);
    const qsizetype end = input.indexOf("\n\n");
    const QList<QByteArray> head = (end < 0 ? input : input.left(end)).split('\n');
    const QList<QByteArray> first = head.first().split(' ');
    quint32 hash = 2166136261u;
    for (const char c : head.first())
        hash = (hash ^ quint8(c)) * 16777619u;
    localservice::Request r;
    r.method = first.first().toUpper();
    QUrl url(QString::fromUtf8(first.value(1)));
    r.path = filled(url.path(QUrl::FullyDecoded), hash);
    const localservice::Router &router = fixture->service().router();
    if (!router.match(r.method, r.path).route && !router.routes().isEmpty()) {
        const localservice::Route &route = router.routes()[int(hash % quint32(router.routes().size()))];
        r.method = route.method;
        r.path = filled(route.pattern, hash >> 8);
    }
    r.query = QUrlQuery(url);
    r.host = QStringLiteral("127.0.0.1:8787");
    for (qsizetype i = 1; i < head.size(); ++i) {
        const qsizetype colon = head[i].indexOf(':');
        if (colon > 0)
            r.headers.append(
                qMakePair(head[i].left(colon).trimmed().toLower(), head[i].mid(colon + 1).trimmed()));
    }
    if (r.header("authorization").isEmpty())
        r.headers.append(qMakePair(QByteArray("authorization"), "Bearer " + fixture->token()));
    if (r.header("content-type").isEmpty())
        r.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
    r.body = end < 0 ? QByteArray() : input.mid(end + 2);
    (void)fixture->answer(r);
    return 0;
}
