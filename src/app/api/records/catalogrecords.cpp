#include "api/records/catalogrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

namespace {

template <typename T> void keep(T &field, const std::optional<T> &change) {
    if (change) field = *change;
}

} // namespace

CatalogGroup CatalogGroup::fromJson(const Json &json, const QString &kind) {
    JsonFields f(json, "CatalogGroup");
    CatalogGroup g;
    g.id = f.requiredText("id");
    g.name = f.textOr("name", {});
    g.kind = kind;
    g.locked = f.flag("locked", false);
    g.printable = f.flag("printable", true);
    g.displayed = f.flag("displayed", true);
    g.calcStats = f.flag("calc_stats", true);
    g.diveCount = f.integerOr("dive_count", 0);
    g.diveIds = f.idList("dive_ids");
    g.startedOn = f.lenientInstant("started_on");
    g.endedOn = f.lenientInstant("ended_on");
    g.shared = f.flag("shared", false);
    return g;
}

CatalogGroup CatalogGroup::copyWith(const Changes &c) const {
    CatalogGroup g = *this;
    keep(g.name, c.name);
    keep(g.locked, c.locked);
    keep(g.printable, c.printable);
    keep(g.displayed, c.displayed);
    keep(g.calcStats, c.calcStats);
    if (c.startedOn) g.startedOn = c.startedOn;
    if (c.endedOn) g.endedOn = c.endedOn;
    keep(g.shared, c.shared);
    return g;
}

CategoryConvertResult CategoryConvertResult::fromJson(const Json &json) {
    JsonFields f(json, "CategoryConvertResult");
    // An absent trip reads as an empty object, which fails for its missing id.
    const Json *trip = f.requiredObjectOrNull("trip");
    CategoryConvertResult r{CatalogGroup::fromJson(trip ? *trip : Json::object(), QStringLiteral("trip")),
                            f.integerOr("converted", 0), f.integerOr("skipped", 0)};
    f.checkText("category_id");
    f.checkText("category_name");
    f.checkFlag("clear_category");
    return r;
}
