#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <optional>

// The outcome of a logbook or dump import. The figures are read from "stats" only when
// asked, so a mistyped figure fails the question, not the import answer.
//
// The answer may also report newly unlocked milestones; handing them to the
// celebration overlay is the job of the operation that received the answer.
struct ImportJob {
    QString status; // "needs_review" asks the diver to review dives
    JsonBox stats = JsonBox::emptyObject();

    static ImportJob fromJson(const Json &json);

    bool storageFull() const;
    qint64 divesCreated() const;
    qint64 divesSkipped() const;
    qint64 divesReview() const;
    qint64 divesStorageFull() const;

    bool operator==(const ImportJob &) const = default;
};

// One tank of an import candidate.
struct ImportCylinder {
    std::optional<double> sizeL;
    std::optional<double> startBar;
    std::optional<double> endBar;
    std::optional<double> workPressureBar;
    std::optional<qint64> o2Pm; // oxygen share in per mille: 320 is 32 %
    std::optional<QString> description;

    static ImportCylinder fromJson(const Json &json);
    bool operator==(const ImportCylinder &) const = default;
};

// One dive found in an imported file, with how it matches the diver's own dives.
struct ImportCandidate {
    qint64 index = 0; // the dive's place in the file; picks refer to it
    Instant startedAt;
    std::optional<qint64> durationS;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    std::optional<qint64> stopTimeS;
    std::optional<QString> siteName;
    std::optional<double> siteLat;
    std::optional<double> siteLon;
    std::optional<QString> notes;
    std::optional<double> airTempC;
    std::optional<double> waterTempC;
    qint64 sampleCount = 0;
    std::optional<QString> computerModel;
    std::optional<QString> computerSerial;
    std::optional<QString> computerVendor;
    QList<ImportCylinder> cylinders;
    QString match = QStringLiteral("none"); // "none", "likely" or "identical"
    std::optional<QString> existingDiveId;

    static ImportCandidate fromJson(const Json &json);
    bool overlaps() const;
    bool operator==(const ImportCandidate &) const = default;
};

// A candidate the diver picked, optionally replacing the dive it matches.
struct ImportPick {
    qint64 index = 0;
    bool overwrite = false;

    Json toJson() const;
    bool operator==(const ImportPick &) const = default;
};
