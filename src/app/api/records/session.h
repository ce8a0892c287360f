#pragma once

#include "api/json/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QDebug;

// The account's storage use as the service reports it.
struct StorageQuota {
    qint64 usedBytes = 0;
    qint64 mediaBytes = 0;
    qint64 dbBytes = 0;
    std::optional<qint64> limitBytes;
    bool warn = false;

    // Also becomes lastStorageQuota().
    static StorageQuota fromJson(const Json &json);
    // Used share of the limit, 0..1; none without a limit.
    std::optional<double> fraction() const;
    bool operator==(const StorageQuota &) const = default;
};

// The last quota read from the service in this run; never cleared.
const std::optional<StorageQuota> &lastStorageQuota();
// For tests, which must not see another test's quota; the program never clears it.
void clearLastStorageQuota();

struct ProfileMe {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> displayName;
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes; // fetched by the client, never read from JSON
    bool profilePublic = false;
    QString locale = QStringLiteral("system");
    QString defaultLogLevel = QStringLiteral("basic");

    static ProfileMe fromJson(const Json &json);
    ProfileMe copyWith(std::optional<QByteArray> avatarBytes) const;
    bool operator==(const ProfileMe &) const = default;
};

struct LogbookSettings {
    qint64 firstDiveNumber = 1;
    QString units = QStringLiteral("metric");
    QString tempScale = QStringLiteral("c");

    static LogbookSettings fromJson(const Json &json);
    bool imperial() const { return units == QLatin1String("imperial"); }
    bool operator==(const LogbookSettings &) const = default;
};

// The signed-in account as a value; a new one replaces the old after every sign-in,
// refresh, profile or terms change.
struct Session {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> email;
    bool emailVerified = false;
    bool mfaEnabled = false;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> displayName;
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes;
    bool profilePublic = false;
    bool printLogbook = false;
    bool diveValidation = false;
    bool operatorsDirectory = false;
    bool communityBoard = false;
    bool groups = false;
    bool celebrations = false;
    bool termsOk = true;
    qint64 termsCurrentVersion = 1;
    std::optional<QString> userId;
    bool fromCache = false;
    std::optional<StorageQuota> storage;

    // From the service's user object, with the tokens of the answer around it.
    static Session fromUserJson(const Json &user, std::optional<QString> accessToken,
                                std::optional<QString> refreshToken);

    // Fields to change; an absent one keeps its value. With clearAvatar the avatar id
    // and bytes take exactly the values given.
    struct Changes {
        std::optional<QString> refreshToken;
        std::optional<QString> email;
        std::optional<bool> emailVerified;
        std::optional<bool> mfaEnabled;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> displayName;
        std::optional<QString> avatarMediaId;
        std::optional<QByteArray> avatarBytes;
        std::optional<bool> profilePublic;
        std::optional<bool> termsOk;
        std::optional<qint64> termsCurrentVersion;
        std::optional<bool> fromCache;
        std::optional<StorageQuota> storage;
        bool clearAvatar = false;
    };
    Session copyWith(const Changes &changes) const;
    Session withProfile(const ProfileMe &profile) const;
    Session preservingAvatarFrom(const Session &previous) const;

    bool isSignedIn() const;
    QString identityName() const;
    QString givenName() const;

    bool operator==(const Session &) const = default;
};

// Debug forms mask the tokens.
QDebug operator<<(QDebug debug, const Session &session);
