/*
 * Builds rows and JSON from short arguments and turns lists into strings, so a whole store state
 * compares in one line.
 */
#pragma once

#include "api/json/jsonfull.h"
#include "api/outboxop.h"
#include "api/records/divelistitem.h"

#include <QStringList>

namespace testing {

// A dive row with only what the store looks at.
inline DiveListItem diveRow(const QString &id, bool pending = false, qint64 startSecs = 0) {
    DiveListItem row;
    row.id = id;
    // Offsets count from a fixed instant: 60 gives 1'700'000'060'000 ms, whatever the clock says.
    row.startedAt = Instant::fromMsecs(1'700'000'000'000 + startSecs * 1000);
    row.pending = pending;
    return row;
}

inline JsonBox jsonOf(const char *text) {
    return JsonBox(Json::parse(text));
}

// A pending row "x" reads "x*".
inline QStringList idsOf(const QList<DiveListItem> &rows) {
    QStringList ids;
    for (const auto &row : rows)
        ids << row.id + (row.pending ? QStringLiteral("*") : QString());
    return ids;
}

// Each entry is kind, colon and dive id, with "!" added when the operation failed.
inline QStringList targetsOf(const QList<OutboxOpRef> &ops) {
    QStringList out;
    for (const auto &op : ops)
        out << outboxKindName(op->kind) + QLatin1Char(':') + op->diveId +
                   (op->isFailed() ? QStringLiteral("!") : QString());
    return out;
}

} // namespace testing
