#pragma once

#include "data/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct DiveDetail;

// One dive as its story card shows it, and the pure rules that write the card's texts,
// thin its depth profile, name its file and edit its caption.

struct StoryDepthPoint {
    qint64 t = 0;       // seconds since the start of the dive
    double depthM = 0;  // positive downwards
    bool operator==(const StoryDepthPoint &) const = default;
};

enum class StoryCardAspect { feed45, story916, feed169 };
enum class StoryCardBackdrop { brand, divePhoto, custom, satellite };
enum class StoryCardKind { story, profile };

struct StoryCardView {
    QString diveId;
    std::optional<qint64> number;
    Instant startedAt;
    QString title;
    std::optional<double> maxDepthM;
    std::optional<qint64> durationS;
    std::optional<QString> taxonName;
    std::optional<double> siteLatitude;
    std::optional<double> siteLongitude;
    bool confirmed = false;
    QString diverName;
    QStringList buddyNames;
    QString locale = QStringLiteral("nl");
    QString units = QStringLiteral("metric");
    QList<StoryDepthPoint> depthSamples;

    // At least two samples and one of them below the surface.
    bool hasDepthProfile() const;
    bool hasCoordinates() const { return siteLatitude.has_value() && siteLongitude.has_value(); }
};

// The logical size the card is laid out at, and its PNG is three times that.
struct StoryAspectInfo {
    int width;
    int height;
    const char *chip;      // "4:5"
    const char *filePart;  // "4x5"
    int backdropStillWidth, backdropStillHeight;
    int reelStillWidth, reelStillHeight;
};
StoryAspectInfo storyAspectInfo(StoryCardAspect aspect);
inline constexpr int storyCardPixelRatio = 3;

// "#007"; "#1234".
QString storyNumberLabel(qint64 number);
// The card's language: the part of its locale before "-" or "_", lower-cased.
QString storyCardLanguage(const StoryCardView &view);
QString storyDepthLabel(const StoryCardView &view);
QString storyMaxDepthLabel(const StoryCardView &view, std::optional<double> standIn = std::nullopt);
QString storyCardDateLabel(const StoryCardView &view);
// Nothing for an absent or non-positive duration; "42 min" otherwise, in every language.
std::optional<QString> storyDurationLabel(std::optional<qint64> durationS, bool english);
QString storySealLabel(const StoryCardView &view);
QString storyBuddiesLabel(const StoryCardView &view);
QString buildStoryCaption(const StoryCardView &view);

// At most `maxPoints` samples (3 or more), sorted by time: the first, the deepest of each
// bucket of the interior, the last.
QList<StoryDepthPoint> storyDepthSparkPoints(QList<StoryDepthPoint> samples, int maxPoints = 120);
double storyDepthY(double depth, double maxDepth, double height);

// The base name of the PNG: "blue-hole-profile-9x16".
QString storyCardFilename(const StoryCardView &view, StoryCardAspect aspect, StoryCardKind kind);

// The dive's buddies, then the party's buddies: trimmed, blanks and repeats (ignoring case)
// dropped, each as first written.
QStringList storyBuddyNames(const DiveDetail &dive);

// Caption edits of the page's hashtag chips and share link.
QString storyCaptionWithTag(const QString &caption, const QString &tag);
QString storyCaptionWithoutTag(const QString &caption, const QString &tag);
QString storyCaptionWithLink(const QString &caption, const QString &url);
QString storyCaptionWithoutLink(const QString &caption, const QString &url);
