#pragma once

#include "api/counts.h"
#include "api/json/json.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <optional>

// One switchable part of a group page ("news", "discussions", "events", "members", "about").
struct GroupModule {
    QString id;
    bool enabled = true;

    static GroupModule fromJson(const Json &json);
    Json toJson() const;
};

// One person's membership of a group: the viewer's own inside a card, or a member row.
struct GroupMembership {
    QString userId;
    QString role = QStringLiteral("member");
    QString status = QStringLiteral("left");
    QString displayName;
    std::optional<QString> avatarMediaId;
    bool muted = false;
    bool suspended = false;

    static GroupMembership fromJson(const Json &json);
    bool isActive() const { return status == QLatin1String("active"); }
    bool isAdmin() const { return role == QLatin1String("admin"); }
};

// A group as the viewer sees it.
struct GroupCard {
    QString id;
    QString name;
    QString tagline;
    QString region;
    QString visibility = QStringLiteral("private");
    QString joinMode = QStringLiteral("invite");
    std::optional<QString> coverMediaId;
    qint64 membersCount = 0;
    qint64 eventsCount = 0;
    qint64 discussionsCount = 0;
    std::optional<QString> viewerStatus;
    std::optional<QString> about;
    bool frozen = false;
    QList<GroupModule> modules;
    std::optional<GroupMembership> membership;
    bool viewerMuted = false;
    std::optional<Instant> viewerSuspendedUntil; // local time

    static GroupCard fromJson(const Json &json);
    bool isPublic() const { return visibility == QLatin1String("public"); }
    bool isSuspended() const { return viewerStatus == QLatin1String("suspended"); }
    bool isActive() const { return membership && membership->isActive(); }
    bool isAdmin() const { return membership && membership->isAdmin(); }
};

struct GroupListPage {
    QList<GroupCard> items;
    static GroupListPage fromJson(const Json &json);
};

struct GroupMemberListPage {
    QList<GroupMembership> items;
    qint64 total = 0;
    static GroupMemberListPage fromJson(const Json &json);
};

// A news item or a discussion thread.
struct GroupPost {
    QString id;
    QString kind = QStringLiteral("discussion");
    QString title;
    QString body;
    QString linkUrl;
    std::optional<QString> coverMediaId;
    std::optional<QString> authorId;
    QString authorName;
    Instant createdAt; // the epoch when the service gave none
    bool locked = false;
    std::optional<QString> viewerReaction;
    Counts reactions;
    qint64 commentsCount = 0;
    QString lastCommentAuthor;
    QString lastCommentBody;
    std::optional<Instant> lastCommentAt;

    static GroupPost fromJson(const Json &json);
};

struct GroupComment {
    QString id;
    QString body;
    std::optional<QString> authorId;
    QString authorName;

    static GroupComment fromJson(const Json &json);
};

struct GroupEvent {
    QString id;
    QString title;
    QString body;
    Instant startsAt; // the epoch when the service gave none
    std::optional<QString> siteId;
    QString placeText;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> coverMediaId;
    std::optional<QString> createdBy;
    std::optional<QString> viewerRsvp; // "yes", "maybe" or "no"
    qint64 yesCount = 0;
    qint64 maybeCount = 0;
    qint64 noCount = 0;

    static GroupEvent fromJson(const Json &json);
};

// A page of posts, events or comments. An answer that is not an object is the empty page.
template <typename T> struct GroupPaged {
    QList<T> items;
    qint64 total = 0;
    qint64 offset = 0;
    qint64 limit = 20;

    static GroupPaged fromAnswer(const Json &answer);
};

extern template struct GroupPaged<GroupPost>;
extern template struct GroupPaged<GroupComment>;
extern template struct GroupPaged<GroupEvent>;
