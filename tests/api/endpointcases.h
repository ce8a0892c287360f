#pragma once

#include "api/httppelarvindeapi.h"
#include "apifixture.h"

#include <QHash>
#include <QString>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace testing {

// One operation called with fixed arguments; gives a short text of what it returned.
using EndpointRun = QCoro::Task<QString> (*)(HttpPelarvindeApi &);
using EndpointRuns = QHash<QString, EndpointRun>;

// What one request carried: "METHOD path?query body", path and query as sent.
inline QString sentLine(const FakeRequest &r) {
    QString line = QString::fromLatin1(r.method) + QLatin1Char(' ') + QString::fromUtf8(r.rawPath);
    if (!r.rawQuery.isEmpty()) line += QLatin1Char('?') + QString::fromUtf8(r.rawQuery);
    if (!r.body.isEmpty()) line += QLatin1Char(' ') + QString::fromUtf8(r.body);
    return line;
}

// Runs the named operation against a signed-in client whose service answers every
// request with `reply`; gives the one request it sent and what it returned.
struct EndpointOutcome {
    QList<FakeRequest> requests;
    QString result;
    std::optional<ApiException> failure;
};

inline EndpointOutcome runEndpoint(const EndpointRuns &runs, const QString &name, const FakeReply &reply) {
    ApiFixture f;
    signIn(f);
    f.fake.route("*", QStringLiteral("*"), reply);
    EndpointOutcome out;
    const EndpointRun run = runs.value(name);
    if (!run) {
        qWarning("no operation named %s", qPrintable(name));
        return out;
    }
    try {
        out.result = await(run(*f.api));
    } catch (const ApiException &e) {
        out.failure = e;
    }
    out.requests = f.fake.requests();
    return out;
}

inline QString joined(const QStringList &parts) {
    return parts.join(QLatin1Char(','));
}

} // namespace testing
