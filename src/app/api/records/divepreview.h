#pragma once

#include "api/json/json.h"
#include "api/records/divedetail.h"
#include "api/records/equipment.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a dive starting at a given time would be: its number, its place among the day's
// dives, the values of the diver's last dive for pre-filling, and any dive it overlaps.
struct DivePreview {
    qint64 number = 0;
    qint64 dayIndex = 0; // from 1
    qint64 dayTotal = 0; // dives of that day, this one included
    std::optional<Instant> previousEndedAt;
    std::optional<QString> lastCategoryId;
    std::optional<QString> lastCategoryName;
    std::optional<QString> lastTripId;
    std::optional<QString> lastTripName;
    std::optional<QString> lastSiteId;
    std::optional<QString> lastSiteName;
    std::optional<double> lastSiteLat;
    std::optional<double> lastSiteLon;
    std::optional<QString> lastOperatorId;
    std::optional<QString> lastOperatorName;
    std::optional<double> lastMaxDepthM;
    std::optional<double> lastMeanDepthM;
    std::optional<qint64> lastDurationS;
    std::optional<qint64> lastStopTimeS;
    std::optional<QString> lastComputerSource;
    std::optional<QString> lastComputerModel;
    std::optional<QString> lastComputerVendor;
    std::optional<QString> lastComputerSerial;
    std::optional<QString> overlapDiveId; // saving would overlap this dive
    std::optional<qint64> overlapNumber;
    std::optional<Instant> overlapStartedAt;
    std::optional<EquipmentKitSet> defaultSet;
    QStringList lastEquipmentIds;
    QList<EquipmentItem> lastEquipment;
    std::optional<DiveCylinder> lastCylinder1;
    std::optional<QString> lastSuit;
    QList<DiveGearEntry> lastGearItems;

    static DivePreview fromJson(const Json &json);
    bool operator==(const DivePreview &) const = default;
};
