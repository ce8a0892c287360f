#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QByteArray>
#include <QString>
#include <optional>

// One message of a buddy chat.
struct ChatMessage {
    QString id;
    QString body;
    Instant createdAt; // the epoch when the service gave none
    bool mine = false;
    std::optional<Instant> readAt;

    static ChatMessage fromJson(const Json &json);
};

// One thread in the list of chats.
struct ChatSummary {
    QString linkId;
    QString peerUserId;
    QString peerDisplayName;
    std::optional<QString> peerAvatarMediaId;
    std::optional<QString> lastBody;
    std::optional<Instant> lastAt;
    qint64 unread = 0;
    // "chat", or "certification_share" / "medical_share" for a shared dossier item.
    QString kind = QStringLiteral("chat");
    std::optional<QString> disclosureId;
    std::optional<QByteArray> avatarBytes; // fetched by the client, never read from JSON

    static ChatSummary fromJson(const Json &json);
};
