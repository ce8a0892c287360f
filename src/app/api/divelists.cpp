// The dive and buddy lists, which the client answers from the outbox's copies when the
// service cannot be reached, with the writes that still wait merged in.
#include "api/connectivityfailure.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/mediabytessource.h"
#include "api/media/mediafetchretryable.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QHash>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

using l10n::t;

DiveListResult fromCache(const QList<DiveListItem> &rows) {
    return {rows, qint64(rows.size()), true};
}

QList<BuddyFiche> fiches(const QList<JsonBox> &rows) {
    QList<BuddyFiche> out;
    for (const auto &row : rows)
        out << BuddyFiche::fromJson(row.get());
    return out;
}

} // namespace

QCoro::Task<DiveListResult> HttpPelarvindeApi::listDives(QString accessToken, DiveListQuery query) {
    QueryItems items{{QStringLiteral("limit"), QString::number(query.limit)},
                     {QStringLiteral("offset"), QString::number(query.offset)}};
    if (query.siteId) items << qMakePair(QStringLiteral("site_id"), *query.siteId);
    if (query.shared) items << qMakePair(QStringLiteral("shared"), QStringLiteral("true"));

    if (accessToken.isEmpty() && m_engine) {
        const QList<DiveListItem> cached = m_engine->cachedDives();
        if (!cached.isEmpty()) {
            m_engine->markWaiting();
            co_return fromCache(cached);
        }
    }

    // The client may go while the list waits (a window closing mid-load); nothing of
    // it, its outbox included, is touched after that.
    const QPointer<QObject> alive(lifetime());
    std::exception_ptr failure;
    try {
        AuthedRequest request{"GET", QStringLiteral("/dives"), items};
        request.transferTimeoutMs = m_answerPatienceMs;
        for (int asked = 1;; ++asked) {
            const quint64 sentBefore = m_engine ? m_engine->diveWritesSent() : 0;
            const HttpResponse r = co_await sendAuthed(accessToken, request);
            if (!alive) throw ApiException(t("errDivesLoad"));
            if (r.status != 200) throw ApiException(t("errDivesLoad"), r.status);
            const DiveListResult page = DiveListResult::fromAnswer(r.jsonBytes());
            const QList<DiveListItem> &rows = page.items;
            const qint64 total = page.total;
            if (!m_engine) co_return DiveListResult{rows, total, false};

            m_engine->markOnline();
            // Only the account's own unfiltered first page stands for the logbook offline.
            if (!query.siteId && !query.shared && query.offset == 0) {
                try {
                    co_await m_engine->rememberDives(rows);
                } catch (...) {
                    // A copy that cannot be stored leaves the old one; the list itself is fine.
                }
                if (!alive) throw ApiException(t("errDivesLoad"));
            }
            // A dive sent while the list was on its way may be missing from it, and no longer
            // waits to be merged in: it would drop out of the logbook. Such a list is asked
            // for again.
            if (m_engine->diveWritesSent() != sentBefore && asked < 3) continue;
            qint64 added = 0;
            QList<DiveListItem> merged = mergeCachedDives(rows, query, added);
            // The list does not wait long for writes the service is slow to take.
            (void)co_await flushWithin(m_answerPatienceMs);
            // What the replay has just sent no longer waits.
            if (alive)
                for (DiveListItem &row : merged)
                    if (row.pending && !m_engine->isPending(row.id)) row = row.withPending(false);
            co_return DiveListResult{merged, total + added, false};
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive && m_engine && isConnectivityFailure(failure)) {
        m_engine->markWaiting();
        const QList<DiveListItem> cached = m_engine->cachedDives();
        if (!cached.isEmpty()) co_return fromCache(cached);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        throw ApiException(t("errDivesLoad"));
    }
}

QList<DiveListItem> HttpPelarvindeApi::mergeCachedDives(const QList<DiveListItem> &rows,
                                                        const DiveListQuery &query, qint64 &added) const {
    QList<DiveListItem> waiting;
    QHash<QString, qsizetype> waitingAt;
    for (const auto &row : m_engine->cachedDives()) {
        if (!row.pending) continue;
        waitingAt.insert(row.id, waiting.size());
        waiting << row;
    }
    QList<DiveListItem> merged;
    merged.reserve(rows.size() + waiting.size());
    QSet<QString> shown;
    for (const auto &row : rows) {
        const auto at = waitingAt.find(row.id);
        const DiveListItem &pick = at != waitingAt.end() ? waiting[*at] : row;
        merged << pick.withPending(m_engine->isPending(row.id));
        shown.insert(row.id);
    }
    // A dive only this device knows belongs on the first page, and on a filtered one
    // only when it matches; a waiting change of a dive the service lists shows where the
    // service lists it. So each dive is counted once.
    added = 0;
    if (query.offset == 0 && !query.shared) {
        for (const auto &row : waiting) {
            if (shown.contains(row.id) || !m_engine->isLocalDive(row.id)) continue;
            if (query.siteId && row.siteId != query.siteId) continue;
            merged << row;
            ++added;
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const DiveListItem &a, const DiveListItem &b) { return a.startedAt > b.startedAt; });
    return merged;
}

QCoro::Task<QList<BuddyFiche>> HttpPelarvindeApi::listBuddyFiches(QString accessToken, bool hydrateAvatars) {
    std::optional<HttpResponse> answer;
    std::exception_ptr failure;
    try {
        answer = co_await authedGet(QStringLiteral("/buddies"), accessToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!isConnectivityFailure(failure)) std::rethrow_exception(failure);
        if (!m_engine) co_return QList<BuddyFiche>{};
        m_engine->markWaiting();
        co_return fiches(m_engine->cachedBuddyRows());
    }
    const HttpResponse &r = *answer;
    if (r.status != 200) {
        if (r.status < 500 || !m_engine) co_return QList<BuddyFiche>{};
        co_return fiches(m_engine->cachedBuddyRows());
    }

    const Json body = json::parse(r.jsonBytes());
    QList<JsonBox> rows;
    JsonFields(body, "BuddyList").forEachObject("items", [&](const Json &o) { rows << JsonBox(o); });
    if (m_engine) {
        // The stored write can finish after the client has gone (a window closing).
        const QPointer<QObject> alive(lifetime());
        try {
            co_await m_engine->rememberBuddies(rows);
        } catch (...) {
        }
        if (!alive) co_return fiches(rows);
    }
    QList<BuddyFiche> result = fiches(rows);
    if (m_engine) {
        QSet<QString> ids;
        for (const auto &fiche : result)
            ids.insert(fiche.id);
        for (const auto &row : m_engine->pendingBuddyRows()) {
            const BuddyFiche fiche = BuddyFiche::fromJson(row.get());
            if (!ids.contains(fiche.id)) result << fiche;
        }
    }
    if (!hydrateAvatars || result.isEmpty()) co_return result;
    co_return co_await hydrateBuddyAvatars(accessToken, result);
}

QCoro::Task<std::optional<QSet<QString>>> HttpPelarvindeApi::fetchBuddyIds(QString token) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/buddies"), token);
    if (r.status != 200) co_return std::nullopt;
    const Json body = json::parse(r.jsonBytes());
    QSet<QString> ids;
    JsonFields(body, "BuddyList").forEachObject("items", [&](const Json &o) {
        if (const auto it = o.find("id"); it != o.end() && !it->is_null()) ids.insert(json::asText(*it));
    });
    for (const auto &row : m_engine->pendingBuddyRows())
        ids.insert(json::asText(row->at("id")));
    co_return ids;
}

