#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QString>
#include <optional>

// One person of a dive party (buddy, divemaster or instructor) with the state of that
// person's signature on the dive.
struct PartyMember {
    QString buddyId; // empty when the service sent none
    QString role = QStringLiteral("buddy");
    QString name;
    std::optional<QString> linkedUserId;
    QString validationStatus = QStringLiteral("none");
    std::optional<Instant> validatedAt;
    std::optional<QString> agency;
    std::optional<QString> memberId;
    bool signerDeleted = false;
    std::optional<QString> revokedReason;
    std::optional<QString> signedName;

    // A member without a name takes the copy text of "buddy" in the language of the read.
    static PartyMember fromJson(const Json &json);
    // "confirmed" and "confirmed_guest" both count as signed.
    bool isConfirmed() const;

    bool operator==(const PartyMember &) const = default;
};
