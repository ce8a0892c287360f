#pragma once

#include "api/json/json.h"
#include "api/records/certification.h"
#include "api/records/personalrecords.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A time-limited share of certifications or medical details with one recipient; the
// same record for the diver's own shares and for those others made with the diver.
struct PersonalDisclosure {
    QString id;
    QString kind = QStringLiteral("certification"); // or "medical"
    QString audience;                               // "divemaster", "instructor", "school" or "doctor"
    Instant expiresAt; // the epoch when unreadable, so such a share counts as expired
    std::optional<QString> granteeEmailMasked;
    std::optional<QString> ownerName;
    std::optional<QString> ownerUserId;
    std::optional<Instant> revokedAt;
    std::optional<Instant> lastReadAt;
    std::optional<Instant> seenAt;
    QStringList certificationIds;
    QList<CertificationItem> certifications;
    std::optional<MedicalDetails> medical;
    std::optional<Instant> createdAt;

    static PersonalDisclosure fromJson(const Json &json);
    // A withdrawn share never counts as expired. Reads the clock.
    bool isExpired() const;
    // The recipient's role in the current interface language; unknown roles unchanged.
    QString audienceLabel() const;
};
