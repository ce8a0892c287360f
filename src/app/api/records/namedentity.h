#pragma once

#include <QString>
#include <optional>

// An entry of a picker or suggestion list: a site, trip, category, operator, buddy,
// country, agency or course. The operation or screen that offers entries builds them;
// every detail it does not give stays none.
struct NamedEntity {
    QString id; // an accepted link offered as a buddy: "link:" and the peer's user id
    QString name;
    QString source; // the list it came from, a site hit's source, or a word such as "buddy"
    std::optional<QString> subtitle;
    std::optional<QString> ownerName; // the owner of another diver's site
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> waterType;
    std::optional<QString> altitudeClass;
    std::optional<double> lastPriceAmount; // the price last paid to an operator
    std::optional<QString> lastPriceCurrency;

    bool operator==(const NamedEntity &) const = default;
};
