#pragma once

#include "api/records/globerecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {
class Preferences;
}

// One row of the search palette: a group's header or an entry with its hit.
struct GlobeSearchRow {
    std::optional<GlobeSearchHit> hit;
    QString header;
};

namespace globesearch {

inline constexpr int recentCap = 5;

// One entry of the palette: the same kind, label and site.
bool sameEntry(const GlobeSearchHit &a, const GlobeSearchHit &b);
// The grouped rows for the hits the palette shows; an empty query gives the discovery groups.
QList<GlobeSearchRow> rowsFor(const QList<GlobeSearchHit> &hits, bool emptyQuery);
// The same rows, each naming its hit by its place in `hits` (-1 for a header).
QList<QPair<int, QString>> rowIndicesFor(const QList<GlobeSearchHit> &hits, bool emptyQuery);
// Lets go of hits, beside the window's thread when there are thousands of them, which
// would take longer than a frame.
void releaseAside(QList<GlobeSearchHit> hits);
// At most 8 hits for the picture strip, each once.
QList<GlobeSearchHit> suggestionHits(const QList<GlobeSearchHit> &hits);

// Texts of rows and cards.
QString placeLine(const GlobeSearchHit &hit);
QString hitSubtitle(const GlobeSearchHit &hit);
QString placeSubtitle(const GlobeSearchHit &hit);
QString siteCountText(qint64 count);
bool isOwnCatalog(const GlobeSearchHit &hit);
QString titleOf(const GlobeSearchHit &hit);
// The icon in front of a row without a photo: "store", "city", "globe" or "flag".
QString leadingIcon(const GlobeSearchHit &hit);

// The recent searches of one account, newest first. A record is a JSON array of the
// stored fields; one that does not read is skipped.
QString recentRecord(const GlobeSearchHit &hit);
std::optional<GlobeSearchHit> hitFromRecent(const QString &record);
QList<GlobeSearchHit> loadRecent(const platform::Preferences &prefs, const QString &userId);
void storeRecent(platform::Preferences &prefs, const QString &userId, const QList<GlobeSearchHit> &hits);
// The list after choosing `hit`: it first, its earlier copies gone, at most five.
QList<GlobeSearchHit> rememberedList(const GlobeSearchHit &hit, const QList<GlobeSearchHit> &recent);

} // namespace globesearch
