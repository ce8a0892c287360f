#include "auth/sessionsnapshot.h"

#include "api/json/jsonfull.h"

#include <cmath>

namespace {

Json snapshotTextOrNull(const std::optional<QString> &value) {
    return value ? json::from(*value) : Json(nullptr);
}

struct SnapshotTypeError {};

// Absent and null read as none; any other type than text makes the snapshot unusable.
std::optional<QString> snapshotText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw SnapshotTypeError();
    return QString::fromStdString(it->get<std::string>());
}

bool snapshotFlag(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw SnapshotTypeError();
    return it->get<bool>();
}

bool nonEmptyText(const std::optional<QString> &value) {
    return value && !value->isEmpty();
}

} // namespace

Json sessionSnapshot(const Session &s) {
    Json object = Json::object();
    object["access_token"] = snapshotTextOrNull(s.accessToken);
    object["refresh_token"] = snapshotTextOrNull(s.refreshToken);
    object["user_id"] = snapshotTextOrNull(s.userId);
    object["email"] = snapshotTextOrNull(s.email);
    object["email_verified"] = s.emailVerified;
    object["mfa_enabled"] = s.mfaEnabled;
    object["first_name"] = snapshotTextOrNull(s.firstName);
    object["last_name"] = snapshotTextOrNull(s.lastName);
    object["display_name"] = snapshotTextOrNull(s.displayName);
    object["avatar_media_id"] = snapshotTextOrNull(s.avatarMediaId);
    object["profile_public"] = s.profilePublic;
    object["print_logbook"] = s.printLogbook;
    object["dive_validation"] = s.diveValidation;
    object["operators_directory"] = s.operatorsDirectory;
    object["community_board"] = s.communityBoard;
    object["groups"] = s.groups;
    object["celebrations"] = s.celebrations;
    object["terms_ok"] = s.termsOk;
    object["terms_current_version"] = s.termsCurrentVersion;
    return object;
}

std::optional<Session> sessionFromSnapshot(const Json &object) {
    if (!object.is_object()) return std::nullopt;
    try {
        Session s;
        s.accessToken = snapshotText(object, "access_token");
        s.refreshToken = snapshotText(object, "refresh_token");
        s.userId = snapshotText(object, "user_id");
        s.email = snapshotText(object, "email");
        s.emailVerified = snapshotFlag(object, "email_verified");
        s.mfaEnabled = snapshotFlag(object, "mfa_enabled");
        s.firstName = snapshotText(object, "first_name");
        s.lastName = snapshotText(object, "last_name");
        s.displayName = snapshotText(object, "display_name");
        s.avatarMediaId = snapshotText(object, "avatar_media_id");
        s.profilePublic = snapshotFlag(object, "profile_public");
        s.printLogbook = snapshotFlag(object, "print_logbook");
        s.diveValidation = snapshotFlag(object, "dive_validation");
        s.operatorsDirectory = snapshotFlag(object, "operators_directory");
        s.communityBoard = snapshotFlag(object, "community_board");
        s.groups = snapshotFlag(object, "groups");
        s.celebrations = snapshotFlag(object, "celebrations");
        s.termsOk = snapshotFlag(object, "terms_ok");
        s.termsCurrentVersion = 1;
        const auto version = object.find("terms_current_version");
        if (version != object.end() && !version->is_null()) {
            if (!version->is_number()) return std::nullopt;
            const double value = version->get<double>();
            if (!std::isfinite(value)) return std::nullopt;
            s.termsCurrentVersion = static_cast<qint64>(std::trunc(value));
        }
        s.fromCache = true;
        if (!nonEmptyText(s.accessToken) && !nonEmptyText(s.refreshToken) && !nonEmptyText(s.email) &&
            !nonEmptyText(s.userId))
            return std::nullopt;
        return s;
    } catch (const SnapshotTypeError &) {
        return std::nullopt;
    }
}
