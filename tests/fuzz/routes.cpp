// The local service's routes as a signed-in client reaches them: the first line is the
// method and the path with its query, header lines follow up to a blank line, and the
// rest is the body (most routes read JSON).
#include "fuzzsupport.h"
#include "servicefixture.h"

#include <QUrl>

namespace {

fuzzing::ServiceFixture *fixture = nullptr;

} // namespace

// Signing up hashes a password and reads the mailed code: it is done once, before the first input.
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
    localservice::Request r;
    r.method = first.first().toUpper();
    const QUrl url(QString::fromUtf8(first.value(1)));
    r.path = url.path(QUrl::FullyDecoded);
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
