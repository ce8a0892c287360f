#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"
#include "data/instant.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// One notice of the inbox. Its payload names what the notice is about; ids in it that
// could not name a record safely (empty, with "/" or control characters) are dropped
// when the notice is read, so nothing routes on them.
struct AppNotification {
    QString id;
    QString kind; // an open set of snake-case words chosen by the service
    QString title;
    QString body;
    JsonBox payload = JsonBox::emptyObject(); // always a JSON object
    std::optional<Instant> createdAt;
    std::optional<Instant> readAt;         // none while unread
    std::optional<QByteArray> avatarBytes; // fetched by the client, never read from JSON

    static AppNotification fromJson(const Json &json);
    // From the data of a push message; the whole data becomes the payload. Never fails.
    static AppNotification fromPushData(const QMap<QString, QString> &data);

    std::optional<QString> groupId() const;
    std::optional<QString> validationId() const;
    std::optional<QString> momentId() const;
    std::optional<QString> tripId() const;
    std::optional<QString> linkId() const;
    std::optional<QString> diveId() const;
    std::optional<QString> memberUserId() const;
    std::optional<QString> adoptId() const;
    std::optional<QString> avatarMediaId() const;
    std::optional<QString> tripName() const;
    std::optional<QString> disclosureId() const;
    std::optional<QString> peerName() const;
    std::optional<QString> peerUserId() const;

    bool isGroupJoinRequest() const;
    bool isDiveValidation() const;
    bool isDiveAdopt() const;
    bool isDiveAdoptResult() const;
    bool isDiveShare() const;
    bool isDiveHeart() const;
    bool isTripShare() const;
    bool isTripMomentSocial() const;
};
