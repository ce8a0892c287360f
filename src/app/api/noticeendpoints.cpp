// The inbox of notices. Its reads answer a refusal with nothing, so a poll keeps what it
// showed.
#include "api/httppelarvindeapi.h"
#include "api/json/answerlists.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

// Notices that ask the user to act stay unread until the user has acted.
bool asksToAct(const AppNotification &notice) {
    static const QStringList kinds{QStringLiteral("buddy_invite"), QStringLiteral("dive_validation_request"),
                                   QStringLiteral("dive_adopt_request"), QStringLiteral("group_invite"),
                                   QStringLiteral("group_join_request")};
    return kinds.contains(notice.kind);
}

} // namespace

QCoro::Task<QList<AppNotification>> HttpPelarvindeApi::listNotifications(QString accessToken,
                                                                         bool unreadOnly) {
    QueryItems query;
    if (unreadOnly) query << qMakePair(QStringLiteral("unread"), QStringLiteral("true"));
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/notifications"), accessToken, query);
    if (r.status != 200) co_return QList<AppNotification>{};
    QList<AppNotification> notices = json::recordsOf<AppNotification>(json::parse(r.jsonBytes()));
    for (auto &notice : notices)
        if (auto bytes = co_await thumbBytes(accessToken, notice.avatarMediaId())) notice.avatarBytes = bytes;
    co_return notices;
}

QCoro::Task<> HttpPelarvindeApi::markNotificationRead(QString accessToken, QString noticeId) {
    const auto path = apiPath("/me/notifications/{}/read", {noticeId});
    if (!path) co_return;
    // Whatever the answer, the notice counts as handled.
    (void)co_await authedPost(*path, std::move(accessToken));
}

QCoro::Task<qint64> HttpPelarvindeApi::markAllNotificationsRead(QString accessToken) {
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/notifications/read-all"), accessToken);
    if (r.status == 200) {
        const Json answer = json::parse(r.jsonBytes());
        if (!answer.is_object()) co_return 0;
        co_return JsonFields(answer, "NotificationsRead").truncatedOr("marked", 0);
    }
    if (r.status != 404 && r.status != 405)
        throw ApiException(UiCopy::t(QStringLiteral("errInboxClear")), r.status);

    // A service without the request: one notice at a time; a failure stops here and
    // leaves those marked so far read.
    const QList<AppNotification> unread = co_await listNotifications(accessToken, true);
    qint64 marked = 0;
    for (const auto &notice : unread) {
        if (asksToAct(notice) || notice.id.isEmpty()) continue;
        co_await markNotificationRead(accessToken, notice.id);
        ++marked;
    }
    co_return marked;
}
