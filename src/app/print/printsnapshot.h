#pragma once

#include "api/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The print snapshot as the page designs read it: a frozen, read-only tree made once per
// print job from the service's answer. A stored value of the wrong kind fails the whole
// read with an ApiException that names the field; a wrong kind in a key the designs never
// print is only logged.

struct PrintStatsView {
    qint64 diveCount = 0;
    qint64 siteCount = 0;
    qint64 countryCount = 0;
    qint64 totalDurationS = 0;
    std::optional<double> maxDepthM;
};

struct PrintCylinderView {
    qint64 position = 0;
    std::optional<double> sizeL;
    std::optional<double> startBar;
    std::optional<double> endBar;
    std::optional<double> o2;
    std::optional<double> he;
};

struct PrintPartyView {
    QString name;
    bool validated = false;

    // The signed-by phrase for a person who signed the dive, else the bare name.
    QString label(const QString &locale) const;
};

struct PrintSparkPointView {
    qint64 t = 0;
    double d = 0.0;
};

struct PrintSparkEventView {
    qint64 t = 0;
    QString type;
};

struct PrintPhotoRefView {
    QString mediaId;
};

struct PrintSightingView {
    QString scientificName;
    std::optional<QString> vernacularNl;
    std::optional<QString> vernacularEn;

    // English names for exactly "en", Dutch names otherwise; the scientific name without one.
    QString label(const QString &locale) const;
};

struct PrintDiveView {
    std::optional<qint64> number;
    QDateTime startedAt;
    QString logLevel = QStringLiteral("basic");
    std::optional<qint64> durationS;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    std::optional<QString> siteName;
    std::optional<QString> siteCountryCode;
    std::optional<QString> siteRegion;
    bool coordsPrecise = false;
    std::optional<double> siteLatitude;
    std::optional<double> siteLongitude;
    std::optional<qint64> rating;
    std::optional<QString> notes;
    std::optional<double> airTempC;
    std::optional<double> waterTempC;
    std::optional<double> visibilityHorM;
    std::optional<QString> currentLabel;
    std::optional<QString> operatorName;
    std::optional<double> priceAmount;
    std::optional<QString> priceCurrency;
    std::optional<qint64> surfaceIntervalS;
    std::optional<qint64> stopTimeS;
    std::optional<double> sacLMin;
    QList<PrintCylinderView> cylinders;
    QList<PrintPartyView> party;
    QList<PrintSparkPointView> spark;
    QList<PrintSparkEventView> sparkEvents;
    QList<PrintPhotoRefView> photos;
    QList<PrintSightingView> sightings;
};

struct PrintSiteView {
    QString name;
    std::optional<QString> countryCode;
    std::optional<QString> countryName;
    std::optional<QString> region;
    std::optional<QString> waterType;
    bool coordsPrecise = false;
    std::optional<double> latitude;
    std::optional<double> longitude;
    qint64 ownPrintableDiveCount = 0;
    std::optional<double> depthMaxM;
    QList<qint64> diveNumbers;
    QList<PrintPhotoRefView> photos;
    QList<PrintSightingView> loggedLife;
};

struct PrintSnapshotView {
    QString templateId = QStringLiteral("reef_folio");
    QString locale = QStringLiteral("nl");
    QString paper = QStringLiteral("a4");
    QString displayName = QStringLiteral("Duiker");
    PrintStatsView stats;
    QList<PrintDiveView> dives;
    QList<PrintSiteView> sites;

    static PrintSnapshotView fromJson(const Json &json);
    // The photos of every dive, then of every site, in order; repeats kept.
    QStringList photoMediaIds() const;
};
