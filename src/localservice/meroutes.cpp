// The signed-in account itself: its user object and quota, profile, logbook settings,
// terms, password, sign-in methods, privacy choice and avatar.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "router.h"
#include "service.h"

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The words patchProfile() accepts for default_log_level and, in the next list, for locale. A new
// language has to be added here before an account can choose it.
const QStringList logLevels{QStringLiteral("basic"), QStringLiteral("advanced"),
                            QStringLiteral("professional")};
const QStringList locales{QStringLiteral("system"), QStringLiteral("nl"), QStringLiteral("en"),
                          QStringLiteral("de"),     QStringLiteral("fr"), QStringLiteral("es")};

// Serves both the GET and the reply to a PATCH. It reads the row afresh, so the reply shows what
// is stored and not what was sent.
Json logbookJson(Service &s, const QString &userId) {
    const auto r = s.store().row(
        QStringLiteral("SELECT first_dive_number, units, temp_scale FROM users WHERE id = ?"), {userId});
    if (!r) notFound();
    return Json{{"first_dive_number", (*r)[0].toLongLong()},
                {"units", (*r)[1].toString().toStdString()},
                {"temp_scale", (*r)[2].toString().toStdString()}};
}

// Sets each given column; a name given as null is cleared.
void setColumns(Service &s, const QString &userId, const QList<QPair<QString, QVariant>> &changes) {
    // Without this, an empty change would build an UPDATE with nothing after SET, which is not
    // valid SQL. A PATCH that names no known field ends here and still gets the current values
    // back.
    if (changes.isEmpty()) return;
    QStringList sets;
    QVariantList binds;
    for (const auto &[column, value] : changes) {
        // The column's name becomes part of the SQL text, so it must be a literal from this code
        // and never come from a request. Only the value is bound.
        sets << column + QStringLiteral(" = ?");
        binds << value;
    }
    // The user's id is bound last, because WHERE follows the columns. Units and temp_scale
    // together give "UPDATE users SET units = ?, temp_scale = ? WHERE id = ?" with three values.
    binds << userId;
    s.store().exec(QStringLiteral("UPDATE users SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))),
                   binds);
}

// A null or blank name becomes a null string, which is stored as NULL; other names are trimmed.
// The result does not tell an absent field from a null one, so callers ask has() first.
QVariant nameValue(const Fields &f, const char *key) {
    const auto v = f.optText(key, 100);
    return v && !v->trimmed().isEmpty() ? QVariant(v->trimmed()) : QVariant(QMetaType(QMetaType::QString));
}

Reply patchProfile(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    QList<QPair<QString, QVariant>> changes;
    if (f.has("first_name")) changes.append({QStringLiteral("first_name"), nameValue(f, "first_name")});
    if (f.has("last_name")) changes.append({QStringLiteral("last_name"), nameValue(f, "last_name")});
    if (f.has("display_name")) changes.append({QStringLiteral("display_name"), nameValue(f, "display_name")});
    if (const auto v = f.optFlag("profile_public"))
        changes.append({QStringLiteral("profile_public"), int(*v)});
    if (const auto v = f.optWord("locale", locales)) changes.append({QStringLiteral("locale"), *v});
    if (const auto v = f.optWord("default_log_level", logLevels))
        changes.append({QStringLiteral("default_log_level"), *v});
    // All fields are read before the one UPDATE, so a field that is refused leaves the whole
    // profile as it was.
    setColumns(c.service, c.userId, changes);
    return Reply::json(200, profileJson(c.service, c.userId));
}

Reply patchLogbook(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    QList<QPair<QString, QVariant>> changes;
    // An absent field adds no change, so a request can set any one of the three settings and leave
    // the others alone.
    if (const auto v = f.optInteger("first_dive_number", 1, 100'000))
        changes.append({QStringLiteral("first_dive_number"), *v});
    if (const auto v = f.optWord("units", {QStringLiteral("metric"), QStringLiteral("imperial")}))
        changes.append({QStringLiteral("units"), *v});
    if (const auto v = f.optWord("temp_scale", {QStringLiteral("c"), QStringLiteral("f")}))
        changes.append({QStringLiteral("temp_scale"), *v});
    c.service.store().write([&] { setColumns(c.service, c.userId, changes); });
    return Reply::json(200, logbookJson(c.service, c.userId));
}

Reply acceptTerms(Call &c) {
    const Json body = c.body();
    // A missing version counts as 0. The version must equal the configured one, neither older nor
    // newer, so what is recorded is the acceptance of the terms now in force.
    const qint64 version = Fields(body).optInteger("version", 0, 1000).value_or(0);
    if (version != c.service.config().termsVersion) throw HttpError(409, QStringLiteral("The terms were updated"));
    c.service.store().exec(QStringLiteral("UPDATE users SET terms_version = ? WHERE id = ?"),
                           {version, c.userId});
    return Reply::json(200, userJson(c.service, c.userId));
}

Reply changePassword(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString current = f.text("current_password", 256);
    const QString next = f.text("new_password", 256);
    const auto r = c.service.store().row(
        QStringLiteral("SELECT password_hash, password_salt, password_rounds FROM users WHERE id = ?"),
        {c.userId});
    if (!r) notFound();
    // An account without a password sets its first one without a current one.
    const PasswordHash stored{(*r)[0].toByteArray(), (*r)[1].toByteArray(), (*r)[2].toInt()};
    // An empty stored hash means the account has no password yet, and then the current one is not
    // checked.
    if (!stored.hash.isEmpty() && !verifyPassword(current, stored))
        throw HttpError(400, QStringLiteral("Current password is wrong"));
    if (const auto problem = passwordProblem(next)) throw HttpError(400, *problem);
    // Hashing is slow by design, so it is done before the write begins. The rounds are stored
    // beside the hash, which keeps older passwords verifiable after the configured number changes.
    const PasswordHash h = hashPassword(next, c.service.config().passwordRounds);
    Store &db = c.service.store();
    // The new password and the end of the other sessions are one write, so the one does not take
    // effect without the other. Sessions revoked earlier keep their own time.
    db.write([&] {
        db.exec(
            QStringLiteral(
                "UPDATE users SET password_hash = ?, password_salt = ?, password_rounds = ? WHERE id = ?"),
            {h.hash, h.salt, h.rounds, c.userId});
        // Other devices sign in again; this one stays.
        db.exec(
            QStringLiteral(
                "UPDATE sessions SET revoked_at = ? WHERE user_id = ? AND id <> ? AND revoked_at IS NULL"),
            {Service::now(), c.userId, c.sessionId});
    });
    return Reply::empty(204);
}

// This service links no outside identities and registers no passkeys; whether the
// account has a password is its own.
Reply authMethods(Call &c) {
    // The hash is read only to see whether it is empty; the reply carries a yes or no.
    const QByteArray hash =
        c.service.store()
            .value(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {c.userId})
            .toByteArray();
    return Reply::json(200, Json{{"password", !hash.isEmpty()},
                                 {"identities", Json::array()},
                                 {"passkeys", Json::array()}});
}

Reply privacy(Call &c) {
    const bool on = c.service.store()
                        .value(QStringLiteral("SELECT product_analytics FROM users WHERE id = ?"), {c.userId})
                        .toBool();
    return Reply::json(200, Json{{"product_analytics", on}});
}

Reply putPrivacy(Call &c) {
    const Json body = c.body();
    const auto on = Fields(body).optFlag("product_analytics");
    // The choice must be stated: a missing flag is refused and not taken as off.
    if (!on) throw HttpError(422, QStringLiteral("\"product_analytics\" is required"));
    c.service.store().exec(QStringLiteral("UPDATE users SET product_analytics = ? WHERE id = ?"),
                           {int(*on), c.userId});
    // Answers with the value read back from the account, in the same form as the GET.
    return privacy(c);
}

Reply setAvatar(Call &c) {
    const Json body = c.body();
    const QString mediaId = Fields(body).text("media_id", 100);
    // The medium must be the caller's own and completely uploaded; anything else gives 404. A
    // stored video gets as far as the type check below and is refused with 422.
    const auto media = c.service.store().row(
        QStringLiteral("SELECT content_type FROM media WHERE id = ? AND user_id = ? AND state = 'stored'"),
        {mediaId, c.userId});
    if (!media) notFound();
    if (!(*media)[0].toString().startsWith(QLatin1String("image/")))
        throw HttpError(422, QStringLiteral("An avatar must be an image"));
    // Only the reference changes. The medium that was the avatar before stays in the account's
    // library.
    c.service.store().exec(QStringLiteral("UPDATE users SET avatar_media_id = ? WHERE id = ?"),
                           {mediaId, c.userId});
    return Reply::json(200, profileJson(c.service, c.userId));
}

} // namespace

void addMeRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me"),
          [](Call &c) { return Reply::json(200, userJson(c.service, c.userId)); });
    r.add("GET", QStringLiteral("/me/profile"),
          [](Call &c) { return Reply::json(200, profileJson(c.service, c.userId)); });
    r.add("PATCH", QStringLiteral("/me/profile"), patchProfile);
    r.add("GET", QStringLiteral("/me/logbook"),
          [](Call &c) { return Reply::json(200, logbookJson(c.service, c.userId)); });
    r.add("PATCH", QStringLiteral("/me/logbook"), patchLogbook);
    r.add("POST", QStringLiteral("/me/terms"), acceptTerms);
    r.add("POST", QStringLiteral("/me/password"), changePassword);
    r.add("GET", QStringLiteral("/me/auth-methods"), authMethods);
    r.add("GET", QStringLiteral("/me/privacy"), privacy);
    r.add("PUT", QStringLiteral("/me/privacy"), putPrivacy);
    // Always the same answer, whatever the account: push is reported as not configured.
    r.add("GET", QStringLiteral("/me/push-status"), [](Call &) {
        return Reply::json(200, Json{{"configured", false}});
    });
    // The heartbeat is answered but nothing is recorded.
    r.add("POST", QStringLiteral("/me/activity/heartbeat"), [](Call &) { return Reply::empty(204); });
    r.add("POST", QStringLiteral("/me/profile/avatar"), setAvatar);
    // Takes the avatar off without deleting the medium. Without an avatar it changes nothing and
    // still returns the profile.
    r.add("DELETE", QStringLiteral("/me/profile/avatar"), [](Call &c) {
        c.service.store().exec(QStringLiteral("UPDATE users SET avatar_media_id = NULL WHERE id = ?"),
                               {c.userId});
        return Reply::json(200, profileJson(c.service, c.userId));
    });
}

} // namespace localservice
