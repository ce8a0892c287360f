#pragma once

#include "api/json/json.h"

#include <QList>
#include <QString>
#include <optional>

// One rated condition, such as ("wave", "rough"). The site screens also build their own.
struct SiteConditionChip {
    QString key;
    QString level;

    static SiteConditionChip fromJson(const Json &json);
};

// One forecast day; its date is kept as the service wrote it.
struct SiteConditionDay {
    QString date;
    std::optional<qint64> weatherCode;
    std::optional<QString> weatherLabel;
    std::optional<double> airMinC;
    std::optional<double> airMaxC;
    std::optional<double> waterC;
    std::optional<double> waveHeightM;
    std::optional<double> windKmh;
    std::optional<double> rainMm;
    QList<SiteConditionChip> chips;
    std::optional<QString> level;

    static SiteConditionDay fromJson(const Json &json);
};

// One forecast hour; its time is kept as the service wrote it.
struct SiteConditionHour {
    QString time;
    std::optional<qint64> weatherCode;
    std::optional<double> airCelsius;

    static SiteConditionHour fromJson(const Json &json);
};

// The weather and sea at a site now, with a forecast. Codes are WMO weather codes.
struct SiteConditions {
    std::optional<double> airCelsius;
    std::optional<double> surfaceCelsius;
    std::optional<double> windKmh;
    std::optional<double> waveHeightM;
    std::optional<QString> weatherLabel;
    std::optional<qint64> weatherCode;
    std::optional<double> windGustKmh;
    std::optional<double> windDirDeg;
    std::optional<double> wavePeriodS;
    std::optional<double> swellHeightM;
    std::optional<double> swellPeriodS;
    std::optional<double> currentKn;
    std::optional<double> currentDirDeg;
    std::optional<double> uvIndex;
    std::optional<double> visibilityM;
    std::optional<double> rainMm;
    std::optional<double> humidityPct;
    std::optional<double> seaLevelM;
    std::optional<QString> watchKey;   // the condition that drives a warning
    std::optional<QString> watchLevel; // its level, such as "caution" or "rough"
    QList<SiteConditionChip> chips;
    QList<SiteConditionDay> forecast;
    QList<SiteConditionHour> hourly;

    static SiteConditions fromJson(const Json &json);
};
