#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"
#include "api/records/partymember.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One tank of a dive.
struct DiveCylinder {
    qint64 position = 0;
    std::optional<double> sizeL;
    std::optional<double> startBar;
    std::optional<double> endBar;
    std::optional<double> workPressureBar;
    std::optional<QString> material;
    std::optional<QString> description;
    std::optional<double> o2; // oxygen fraction 0..1, from "gasmix"

    static DiveCylinder fromJson(const Json &json);
    bool operator==(const DiveCylinder &) const = default;
};

// One gear entry of a dive: the suit under "wetsuit", free text under "other", or a
// ticked gear flag valued "true".
struct DiveGearEntry {
    QString key;
    std::optional<QString> value;

    static DiveGearEntry fromJson(const Json &json);
    bool operator==(const DiveGearEntry &) const = default;
};

// A dive computer whose data the dive holds.
struct DiveComputerInfo {
    std::optional<QString> source;
    std::optional<QString> vendor;
    std::optional<QString> model;
    std::optional<QString> serial;
    qint64 sampleCount = 0;

    static DiveComputerInfo fromJson(const Json &json);
    bool operator==(const DiveComputerInfo &) const = default;
};

// A dive in full, as the service answers for one dive and for a change to it. Unlike the
// list row it takes its ids only as texts.
struct DiveDetail {
    QString id;
    Instant startedAt;
    std::optional<qint64> number;
    std::optional<qint64> durationS;
    std::optional<QString> siteId;
    std::optional<QString> siteName;
    std::optional<double> siteLatitude;
    std::optional<double> siteLongitude;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    bool hasProfile = false;
    std::optional<QString> notes;
    QString visibility = QStringLiteral("private");
    QString logLevel = QStringLiteral("basic");
    std::optional<qint64> rating;
    std::optional<double> waterTempC;
    std::optional<double> airTempC;
    std::optional<double> surfaceTempC;
    std::optional<double> visibilityHorM;
    std::optional<double> visibilityVerM;
    std::optional<qint64> current;
    std::optional<QString> weather;
    std::optional<QString> seaState;
    std::optional<qint64> wavesize;
    std::optional<QString> suit;
    bool repetitive = false;
    std::optional<double> weightKg;
    QStringList buddyIds;
    QStringList buddyNames;
    std::optional<QString> divemasterId;
    std::optional<QString> instructorId;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> tripId;
    std::optional<QString> tripName;
    std::optional<QString> operatorId;
    std::optional<QString> operatorName;
    std::optional<qint64> surfaceIntervalS;
    std::optional<qint64> stopTimeS;
    std::optional<double> priceAmount;
    std::optional<QString> priceCurrency;
    std::optional<QString> tissueModel;
    JsonBox extras = JsonBox::emptyObject(); // always an object; "dive_type", "ppo2" and the service's own
    QList<DiveCylinder> cylinders;
    QList<DiveGearEntry> gearItems;
    QList<DiveComputerInfo> computers;
    QStringList equipmentIds;
    QList<PartyMember> party;
    qint64 heartCount = 0;
    bool hearted = false;
    QStringList heartNames;
    // The answer as read, for readers of keys the fields above leave out (null when the
    // record was not read from JSON).
    JsonBox source;

    static DiveDetail fromJson(const Json &json);
    bool operator==(const DiveDetail &) const = default;
};
