#include "api/records/siterecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

#include <cmath>

namespace {

struct CatalogScale {
    const char *scale; // the key of the scale's labels
    const char *key;   // the JSON key
    std::optional<qint64> SiteCatalog::*member;
};

// In the order the site page shows the chips.
constexpr CatalogScale catalogScales[] = {
    {"avg_depth_class", "typical_depth_class", &SiteCatalog::typicalDepthClass},
    {"max_depth_class", "typical_max_depth_class", &SiteCatalog::typicalMaxDepthClass},
    {"visibility", "typical_visibility", &SiteCatalog::typicalVisibility},
    {"current", "typical_current", &SiteCatalog::typicalCurrent},
    {"experience", "experience", &SiteCatalog::experience},
    {"danger", "danger", &SiteCatalog::danger},
    {"biology", "biology", &SiteCatalog::biology},
    {"access_ease", "access_ease", &SiteCatalog::accessEase},
    {"access_time", "access_time", &SiteCatalog::accessTime},
    {"week_freq", "week_freq", &SiteCatalog::weekFreq},
    {"weekend_freq", "weekend_freq", &SiteCatalog::weekendFreq},
};

// Words of OpenDiveMap labelled by the copy key of the same name.
const QStringList &odmCopyWords() {
    using l10n::copyKey;
    static const QStringList words{copyKey("ocean"),  copyKey("lake"),  copyKey("river"),  copyKey("spring"),
                                   copyKey("quarry"), copyKey("fjord"), copyKey("pool"),   copyKey("shore"),
                                   copyKey("boat"),   copyKey("other"), copyKey("reef"),   copyKey("wall"),
                                   copyKey("wreck"),  copyKey("cave"),  copyKey("channel")};
    return words;
}

// The label of an OpenDiveMap word; a word nobody knows is shown as it is.
QString odmLabel(const QString &word) {
    if (odmCopyWords().contains(word)) return UiCopy::t(word);
    static const QList<QPair<QString, QString>> copyKeys{{"artificial_reef", l10n::copyKey("artificialReef")},
                                                         {"open_water", l10n::copyKey("openWater")}};
    for (const auto &[w, key] : copyKeys)
        if (w == word) return UiCopy::t(key);
    // These have no text of their own in the copy table.
    static const QList<QPair<QString, QString>> fixed{{"pinnacle", "Pinnacle"},
                                                      {"cavern", "Cavern"},
                                                      {"blue_hole", "Blue hole"},
                                                      {"muck", "Muck"},
                                                      {"kelp_forest", "Kelp"}};
    for (const auto &[w, text] : fixed)
        if (w == word) return text;
    return word;
}

} // namespace

SitePlace SitePlace::fromJson(const Json &json) {
    JsonFields f(json, "SitePlace");
    SitePlace p;
    p.id = f.requiredText("id");
    p.name = f.requiredText("name");
    f.texts(p, {{"country_code", &SitePlace::countryCode},
                {"region", &SitePlace::region},
                {"water_type", &SitePlace::waterType},
                {"altitude_class", &SitePlace::altitudeClass}});
    p.latitude = f.number("latitude");
    p.longitude = f.number("longitude");
    return p;
}

SiteCopiedFrom SiteCopiedFrom::fromJson(const Json &json) {
    JsonFields f(json, "SiteCopiedFrom");
    SiteCopiedFrom c;
    c.kind = f.textOr("kind", c.kind);
    c.siteId = f.text("site_id");
    c.ownerName = f.trimmed("owner_name");
    c.name = f.trimmed("name");
    c.precise = f.flag("precise", true);
    c.at = f.lenientInstant("at");
    return c;
}

Json SiteCopiedFrom::toJson() const {
    Json out = {{"kind", kind.toStdString()}};
    json::putIf(out, "site_id", siteId);
    json::putIf(out, "owner_name", ownerName);
    json::putIf(out, "name", name);
    out["precise"] = precise;
    json::putIf(out, "at", at);
    return out;
}

