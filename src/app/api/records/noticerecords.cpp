#include "api/records/noticerecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/jsonparse.h"

#include <algorithm>

namespace {

// Payload ids read in any value's text form, and those that must be texts.
constexpr const char *anyTextIds[] = {"group_id", "validation_id", "moment_id",      "trip_id",
                                      "link_id",  "dive_id",       "member_user_id", "adopt_id"};
constexpr const char *textIds[] = {"avatar_media_id", "disclosure_id", "peer_user_id"};

std::optional<QString> anyTextOf(const Json &payload, const char *key) {
    auto value = JsonFields(payload, "AppNotification payload").anyText(key);
    if (value && value->isEmpty()) return std::nullopt;
    return value;
}

std::optional<QString> textOf(const Json &payload, const char *key) {
    return JsonFields(payload, "AppNotification payload").nonEmptyTextLenient(key);
}

// An id that can name a record: not empty and without control characters. A "/" or
// ".." stays: the request core sends every id as one percent-encoded path segment.
bool isSafeId(const QString &id) {
    if (id.isEmpty()) return false;
    return std::none_of(id.begin(), id.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Drops the ids that are present but could not name a record safely.
Json withSafeIds(Json payload) {
    for (const char *key : anyTextIds)
        if (const auto id = anyTextOf(payload, key); id && !isSafeId(*id)) payload.erase(key);
    for (const char *key : textIds)
        if (const auto id = textOf(payload, key); id && !isSafeId(*id)) payload.erase(key);
    return payload;
}

// The payload as an object: an object as it is, a text holding the JSON of one, else empty.
Json payloadObject(const Json *value) {
    if (!value) return Json::object();
    if (value->is_object()) return *value;
    if (value->is_string() && !value->get_ref<const std::string &>().empty()) {
        Json parsed;
        if (parseJsonText(value->get_ref<const std::string &>(), parsed) && parsed.is_object()) return parsed;
    }
    return Json::object();
}

} // namespace

AppNotification AppNotification::fromJson(const Json &json) {
    JsonFields f(json, "AppNotification");
    AppNotification n;
    n.id = f.requiredText("id");
    n.kind = f.textOr("kind", {});
    n.title = f.textOr("title", {});
    n.body = f.textOr("body", {});
    n.payload = withSafeIds(payloadObject(f.find("payload")));
    n.createdAt = f.instant("created_at");
    n.readAt = f.instant("read_at");
    return n;
}

AppNotification AppNotification::fromPushData(const QMap<QString, QString> &data) {
    AppNotification n;
    n.id = data.value(QStringLiteral("id"));
    n.kind = data.value(QStringLiteral("kind"));
    n.title = data.value(QStringLiteral("title"));
    n.body = data.value(QStringLiteral("body"));
    Json payload = Json::object();
    for (auto it = data.begin(); it != data.end(); ++it)
        payload[it.key().toStdString()] = it.value().toStdString();
    n.payload = withSafeIds(std::move(payload));
    n.createdAt = Instant::parseIso(data.value(QStringLiteral("created_at")));
    return n;
}

std::optional<QString> AppNotification::groupId() const {
    return anyTextOf(*payload, "group_id");
}
std::optional<QString> AppNotification::validationId() const {
    return anyTextOf(*payload, "validation_id");
}
std::optional<QString> AppNotification::momentId() const {
    return anyTextOf(*payload, "moment_id");
}
std::optional<QString> AppNotification::tripId() const {
    return anyTextOf(*payload, "trip_id");
}
std::optional<QString> AppNotification::linkId() const {
    return anyTextOf(*payload, "link_id");
}
std::optional<QString> AppNotification::diveId() const {
    return anyTextOf(*payload, "dive_id");
}
std::optional<QString> AppNotification::memberUserId() const {
    return anyTextOf(*payload, "member_user_id");
}
std::optional<QString> AppNotification::adoptId() const {
    return anyTextOf(*payload, "adopt_id");
}
std::optional<QString> AppNotification::avatarMediaId() const {
    return textOf(*payload, "avatar_media_id");
}
std::optional<QString> AppNotification::tripName() const {
    return textOf(*payload, "trip_name");
}
std::optional<QString> AppNotification::disclosureId() const {
    return textOf(*payload, "disclosure_id");
}
std::optional<QString> AppNotification::peerName() const {
    return textOf(*payload, "peer_name");
}
std::optional<QString> AppNotification::peerUserId() const {
    return textOf(*payload, "peer_user_id");
}

bool AppNotification::isGroupJoinRequest() const {
    return kind == QLatin1String("group_join_request");
}

bool AppNotification::isDiveValidation() const {
    return kind == QLatin1String("dive_validated") || kind.startsWith(QLatin1String("dive_validation_"));
}

bool AppNotification::isDiveAdopt() const {
    return kind == QLatin1String("dive_adopt_request");
}

bool AppNotification::isDiveAdoptResult() const {
    return kind == QLatin1String("dive_adopt_accepted") || kind == QLatin1String("dive_adopt_declined");
}

bool AppNotification::isDiveShare() const {
    return kind == QLatin1String("dive_share");
}
bool AppNotification::isDiveHeart() const {
    return kind == QLatin1String("dive_heart");
}

bool AppNotification::isTripShare() const {
    return kind == QLatin1String("trip_shared") || kind == QLatin1String("trip_unshared");
}

bool AppNotification::isTripMomentSocial() const {
    return kind == QLatin1String("trip_moment_reaction") || kind == QLatin1String("trip_moment_comment");
}
