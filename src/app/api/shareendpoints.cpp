// What makes dives visible outside the own logbook: shares with buddies, the public
// story-card and slideshow links, and print jobs.
#include "api/apipath.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/milestoneunlocks.h"
#include "api/printjobs.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// The answer must be an object; its "items" are read leniently.
template <typename R> QList<R> itemsOf(const HttpResponse &r, const char *record) {
    const Json answer = json::parse(r.jsonBytes());
    return JsonFields(answer, record).records<R>("items");
}

Json slideshowBody(const QList<SlideshowLinkSlideIn> &slides, const QString &title, const QStringList &selection) {
    Json list = Json::array();
    for (const auto &slide : slides)
        list.push_back(slide.toJson());
    Json body = {{"title", json::from(title)}, {"locale", json::from(UiCopy::boundLanguage())}, {"slides", list}};
    if (!selection.isEmpty()) {
        Json ids = Json::array();
        for (const QString &id : selection)
            ids.push_back(json::from(id));
        body["selection"] = ids;
    }
    return body;
}

} // namespace

QString printLocaleTag(const QString &locale) {
    const QString tag = locale.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString language = tag.section(QLatin1Char('-'), 0, 0);
    for (const char *known : {"nl", "en", "de", "fr", "es"})
        if (language == QLatin1String(known)) return language;
    return QStringLiteral("en");
}

QString printJobErrorMessage(int status, const QByteArray &body) {
    if (status == 429) return t("errPrintBusy");
    const QString detail = json::detail(body);
    if (status == 400 && detail.contains(QLatin1String("Too many"))) return t("errPrintLimit");
    if (!detail.isEmpty() && detail != QLatin1String("Not found")) return detail;
    return t("errPrintCreate");
}

// ---- Shares

QCoro::Task<QList<ShareBuddyGroup>> HttpPelarvindeApi::listShares(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/shares"), std::move(accessToken));
    if (r.status != 200) co_return QList<ShareBuddyGroup>{};
    co_return itemsOf<ShareBuddyGroup>(r, "ShareList");
}

QCoro::Task<qint64> HttpPelarvindeApi::createShares(QString accessToken, QStringList diveIds,
                                                    QStringList granteeUserIds, bool allDives,
                                                    QStringList siteIds) {
    Json body = {{"grantee_user_ids", json::from(granteeUserIds)}};
    if (!diveIds.isEmpty()) body["dive_ids"] = json::from(diveIds);
    if (!siteIds.isEmpty()) body["site_ids"] = json::from(siteIds);
    body["all_dives"] = allDives;
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/shares"), std::move(accessToken), json::dump(body));
    if (r.status == 200) {
        const Json answer = json::parse(r.jsonBytes());
        const JsonFields f(answer, "ShareGrant");
        const qint64 granted = f.integerOr("granted", 0);
        emitMilestoneUnlocks(answer);
        co_return granted;
    }
    if (r.status == 403) throw ApiException(t("errConfirmEmailShareGeneric"));
    throw ApiException(t("errShareFail"));
}

