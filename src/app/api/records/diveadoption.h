#pragma once

#include "api/json/json.h"
#include "api/records/diveschool.h"
#include "data/instant.h"

#include <QString>
#include <optional>

// A copy of a dive that a diver offers to a buddy. The statuses in use are "pending"
// and "withdrawn".
struct DiveAdoptInvite {
    QString id;           // empty when the service sent none
    QString sourceDiveId; // the dive offered; empty when none was sent
    std::optional<QString> fromName;
    std::optional<QString> fromAvatarMediaId;
    std::optional<Instant> startedAt;
    bool allowMedia = false; // the dive's media come along
    QString status = QStringLiteral("pending");
    std::optional<QString> buddyId;
    std::optional<Instant> sentAt;
    std::optional<Instant> resendAvailableAt;
    bool expired = false;

    static DiveAdoptInvite fromJson(const Json &json);
    bool isOpen() const { return status == QLatin1String("pending") && !expired; }
    bool operator==(const DiveAdoptInvite &) const = default;
};

// A directory operator taken into the diver's own list: the diver's operator record.
struct OperatorAdoptResult {
    DiveSchool diveOperator; // "operator" in the answer; the word is taken in C++

    static OperatorAdoptResult fromJson(const Json &json);
    bool operator==(const OperatorAdoptResult &) const = default;
};
