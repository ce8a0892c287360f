#include "api/records/printrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

PrintOverlayReef PrintOverlayReef::fromJson(const Json *json) {
    PrintOverlayReef o;
    if (!json) return o;
    JsonFields f(*json, "PrintOverlayReef");
    o.accent = f.textOr("accent", o.accent);
    o.coverTitle = f.textOr("cover_title", o.coverTitle);
    o.coverSubtitle = f.textOr("cover_subtitle", o.coverSubtitle);
    o.density = f.textOr("density", o.density);
    o.photos = f.integerOr("photos", o.photos);
    o.showToc = f.flag("show_toc", o.showToc);
    o.showStats = f.flag("show_stats", o.showStats);
    o.showCoords = f.flag("show_coords", o.showCoords);
    o.includePrice = f.flag("include_price", o.includePrice);
    o.paper = f.textOr("paper", o.paper);
    o.mapStyle = f.textOr("map_style", o.mapStyle);
    return o;
}

Json PrintOverlayReef::toJson() const {
    return {{"accent", json::from(accent)},
            {"cover_title", json::from(coverTitle)},
            {"cover_subtitle", json::from(coverSubtitle)},
            {"density", json::from(density)},
            {"photos", photos},
            {"show_toc", showToc},
            {"show_stats", showStats},
            {"show_coords", showCoords},
            {"show_wordmark", "full"},
            {"include_price", includePrice},
            {"paper", json::from(paper)},
            {"map_style", json::from(mapStyle)}};
}

PrintOverlayNight PrintOverlayNight::fromJson(const Json *json) {
    PrintOverlayNight o;
    if (!json) return o;
    JsonFields f(*json, "PrintOverlayNight");
    o.accent = f.textOr("accent", o.accent);
    o.coverTitle = f.textOr("cover_title", o.coverTitle);
    o.coverSubtitle = f.textOr("cover_subtitle", o.coverSubtitle);
    o.density = f.textOr("density", o.density);
    o.photos = f.integerOr("photos", o.photos);
    o.showToc = f.flag("show_toc", o.showToc);
    o.showCoords = f.flag("show_coords", o.showCoords);
    o.gridOnCover = f.flag("grid_on_cover", o.gridOnCover);
    o.paperMode = f.textOr("paper_mode", o.paperMode);
    o.includePrice = f.flag("include_price", o.includePrice);
    o.paper = f.textOr("paper", o.paper);
    o.mapStyle = f.textOr("map_style", o.mapStyle);
    return o;
}

Json PrintOverlayNight::toJson() const {
    return {{"accent", json::from(accent)},
            {"cover_title", json::from(coverTitle)},
            {"cover_subtitle", json::from(coverSubtitle)},
            {"density", json::from(density)},
            {"photos", photos},
            {"show_toc", showToc},
            {"show_coords", showCoords},
            {"grid_on_cover", gridOnCover},
            {"paper_mode", json::from(paperMode)},
            {"include_price", includePrice},
            {"paper", json::from(paper)},
            {"map_style", json::from(mapStyle)}};
}

PrintPrefs PrintPrefs::fromJson(const Json &json) {
    JsonFields f(json, "PrintPrefs");
    PrintPrefs p;
    p.lastTemplate = f.text("last_template");
    if (const Json *overlay = f.objectOrNull("overlay")) {
        const JsonFields o(*overlay, "PrintPrefs overlay");
        p.reef = PrintOverlayReef::fromJson(o.requiredObjectOrNull("reef_folio"));
        p.night = PrintOverlayNight::fromJson(o.requiredObjectOrNull("night_ledger"));
    }
    return p;
}

PrintTemplateCard PrintTemplateCard::fromJson(const Json &json) {
    JsonFields f(json, "PrintTemplateCard");
    return {f.requiredText("id")};
}

PrintJobAnswer PrintJobAnswer::fromJson(const Json &json) {
    // Only what a glance needs; the print flow reads the whole answer strictly and says
    // which field is wrong.
    JsonFields f(json, "PrintJobAnswer");
    PrintJobAnswer v;
    v.templateId = f.textOnly("template_id").value_or(v.templateId);
    v.locale = f.textOnly("locale").value_or(v.locale);
    v.paper = f.textOnly("paper").value_or(v.paper);
    // Without a name the diver is called so in the document's language.
    const auto language = UiCopy::languageOf(v.locale);
    v.diverName = UiCopy::translate(language.value_or(QStringLiteral("en")), QStringLiteral("diver"));
    if (const Json *diver = f.objectOrNull("diver"))
        v.diverName = JsonFields(*diver, "PrintJobAnswer diver").textOnly("display_name").value_or(v.diverName);
    if (const Json *stats = f.objectOrNull("stats")) {
        const JsonFields s(*stats, "PrintJobAnswer stats");
        const auto count = [&s](const char *key) -> qint64 {
            const Json *value = s.find(key);
            return value && value->is_number_integer() ? value->get<qint64>() : 0;
        };
        v.diveCount = count("dive_count");
        v.siteCount = count("site_count");
    }
    v.answer = json;
    return v;
}
