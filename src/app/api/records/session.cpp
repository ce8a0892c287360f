#include "api/records/session.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

#include <QDebug>
#include <algorithm>

namespace {

std::optional<StorageQuota> &lastQuota() {
    static std::optional<StorageQuota> quota;
    return quota;
}

bool flagOn(const Json &user, const char *key) {
    const auto flags = user.find("flags");
    if (flags == user.end() || !flags->is_object()) return false;
    const auto v = flags->find(key);
    return v != flags->end() && v->is_boolean() && v->get<bool>();
}

QString trimmedOrEmpty(const std::optional<QString> &s) {
    return s ? s->trimmed() : QString();
}

} // namespace

StorageQuota StorageQuota::fromJson(const Json &json) {
    JsonFields f(json, "StorageQuota");
    StorageQuota q;
    q.usedBytes = f.truncatedOr("used_bytes", 0);
    q.mediaBytes = f.truncatedOr("media_bytes", 0);
    q.dbBytes = f.truncatedOr("db_bytes", 0);
    q.limitBytes = f.truncated("limit_bytes");
    q.warn = f.flag("warn", false);
    f.checkNumber("remaining_bytes");
    lastQuota() = q;
    return q;
}

std::optional<double> StorageQuota::fraction() const {
    if (!limitBytes || *limitBytes <= 0) return std::nullopt;
    return std::clamp(double(usedBytes) / double(*limitBytes), 0.0, 1.0);
}

const std::optional<StorageQuota> &lastStorageQuota() {
    return lastQuota();
}

void clearLastStorageQuota() {
    lastQuota().reset();
}

ProfileMe ProfileMe::fromJson(const Json &json) {
    JsonFields f(json, "ProfileMe");
    ProfileMe p;
    p.firstName = f.text("first_name");
    p.lastName = f.text("last_name");
    p.displayName = f.text("display_name");
    p.avatarMediaId = f.text("avatar_media_id");
    p.profilePublic = f.flag("profile_public", false);
    p.locale = f.textOr("locale", QStringLiteral("system"));
    p.defaultLogLevel = f.textOr("default_log_level", QStringLiteral("basic"));
    return p;
}

ProfileMe ProfileMe::copyWith(std::optional<QByteArray> bytes) const {
    ProfileMe p = *this;
    if (bytes) p.avatarBytes = std::move(bytes);
    return p;
}

LogbookSettings LogbookSettings::fromJson(const Json &json) {
    JsonFields f(json, "LogbookSettings");
    LogbookSettings s;
    s.firstDiveNumber = std::max<qint64>(1, f.integerOr("first_dive_number", 1));
    s.units = f.textOr("units", QStringLiteral("metric"));
    s.tempScale = f.textOr("temp_scale", QStringLiteral("c"));
    return s;
}

Session Session::fromUserJson(const Json &user, std::optional<QString> accessToken,
                              std::optional<QString> refreshToken) {
    JsonFields f(user, "Session");
    Session s;
    s.accessToken = std::move(accessToken);
    s.refreshToken = std::move(refreshToken);
    s.email = f.text("email");
    s.emailVerified = f.flag("email_verified", false);
    s.mfaEnabled = f.flag("mfa_enabled", false);
    s.firstName = f.text("first_name");
    s.lastName = f.text("last_name");
    s.displayName = f.text("display_name");
    s.avatarMediaId = f.text("avatar_media_id");
    s.profilePublic = f.flag("profile_public", false);
    s.printLogbook = flagOn(user, "print_logbook");
    s.diveValidation = flagOn(user, "dive_validation");
    s.operatorsDirectory = flagOn(user, "operators_directory");
    s.communityBoard = flagOn(user, "community_board");
    s.groups = flagOn(user, "groups");
    s.celebrations = flagOn(user, "celebrations");
    s.termsOk = f.flag("terms_ok", false);
    s.termsCurrentVersion = f.truncatedOr("terms_current_version", 1);
    s.userId = f.text("id");
    s.fromCache = false;
    if (const Json *storage = f.objectOrNull("storage")) s.storage = StorageQuota::fromJson(*storage);
    return s;
}

Session Session::copyWith(const Changes &c) const {
    Session s = *this;
    auto keep = [](auto &field, const auto &change) {
        if (change) field = *change;
    };
    keep(s.refreshToken, c.refreshToken);
    keep(s.email, c.email);
    keep(s.emailVerified, c.emailVerified);
    keep(s.mfaEnabled, c.mfaEnabled);
    keep(s.firstName, c.firstName);
    keep(s.lastName, c.lastName);
    keep(s.displayName, c.displayName);
    if (c.clearAvatar) {
        s.avatarMediaId = c.avatarMediaId;
        s.avatarBytes = c.avatarBytes;
    } else {
        keep(s.avatarMediaId, c.avatarMediaId);
        keep(s.avatarBytes, c.avatarBytes);
    }
    keep(s.profilePublic, c.profilePublic);
    keep(s.termsOk, c.termsOk);
    keep(s.termsCurrentVersion, c.termsCurrentVersion);
    keep(s.fromCache, c.fromCache);
    keep(s.storage, c.storage);
    return s;
}

Session Session::withProfile(const ProfileMe &profile) const {
    const bool same = profile.avatarMediaId == avatarMediaId;
    std::optional<QByteArray> bytes = profile.avatarBytes;
    if (!bytes && same) bytes = avatarBytes;
    Changes c;
    c.firstName = profile.firstName;
    c.lastName = profile.lastName;
    c.displayName = profile.displayName;
    c.avatarMediaId = profile.avatarMediaId;
    c.avatarBytes = bytes;
    c.profilePublic = profile.profilePublic;
    c.clearAvatar = !profile.avatarMediaId || (!bytes && !same);
    return copyWith(c);
}

Session Session::preservingAvatarFrom(const Session &previous) const {
    if (!avatarMediaId || (avatarBytes && !avatarBytes->isEmpty())) return *this;
    if (previous.avatarMediaId == avatarMediaId && previous.avatarBytes && !previous.avatarBytes->isEmpty()) {
        Session s = *this;
        s.avatarBytes = previous.avatarBytes;
        return s;
    }
    return *this;
}

bool Session::isSignedIn() const {
    if (accessToken && !accessToken->isEmpty()) return true;
    return fromCache && ((userId && !userId->isEmpty()) || (email && !email->isEmpty()));
}

QString Session::identityName() const {
    QStringList names;
    for (const auto &n : {trimmedOrEmpty(firstName), trimmedOrEmpty(lastName)})
        if (!n.isEmpty()) names << n;
    if (!names.isEmpty()) return names.join(QLatin1Char(' '));
    if (const QString d = trimmedOrEmpty(displayName); !d.isEmpty()) return d;
    if (email) {
        const QString local = email->section(QLatin1Char('@'), 0, 0).trimmed();
        if (!local.isEmpty()) return local;
    }
    return UiCopy::t(QStringLiteral("diver"));
}

QString Session::givenName() const {
    if (const QString first = trimmedOrEmpty(firstName); !first.isEmpty()) return first;
    const QString identity = identityName();
    const auto blank = identity.indexOf(QLatin1Char(' '));
    return blank < 0 ? identity : identity.left(blank);
}

QDebug operator<<(QDebug debug, const Session &s) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Session(user " << s.userId.value_or(QStringLiteral("-")) << ", access "
                    << (s.accessToken ? "<set>" : "<none>") << ", refresh "
                    << (s.refreshToken ? "<set>" : "<none>") << ", fromCache " << s.fromCache << ")";
    return debug;
}
