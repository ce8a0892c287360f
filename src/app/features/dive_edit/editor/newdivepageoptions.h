#pragma once

#include "api/records/divelistitem.h"
#include "api/records/globerecords.h"
#include "api/records/sitelife.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class EditorStepHost;

// How the editor was opened; fixed for its whole life.
struct NewDivePageOptions {
    QList<GlobeMarker> sites;              // the opener's site markers (layer and position)
    std::optional<QString> siteId;         // a site to start a new dive at
    std::optional<QString> siteLabel;      // its name, shown before anything loads
    std::optional<QString> existingDiveId; // none for a new dive
    std::optional<DiveListItem> seed;      // the list row of that dive, shown at once
    bool prefillFromSite = false;
    std::optional<SiteLife> siteLife;
    bool readOnly = false;
    std::function<void(qint64 count, bool hearted)> onHeart;
    EditorStepHost *stepHost = nullptr; // set when the editor is one page of a step host
    bool stepNewestFirst = true;
    std::optional<QList<DiveListItem>> dayPeers;
};
