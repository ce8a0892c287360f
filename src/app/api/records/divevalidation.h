#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QString>
#include <optional>

// One request for a signature on a dive by a buddy, divemaster or instructor.
struct DiveValidation {
    QString id;      // empty when the service sent none
    QString buddyId; // the buddy asked to sign; empty when none was sent
    QString role = QStringLiteral("buddy");
    QString status = QStringLiteral("none"); // "requested" while the request is open
    QString factsHash;                       // fingerprint of the dive's facts that the signer confirms
    std::optional<QString> validatorUserId;
    std::optional<QString> agency;
    std::optional<QString> memberId;
    std::optional<Instant> emailExpiresAt;
    std::optional<QString> emailMasked;
    std::optional<QString> startedOn; // the dive's day, yyyy-MM-dd
    std::optional<QString> siteName;
    std::optional<QString> maxDepthM; // held as text, as the service sent it
    std::optional<qint64> durationMin;
    std::optional<QString> ownerDisplayName;
    std::optional<QString> operatorName;
    std::optional<QString> ownerAvatarMediaId;

    static DiveValidation fromJson(const Json &json);
    bool operator==(const DiveValidation &) const = default;
};

// What a signer sees after entering a validation code, before confirming.
struct ValidationPreview {
    std::optional<QString> id;
    QString role = QStringLiteral("buddy");
    QString ownerName; // the copy text of "diver" when the service sent none
    QString factsHash;
    std::optional<QString> startedOn;
    std::optional<QString> siteName;
    std::optional<double> maxDepthM;
    std::optional<qint64> durationMin;
    std::optional<QString> operatorName;
    std::optional<QString> agencyPrefill;
    std::optional<QString> memberIdPrefill;

    static ValidationPreview fromJson(const Json &json);
    // The request the confirm sheet works on.
    DiveValidation toDiveValidation() const;
    bool operator==(const ValidationPreview &) const = default;
};
