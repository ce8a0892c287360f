/*
 * Builds the card decks that introduce the application and decides which one, if any, is due.
 * resolveSpotlight makes the choice and fills in the deck's headings and button, while the item
 * functions supply its cards through spotlightCard. Texts are looked up with t while a deck is
 * being built, so an existing deck keeps its language until it is built again. The video addresses
 * are put together from the public site's base URL on each call.
 */
#include "features/onboarding/spotlight/spotlightcatalogue.h"

#include "api/apibase.h"
#include "l10n/uicopy.h"

using l10n::t;

namespace {

const QColor spotlightTeal{0x14, 0xB8, 0xA6};
const QColor spotlightPurple{0x7C, 0x6F, 0xBF};
const QColor spotlightGold{0xE8, 0xB8, 0x6D};

// titleKey and bodyKey are lookup keys for t, not finished text. The video fields stay empty, so
// hasVideo() is false unless the caller sets videoUrl afterwards.
SpotlightItem spotlightCard(const char *id, const char *titleKey, const char *bodyKey, const char *icon,
                            QColor accent, const char *image) {
    SpotlightItem item;
    item.id = QString::fromLatin1(id);
    item.title = t(titleKey);
    item.body = t(bodyKey);
    item.icon = QString::fromLatin1(icon);
    item.accent = accent;
    // "log.jpg" becomes "assets/spotlight/log.jpg". SpotlightPageState::items() cuts a fixed
    // length off the front for "assets/", so the path must keep that start.
    item.imageAsset = QStringLiteral("assets/spotlight/") + QString::fromLatin1(image);
    return item;
}

QString spotlightLogBody() { return t("spotlightLogBody"); }

// The two parts are joined as they are, with no separator added, which is why the callers pass
// paths with a leading slash.
QString publicSitePath(const char *path) { return resolveCompiledPublicSiteUrl() + QString::fromLatin1(path); }

// While this list is empty, resolveSpotlight has nothing to show a diver who has already seen a
// deck.
QList<SpotlightItem> spotlightNewsItems() { return {}; }

} // namespace

QList<SpotlightItem> spotlightWelcomeItems() {
    SpotlightItem log = spotlightCard("log", "spotlightLogTitle", "spotlightLogBody", "book", spotlightTeal, "log.jpg");
    log.body = spotlightLogBody();
    return {
        spotlightCard("globe", "spotlightGlobeTitle", "spotlightGlobeBody", "globe", spotlightTeal, "globe.jpg"),
        log,
        spotlightCard("privacy", "spotlightPrivacyTitle", "spotlightPrivacyBody", "groups", spotlightPurple,
                      "privacy.jpg"),
        spotlightCard("horizon", "spotlightHorizonTitle", "spotlightHorizonBody", "explore", spotlightGold,
                      "horizon.jpg"),
        spotlightCard("life", "spotlightLifeTitle", "spotlightLifeBody", "heart", spotlightTeal, "life.jpg"),
        spotlightCard("carry", "spotlightCarryTitle", "spotlightCarryBody", "cloud", spotlightTeal, "carry.jpg"),
    };
}

// A shorter deck than the welcome one; its last card alone carries a video, added after
// spotlightCard returns.
QList<SpotlightItem> spotlightFirstRunItems() {
    SpotlightItem dive = spotlightCard("basicDive", "spotlightBasicDiveTitle", "spotlightBasicDiveBody", "clock",
                                       spotlightTeal, "log.jpg");
    dive.videoUrl = firstDiveVideoUrl();
    dive.videoThumbUrl = firstDiveVideoThumbUrl();
    return {
        spotlightCard("globe", "spotlightGlobeTitle", "spotlightGlobeBody", "globe", spotlightTeal, "globe.jpg"),
        spotlightCard("logPrivacy", "spotlightLogPrivacyTitle", "spotlightLogPrivacyBody", "book", spotlightPurple,
                      "privacy.jpg"),
        dive,
    };
}

// Only the presence of seenBuild counts, not its number: a stored 0 already means seen. Forcing
// wins over it and brings the longer deck without the tour.
std::optional<SpotlightDeck> resolveSpotlight(std::optional<int> seenBuild, bool forceWelcome) {
    SpotlightDeck deck;
    if (forceWelcome || !seenBuild) {
        deck.welcome = true;
        deck.startsTour = !forceWelcome;
        deck.kicker = QString::fromLatin1(spotlightKicker);
        deck.title = t("spotlightWelcome");
        deck.ctaLabel = t(forceWelcome ? "spotlightToGlobe" : "spotlightStartTour");
        deck.items = forceWelcome ? spotlightWelcomeItems() : spotlightFirstRunItems();
        return deck;
    }
    const QList<SpotlightItem> news = spotlightNewsItems();
    if (news.isEmpty()) return std::nullopt;
    deck.kicker = t("spotlightNewsKicker");
    deck.title = t("spotlightNewsTitle");
    deck.ctaLabel = t("spotlightGotIt");
    // Keeps at most the first six: nine items give six, four give four. The welcome flag stays
    // false here, which makes the page a list instead of a pager.
    deck.items = news.mid(0, 6);
    return deck;
}

QString firstDiveVideoUrl() { return publicSitePath("/site-assets/assets/marketing/first-dive.mp4"); }
QString firstDiveVideoThumbUrl() { return publicSitePath("/site-assets/assets/marketing/first-dive-thumb.jpg"); }
QString addSiteVideoUrl() { return publicSitePath("/site-assets/assets/marketing/add-site.mp4"); }
QString addSiteVideoThumbUrl() { return publicSitePath("/site-assets/assets/marketing/add-site-thumb.jpg"); }
