#pragma once

#include "api/json/json.h"
#include "api/records/globerecords.h"

#include <QList>
#include <QString>
#include <optional>

// One data source of a directory entry. Nothing keeps it; reading it checks its types.
struct DirectorySource {
    static DirectorySource fromJson(const Json &json);
};

// One dive school of the directory. Odd coordinates and distances read as 0.
struct DirectoryHit {
    QString id; // empty when the service gave none
    QString name;
    double lat = 0;
    double lon = 0;
    double distanceM = 0;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> countryCode;
    std::optional<QString> phone;
    std::optional<QString> website;
    bool suggested = false;
    bool alreadyInLogbook = false;
    std::optional<QString> operatorId;
    QString attribution;

    static DirectoryHit fromJson(const Json &json);
    // Distance (also 0 m), city and attribution, joined by " · ".
    QString subtitle() const;
    // The school as a hit of the globe search; its second line leaves out a distance of
    // 0 and the attribution.
    GlobeSearchHit asSearchHit() const;
};

// An answer of the dive-school directory.
struct DirectoryListResult {
    QList<DirectoryHit> items;
    bool stale = false;
    std::optional<QString> blocked; // why the directory cannot be used now
    QString attribution;
    bool disabled = false;

    static DirectoryListResult fromJson(const Json &json);
    // Without items, not stale, nothing blocked, no attribution.
    static DirectoryListResult empty(bool disabled) { return {{}, false, std::nullopt, {}, disabled}; }
};
