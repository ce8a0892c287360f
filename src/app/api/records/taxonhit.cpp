/*
 * Reads a taxon from the service's JSON and makes the texts shown for its name and its kingdom.
 */
#include "api/records/taxonhit.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

TaxonHit TaxonHit::fromJson(const Json &json) {
    JsonFields f(json, "TaxonHit");
    TaxonHit t;
    t.id = f.requiredText("id");
    t.scientificName = f.requiredText("scientific_name");
    t.vernacularNl = f.text("vernacular_nl");
    t.vernacularEn = f.text("vernacular_en");
    // The same fallback as the field's default in the header; keep the two alike.
    t.kingdom = f.textOr("kingdom", QStringLiteral("animalia"));
    t.wormsAphiaId = f.integer("worms_aphia_id");
    t.thumbnailUrl = f.text("thumbnail_url");
    t.aboutTitle = f.text("about_title");
    t.aboutExtract = f.text("about_extract");
    t.aboutUrl = f.text("about_url");
    f.checkText("about_source");
    return t;
}

QString TaxonHit::label() const {
    const std::optional<QString> &common = vernacularNl ? vernacularNl : vernacularEn;
    // An empty Dutch name hides an English one: "" with "Clownfish" gives just the scientific
    // name.
    if (!common || common->isEmpty()) return scientificName;
    return *common + QStringLiteral(" · ") + scientificName;
}

QString TaxonHit::kingdomLabel() const {
    if (kingdom == QLatin1String("plantae")) return UiCopy::t(QStringLiteral("kingdomPlant"));
    if (kingdom == QLatin1String("algae")) return UiCopy::t(QStringLiteral("kingdomAlgae"));
    // Any kingdom other than the two above, known or not, gets the animal label.
    return UiCopy::t(QStringLiteral("kingdomAnimal"));
}