QCoro::Task<> HttpPelarvindeApi::revokeDiveShare(QString accessToken, QString diveId, QString userId) {
    AuthedRequest request{"DELETE", pathOf("/shares/dives/{}/{}", {diveId, userId}, "errShareStop")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errShareStop"));
}

QCoro::Task<> HttpPelarvindeApi::revokeSiteShare(QString accessToken, QString userId, QString siteId) {
    AuthedRequest request{"DELETE", pathOf("/shares/sites/{}/{}", {siteId, userId}, "errShareStopSite")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errShareStopSite"));
}

// ---- Story-card links

QCoro::Task<StoryCardLink> HttpPelarvindeApi::getStoryCardLink(QString accessToken, QString diveId) {
    const QString path = pathOf("/dives/{}/story-card-link", {diveId}, "errDiveLoad");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errDiveLoad"), r.status);
    co_return StoryCardLink::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<StoryCardLink> HttpPelarvindeApi::putStoryCardLink(QString accessToken, QString cardKind,
                                                               Json depthProfile, QString diveId,
                                                               bool showBuddies, bool showName,
                                                               bool showNumber, bool showProfile) {
    const Json body = {{"show_name", showName},
                       {"show_buddies", showBuddies},
                       {"show_number", showNumber},
                       {"show_profile", showProfile},
                       {"card_kind", json::from(cardKind)},
                       {"depth_profile", depthProfile},
                       {"locale", json::from(UiCopy::boundLanguage())}};
    AuthedRequest request{
        "PUT", pathOf("/dives/{}/story-card-link", {diveId}, "errDiveSave"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errDiveSave"), r.status);
    co_return StoryCardLink::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::deleteStoryCardLink(QString accessToken, QString diveId) {
    AuthedRequest request{"DELETE", pathOf("/dives/{}/story-card-link", {diveId}, "errDiveSave")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errDiveSave"), r.status);
}

QCoro::Task<> HttpPelarvindeApi::markStoryCardShared(QString accessToken, QString diveId) {
    const auto path = apiPath("/dives/{}/story-card-link/shared", {diveId});
    if (!path) co_return;
    try {
        co_await authedPost(*path, std::move(accessToken));
    } catch (...) {
        // Only a count on the service; sharing itself has already happened.
    }
}

// ---- Slideshow links

QCoro::Task<SlideshowLink> HttpPelarvindeApi::createSlideshowLink(QString accessToken,
                                                                  QList<SlideshowLinkSlideIn> slides,
                                                                  QString title, QStringList selection) {
    const Json body = slideshowBody(slides, title, selection);
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/slideshow-links"), std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(t("errDiveSave"), r.status);
    co_return SlideshowLink::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<SlideshowLink> HttpPelarvindeApi::updateSlideshowLink(QString accessToken, QString linkId,
                                                                  QList<SlideshowLinkSlideIn> slides,
                                                                  QString title, QStringList selection) {
    const Json body = slideshowBody(slides, title, selection);
    AuthedRequest request{
        "PUT", pathOf("/me/slideshow-links/{}", {linkId}, "errDiveSave"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errDiveSave"), r.status);
    co_return SlideshowLink::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<QList<SlideshowLink>> HttpPelarvindeApi::listSlideshowLinks(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/slideshow-links"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errorLoginFailed"), r.status);
    co_return itemsOf<SlideshowLink>(r, "SlideshowLinkList");
}

QCoro::Task<> HttpPelarvindeApi::deleteSlideshowLink(QString accessToken, QString linkId) {
    AuthedRequest request{"DELETE", pathOf("/me/slideshow-links/{}", {linkId}, "errDiveSave")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errDiveSave"), r.status);
}

// ---- Print jobs

QCoro::Task<QList<PrintTemplateCard>> HttpPelarvindeApi::listPrintTemplates(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/print-templates"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errPrintTemplates"));
    co_return itemsOf<PrintTemplateCard>(r, "PrintTemplateList");
}

QCoro::Task<PrintPrefs> HttpPelarvindeApi::getPrintPrefs(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/print-prefs"), std::move(accessToken));
    // An account that never printed has none; any other refusal must not pass for the
    // defaults, which the next print would then save over the diver's choice.
    if (r.status == 404) co_return PrintPrefs{};
    if (r.status != 200) throw ApiException(t("errPrintPrefs"), r.status);
    co_return PrintPrefs::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<PrintPrefs> HttpPelarvindeApi::putPrintPrefs(QString accessToken,
                                                         std::optional<QString> lastTemplate,
                                                         PrintOverlayNight night, PrintOverlayReef reef) {
    const Json body = {{"last_template", json::orNull(lastTemplate)},
                       {"overlay", {{"reef_folio", reef.toJson()}, {"night_ledger", night.toJson()}}}};
    AuthedRequest request{"PUT", QStringLiteral("/me/print-prefs"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errPrintPrefs"));
    co_return PrintPrefs::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<PrintJobAnswer> HttpPelarvindeApi::createPrintJob(QString accessToken, PrintJobRequest job) {
    Json body = {{"template_id", json::orNull(job.templateId)},
                 {"include_dives", job.includeDives},
                 {"include_sites", job.includeSites}};
    json::putIf(body, "dive_ids", job.diveIds);
    json::putIf(body, "site_ids", job.siteIds);
    body["include_nonprintable_categories"] = job.includeNonprintableCategories;
    body["include_shared"] = job.includeShared;
    body["include_price"] = job.includePrice;
    body["photos_per_dive"] = job.photosPerDive;
    body["photos_per_site"] = 4;
    body["profile_points"] = 120;
    body["paper"] = json::from(job.paper);
    body["locale"] = json::from(printLocaleTag(job.locale));
    body["include_buddy_names"] = job.includeBuddyNames;
    body["include_buddy_photos"] = job.includeBuddyPhotos;
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/print-jobs"), std::move(accessToken), json::dump(body));
    if (r.status != 201) throw ApiException(printJobErrorMessage(r.status, r.jsonBytes()));
    co_return PrintJobAnswer::fromJson(json::parse(r.jsonBytes()));
}
