#pragma once

#include "api/json/json.h"

#include <QString>
#include <QStringList>

// One maker in the service's catalogue of dive computers.
struct DiveComputerVendor {
    QString id;    // the vendor key the dump parser is given
    QString label; // shown to the user
    QStringList models;
    static DiveComputerVendor fromJson(const Json &json);
};
