#include "api/records/feedrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

TimelineFeedCard TimelineFeedCard::fromJson(const Json &json) {
    JsonFields f(json, "TimelineFeedCard");
    TimelineFeedCard c;
    c.id = f.requiredText("id");
    c.kind = f.textOr("kind", c.kind);
    c.title = f.textOr("title", {});
    c.body = f.textOr("body", {});
    c.source = f.textOr("source", {});
    c.at = f.instant("at").value_or(Instant());
    f.texts(c, {{"url", &TimelineFeedCard::url},
                {"site_id", &TimelineFeedCard::siteId},
                {"dive_id", &TimelineFeedCard::diveId}});
    const auto lat = f.number("lat");
    const auto lon = f.number("lon");
    if (lat && lon) c.position = GeoPosition{*lat, *lon};
    f.texts(c, {{"chat_link_id", &TimelineFeedCard::chatLinkId},
                {"disclosure_id", &TimelineFeedCard::disclosureId},
                {"avatar_media_id", &TimelineFeedCard::avatarMediaId},
                {"image_url", &TimelineFeedCard::imageUrl}});
    c.heartCount = f.integerOr("heart_count", 0);
    c.hearted = f.flag("hearted", false);
    c.hasProfile = f.flag("has_profile", false);
    c.logLevel = f.textOr("log_level", c.logLevel);
    return c;
}

FeedSuggestion FeedSuggestion::fromJson(const Json &json) {
    JsonFields f(json, "FeedSuggestion");
    (void)f.requiredText("id");
    for (const char *key : {"url", "status", "name", "country_code", "note"})
        f.checkText(key);
    return {};
}
