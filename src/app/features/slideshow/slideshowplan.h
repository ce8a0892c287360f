#pragma once

#include "api/records/divelistitem.h"
#include "api/records/divemedia.h"
#include "data/instant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// What a slideshow shows and in which order: pure rules, no waiting and no input or output.

enum class SlideshowSlideKind { photo, globe };

enum class SlideshowExportAspect { landscape169, portrait916 };

inline constexpr int slideshowSlideCap = 40;
// The wizard hands at most this many dives to the shot picker.
inline constexpr int slideshowDiveCap = 80;

struct SlideshowSlide {
    SlideshowSlideKind kind = SlideshowSlideKind::photo;
    QString diveId;
    Instant startedAt;
    QString siteLabel;
    // The media id of a photo, "globe:" and the site id of a globe slide.
    QString key;
    std::optional<QString> siteId;
    std::optional<qint64> number;
    std::optional<double> maxDepthM;
    std::optional<qint64> durationS;
    std::optional<QByteArray> image;
};

struct SlideshowPlan {
    QString title;
    QList<SlideshowSlide> slides;
    int diveCount = 0;
    int skipped = 0;
    bool truncated = false;
    std::optional<Instant> from;
    std::optional<Instant> to;

    int photoCount() const;
};

struct SlideshowSiteGlobe {
    QString siteId;
    double latitude = 0;
    double longitude = 0;
};

// Dive id → its picked media ids, in order.
using SlideshowPicks = QHash<QString, QStringList>;
// Media id (or dive id) → encoded image bytes.
using SlideshowBytes = QHash<QString, QByteArray>;
// Dive id → its media as the service listed them.
using SlideshowMediaByDive = QHash<QString, QList<DiveMediaItem>>;

struct SlideshowFilter {
    std::optional<QStringList> diveIds;
    std::optional<QString> siteId;
    QStringList siteIds;
    std::optional<QString> categoryId;
    QStringList categoryIds;
    QStringList catalogDiveIds;
};

// The trimmed site name, else "#" and the dive number.
QString slideshowSiteLabel(const DiveListItem &dive);

QList<DiveListItem> selectSlideshowDives(const QList<DiveListItem> &dives, const QStringList &buddyIds,
                                         const std::optional<QString> &tripId, const SlideshowFilter &filter);
bool diveMatchesBuddy(const DiveListItem &dive, const QSet<QString> &buddyIds);
// Oldest first unless asked otherwise; equal starts by id in the same direction.
void sortSlideshowDives(QList<DiveListItem> &dives, bool newestFirst);
QList<DiveMediaItem> slideshowPhotos(const QList<DiveMediaItem> &media);
std::optional<DiveMediaItem> pickSlideshowMedia(const QList<DiveMediaItem> &media, const std::optional<QString> &coverHint);
QStringList defaultSlideshowMediaIds(const QList<DiveMediaItem> &media, const std::optional<QString> &coverHint);
QList<SlideshowSiteGlobe> uniqueSlideshowGlobes(const QList<DiveListItem> &dives);
int countSlideshowPicks(const QList<DiveListItem> &dives, bool globes, const SlideshowPicks &picks);
void moveSlideshowMediaId(QStringList &picks, const QString &mediaId, int step);

struct SlideshowAssembly {
    QList<DiveListItem> dives;
    bool globes = false;
    SlideshowBytes globeStills;
    SlideshowMediaByDive mediaByDive;
    bool newestFirst = false;
    SlideshowBytes photos;
    std::optional<Instant> rangeStart;
    std::optional<Instant> rangeEnd;
    SlideshowPicks picks;
    QString title;
};
SlideshowPlan assembleSlideshowPlan(const SlideshowAssembly &in);
