// The account's milestones, reached or not, worked out from its logbook: dive counts,
// sites, countries, a first site on the globe, a linked buddy, a photo, a share and an import.
#include "milestones.h"

#include "fields.h"
#include "router.h"
#include "service.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The moment the account reached each milestone, or none while it has not.
struct Milestone {
    const char *code;
    QString sql; // the moment, from binds of the account's id
    int binds;
};

QString nth(const QString &moments, int n) {
    return QStringLiteral("SELECT t FROM (%1) ORDER BY t LIMIT 1 OFFSET %2").arg(moments).arg(n - 1);
}

const QList<Milestone> &milestones() {
    static const QString dives = QStringLiteral("SELECT created_at AS t FROM dives WHERE user_id = ?");
    static const QString sites = QStringLiteral(
        "SELECT MIN(created_at) AS t FROM dives WHERE user_id = ? AND site_id IS NOT NULL GROUP BY site_id");
    static const QString countries = QStringLiteral(
        "SELECT MIN(d.created_at) AS t FROM dives d JOIN sites s ON s.id = d.site_id AND s.user_id = d.user_id"
        " WHERE d.user_id = ? AND COALESCE(s.country_code, '') <> '' GROUP BY UPPER(s.country_code)");
    static const QList<Milestone> list{
        {"dives_1", nth(dives, 1), 1},
        {"dives_5", nth(dives, 5), 1},
        {"dives_10", nth(dives, 10), 1},
        {"dives_25", nth(dives, 25), 1},
        {"dives_50", nth(dives, 50), 1},
        {"dives_100", nth(dives, 100), 1},
        {"sites_5", nth(sites, 5), 1},
        {"sites_10", nth(sites, 10), 1},
        {"sites_25", nth(sites, 25), 1},
        {"countries_1", nth(countries, 1), 1},
        {"countries_5", nth(countries, 5), 1},
        {"globe_pin_1",
         QStringLiteral("SELECT MIN(d.created_at) FROM dives d JOIN sites s ON s.id = d.site_id"
                        " AND s.user_id = d.user_id WHERE d.user_id = ? AND s.latitude IS NOT NULL"
                        " AND s.longitude IS NOT NULL"),
         1},
        {"buddy_1",
         QStringLiteral("SELECT MIN(created_at) FROM buddy_links WHERE status = 'accepted'"
                        " AND (from_user = ? OR to_user = ?)"),
         2},
        {"photo_1",
         QStringLiteral("SELECT MIN(l.created_at) FROM media_links l JOIN media m ON m.id = l.media_id"
                        " WHERE m.user_id = ? AND l.entity_type = 'dive' AND m.content_type LIKE 'image/%'"),
         1},
        {"share_1", QStringLiteral("SELECT MIN(created_at) FROM shares WHERE owner_id = ? AND kind = 'dive'"),
         1},
        {"import_1",
         QStringLiteral("SELECT MIN(t) FROM (SELECT created_at AS t FROM import_jobs WHERE user_id = ?"
                        " AND json_extract(stats, '$.dives_created') > 0 UNION ALL SELECT i.created_at"
                        " FROM dive_imports i JOIN dives d ON d.id = i.dive_id WHERE d.user_id = ?)"),
         2},
    };
    return list;
}

struct Reached {
    QString code;
    std::optional<qint64> at;
};

QList<Reached> reached(Service &s, const QString &userId) {
    QList<Reached> out;
    for (const Milestone &m : milestones()) {
        QVariantList binds;
        for (int i = 0; i < m.binds; ++i)
            binds << userId;
        const QVariant at = s.store().value(m.sql, binds);
        out.append({QString::fromLatin1(m.code),
                    at.isNull() || !at.isValid() ? std::nullopt : std::optional<qint64>(at.toLongLong())});
    }
    return out;
}

QString seenKey(const QString &userId) {
    return QStringLiteral("milestones_seen:") + userId;
}

Reply listMilestones(Call &c) {
    const QList<Reached> all = reached(c.service, c.userId);
    Json items = Json::array();
    for (const Reached &r : all) {
        Json item = {{"code", r.code.toStdString()}, {"unlocked", r.at.has_value()}};
        if (r.at) item["unlocked_at"] = instantJson(*r.at);
        items.push_back(std::move(item));
    }
    return Reply::json(200, Json{{"items", items}, {"newly_unlocked", newlyUnlocked(c.service, c.userId)}});
}

} // namespace

Json newlyUnlocked(Service &service, const QString &userId) {
    Store &db = service.store();
    Json fresh = Json::array();
    db.write([&] {
        const QList<Reached> all = reached(service, userId);
        const auto stored = db.row(QStringLiteral("SELECT value FROM service_state WHERE key = ?"),
                                   {seenKey(userId)});
        QSet<QString> known;
        if (stored) {
            const Json seen = Json::parse(stored->value(0).toString().toStdString(), nullptr, false);
            if (seen.is_array())
                for (const Json &code : seen)
                    if (code.is_string()) known.insert(QString::fromStdString(code.get<std::string>()));
        }
        Json list = Json::array();
        for (const Reached &r : all) {
            if (!r.at) continue;
            list.push_back(r.code.toStdString());
            if (!known.contains(r.code))
                fresh.push_back({{"code", r.code.toStdString()}, {"unlocked_at", instantJson(*r.at)}});
        }
        if (fresh.empty()) return;
        db.exec(QStringLiteral("INSERT OR REPLACE INTO service_state (key, value) VALUES (?, ?)"),
                {seenKey(userId), QString::fromStdString(list.dump())});
    });
    return fresh;
}

void markMilestonesTold(Service &service, const QString &userId) {
    (void)newlyUnlocked(service, userId);
}

Json withUnlocks(Service &service, const QString &userId, Json answer) {
    Json fresh = newlyUnlocked(service, userId);
    if (!fresh.empty() && answer.is_object()) answer["newly_unlocked"] = std::move(fresh);
    return answer;
}

void addMilestoneRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/milestones"), listMilestones);
}

} // namespace localservice
