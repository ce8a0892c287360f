#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <optional>

// A dive shared with one grantee.
struct ShareDiveRef {
    QString id;
    std::optional<qint64> number;
    std::optional<Instant> startedAt;
    std::optional<QString> siteName;

    static ShareDiveRef fromJson(const Json &json);
};

// A site shared with one grantee.
struct ShareSiteRef {
    QString id;
    QString name; // read: the service's, else "location" in the interface's language
    qint64 diveCount = 0;

    static ShareSiteRef fromJson(const Json &json);
};

// One grantee with everything the account shares with that person.
struct ShareBuddyGroup {
    QString userId;
    QString name;
    QList<ShareDiveRef> dives;
    QList<ShareSiteRef> sites;

    static ShareBuddyGroup fromJson(const Json &json);
};
