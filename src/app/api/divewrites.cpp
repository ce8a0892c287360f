// Writes of a dive: creates and changes through the outbox, and the plain requests for
// deleting, the profile and the sightings.
#include "api/apipath.h"
#include "api/connectivityfailure.h"
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/milestoneunlocks.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QPointer>

namespace {

using l10n::t;

} // namespace

QCoro::Task<DiveListItem> HttpPelarvindeApi::createDive(QString accessToken, DiveDraft draft,
                                                        WriteRoute route) {
    if (route == WriteRoute::direct || !m_engine) {
        try {
            const HttpResponse r = co_await authedPost(QStringLiteral("/dives"), std::move(accessToken),
                                                       json::dump(draft.toJson()));
            const QByteArray body = r.jsonBytes();
            if (r.status == 200 || r.status == 201) {
                const Json answer = json::parse(body);
                if (!answer.is_object()) throw JsonReadError("the dive answer is not an object");
                emitMilestoneUnlocks(answer);
                co_return DiveListItem::fromJson(answer);
            }
            if (r.status == 403) throw ApiException(quotaRuleMessage(body, t("errConfirmEmailShare")), 403);
            if (r.status == 409) throw ApiException(t("diveOverlapTitle"), 409);
            if (r.status == 413)
                throw ApiException(t("errQuota"), 413, QStringLiteral("storage_quota_exceeded"));
            throw ApiException(t("errDiveSave"));
        } catch (const ApiException &) {
            throw;
        } catch (const std::exception &e) {
            throw ApiException(describeFailure(e));
        }
    }

    // The dive is on disk once queued; a client gone by then (a window closing) is not
    // touched again, and the dive goes with the next session's replay.
    const QPointer<QObject> alive(lifetime());
    DiveListItem kept = co_await m_engine->queueCreate(draft);
    if (!alive) co_return kept;
    if (const DiveListItem named = withKnownSite(kept); named != kept) {
        kept = named;
        co_await m_engine->upsertDive(kept);
        if (!alive) co_return kept;
    }
    std::exception_ptr failure;
    try {
        // The dive is kept either way; the diver does not wait long for the service.
        const bool replayed = co_await flushWithin(queuedWritePatienceMs());
        if (!alive) co_return kept;
        if (!replayed) {
            if (m_engine->isPending(kept.id)) m_engine->markWaiting();
            co_return kept;
        }
        // Still waiting (always so offline): no need to look through every stored row.
        if (m_engine->isPending(kept.id)) co_return kept;
        // The copy the service accepted, once the replay has stored it.
        for (const auto &row : m_engine->storedDives())
            if (row.id == kept.id && !row.pending) co_return row;
        co_return kept;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isConnectivityFailure(failure)) {
        m_engine->markWaiting();
        co_return kept;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (const std::exception &e) {
        throw ApiException(describeFailure(e));
    }
}

QCoro::Task<DiveDetail> HttpPelarvindeApi::patchDive(QString accessToken, QString diveId, DivePatch patch,
                                                     WriteRoute route) {
    Json body = Json::object();
    if (patch.draft)
        body = patch.draft->toPatchJson();
    else
        body["category_id"] = patch.clearCategory ? Json(nullptr) : json::orNull(patch.categoryId);

    if (route == WriteRoute::outbox && m_engine) {
        const QPointer<QObject> alive(lifetime());
        if (patch.draft) {
            co_await m_engine->upsertDive(
                withKnownSite(m_engine->localFromDraft(patch.draft->withId(diveId), diveId)));
            if (!alive) throw ApiException(t("errDiveUpdate"));
        }
        co_await m_engine->queuePatch(diveId, JsonBox(body));
        if (!alive) throw ApiException(t("errDiveUpdate"));
        const bool replayed = co_await flushWithin(queuedWritePatienceMs());
        if (!alive) throw ApiException(t("errDiveUpdate"));
        if (replayed && !m_engine->isPending(diveId)) co_return co_await getDive(accessToken, diveId);
        m_engine->markWaiting();
        for (const auto &row : m_engine->storedDives()) {
            if (row.id != diveId) continue;
            Json j = row.toJson();
            const QString level = patch.draft ? patch.draft->logLevel : QString();
            j["log_level"] = json::from(level.isEmpty() ? QStringLiteral("basic") : level);
            co_return DiveDetail::fromJson(j);
        }
        // No row to answer with: the change is also sent directly.
    }

    const QString path = pathOf("/dives/{}", {diveId}, "errDiveUpdate");
    AuthedRequest request{"PATCH", path, {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status == 200) co_return DiveDetail::fromJson(json::parse(r.jsonBytes()));
    if (r.status == 409) throw ApiException(t("diveOverlapTitle"), 409);
    if (r.status == 403) throw ApiException(quotaRuleMessage(r.jsonBytes(), t("errDiveUpdate")), 403);
    throw ApiException(t("errDiveUpdate"));
}

QCoro::Task<> HttpPelarvindeApi::deleteDive(QString accessToken, QString diveId) {
    AuthedRequest request{"DELETE", pathOf("/dives/{}", {diveId}, "errDiveDelete")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errDiveDelete"));
}

QCoro::Task<DiveMediaUsage> HttpPelarvindeApi::deleteDiveWithMedia(QString accessToken, QString diveId) {
    AuthedRequest request{"DELETE", pathOf("/dives/{}", {diveId}, "errDiveDelete"),
                          QueryItems{{QStringLiteral("delete_media"), QStringLiteral("true")}}};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errDiveDelete"));
    co_return DiveMediaUsage::fromDeletionJson(json::parse(r.jsonBytes()));
}

QCoro::Task<DiveMediaUsage> HttpPelarvindeApi::diveExclusiveMedia(QString accessToken, QString diveId) {
    const auto path = apiPath("/dives/{}/exclusive-media", {diveId});
    if (!path) co_return DiveMediaUsage{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return DiveMediaUsage{};
    co_return DiveMediaUsage::fromExclusiveJson(json::parse(r.jsonBytes()));
}

QCoro::Task<DiveProfile> HttpPelarvindeApi::putDiveProfile(QString accessToken,
                                                           std::optional<QString> computerId, QString diveId,
                                                           QList<DiveProfilePoint> points) {
    Json body = Json::object();
    json::putIf(body, "computer_id", computerId);
    Json list = Json::array();
    for (const auto &point : points)
        list.push_back(point.toJson());
    body["points"] = std::move(list);
    AuthedRequest request{
        "PUT", pathOf("/dives/{}/profile", {diveId}, "errDiveSave"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(quotaRuleMessage(r.jsonBytes(), t("errDiveSave")), r.status);
    co_return DiveProfile::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::deleteDiveProfile(QString accessToken, QString diveId) {
    AuthedRequest request{"DELETE", pathOf("/dives/{}/profile", {diveId}, "errProfileDelete")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errProfileDelete"));
}

QCoro::Task<DiveSighting> HttpPelarvindeApi::addSighting(QString accessToken, QString diveId,
                                                         QString taxonId) {
    const QString path = pathOf("/dives/{}/sightings", {diveId}, "errTaxonAdd");
    Json body = Json::object();
    body["taxon_id"] = json::from(taxonId);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 201) throw ApiException(t("errTaxonAdd"), r.status);
    co_return DiveSighting::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::deleteSighting(QString accessToken, QString diveId, QString sightingId) {
    AuthedRequest request{"DELETE", pathOf("/dives/{}/sightings/{}", {diveId, sightingId}, "errTaxonDelete")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    // Already gone is as good as deleted.
    if (r.status != 204 && r.status != 404) throw ApiException(t("errTaxonDelete"), r.status);
}

QCoro::Task<DiveDetail> HttpPelarvindeApi::getDive(QString accessToken, QString diveId) {
    const QString path = pathOf("/dives/{}", {diveId}, "errDiveLoad");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errDiveLoad"), r.status);
    co_return DiveDetail::fromJson(json::parse(r.jsonBytes()));
}