QCoro::Task<QList<BuddyFiche>> HttpPelarvindeApi::hydrateBuddyAvatars(QString token, QList<BuddyFiche> list) {
    // Loaded side by side; one that takes too long leaves its buddy without an avatar.
    auto shared = std::make_shared<QList<BuddyFiche>>(list);
    std::vector<QCoro::Task<bool>> waits;
    for (qsizetype i = 0; i < shared->size(); ++i)
        waits.push_back(finishesWithin(hydrateBuddyAvatar(token, shared, i), m_avatarWaits.buddyListMs));
    for (auto &wait : waits)
        (void)co_await std::move(wait);
    // A copy: co_return of the lvalue would move the list out from under a fetch that
    // is still running.
    co_return QList<BuddyFiche>(*shared);
}

QCoro::Task<> HttpPelarvindeApi::hydrateBuddyAvatar(QString token, std::shared_ptr<QList<BuddyFiche>> list,
                                                    qsizetype index) {
    const std::optional<QString> mediaId = (*list)[index].avatarMediaId;
    if (!mediaId) co_return;
    const auto bytes = co_await avatarBytes(token, *mediaId);
    if (bytes && !bytes->isEmpty()) (*list)[index] = (*list)[index].withAvatar(*bytes);
}

QCoro::Task<std::optional<QByteArray>> HttpPelarvindeApi::avatarBytes(QString token, QString mediaId) {
    if (mediaId.isEmpty()) co_return std::nullopt;
    for (const char *variant : {"thumb", "card", "original"}) {
        try {
            const auto bytes = co_await mediaBytes(token, mediaId, QString::fromLatin1(variant));
            if (bytes && !bytes->isEmpty()) co_return bytes;
        } catch (...) {
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> HttpPelarvindeApi::mediaBytes(QString token, QString mediaId,
                                                                     QString variant) {
    if (mediaCache) {
        const MediaBytesSource::Fetch fetch = [=, this] { return fetchMediaBytes(token, mediaId, variant); };
        co_return co_await mediaCache->get(mediaId, variant, fetch);
    }
    co_return co_await fetchMediaBytes(token, mediaId, variant);
}

QCoro::Task<std::optional<QByteArray>> HttpPelarvindeApi::fetchMediaBytes(QString token, QString mediaId,
                                                                          QString variant) {
    const auto path = apiPath("/media/{}/content", {mediaId});
    if (!path) co_return std::nullopt;
    const QueryItems query{{QStringLiteral("variant"), variant}};
    const HttpResponse r = co_await authedGet(*path, token, query);
    // A server error is worth the cache's second try.
    if (r.status >= 500) throw MediaFetchRetryable(r.status);
    if (r.status == 200 && !r.body.isEmpty()) co_return r.body;
    co_return std::nullopt;
}
