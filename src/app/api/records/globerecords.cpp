#include "api/records/globerecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

namespace {

GeoPosition requiredPosition(const JsonFields &f) {
    return {f.requiredNumber("lat"), f.requiredNumber("lon")};
}

} // namespace

GlobeMarker GlobeMarker::fromJson(const Json &json) {
    JsonFields f(json, "GlobeMarker");
    GlobeMarker m;
    m.siteId = f.requiredText("site_id");
    m.layer = f.requiredText("layer");
    m.position = requiredPosition(f);
    m.label = f.requiredText("label");
    m.diveCount = f.integerOr("dive_count", 0);
    m.photoUrl = f.text("photo_url");
    m.clustered = f.integerOr("clustered", 1);
    m.clusterId = f.text("cluster_id");
    m.clusterLevel = f.integer("cluster_level");
    m.parentId = f.text("parent_id");
    m.lastDiveAt = f.instant("last_dive_at");
    m.countryCode = f.text("country_code");
    m.region = f.text("region");
    m.externalSource = f.text("external_source");
    if (!m.externalSource) m.externalSource = f.text("source");
    m.buddyName = f.text("buddy_name");
    return m;
}

QString GlobeMarker::sourceLabel() const {
    if (layer == QLatin1String("own")) return UiCopy::t(QStringLiteral("ownLogbook"));
    if (layer == QLatin1String("other")) {
        const QString name = buddyName.value_or(QString()).trimmed();
        if (name.isEmpty()) return UiCopy::t(QStringLiteral("buddy"));
        return UiCopy::t(QStringLiteral("buddyNamed"), {{QStringLiteral("name"), name}});
    }
    const QString source = externalSource.value_or(QString()).trimmed().toLower();
    if (source.isEmpty() || source == QLatin1String("catalog"))
        return UiCopy::t(QStringLiteral("catalogSource"));
    if (source == QLatin1String("marlofeen")) return UiCopy::t(QStringLiteral("sourceMarlofeen"));
    if (source == QLatin1String("opendivemap")) return UiCopy::t(QStringLiteral("sourceOdm"));
    if (source == QLatin1String("opendeepmap")) return UiCopy::t(QStringLiteral("sourceOdeep"));
    return UiCopy::t(QStringLiteral("sourceColonRaw"), {{QStringLiteral("source"), source}});
}

GlobePageResult GlobePageResult::fromJson(const Json &json) {
    JsonFields f(json, "GlobePageResult");
    if (!f.has("items")) f.fail("items", "is required");
    GlobePageResult page{f.recordsEach<GlobeMarker>("items"), f.textList("skipped_layers")};
    f.checkFlag("truncated");
    return page;
}

GlobeTempCell GlobeTempCell::fromJson(const Json &json) {
    JsonFields f(json, "GlobeTempCell");
    GlobeTempCell c;
    c.lat = f.requiredNumber("lat");
    c.lon = f.requiredNumber("lon");
    c.celsius = f.requiredNumber("celsius");
    c.mode = f.textOr("mode", c.mode);
    f.checkText("source");
    c.kind = f.textOr("kind", c.kind);
    c.diveCount = f.integerOr("dive_count", 0);
    c.depth = f.textOr("depth", c.depth);
    (void)f.instant("observed_at");
    return c;
}

GlobeSearchHit GlobeSearchHit::fromJson(const Json &json) {
    JsonFields f(json, "GlobeSearchHit");
    GlobeSearchHit h;
    h.kind = f.textOr("kind", h.kind);
    h.placeKind = f.text("place_kind");
    h.siteId = f.text("site_id");
    h.layer = f.text("layer");
    h.label = f.textOr("label", {});
    h.subtitle = f.text("subtitle");
    h.position = requiredPosition(f);
    h.bbox = f.textOr("bbox", {});
    h.countryCode = f.text("country_code");
    h.region = f.text("region");
    h.siteCount = f.integerOr("site_count", 0);
    h.diveCount = f.integerOr("dive_count", 0);
    f.texts(h, {{"photo_url", &GlobeSearchHit::photoUrl},
                {"buddy_name", &GlobeSearchHit::buddyName},
                {"external_source", &GlobeSearchHit::externalSource},
                {"section", &GlobeSearchHit::section}});
    // A place lists the sites inside it; those are site hits whatever kind they carry.
    f.forEachObject("preview", [&](const Json &element) {
        Json site = element;
        site["kind"] = "site";
        h.preview.push_back(fromJson(site));
    });
    h.catalog = f.flag("catalog", false);
    f.checkText("own_site_id");
    h.nearbyKm = f.truncated("nearby_km");
    return h;
}

GlobeMarker GlobeSearchHit::asMarker() const {
    GlobeMarker m;
    m.siteId =
        siteId ? *siteId : QStringLiteral("place:") + placeKind.value_or(kind) + QLatin1Char(':') + label;
    m.layer = layer.value_or(QStringLiteral("external"));
    m.position = position;
    m.label = label;
    m.diveCount = diveCount;
    m.photoUrl = photoUrl;
    m.countryCode = countryCode;
    m.region = region;
    m.externalSource = externalSource;
    m.buddyName = buddyName;
    return m;
}

GlobeSearchResult GlobeSearchResult::fromJson(const Json &json) {
    JsonFields f(json, "GlobeSearchResult");
    GlobeSearchResult result{f.records<GlobeSearchHit>("items")};
    f.checkText("query");
    return result;
}

GlobeAccountPrefs GlobeAccountPrefs::fromJson(const Json &json) {
    GlobeAccountPrefs prefs;
    if (!json.is_object()) return prefs;
    JsonFields f(json, "GlobeAccountPrefs");
    if (const Json *layers = f.find("layers"); layers && layers->is_array())
        prefs.layers = f.stringsOnly("layers");
    if (const Json *horizon = f.find("horizon"); horizon && horizon->is_boolean())
        prefs.horizon = horizon->get<bool>();
    return prefs;
}

QList<NamedEntity> singleSiteEntities(const QList<GlobeMarker> &markers) {
    QList<NamedEntity> out;
    for (const GlobeMarker &marker : markers) {
        if (marker.clustered > 1 || marker.siteId.isEmpty()) continue;
        NamedEntity entity;
        entity.id = marker.siteId;
        entity.name = marker.label;
        entity.source = marker.layer;
        entity.latitude = marker.position.latitude;
        entity.longitude = marker.position.longitude;
        entity.countryCode = marker.countryCode;
        entity.region = marker.region;
        out << entity;
    }
    return out;
}
