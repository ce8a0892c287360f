#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the slideshow wizard opens on: a trip, a category, a buddy, a site or given dives;
// nothing set opens it on the whole logbook.
struct SlideshowOpening {
    std::optional<QString> tripId;
    std::optional<QString> categoryId;
    std::optional<QString> buddyId;
    std::optional<QString> siteId;
    QStringList diveIds;
    // The dives of the trip or category as the opener knows them.
    QStringList catalogDiveIds;
    QString title;
    // Straight to the shot picker (a trip's dossier does this).
    bool skipToShots = false;
};
