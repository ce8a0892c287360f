#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <optional>

class QDebug;

// Which sign-in methods the service offers.
struct AuthChallenge {
    bool magicLink = true;
    bool google = true;
    bool microsoft = false;
    bool passkeys = true;
    static AuthChallenge fromJson(const Json &json);
};

struct AuthMethodIdentity {
    QString provider;
    static AuthMethodIdentity fromJson(const Json &json);
};

struct PasskeyMethod {
    QString id;
    QString name = QStringLiteral("Passkey");
    static PasskeyMethod fromJson(const Json &json);
};

// The sign-in methods of the signed-in account.
struct AuthMethods {
    bool password = false;
    QList<AuthMethodIdentity> identities;
    QList<PasskeyMethod> passkeys;
    static AuthMethods fromJson(const Json &json);
};

struct OidcStart {
    QString authorizationUrl;
    QString state;
    static OidcStart fromJson(const Json &json);
};

// One poll of a provider sign-in; both none while still waiting.
struct OidcPending {
    std::optional<QString> ticket;
    std::optional<QString> error;
    static OidcPending fromJson(const Json &json);
};

struct MfaSetup {
    QString secret;
    QString otpauthUrl;
    std::optional<QString> qrPng; // Base64 PNG, maybe with a data-address prefix
    static MfaSetup fromJson(const Json &json);
};

struct EmailChange {
    QString email;
    bool emailVerified = false;
    QString pendingEmail;
    std::optional<QString> verificationToken;
    // `requested` is the new address that was asked for.
    static EmailChange fromJson(const Json &json, const QString &requested);
};

struct JoinAccept {
    QString peerDisplayName;
    std::optional<QString> groupId;
    std::optional<QString> groupName;
    static JoinAccept fromJson(const Json &json);
};

struct JoinMint {
    QString id;
    QString url;
    Instant expiresAt;
    static JoinMint fromJson(const Json &json);
};

// The live QR code with which a buddy or instructor signs a dive.
struct ValidationQr {
    QString url;
    QString pin;
    Instant liveExpiresAt;
    static ValidationQr fromJson(const Json &json);
    std::optional<QString> liveToken() const;
};

// Debug forms mask the secrets.
QDebug operator<<(QDebug debug, const MfaSetup &setup);
QDebug operator<<(QDebug debug, const EmailChange &change);
