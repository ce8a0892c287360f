#pragma once

#include "api/json/json.h"
#include "api/records/divelistitem.h"
#include "api/records/namedentity.h"
#include "api/records/siteconditions.h"
#include "data/instant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Where a copied site was copied from.
struct SiteCopiedFrom {
    QString kind = QStringLiteral("buddy"); // or "catalog"
    std::optional<QString> siteId;
    std::optional<QString> ownerName;
    std::optional<QString> name;
    bool precise = true;
    std::optional<Instant> at;

    static SiteCopiedFrom fromJson(const Json &json);
    Json toJson() const;
    bool isCatalog() const { return kind == QLatin1String("catalog"); }
    bool isBuddy() const { return kind == QLatin1String("buddy"); }
    bool operator==(const SiteCopiedFrom &) const = default;
};

// Facts about a site's country.
struct SiteCountry {
    QString code;
    QString name;
    std::optional<QString> flagEmoji;
    std::optional<QString> flagPng;
    std::optional<QString> capital;
    QStringList currencies;
    QStringList languages;
    std::optional<QString> callingCode;
    QStringList timezones;
    std::optional<QString> region;

    static SiteCountry fromJson(const Json &json);
};

// The catalogue's facts about a site. The integer scales are the Marlofeen catalogue's.
struct SiteCatalog {
    QString source = QStringLiteral("marlofeen"); // "opendivemap" or another source word
    std::optional<QString> notes;
    bool coordsUncertain = false;
    std::optional<qint64> accessEase;
    std::optional<qint64> accessTime;
    std::optional<qint64> experience;
    std::optional<qint64> biology;
    std::optional<qint64> typicalDepthClass;
    std::optional<qint64> typicalMaxDepthClass;
    std::optional<qint64> typicalCurrent;
    std::optional<qint64> typicalVisibility;
    std::optional<qint64> danger;
    std::optional<qint64> weekFreq;
    std::optional<qint64> weekendFreq;
    std::optional<QString> environment; // "ocean", "lake" …
    std::optional<QString> entry;       // "shore", "boat" …
    QStringList topologies;             // "reef", "wreck" …
    std::optional<QString> seaName;
    std::optional<QString> attribution;
    std::optional<double> maxDepthM;

    static SiteCatalog fromJson(const Json &json);
    // (scale key, value) of every scale with a value, in the order the site page shows
    // them; values are passed on unchecked.
    QList<QPair<QString, qint64>> chips() const;
    // The fact chips of an OpenDiveMap entry in the current interface language; empty
    // for every other source.
    QStringList odmFactChips() const;
};

// An encyclopedia extract about a site.
struct SiteAbout {
    QString title;
    QString extract;
    std::optional<QString> url;

    static SiteAbout fromJson(const Json &json);
};

// One buddy's dives at the site, as shared with the account.
struct SiteShare {
    QString displayName;
    qint64 diveCount = 0;
    std::optional<Instant> lastStartedAt;
    std::optional<double> lastMaxDepthM;

    static SiteShare fromJson(const Json &json);
};

// What every form of a site holds: its id and name and where it lies.
struct SitePlace {
    QString id;
    QString name;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> waterType;
    std::optional<QString> altitudeClass;
    std::optional<double> latitude;
    std::optional<double> longitude;

    static SitePlace fromJson(const Json &json);
    bool operator==(const SitePlace &) const = default;
};

// A dive site in full.
struct SiteDetail : SitePlace {
    bool precise = true;                    // false marks the coordinates as approximate
    QString source = QStringLiteral("own"); // "own", "catalog" or "shared"
    std::optional<bool> serviceCanEdit;
    std::optional<QString> ownerName;
    std::optional<SiteCopiedFrom> copiedFrom;
    bool canSuggestChange = false;
    bool suggestChangePending = false;
    std::optional<QString> externalSource;
    qint64 ownDiveCount = 0;
    std::optional<double> depthMinM;
    std::optional<double> depthMaxM;
    std::optional<double> depthMeanM;
    std::optional<double> visibilityMeanM;
    std::optional<qint64> currentTypical; // a level of the dive current scale
    std::optional<QString> heroUrl;
    QStringList gallery;
    QList<SiteShare> shares;
    std::optional<SiteConditions> conditions;
    std::optional<SiteAbout> about;
    std::optional<SiteCatalog> catalog;
    std::optional<SiteCountry> country;

    static SiteDetail fromJson(const Json &json);
    // The service's word when it gave one; else only own sites are editable.
    bool canEdit() const { return serviceCanEdit.value_or(source == QLatin1String("own")); }
};

// A site of the account's own list; also the row in which the offline store keeps it.
struct UserSite : SitePlace {
    std::optional<SiteCopiedFrom> copiedFrom;
    qint64 diveCount = 0;
    std::optional<Instant> lastDivedAt;
    std::optional<Instant> createdAt;
    std::optional<QString> catalogSuggestStatus; // "pending", "approved" …
    std::optional<QString> photoUrl;

    static UserSite fromJson(const Json &json);
    Json toJson() const;
    bool catalogSuggestLocked() const;
    // Every part the catalogue needs is filled in.
    bool isReadyForCatalog() const;
    bool operator==(const UserSite &) const = default;
};

// What deleting a site would affect. Empty also when the service gave no preview.
struct SiteDeletePreview {
    // The account's dives at the site: rows of id, start and number only.
    QList<DiveListItem> dives;
    qint64 otherUsersDiveCount = 0;

    static SiteDeletePreview fromJson(const Json &json);
    bool isEmpty() const { return dives.isEmpty() && otherUsersDiveCount == 0; }
};

// The answer to a suggestion of an own site for the catalogue.
struct SiteCatalogSuggestion {
    QString id;
    std::optional<QString> status;
    std::optional<QString> siteId;
    std::optional<QString> name;
    std::optional<QString> catalogSiteId;

    static SiteCatalogSuggestion fromJson(const Json &json);
};

// The answer to copying a site into the account's own list.
struct SiteCopyResult {
    NamedEntity site;
    qint64 movedDives = 0; // the account's dives moved from the source site to the copy

    static SiteCopyResult fromJson(const Json &json);
};
