#include "api/records/dashboardrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

DashboardStatsView DashboardStatsView::fromJson(const Json &json) {
    JsonFields f(json, "DashboardStatsView");
    DashboardStatsView s;
    s.diveCount = f.integerOr("dive_count", 0);
    s.siteCount = f.integerOr("site_count", 0);
    s.countryCount = f.integerOr("country_count", 0);
    s.totalDurationS = f.integerOr("total_duration_s", 0);
    s.maxDepthM = f.number("max_depth_m");
    s.divesThisYear = f.integerOr("dives_this_year", 0);
    return s;
}

DashboardLastDiveView DashboardLastDiveView::fromJson(const Json &json) {
    JsonFields f(json, "DashboardLastDiveView");
    DashboardLastDiveView d;
    d.id = f.requiredText("id");
    d.startedAt = f.requiredInstant("started_at");
    d.siteId = f.text("site_id");
    d.siteName = f.text("site_name");
    d.maxDepthM = f.number("max_depth_m");
    d.durationS = f.integer("duration_s");
    d.coverMediaId = f.text("cover_media_id");
    return d;
}

DashboardLastDiveView DashboardLastDiveView::copyWith(const std::optional<QByteArray> &bytes) const {
    DashboardLastDiveView copy = *this;
    if (bytes) copy.coverBytes = bytes;
    return copy;
}

DashboardCertView DashboardCertView::fromJson(const Json &json) {
    JsonFields f(json, "DashboardCertView");
    DashboardCertView c;
    c.id = f.requiredText("id");
    c.agency = f.textOr("agency", {});
    c.level = f.text("level");
    c.certifiedOn = f.lenientInstant("certified_on");
    c.isPrimary = f.flag("is_primary", false);
    c.frontMediaId = f.text("front_media_id");
    return c;
}

DashboardCertView DashboardCertView::copyWith(const std::optional<QByteArray> &bytes) const {
    DashboardCertView copy = *this;
    if (bytes) copy.frontBytes = bytes;
    return copy;
}

DashboardSpeciesView DashboardSpeciesView::fromJson(const Json &json) {
    JsonFields f(json, "DashboardSpeciesView");
    return {f.textOr("scientific_name", {}), f.text("vernacular_nl")};
}

QString DashboardSpeciesView::label() const {
    const QString common = vernacularNl.value_or(QString()).trimmed();
    return common.isEmpty() ? scientificName : common;
}

DashboardGearDueView DashboardGearDueView::fromJson(const Json &json) {
    JsonFields f(json, "DashboardGearDueView");
    return {f.requiredText("id"), f.textOr("name", {}), f.text("reason"), f.lenientInstant("next_service_on"),
            f.truncatedOr("dives_since_service", 0)};
}

DashboardView DashboardView::fromJson(const Json &json) {
    JsonFields f(json, "DashboardView");
    DashboardView v;
    v.displayName = f.textOr("display_name", UiCopy::t(QStringLiteral("diver")));
    v.stats = f.record<DashboardStatsView>("stats").value_or(DashboardStatsView());
    f.forEachObject("months", [&](const Json &o) {
        JsonFields month(o, "DashboardMonthView");
        v.months.push_back({month.textOr("ym", {}), month.integerOr("dives", 0)});
    });
    v.lastDive = f.record<DashboardLastDiveView>("last_dive");
    v.latestCertification = f.record<DashboardCertView>("latest_certification");
    v.speciesCount = f.integerOr("species_count", 0);
    v.lastSpecies = f.record<DashboardSpeciesView>("last_species");
    v.buddyAccepted = f.integerOr("buddy_accepted", 0);
    v.buddyPendingIn = f.integerOr("buddy_pending_in", 0);
    v.gearDue = f.records<DashboardGearDueView>("gear_due");
    return v;
}

DashboardView DashboardView::copyWith(const std::optional<DashboardLastDiveView> &lastDive,
                                      const std::optional<DashboardCertView> &latestCertification) const {
    DashboardView copy = *this;
    if (lastDive) copy.lastDive = lastDive;
    if (latestCertification) copy.latestCertification = latestCertification;
    return copy;
}
