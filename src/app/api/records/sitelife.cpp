#include "api/records/sitelife.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

namespace {

// The taxon and its score share one object.
QList<SiteLifeItem> lifeItems(const JsonFields &life, const char *key) {
    QList<SiteLifeItem> out;
    life.forEachObject(key, [&](const Json &o) {
        TaxonHit taxon = TaxonHit::fromJson(o);
        out.push_back({std::move(taxon), JsonFields(o, "SiteLifeItem").integerOr("score", 0)});
    });
    return out;
}

} // namespace

SiteLife SiteLife::fromJson(const Json &json) {
    JsonFields f(json, "SiteLife");
    SiteLife life{lifeItems(f, "animals"), lifeItems(f, "plants")};
    f.checkText("source");
    f.checkInteger("radius_km");
    return life;
}
