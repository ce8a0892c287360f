#pragma once

#include "http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace localservice {

// A dive of a dump in the format "pelarvinde.libdc/1", with the summary values filled
// from the samples where the dump leaves them out.
struct DumpDive {
    std::optional<qint64> startedAt; // ms since the epoch
    qint64 durationS = 0;
    double maxDepthM = 0;
    double meanDepthM = 0;
    std::optional<qint64> stopTimeS;
    std::shared_ptr<Json> points;           // [{t, d, c?, p?}] as the profile routes keep them
    std::shared_ptr<Json> events;           // [{t, type, name?}]
    QList<QPair<double, double>> cylinders; // start and end pressure
    std::optional<QString> fingerprint;
};

struct Dump {
    std::optional<QString> model;
    std::optional<QString> serial;
    QList<DumpDive> dives;
};

// None when the bytes are not such a dump.
std::optional<Dump> readDump(const QByteArray &bytes);
// The points thinned to at most `limit`, first and last kept.
Json thinPoints(const Json &points, int limit);

} // namespace localservice
