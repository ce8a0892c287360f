// Dives and sites the account shares with linked buddies: granting, the list per buddy,
// and taking a share back.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "milestones.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Looks the person up in the owner's buddy list first, so the owner reads the name they chose.
// Several entries can link to one account; the earliest created wins.
QString buddyNameFor(Service &s, const QString &ownerId, const QString &userId) {
    const QString name =
        s.store()
            .value(QStringLiteral("SELECT name FROM buddies WHERE user_id = ? AND linked_user_id = ?"
                                  " ORDER BY created_at LIMIT 1"),
                   {ownerId, userId})
            .toString();
    // A missing row and a blank name both arrive here as an empty string and fall back to the
    // account's own name.
    if (!name.isEmpty()) return name;
    return personName(s, userId);
}

// Builds one group per grantee in two passes, dives first and then sites, so a buddy who holds
// both ends up in a single entry.
Reply listShares(Call &c) {
    Store &db = c.service.store();
    // QHash has no order of its own, so this list remembers in which order the grantees first
    // turned up, and the answer follows it.
    QStringList order;
    QHash<QString, Json> groups;
    // Finds or creates the grantee's group. The reference points into the hash and a later insert
    // may move it, so use it at once and do not keep it.
    const auto groupOf = [&](const QString &grantee) -> Json & {
        if (!groups.contains(grantee)) {
            order << grantee;
            Json g = {{"user_id", grantee.toStdString()}, {"dives", Json::array()}, {"sites", Json::array()}};
            const QString name = buddyNameFor(c.service, c.userId, grantee);
            if (!name.isEmpty()) g["name"] = name.toStdString();
            groups.insert(grantee, std::move(g));
        }
        return groups[grantee];
    };
    // The join on the owner drops a share whose dive is gone or no longer the account's. The
    // fourth column is a plain NULL, which is why the site's id is r[4] and its name r[5].
    for (const Row &r :
         db.rows(QStringLiteral(
                     "SELECT x.grantee_id, d.id, d.started_at, NULL, d.site_id,"
                     " s.name FROM shares x JOIN dives d ON d.id = x.target_id AND d.user_id = x.owner_id"
                     " LEFT JOIN sites s ON s.id = d.site_id WHERE x.owner_id = ? AND x.kind = 'dive'"
                     " ORDER BY x.created_at, d.started_at"),
                 {c.userId})) {
        Json dive = {{"id", r[1].toString().toStdString()}, {"started_at", instantJson(r[2].toLongLong())}};
        // The number is worked out from the dive's start and id when the list is asked for; the
        // shares query does not carry one.
        dive["number"] = diveNumberAt(c.service, c.userId, r[2].toLongLong(), r[1].toString());
        if (!r[4].isNull()) dive["site_id"] = r[4].toString().toStdString();
        if (!r[5].isNull()) dive["site_name"] = r[5].toString().toStdString();
        groupOf(r[0].toString())["dives"].push_back(std::move(dive));
    }
    // The count covers the sharing account's dives at the site, not those of the buddy who
    // receives it.
    for (const Row &r : db.rows(
             QStringLiteral("SELECT x.grantee_id, s.id, s.name,"
                            " (SELECT COUNT(*) FROM dives d WHERE d.site_id = s.id AND d.user_id = s.user_id)"
                            " FROM shares x JOIN sites s ON s.id = x.target_id AND s.user_id = x.owner_id"
                            " WHERE x.owner_id = ? AND x.kind = 'site' ORDER BY x.created_at, s.name"),
             {c.userId}))
        groupOf(r[0].toString())["sites"].push_back({{"id", r[1].toString().toStdString()},
                                                     {"name", r[2].toString().toStdString()},
                                                     {"dive_count", r[3].toLongLong()}});
    Json items = Json::array();
    for (const QString &grantee : order)
        items.push_back(groups[grantee]);
    return Reply::json(200, Json{{"items", items}});
}

