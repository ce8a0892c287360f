#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QString>
#include <optional>

// One entry of an equipment item's service log.
struct ServiceLogEntry {
    QString id;
    Instant servicedOn; // 1 January 1970, local midnight, when unreadable
    std::optional<QString> what;
    std::optional<QString> byWhom;
    std::optional<double> price;
    std::optional<QString> currency;
    std::optional<QString> notes;

    static ServiceLogEntry fromJson(const Json &json);
};
