#pragma once

#include "api/json/jsonbox.h"
#include "data/instant.h"

#include <QString>
#include <optional>

// The account's e-mail address as the service holds it.
struct EmailState {
    std::optional<QString> email;
    bool verified = false;
    bool operator==(const EmailState &) const = default;
};

// A dive's hearts as the service now holds them.
struct HeartState {
    qint64 heartCount = 0;
    bool hearted = false;
    bool operator==(const HeartState &) const = default;
};

// An equipment item as its editor hands it over. `details` holds the category's own
// fields by JSON key, in the editor's order; the named fields are set over them.
struct EquipmentFields {
    JsonBox details = JsonBox::emptyObject();
    std::optional<QString> category; // sent as "kind"
    std::optional<QString> manufacturer;
    QString name;
    std::optional<QString> notes;
    std::optional<Instant> purchasedOn; // sent as the day it falls on where it is held
    std::optional<Instant> servicedOn;
};

struct ServiceLogFields {
    std::optional<QString> byWhom;
    std::optional<QString> currency;
    std::optional<QString> notes;
    std::optional<double> price;
    Instant servicedOn;
    std::optional<QString> what;
};
