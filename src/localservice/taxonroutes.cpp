// The species search: taxa whose scientific or common names contain the query.
#include "router.h"
#include "service.h"
#include "store.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The query as a LIKE pattern that matches its characters literally.
QString likeContaining(const QString &text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Reply searchTaxa(Call &c) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed().left(100);
    bool ok = false;
    const int limit = std::clamp(c.request.queryValue(QStringLiteral("limit")).toInt(&ok), 1, 50);
    Json items = Json::array();
    if (q.size() >= 2) {
        const QString pattern = likeContaining(q);
        const QList<Row> rows = c.service.store().rows(
            QStringLiteral("SELECT id, scientific_name, vernacular_en, vernacular_nl, kingdom, worms_aphia_id"
                           " FROM taxa WHERE scientific_name LIKE ? ESCAPE '\\'"
                           " OR vernacular_en LIKE ? ESCAPE '\\' OR vernacular_nl LIKE ? ESCAPE '\\'"
                           " ORDER BY scientific_name LIMIT ?"),
            {pattern, pattern, pattern, ok ? limit : 12});
        for (const Row &r : rows) {
            Json t = {{"id", r[0].toString().toStdString()},
                      {"scientific_name", r[1].toString().toStdString()},
                      {"kingdom", r[4].toString().toStdString()}};
            if (!r[2].isNull()) t["vernacular_en"] = r[2].toString().toStdString();
            if (!r[3].isNull()) t["vernacular_nl"] = r[3].toString().toStdString();
            if (!r[5].isNull()) t["worms_aphia_id"] = r[5].toLongLong();
            items.push_back(std::move(t));
        }
    }
    return Reply::json(200, Json{{"items", items}});
}

} // namespace

void addTaxonRoutes(Router &r) {
    r.add("GET", QStringLiteral("/taxa"), searchTaxa);
}

} // namespace localservice
