#pragma once

#include "api/json/json.h"

#include <QString>
#include <optional>

// A dive operator (school, shop or centre) of the user's logbook. A record built in code
// for a new operator has the empty id, no last price and no dives.
struct DiveSchool {
    QString id;
    QString name;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> website;
    std::optional<QString> notes;
    std::optional<qint64> rating;
    std::optional<QString> agencyNumber;
    std::optional<QString> parties;
    std::optional<QString> video;
    std::optional<QString> mainLanguage;
    std::optional<QString> shopType;
    std::optional<QString> tankFilling;
    std::optional<QString> cameraRental;
    std::optional<QString> secondLanguage;
    std::optional<QString> groupSize;
    std::optional<QString> gearRental;
    std::optional<QString> education;
    std::optional<QString> thirdLanguage;
    std::optional<QString> shopUrl;
    std::optional<double> lastPriceAmount;
    std::optional<QString> lastPriceCurrency;
    qint64 diveCount = 0;

    static DiveSchool fromJson(const Json &json);
    // The body of a create or change: every editable key, null when empty; never the id,
    // the last price or the dive count, which the service owns.
    Json toJson() const;
    // The one-line description of the operator in lists.
    QString subtitle() const;

    bool operator==(const DiveSchool &) const = default;
};
