#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// One card of a spotlight deck, its texts already in the UI language of the moment the
// deck was made.
struct SpotlightItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString body MEMBER body CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QString imageAsset MEMBER imageAsset CONSTANT)
    Q_PROPERTY(QString videoUrl MEMBER videoUrl CONSTANT)
    Q_PROPERTY(QString videoThumbUrl MEMBER videoThumbUrl CONSTANT)
    Q_PROPERTY(bool hasVideo READ hasVideo CONSTANT)
public:
    QString id;
    QString title;
    QString body;
    QString icon; // a LineIcon name
    QColor accent;
    QString imageAsset;
    QString videoUrl;
    QString videoThumbUrl;

    bool hasVideo() const { return !videoUrl.trimmed().isEmpty(); }
};
Q_DECLARE_METATYPE(SpotlightItem)

struct SpotlightDeck {
    bool welcome = false;
    bool startsTour = false;
    QString kicker;
    QString title;
    QString ctaLabel;
    QList<SpotlightItem> items;
};

// The fixed line above the deck's title, the same in every language.
inline constexpr char spotlightKicker[] = "Explore. Log. Remember.";

QList<SpotlightItem> spotlightWelcomeItems();
QList<SpotlightItem> spotlightFirstRunItems();

// The deck to show: the welcome deck when forced, the first-run deck for a diver who has
// not seen one, else the news (none in this catalogue).
std::optional<SpotlightDeck> resolveSpotlight(std::optional<int> seenBuild, bool forceWelcome = false);

QString firstDiveVideoUrl();
QString firstDiveVideoThumbUrl();
QString addSiteVideoUrl();
QString addSiteVideoThumbUrl();
