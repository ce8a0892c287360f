#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// One view of the globe whose markers are asked for. Values at their defaults are left
// out of the request.
struct GlobeMarkerQuery {
    QString bbox;       // "west,south,east,north"
    QStringList layers; // sent in this order
    bool compact = false;
    double density = 1.0;
    qint64 ownBundle = 0; // 0: automatic
    qint64 otherBundle = 0;
    bool cluster = true; // false when a cluster is opened up
    std::optional<QString> clusterId;
};
