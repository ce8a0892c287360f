// The diver's memberships as a dive professional, which the signing of a dive offers to
// fill in. The client always sends the whole list.
#include "accounts.h"
#include "fields.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// A list of exactly 50 passes and 51 is refused with 422, before any item is looked at.
constexpr int maxCredentials = 50;

// The indexes r[0] to r[5] follow the column order of the SELECT, so change both together. A user
// without rows gets an empty array, not null.
Json credentialList(Service &s, const QString &userId) {
    Json out = Json::array();
    for (const Row &r :
         s.store().rows(QStringLiteral("SELECT id, role, agency, member_id, created_at, updated_at"
                                       " FROM professional_credentials WHERE user_id = ?"
                                       " ORDER BY position"),
                        {userId}))
        out.push_back({{"id", r[0].toString().toStdString()},
                       {"role", r[1].toString().toStdString()},
                       {"agency", r[2].toString().toStdString()},
                       {"member_id", r[3].toString().toStdString()},
                       {"created_at", instantJson(r[4].toLongLong())},
                       {"updated_at", instantJson(r[5].toLongLong())}});
    return out;
}

Reply listCredentials(Call &c) {
    return Reply::json(200, credentialList(c.service, c.userId));
}

// Checks the whole list before touching the store, then swaps it in and answers with the rows read
// back through credentialList.
Reply putCredentials(Call &c) {
    const QByteArray &bytes = c.request.body;
    requireJsonDepth(bytes);
    // The last argument turns off exceptions: bad JSON comes back as a discarded value, which the
    // next line turns into a 400.
    const Json body = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (body.is_discarded()) throw HttpError(400, QStringLiteral("The body is not JSON"));
    if (!body.is_array()) throw HttpError(422, QStringLiteral("The body must be a list of credentials"));
    if (body.size() > maxCredentials)
        throw HttpError(422, QStringLiteral("At most %1 credentials").arg(maxCredentials));
    struct Credential {
        QString role, agency, memberId;
    };
    QList<Credential> list;
    // One bad item ends the request here, while the stored list is still untouched.
    for (const Json &item : body) {
        if (!item.is_object()) throw HttpError(422, QStringLiteral("Every credential must be an object"));
        const Fields f(item);
        // A missing role becomes divemaster; a missing agency or member_id becomes an empty
        // string.
        list << Credential{f.optWord("role", {QStringLiteral("divemaster"), QStringLiteral("instructor")})
                               .value_or(QStringLiteral("divemaster")),
                           f.optText("agency", 100).value_or(QString()).trimmed(),
                           f.optText("member_id", 100).value_or(QString()).trimmed()};
    }
    Store &db = c.service.store();
    // Delete and inserts belong to one write, so the old list does not go without the new one. An
    // empty array just clears the list. Ids and times are new on each PUT, so a credential's id
    // does not outlast the next save.
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM professional_credentials WHERE user_id = ?"), {c.userId});
        const qint64 now = Service::now();
        // The index is stored as position, which is what keeps the client's order when
        // credentialList sorts.
        for (int i = 0; i < int(list.size()); ++i)
            db.exec(
                QStringLiteral("INSERT INTO professional_credentials (id, user_id, position, role, agency,"
                               " member_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {newId(), c.userId, i, list[i].role, list[i].agency, list[i].memberId, now, now});
    });
    return Reply::json(200, credentialList(c.service, c.userId));
}

} // namespace

void addCredentialRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/professional-credentials"), listCredentials);
    r.add("PUT", QStringLiteral("/me/professional-credentials"), putCredentials);
}

} // namespace localservice
