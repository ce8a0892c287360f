#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One picture or video of an equipment item.
struct EquipmentMedia {
    QString id;
    QString contentType = QStringLiteral("application/octet-stream");
    std::optional<QString> title;
    std::optional<QByteArray> bytes; // the thumbnail, fetched later; never read from JSON

    static EquipmentMedia fromJson(const Json &json);
    bool operator==(const EquipmentMedia &) const = default;
};

// One item of the diver's equipment. The dive counts and the service state are the
// service's figures; nothing here computes them.
struct EquipmentItem {
    QString id;
    QString name;
    std::optional<QString> manufacturer;
    std::optional<QString> kind;
    std::optional<Instant> purchasedOn;
    std::optional<double> purchasePrice;
    std::optional<QString> purchaseCurrency;
    std::optional<Instant> servicedOn;
    std::optional<QString> serviceParty;
    std::optional<QString> notes;
    QList<EquipmentMedia> media;
    std::optional<QString> category;
    std::optional<QString> serial;
    std::optional<double> cylSizeL;
    std::optional<double> cylWorkPressureBar;
    std::optional<QString> cylMaterial;
    std::optional<double> cylO2;
    std::optional<double> cylHe;
    std::optional<QString> suitType;
    std::optional<QString> suitThickness;
    std::optional<Instant> retiredAt;
    qint64 diveCount = 0;
    qint64 diveCountOffset = 0;
    std::optional<qint64> serviceEveryMonths;
    std::optional<qint64> serviceEveryDives;
    bool serviceReminderOff = false;
    qint64 divesSinceService = 0;
    std::optional<qint64> divesUntilService;
    std::optional<Instant> nextServiceOn;
    bool serviceDue = false;
    std::optional<QString> serviceDueReason;
    qint64 serviceLogCount = 0;
    bool secondHand = false;

    static EquipmentItem fromJson(const Json &json);
    bool operator==(const EquipmentItem &) const = default;
};

// A named kit of equipment items; one kit may be the diver's default.
struct EquipmentKitSet {
    QString id;
    QString name;
    bool isDefault = false;
    QStringList equipmentIds;
    QList<EquipmentItem> items;

    static EquipmentKitSet fromJson(const Json &json);
    bool operator==(const EquipmentKitSet &) const = default;
};
