#pragma once

#include "api/httptransport.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "fakeservice.h"
#include "taskwait.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace testing {

// How an operation ended: "ok", "decoding", "transport", or the ApiException's message,
// followed by "|" and its status when it carries one.
template <typename T> QString outcome(QCoro::Task<T> task) {
    try {
        await(std::move(task));
        return QStringLiteral("ok");
    } catch (const TransportError &) {
        return QStringLiteral("transport");
    } catch (const JsonReadError &) {
        return QStringLiteral("decoding");
    } catch (const ApiException &e) {
        return e.statusCode ? e.message + '|' + QString::number(*e.statusCode) : e.message;
    }
}

// The last request as "METHOD raw-path?raw-query body"; "<none>" when nothing was sent.
inline QString lastSent(const FakeService &fake) {
    if (fake.requests().isEmpty()) return QStringLiteral("<none>");
    const FakeRequest &r = fake.requests().last();
    QString out = QString::fromLatin1(r.method) + ' ' + QString::fromUtf8(r.rawPath);
    if (!r.rawQuery.isEmpty()) out += '?' + QString::fromUtf8(r.rawQuery);
    if (!r.body.isEmpty()) out += ' ' + QString::fromUtf8(r.body);
    return out;
}

// Answers every request of every method with the same reply.
inline void answerAll(FakeService &fake, const FakeReply &reply) {
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        fake.route(method, QStringLiteral("/*"), reply);
}

} // namespace testing
