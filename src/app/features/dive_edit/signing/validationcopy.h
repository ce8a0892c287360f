#pragma once

#include "data/instant.h"

#include <QString>
#include <optional>

// User texts for the values of a dive validation (a request for a signature on a dive),
// in the bound interface language.

// "buddy", "divemaster" or "instructor"; anything else counts as "buddy".
QString validationRoleLabel(const QString &role);
// What the request sheet asks of the person who signs in that role.
QString validationScanHint(const QString &role);
bool isConfirmedValidation(const QString &status);

struct ValidationStatusFacts {
    std::optional<QString> organisation; // the signer's professional organisation
    std::optional<QString> memberId;
    QString signerName;
    std::optional<QString> revocationReason;
    QString role;
    std::optional<Instant> signedAt;
    bool signerDeleted = false;
    QString status;
};

// One line on the state of a validation, naming the signer and, for a divemaster or
// instructor, their credential.
QString validationStatusLabel(const ValidationStatusFacts &facts);

// How long the live code and the e-mail link still hold; at the expiry itself they still
// hold (zero seconds, or "any moment").
QString liveCountdown(const Instant &expiresAt, const Instant &now);
QString emailCountdown(const Instant &expiresAt, const Instant &now);

// "a***@example.org"; "***" for anything that is not name@rest.
QString maskEmail(const QString &address);