SiteCountry SiteCountry::fromJson(const Json &json) {
    JsonFields f(json, "SiteCountry");
    SiteCountry c;
    c.code = f.requiredText("code");
    c.name = f.requiredText("name");
    f.texts(c, {{"flag_emoji", &SiteCountry::flagEmoji},
                {"flag_png", &SiteCountry::flagPng},
                {"capital", &SiteCountry::capital}});
    c.currencies = f.textList("currencies");
    c.languages = f.textList("languages");
    c.callingCode = f.text("calling_code");
    c.timezones = f.textList("timezones");
    c.region = f.text("region");
    f.checkText("source");
    return c;
}

SiteCatalog SiteCatalog::fromJson(const Json &json) {
    JsonFields f(json, "SiteCatalog");
    SiteCatalog c;
    c.source = f.textOr("source", c.source);
    f.checkInteger("rating_10");
    c.notes = f.text("notes");
    f.checkText("alt_name");
    c.coordsUncertain = f.flag("coords_uncertain", false);
    for (const auto &scale : catalogScales)
        c.*scale.member = f.integer(scale.key);
    c.environment = f.text("environment");
    c.entry = f.text("entry");
    for (const QString &word : f.stringsOnly("topologies"))
        if (!word.isEmpty()) c.topologies << word;
    c.seaName = f.text("sea_name");
    c.attribution = f.text("attribution");
    c.maxDepthM = f.number("max_depth_m");
    return c;
}

QList<QPair<QString, qint64>> SiteCatalog::chips() const {
    QList<QPair<QString, qint64>> out;
    for (const auto &scale : catalogScales)
        if (const auto &value = this->*scale.member)
            out.push_back({QString::fromLatin1(scale.scale), *value});
    return out;
}

QStringList SiteCatalog::odmFactChips() const {
    QStringList out;
    if (source != QLatin1String("opendivemap")) return out;
    if (environment) out << odmLabel(*environment);
    if (entry) out << odmLabel(*entry);
    for (const QString &word : topologies)
        out << odmLabel(word);
    // The catalogue's depth is shown in metres whatever the user's units.
    if (maxDepthM) out << QStringLiteral("Max. %1 m").arg(qint64(std::round(*maxDepthM)));
    const QString sea = seaName.value_or(QString()).trimmed();
    if (!sea.isEmpty()) out << sea;
    return out;
}

SiteAbout SiteAbout::fromJson(const Json &json) {
    JsonFields f(json, "SiteAbout");
    SiteAbout a{f.requiredText("title"), f.requiredText("extract"), f.text("url")};
    f.checkText("source");
    return a;
}

SiteShare SiteShare::fromJson(const Json &json) {
    JsonFields f(json, "SiteShare");
    (void)f.requiredText("owner_id");
    SiteShare s{f.requiredText("display_name"), f.integerOr("dive_count", 0), f.instant("last_started_at"),
                f.number("last_max_depth_m")};
    f.checkInteger("last_duration_s");
    return s;
}

SiteDetail SiteDetail::fromJson(const Json &json) {
    JsonFields f(json, "SiteDetail");
    SiteDetail s;
    static_cast<SitePlace &>(s) = SitePlace::fromJson(json);
    s.precise = f.flag("precise", true);
    s.source = f.textOr("source", s.source);
    s.serviceCanEdit = f.optionalFlag("can_edit");
    s.ownerName = f.trimmed("owner_name");
    s.copiedFrom = f.record<SiteCopiedFrom>("copied_from");
    s.canSuggestChange = f.flag("can_suggest_change", false);
    s.suggestChangePending = f.flag("suggest_change_pending", false);
    s.externalSource = f.text("external_source");
    s.ownDiveCount = f.integerOr("own_dive_count", 0);
    f.numbers(s, {{"depth_min_m", &SiteDetail::depthMinM},
                  {"depth_max_m", &SiteDetail::depthMaxM},
                  {"depth_mean_m", &SiteDetail::depthMeanM},
                  {"visibility_mean_m", &SiteDetail::visibilityMeanM}});
    s.currentTypical = f.integer("current_typical");
    s.heroUrl = f.text("hero_url");
    f.forEachObject("gallery", [&](const Json &photo) {
        if (const auto url = JsonFields(photo, "SiteDetail gallery").textOnly("url")) s.gallery << *url;
    });
    s.shares = f.recordsEach<SiteShare>("shares");
    s.conditions = f.record<SiteConditions>("conditions");
    s.about = f.record<SiteAbout>("about");
    s.catalog = f.record<SiteCatalog>("catalog");
    s.country = f.record<SiteCountry>("country");
    return s;
}

