// The account's milestones, reached or not, worked out from its logbook: dive counts,
// sites, countries, a first site on the globe, a linked buddy, a photo, a share and an import.
// One reached is kept with its moment; a write asks only after those not reached yet.
#include "milestones.h"

#include "fields.h"
#include "router.h"
#include "service.h"

#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// A milestone: whether the account has reached it, asked cheaply on every write, and the
// moment it did, worked out once when it first has.
struct Milestone {
    const char *code;
    QString reachedSql; // one row when reached, from binds of the account's id
    QString momentSql;  // the moment, from binds of the account's id
    int binds;
};

QString nth(const QString &moments, int n) {
    return QStringLiteral("SELECT t FROM (%1) ORDER BY t LIMIT 1 OFFSET %2").arg(moments).arg(n - 1);
}

// The account's sites it dived at, found from its sites: an index look-up each, however
// many dives the logbook holds.
const QString divedSites = QStringLiteral(
    "FROM sites s WHERE s.user_id = ? AND EXISTS (SELECT 1 FROM dives d WHERE d.user_id = s.user_id"
    " AND d.site_id = s.id)");

QString atLeast(const QString &rows, int n) {
    return QStringLiteral("SELECT 1 WHERE (SELECT COUNT(*) FROM (%1 LIMIT %2)) >= %2").arg(rows).arg(n);
}

const QList<Milestone> &milestones() {
    static const QString dives = QStringLiteral("SELECT created_at AS t FROM dives WHERE user_id = ?");
    static const QString sites = QStringLiteral(
        "SELECT MIN(created_at) AS t FROM dives WHERE user_id = ? AND site_id IS NOT NULL GROUP BY site_id");
    static const QString countries = QStringLiteral(
        "SELECT MIN(d.created_at) AS t FROM dives d JOIN sites s ON s.id = d.site_id AND s.user_id = d.user_id"
        " WHERE d.user_id = ? AND COALESCE(s.country_code, '') <> '' GROUP BY UPPER(s.country_code)");
    static const QString siteRows = QStringLiteral("SELECT 1 ") + divedSites;
    static const QString countryRows = QStringLiteral("SELECT DISTINCT UPPER(s.country_code) ") + divedSites +
                                       QStringLiteral(" AND COALESCE(s.country_code, '') <> ''");
    const auto diveCount = [](int n) {
        return QStringLiteral("SELECT 1 FROM users WHERE id = ? AND dive_count >= %1").arg(n);
    };
    const auto once = [](const QString &moment) {
        return QStringLiteral("SELECT 1 WHERE (%1) IS NOT NULL").arg(moment);
    };
    static const QString globePin = QStringLiteral(
        "SELECT MIN(d.created_at) FROM dives d JOIN sites s ON s.id = d.site_id AND s.user_id = d.user_id"
        " WHERE d.user_id = ? AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL");
    static const QString buddy = QStringLiteral("SELECT MIN(created_at) FROM buddy_links WHERE status = "
                                                "'accepted' AND (from_user = ? OR to_user = ?)");
    static const QString photo =
        QStringLiteral("SELECT MIN(l.created_at) FROM media_links l JOIN media m ON m.id = l.media_id"
                       " WHERE m.user_id = ? AND l.entity_type = 'dive' AND m.content_type LIKE 'image/%'");
    static const QString share =
        QStringLiteral("SELECT MIN(created_at) FROM shares WHERE owner_id = ? AND kind = 'dive'");
    static const QString import =
        QStringLiteral("SELECT MIN(t) FROM (SELECT created_at AS t FROM import_jobs WHERE user_id = ?"
                       " AND json_extract(stats, '$.dives_created') > 0 UNION ALL SELECT i.created_at"
                       " FROM dive_imports i JOIN dives d ON d.id = i.dive_id WHERE d.user_id = ?)");
    static const QList<Milestone> list{
        {"dives_1", diveCount(1), nth(dives, 1), 1},
        {"dives_5", diveCount(5), nth(dives, 5), 1},
        {"dives_10", diveCount(10), nth(dives, 10), 1},
        {"dives_25", diveCount(25), nth(dives, 25), 1},
        {"dives_50", diveCount(50), nth(dives, 50), 1},
        {"dives_100", diveCount(100), nth(dives, 100), 1},
        {"sites_5", atLeast(siteRows, 5), nth(sites, 5), 1},
        {"sites_10", atLeast(siteRows, 10), nth(sites, 10), 1},
        {"sites_25", atLeast(siteRows, 25), nth(sites, 25), 1},
        {"countries_1", atLeast(countryRows, 1), nth(countries, 1), 1},
        {"countries_5", atLeast(countryRows, 5), nth(countries, 5), 1},
        {"globe_pin_1",
         atLeast(siteRows + QStringLiteral(" AND s.latitude IS NOT NULL AND s.longitude IS NOT NULL"), 1),
         globePin, 1},
        {"buddy_1", once(buddy), buddy, 2},
        {"photo_1", once(photo), photo, 1},
        {"share_1", once(share), share, 1},
        {"import_1", once(import), import, 2},
    };
    return list;
}

