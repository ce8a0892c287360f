#pragma once

#include <QString>
#include <optional>

// A new site of the account's own list. Empty texts are left out of the request.
struct NewSite {
    QString name; // sent as given; callers trim it
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> waterType;
    std::optional<QString> altitudeClass;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// A change of an own site: what is given is sent, an empty text included, so that it
// clears the stored value; what is not given stays as it is.
struct SiteChanges {
    std::optional<QString> name;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> waterType;
    std::optional<QString> altitudeClass;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// A correction proposed for a site the account cannot change itself.
struct SiteCorrection {
    std::optional<QString> name;
    std::optional<QString> region;
    std::optional<QString> countryCode;
    std::optional<double> latitude; // sent only together with the longitude
    std::optional<double> longitude;
    std::optional<QString> note;
};
