#pragma once

#include "api/json/jsonbox.h"
#include "media/mediapick.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the item editor returns; the page turns it into the service's calls.
struct EquipmentDraft {
    QString name;
    std::optional<QString> kind, brand, note;
    std::optional<QDate> purchasedOn, servicedOn;
    // The stored media that stay (those not removed, then those picked from the library).
    QStringList keptMediaIds;
    QList<PickedImageFile> newFiles;
    // The category fields, then the service interval, then "second_hand".
    JsonBox extra = JsonBox::emptyObject();
};

// What the kit-set editor returns.
struct EquipmentSetDraft {
    QString name;
    bool isDefault = false;
    QStringList equipmentIds; // in the order they became members
};
