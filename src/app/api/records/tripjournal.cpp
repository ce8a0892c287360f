/*
 * Reads a trip's journal from the service's answers: its moments, viewers and share link, and the
 * comments and reactions of a moment. The readers take their keys through JsonFields, and some
 * keys are checked although no field keeps them.
 */
#include "api/records/tripjournal.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

TripMoment TripMoment::fromJson(const Json &json) {
    JsonFields f(json, "TripMoment");
    TripMoment m;
    m.id = f.requiredText("id");
    // m.kind still holds the header's default here, so a moment without a kind counts as a surface
    // one.
    m.kind = f.textOr("kind", m.kind);
    m.diveId = f.text("dive_id");
    m.title = f.textOr("title", {});
    m.body = f.textOr("body", {});
    m.occurredAt = f.requiredInstant("occurred_at");
    m.latitude = f.number("latitude");
    m.longitude = f.number("longitude");
    m.place = f.text("place");
    m.photoCount = f.integerOr("photo_count", 0);
    m.coverUrl = f.text("cover_url");
    m.heartCount = f.integerOr("heart_count", 0);
    m.thumbCount = f.integerOr("thumb_count", 0);
    m.commentCount = f.integerOr("comment_count", 0);
    m.viewerReaction = f.text("viewer_reaction");
    f.checkText("trip_id");
    return m;
}

QString TripMoment::label() const {
    const QString t = title.trimmed();
    // A title of spaces counts as none: "  " with the place " Bonaire " gives "Bonaire".
    if (!t.isEmpty()) return t;
    return place.value_or(QString()).trimmed();
}

TripMomentList TripMomentList::fromJson(const Json &json) {
    JsonFields f(json, "TripMomentList");
    TripMomentList list{f.records<TripMoment>("items")};
    f.checkInteger("total");
    return list;
}

TripViewer TripViewer::fromJson(const Json &json) {
    JsonFields f(json, "TripViewer");
    return {f.requiredText("user_id"), f.textOr("name", {}), f.text("chat_link_id")};
}

TripJournalLink TripJournalLink::fromJson(const Json &json) {
    JsonFields f(json, "TripJournalLink");
    // Without an active flag the link counts as inactive, even if a url is given.
    return {f.flag("active", false), f.text("id"), f.text("url"), f.text("title")};
}

TripMomentComment TripMomentComment::fromJson(const Json &json) {
    JsonFields f(json, "TripMomentComment");
    TripMomentComment c{f.requiredText("id"), f.textOr("body", {}), f.textOr("author_name", {}),
                        f.flag("mine", false)};
    // These four keys are checked but have no field in the record.
    for (const char *key : {"trip_id", "moment_kind", "moment_id", "author_id"})
        f.checkText(key);
    // Not kept, yet a comment without a readable time is refused.
    (void)f.requiredInstant("created_at");
    return c;
}

TripMomentSocial TripMomentSocial::fromJson(const Json &json) {
    JsonFields f(json, "TripMomentSocial");
    TripMomentSocial s{f.numbersOnly("reactions"), f.text("viewer_reaction"),
                       f.records<TripMomentComment>("comments")};
    // The comments are kept, but not the count the answer gives for them.
    f.checkInteger("comments_count");
    return s;
}
