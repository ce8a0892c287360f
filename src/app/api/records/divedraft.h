#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"
#include "data/instant.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// A dive as the application writes it: the body of a new dive (toJson) or of a change
// to an existing one (toPatchJson). Queued writes keep these bodies as their payloads.
struct DiveDraft {
    Instant startedAt;
    std::optional<qint64> durationS;
    std::optional<QString> siteId;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    QString logLevel = QStringLiteral("basic");
    QString visibility = QStringLiteral("private");
    QString notes; // empty means no notes
    std::optional<qint64> rating;
    std::optional<double> waterTempC;
    std::optional<double> airTempC;
    std::optional<double> surfaceTempC;
    std::optional<QString> suit;
    std::optional<qint64> current;
    std::optional<QString> weather;
    std::optional<QString> seaState;
    std::optional<qint64> wavesize;
    std::optional<double> visibilityHorM;
    std::optional<double> visibilityVerM;
    qint64 number = 0;
    bool repetitive = false;
    std::optional<double> weightKg; // written as a one-element "weights" list
    QStringList buddyIds;
    std::optional<QString> divemasterId;
    std::optional<QString> instructorId;
    QString diveType; // "dive_type" inside "extras"; empty means not set
    std::optional<QString> categoryId;
    std::optional<QString> tripId;
    std::optional<QString> operatorId;
    std::optional<qint64> surfaceIntervalS;
    std::optional<qint64> stopTimeS;
    std::optional<double> priceAmount;
    std::optional<QString> priceCurrency;
    QList<JsonBox> cylinders;
    QList<JsonBox> gearItems;
    QList<JsonBox> computers;
    std::optional<double> ppo2; // "ppo2" inside "extras"
    std::optional<QString> tissueModel;
    std::optional<qint64> sacMlMin;
    std::optional<JsonBox> keptExtras;       // the loaded dive's extras, sent back under the patch's own
    QSet<QString> untouchedKeys;             // top-level keys the patch leaves out, so the service keeps them
    std::optional<QString> id;               // chosen by the client for a create
    std::optional<QStringList> equipmentIds; // none: the key is not sent

    // Only what is set; never "keptExtras" or "untouchedKeys".
    Json toJson() const;
    // Every field, null when cleared, so that clearing reaches the service; never "id" or
    // "number"; without the untouched keys.
    Json toPatchJson() const;
    DiveDraft withId(const QString &id) const;

    bool operator==(const DiveDraft &) const = default;
};
