#include "api/records/lifecollection.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

LifeCollectionTaxon LifeCollectionTaxon::fromJson(const Json &json) {
    JsonFields f(json, "LifeCollectionTaxon");
    LifeCollectionTaxon t{TaxonHit::fromJson(json), f.integerOr("dive_count", 0)};
    f.checkInteger("sighting_count");
    (void)f.instant("first_seen_at");
    (void)f.instant("last_seen_at");
    return t;
}

LifeCollectionSite LifeCollectionSite::fromJson(const Json &json) {
    JsonFields f(json, "LifeCollectionSite");
    LifeCollectionSite s;
    s.siteId = f.requiredText("site_id");
    s.siteName = f.textOr("site_name", {});
    s.countryCode = f.text("country_code");
    s.region = f.text("region");
    s.seen = f.records<TaxonHit>("seen");
    s.missing = f.records<TaxonHit>("missing");
    f.checkInteger("dive_count");
    return s;
}

LifeCollectionCompare LifeCollectionCompare::fromJson(const Json &json) {
    JsonFields f(json, "LifeCollectionCompare");
    (void)f.requiredText("user_id");
    LifeCollectionCompare c;
    c.displayName = f.textOr("display_name", UiCopy::t(QStringLiteral("buddy")));
    (void)f.records<TaxonHit>("seen");
    c.overlap = f.records<TaxonHit>("overlap");
    c.onlyMine = f.records<TaxonHit>("only_mine");
    c.onlyBuddy = f.records<TaxonHit>("only_buddy");
    return c;
}

LifeCollection LifeCollection::fromJson(const Json &json) {
    JsonFields f(json, "LifeCollection");
    LifeCollection c;
    c.seen = f.records<LifeCollectionTaxon>("seen");
    c.bySite = f.records<LifeCollectionSite>("by_site");
    c.compare = f.record<LifeCollectionCompare>("compare");
    // The regions are not shown, but a mistyped one still refuses the collection.
    f.forEachObject("by_region", [](const Json &o) {
        JsonFields region(o, "LifeCollection region");
        region.checkText("country_code");
        region.checkText("region");
        (void)region.records<TaxonHit>("seen");
        region.checkInteger("site_count");
        region.checkInteger("dive_count");
    });
    return c;
}
