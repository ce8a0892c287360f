#pragma once

#include "api/json/json.h"
#include "api/json/jsonbox.h"

#include <QString>
#include <optional>

// The print settings of the light page design "reef_folio".
struct PrintOverlayReef {
    QString accent = QStringLiteral("teal");
    QString coverTitle;
    QString coverSubtitle;
    QString density = QStringLiteral("comfortable");
    qint64 photos = 2;
    bool showToc = true;
    bool showStats = true;
    bool showCoords = true;
    bool includePrice = false;
    QString paper = QStringLiteral("a4");
    QString mapStyle = QStringLiteral("satellite");

    // Absent or null gives the defaults.
    static PrintOverlayReef fromJson(const Json *json);
    Json toJson() const;
};

// The print settings of the dark page design "night_ledger".
struct PrintOverlayNight {
    QString accent = QStringLiteral("phosphor");
    QString coverTitle;
    QString coverSubtitle;
    QString density = QStringLiteral("comfortable");
    qint64 photos = 1;
    bool showToc = true;
    bool showCoords = true;
    bool gridOnCover = true;
    QString paperMode = QStringLiteral("slate");
    bool includePrice = false;
    QString paper = QStringLiteral("a4");
    QString mapStyle = QStringLiteral("streets");

    static PrintOverlayNight fromJson(const Json *json);
    Json toJson() const;
};

// The account's print preferences as the service keeps them; the default value is what
// an account that never printed starts from.
struct PrintPrefs {
    std::optional<QString> lastTemplate;
    PrintOverlayReef reef;
    PrintOverlayNight night;

    static PrintPrefs fromJson(const Json &json);
};

// One print template the service offers.
struct PrintTemplateCard {
    QString id;

    static PrintTemplateCard fromJson(const Json &json);
};

// The answer of a print job: the logbook to print. The whole answer stays in `answer`
// for the page designs to read.
struct PrintJobAnswer {
    QString templateId = QStringLiteral("reef_folio");
    QString locale = QStringLiteral("nl");
    QString paper = QStringLiteral("a4");
    QString diverName = QStringLiteral("Duiker");
    qint64 diveCount = 0;
    qint64 siteCount = 0;
    JsonBox answer;

    static PrintJobAnswer fromJson(const Json &json);
};