// Checks the whole request before the first insert, so a grantee who is not linked or a dive that
// is not the account's refuses everything and no share is written.
Reply createShares(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    Store &db = c.service.store();
    // Sharing names the account to others, so its address must be confirmed first.
    if (!db.value(QStringLiteral("SELECT email_verified FROM users WHERE id = ?"), {c.userId}).toBool())
        throw HttpError(403, QStringLiteral("email_unverified"),
                        QStringLiteral("Confirm your address first"));
    QStringList grantees = f.optTextList("grantee_user_ids", 100).value_or(QStringList());
    // Without this a buddy named twice would go through the loop below twice.
    grantees.removeDuplicates();
    if (grantees.isEmpty()) f.refuse("grantee_user_ids", "is required");
    for (const QString &grantee : grantees)
        if (!linkedAccounts(c.service, c.userId, grantee))
            throw HttpError(422, QStringLiteral("grantee_user_ids"),
                            QStringLiteral("Only linked buddies can be given a share"));
    QStringList dives = f.optTextList("dive_ids", 5000).value_or(QStringList());
    // The flag replaces the listed dive_ids rather than adding to them, and the limit of 5000 does
    // not apply to what it selects.
    if (f.optFlag("all_dives").value_or(false)) {
        dives.clear();
        for (const Row &r : db.rows(QStringLiteral("SELECT id FROM dives WHERE user_id = ?"), {c.userId}))
            dives << r[0].toString();
    }
    const QStringList sites = f.optTextList("site_ids", 1000).value_or(QStringList());
    for (const QString &dive : dives)
        requireOwn(c.service, "dives", dive, c.userId);
    for (const QString &site : sites)
        requireOwn(c.service, "sites", site, c.userId);
    int granted = 0;
    // The answer's count adds up rows really inserted. With two buddies and three dives, one of
    // which the first buddy already had, granted becomes 2 + 3 = 5.
    db.write([&] {
        const qint64 now = Service::now();
        const QString owner = personName(c.service, c.userId);
        for (const QString &grantee : grantees) {
            // Holds the dives that are new to this grantee. An insert that is ignored reports no
            // row, so sharing the same dive again raises no second notice.
            QStringList newDives;
            for (const QString &dive : dives)
                if (db.exec(QStringLiteral("INSERT OR IGNORE INTO shares (owner_id, grantee_id, kind,"
                                           " target_id, created_at) VALUES (?, ?, 'dive', ?, ?)"),
                            {c.userId, grantee, dive, now}) > 0)
                    newDives << dive;
            granted += int(newDives.size());
            // One notice per share: a single dive is named, several are found by their owner.
            if (!newDives.isEmpty()) {
                Json payload = {{"peer_name", owner.toStdString()}, {"peer_user_id", c.userId.toStdString()}};
                // The dive's id goes along when there is exactly one new dive; with more, the
                // payload names just the owner.
                if (newDives.size() == 1) payload["dive_id"] = newDives.first().toStdString();
                raiseNotice(c.service, grantee, QStringLiteral("dive_share"),
                            newDives.size() == 1 ? NoticeWords::DiveShared : NoticeWords::DivesShared, owner,
                            QString(), payload, newDives.size());
            }
            // Sites add to the count but raise no notice here.
            for (const QString &site : sites)
                granted += db.exec(QStringLiteral("INSERT OR IGNORE INTO shares (owner_id, grantee_id, kind,"
                                                  " target_id, created_at) VALUES (?, ?, 'site', ?, ?)"),
                                   {c.userId, grantee, site, now});
        }
    });
    return Reply::json(200, withUnlocks(c.service, c.userId, Json{{"granted", granted}}));
}

// Serves both delete routes: kind is the value stored in shares, table is where ownership is
// checked, and param is the name of the path part that holds the id. They must agree with each
// other and with the route's pattern.
Reply revokeShare(Call &c, const char *kind, const char *table, const char *param) {
    const QString target = c.param(param);
    requireOwn(c.service, table, target, c.userId);
    // Zero deleted rows means this viewer had no such share, and the answer is then the same
    // not-found as for a missing target.
    if (c.service.store().exec(QStringLiteral("DELETE FROM shares WHERE owner_id = ? AND grantee_id = ?"
                                              " AND kind = ? AND target_id = ?"),
                               {c.userId, c.param("viewer"), QString::fromLatin1(kind), target}) == 0)
        notFound();
    return Reply::empty(204);
}

} // namespace

void addShareRoutes(Router &r) {
    r.add("GET", QStringLiteral("/shares"), listShares);
    r.add("POST", QStringLiteral("/shares"), createShares, {true, 1024 * 1024});
    r.add("DELETE", QStringLiteral("/shares/dives/{dive}/{viewer}"),
          [](Call &c) { return revokeShare(c, "dive", "dives", "dive"); });
    r.add("DELETE", QStringLiteral("/shares/sites/{site}/{viewer}"),
          [](Call &c) { return revokeShare(c, "site", "sites", "site"); });
}

} // namespace localservice