UserSite UserSite::fromJson(const Json &json) {
    JsonFields f(json, "UserSite");
    UserSite s;
    static_cast<SitePlace &>(s) = SitePlace::fromJson(json);
    s.copiedFrom = f.record<SiteCopiedFrom>("copied_from");
    s.diveCount = f.integerOr("dive_count", 0);
    s.lastDivedAt = f.instant("last_dived_at");
    s.createdAt = f.instant("created_at");
    s.catalogSuggestStatus = f.text("catalog_suggest_status");
    s.photoUrl = f.text("photo_url");
    return s;
}

Json UserSite::toJson() const {
    Json out = {{"id", id.toStdString()}, {"name", name.toStdString()}};
    json::putIf(out, "country_code", countryCode);
    json::putIf(out, "region", region);
    json::putIf(out, "water_type", waterType);
    json::putIf(out, "altitude_class", altitudeClass);
    json::putIf(out, "latitude", latitude);
    json::putIf(out, "longitude", longitude);
    out["dive_count"] = diveCount;
    json::putIf(out, "last_dived_at", lastDivedAt);
    json::putIf(out, "created_at", createdAt);
    json::putIf(out, "catalog_suggest_status", catalogSuggestStatus);
    json::putIf(out, "photo_url", photoUrl);
    if (copiedFrom) out["copied_from"] = copiedFrom->toJson();
    return out;
}

bool UserSite::catalogSuggestLocked() const {
    return catalogSuggestStatus == QLatin1String("pending") ||
           catalogSuggestStatus == QLatin1String("approved");
}

bool UserSite::isReadyForCatalog() const {
    auto filled = [](const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); };
    return !name.trimmed().isEmpty() && filled(countryCode).size() == 2 && !filled(region).isEmpty() &&
           !filled(waterType).isEmpty() && latitude && longitude;
}

SiteDeletePreview SiteDeletePreview::fromJson(const Json &json) {
    JsonFields f(json, "SiteDeletePreview");
    SiteDeletePreview p;
    f.forEachObject("items", [&](const Json &o) {
        JsonFields dive(o, "SiteDeletePreview dive");
        DiveListItem row;
        row.id = dive.requiredText("id");
        row.startedAt = dive.requiredInstant("started_at");
        row.number = dive.integer("number");
        p.dives.push_back(row);
    });
    p.otherUsersDiveCount = f.integerOr("other_users_dive_count", 0);
    f.checkInteger("other_users_count");
    return p;
}

SiteCatalogSuggestion SiteCatalogSuggestion::fromJson(const Json &json) {
    JsonFields f(json, "SiteCatalogSuggestion");
    return {f.requiredText("id"), f.text("status"), f.text("site_id"), f.text("name"),
            f.text("catalog_site_id")};
}

SiteCopyResult SiteCopyResult::fromJson(const Json &json) {
    JsonFields f(json, "SiteCopyResult");
    const SitePlace place = SitePlace::fromJson(json);
    SiteCopyResult r;
    r.site.id = place.id;
    r.site.name = place.name;
    r.site.source = f.textOr("source", QStringLiteral("own"));
    r.site.latitude = place.latitude;
    r.site.longitude = place.longitude;
    r.site.countryCode = place.countryCode;
    r.site.region = place.region;
    r.site.waterType = place.waterType;
    r.site.altitudeClass = place.altitudeClass;
    r.movedDives = f.integerOr("moved_dives", 0);
    return r;
}
