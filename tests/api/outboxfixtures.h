/*
 * Builds the canned dives, replies and text summaries that outbox tests share. A draft goes into
 * the engine, the fake service answers its create request by echoing the client's own id, and the
 * summary helpers flatten requests, list rows and queued operations into string lists that a test
 * can compare in one step. Order is kept, so a comparison also checks the sequence.
 */
#pragma once

#include "api/json/jsonfull.h"
#include "api/records/divedraft.h"
#include "fakeservice.h"
#include "offline/offlineengine.h"

#include <QStringList>

namespace testing {

inline DiveDraft diveDraft(const QString &id, qint64 startSecs = 0) {
    DiveDraft d;
    // With an empty id the draft keeps whatever id its constructor gave it.
    if (!id.isEmpty()) d.id = id;
    d.startedAt = Instant::fromMsecs(1'714'552'200'000 + startSecs * 1000); // 2024-05-01T08:30:00Z
    d.durationS = 2700;
    d.siteId = QStringLiteral("s1");
    d.maxDepthM = 18.0;
    d.logLevel = QStringLiteral("advanced");
    d.number = 3;
    return d;
}

inline Json bodyOf(const FakeRequest &request) {
    // Exceptions are switched off here, so a malformed body gives a discarded value instead of
    // throwing.
    return Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
}

// The service's answer to a created dive: the row under the id the client chose.
inline FakeReply createdDive(const FakeRequest &request, int status = 201) {
    const Json body = bodyOf(request);
    Json row = Json::object();
    row["id"] = body.value("id", "svc");
    row["started_at"] = body.value("started_at", "2024-05-01T08:30:00Z");
    row["number"] = body.value("number", 0);
    if (body.contains("buddy_ids")) row["buddy_ids"] = body["buddy_ids"];
    return FakeReply::json(status, QByteArray::fromStdString(row.dump()));
}

// Where each request went, as "METHOD path".
inline QStringList trail(const FakeService &fake) {
    QStringList out;
    for (const auto &r : fake.requests())
        out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    return out;
}

inline JsonBox jsonOfText(const char *text) {
    return JsonBox(Json::parse(text));
}

inline QStringList idsOfRows(const QList<DiveListItem> &rows) {
    QStringList ids;
    // A trailing "*" marks a row still pending, so "d1*" is pending and "d1" is not.
    for (const auto &row : rows)
        ids << row.id + (row.pending ? QStringLiteral("*") : QString());
    return ids;
}

inline QStringList outboxTargets(const OfflineEngine &engine) {
    QStringList out;
    // Each entry reads kind:diveId, with "!" appended once the operation has failed.
    for (const auto &op : engine.store().outbox())
        out << outboxKindName(op->kind) + QLatin1Char(':') + op->diveId +
                   (op->isFailed() ? QStringLiteral("!") : QString());
    return out;
}

} // namespace testing
