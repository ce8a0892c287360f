#include "api/records/publiclinks.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

SlideshowLink SlideshowLink::fromJson(const Json &json) {
    JsonFields f(json, "SlideshowLink");
    SlideshowLink l{f.flag("active", false), f.anyText("id"), f.text("url"), f.stringsOnly("selection")};
    f.checkText("title");
    f.checkInteger("slide_count");
    return l;
}

Json SlideshowLinkSlideIn::toJson() const {
    Json out = {{"kind", kind.toStdString()}, {"dive_id", json::orNull(diveId)}};
    json::putIf(out, "media_id", mediaId);
    json::putIf(out, "site_id", siteId);
    return out;
}

StoryCardLink StoryCardLink::fromJson(const Json &json) {
    JsonFields f(json, "StoryCardLink");
    StoryCardLink l{f.flag("active", false), f.text("url")};
    for (const char *key : {"show_name", "show_buddies", "show_number", "show_profile"})
        f.checkFlag(key);
    f.checkText("card_kind");
    return l;
}
