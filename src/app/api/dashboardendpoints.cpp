// The account's own figures: the dashboard, the statistics and the timeline feed.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <memory>
#include <vector>

QCoro::Task<DashboardView> HttpPelarvindeApi::getDashboard(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/dashboard"), accessToken);
    DashboardView view =
        DashboardView::fromJson(decodeJson(r, UiCopy::t(QStringLiteral("errDashboardLoad"))));
    // The two pictures are part of the view: a failed fetch fails the load.
    if (view.latestCertification && view.latestCertification->frontMediaId) {
        const auto bytes =
            co_await mediaBytes(accessToken, *view.latestCertification->frontMediaId, QStringLiteral("card"));
        view = view.copyWith(std::nullopt, view.latestCertification->copyWith(bytes));
    }
    if (view.lastDive && view.lastDive->coverMediaId) {
        const auto bytes =
            co_await mediaBytes(accessToken, *view.lastDive->coverMediaId, QStringLiteral("card"));
        view = view.copyWith(view.lastDive->copyWith(bytes));
    }
    co_return view;
}

QCoro::Task<LogbookStatsView> HttpPelarvindeApi::getStats(QString accessToken, QString period) {
    const QueryItems query{{QStringLiteral("period"), period}};
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/stats"), std::move(accessToken), query);
    co_return LogbookStatsView::fromJsonText(jsonText(r, UiCopy::t(QStringLiteral("errStatsLoad"))));
}

QCoro::Task<QList<TimelineFeedCard>> HttpPelarvindeApi::listTimelineFeed(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/timeline/feed"), accessToken);
    const QString refusal = UiCopy::t(QStringLiteral("errTimeline"));
    if (r.status != 200) throw ApiException(refusal, r.status);
    const Json body = json::parse(r.jsonBytes());
    if (!body.is_array()) throw ApiException(refusal, r.status);
    QList<TimelineFeedCard> cards;
    for (const Json &element : body)
        if (element.is_object()) cards.push_back(TimelineFeedCard::fromJson(element));

    // The avatars load side by side.
    std::vector<QCoro::Task<std::optional<QByteArray>>> loads;
    loads.reserve(std::size_t(cards.size()));
    for (const auto &card : cards)
        loads.push_back(thumbBytes(accessToken, card.avatarMediaId));
    for (qsizetype i = 0; i < cards.size(); ++i)
        if (auto bytes = co_await std::move(loads[std::size_t(i)])) cards[i].avatarBytes = std::move(bytes);
    co_return cards;
}