struct Reached {
    QString code;
    std::optional<qint64> at;
};

QVariantList accountBinds(const QString &userId, int count) {
    QVariantList binds;
    for (int i = 0; i < count; ++i)
        binds << userId;
    return binds;
}

bool inScope(const QString &code, MilestoneScope scope) {
    switch (scope) {
    case MilestoneScope::any:
        return true;
    case MilestoneScope::dive:
        return code.startsWith(QLatin1String("dives_"));
    case MilestoneScope::diveAtSite:
        return code.startsWith(QLatin1String("dives_")) || code.startsWith(QLatin1String("sites_")) ||
               code.startsWith(QLatin1String("countries_")) || code == QLatin1String("globe_pin_1");
    }
    return true;
}

// Every milestone with the moment it was first reached. What was reached once stays so,
// whatever the logbook lost since; what was not is asked again when the write could have
// reached it, and kept once it is. Inside the caller's transaction when there is one.
QList<Reached> reached(Service &s, const QString &userId, MilestoneScope scope = MilestoneScope::any) {
    Store &db = s.store();
    QList<Reached> out;
    db.write([&] {
        QHash<QString, qint64> kept;
        for (const Row &r :
             db.rows(QStringLiteral("SELECT code, unlocked_at FROM milestone_unlocks WHERE user_id = ?"),
                     {userId}))
            kept.insert(r[0].toString(), r[1].toLongLong());
        // The dive counts come in rising order: below one, the logbook is below the next too.
        bool countShort = false;
        for (const Milestone &m : milestones()) {
            const QString code = QString::fromLatin1(m.code);
            if (const auto it = kept.constFind(code); it != kept.constEnd()) {
                out.append({code, *it});
                continue;
            }
            const bool count = code.startsWith(QLatin1String("dives_"));
            const QVariantList binds = accountBinds(userId, m.binds);
            std::optional<qint64> at;
            const bool asked = inScope(code, scope) && !(count && countShort);
            if (asked && !db.row(m.reachedSql, binds)) {
                countShort = countShort || count;
            } else if (asked) {
                const QVariant moment = db.value(m.momentSql, binds);
                at = moment.isValid() && !moment.isNull() ? moment.toLongLong() : Service::now();
                db.exec(QStringLiteral(
                            "INSERT INTO milestone_unlocks (user_id, code, unlocked_at) VALUES (?, ?, ?)"),
                        {userId, code, *at});
            }
            out.append({code, at});
        }
    });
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

Json newlyUnlocked(Service &service, const QString &userId, MilestoneScope scope) {
    Store &db = service.store();
    Json fresh = Json::array();
    db.write([&] {
        const QList<Reached> all = reached(service, userId, scope);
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

Json withUnlocks(Service &service, const QString &userId, Json answer, MilestoneScope scope) {
    Json fresh = newlyUnlocked(service, userId, scope);
    if (!fresh.empty() && answer.is_object()) answer["newly_unlocked"] = std::move(fresh);
    return answer;
}

void addMilestoneRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/milestones"), listMilestones);
}

} // namespace localservice
