#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A buddy of the logbook, with or without an account of their own.
struct BuddyFiche {
    QString id;
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> phoneWork;
    std::optional<QString> certification;
    std::optional<QString> certNumber;
    std::optional<QString> professionalAgency;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> website;
    std::optional<Instant> birthday;
    std::optional<QString> sex;
    std::optional<QString> linkedUserId;
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes;       // fetched by the client, never read from JSON
    QString linkStatus = QStringLiteral("none"); // "linked", "invited" or "none"
    std::optional<Instant> linkInvitedAt;
    std::optional<QString> accountName;

    static BuddyFiche fromJson(const Json &json);
    BuddyFiche withAvatar(const QByteArray &bytes) const;
    bool isLinked() const;
    bool isInvited() const;
};

// A link between the account and a peer account, in either direction.
struct BuddyLinkItem {
    QString id;
    QString direction = QStringLiteral("outbound"); // "inbound" when the peer asked
    QString status = QStringLiteral("pending");
    QString peerUserId;
    QString peerDisplayName;
    std::optional<QString> peerEmailMasked;
    std::optional<QString> peerAvatarMediaId;
    std::optional<QByteArray> avatarBytes; // fetched by the client, never read from JSON
    std::optional<Instant> createdAt;
    std::optional<QString> buddyId;

    static BuddyLinkItem fromJson(const Json &json);
    bool isInbound() const { return direction == QLatin1String("inbound"); }
};

// The service's proposal to merge `source` into `target`; also built from two picked buddies.
struct BuddyMergeCandidate {
    BuddyFiche target;
    BuddyFiche source;
    QString reason = QStringLiteral("name");
    qint64 dives = 0;
    qint64 signatures = 0;

    static BuddyMergeCandidate fromJson(const Json &json);
};
