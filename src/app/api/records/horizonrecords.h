#pragma once

#include "api/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A wished-for site on the account's horizon.
struct HorizonSiteView {
    QString id; // the horizon entry
    QString siteId;
    QString name;
    std::optional<QString> tripId;
    std::optional<QString> note;
    bool priority = false;
    bool dived = false;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> photoUrl;

    static HorizonSiteView fromJson(const Json &json);
};

// A planned trip on the account's horizon.
struct HorizonTripView {
    QString id;
    QString title;
    std::optional<QString> seasonNote;
    std::optional<qint64> targetYear;
    std::optional<QString> operatorId;
    std::optional<QString> operatorName;
    qint64 siteCount = 0;
    qint64 divedCount = 0;
    QStringList countryCodes;
    QStringList photoUrls;

    static HorizonTripView fromJson(const Json &json);
};

// The account's wish list of sites and trips.
struct HorizonBoard {
    QList<HorizonTripView> trips;
    QList<HorizonSiteView> sites;

    static HorizonBoard fromJson(const Json &json);
};
