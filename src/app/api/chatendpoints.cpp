// Buddy chats: the threads, their messages, sending and the unread counts. Everything a
// poll reads answers a refusal with nothing, so the screen keeps what it showed.
#include "api/httppelarvindeapi.h"
#include "api/chatthread.h"
#include "api/json/answerlists.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/errortexts.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QPointer>
#include <cmath>

namespace {

using l10n::t;

// A count the service gives as any number; only what is above 0 counts.
qint64 positiveCount(const Json *value) {
    if (!value || !value->is_number()) return 0;
    if (value->is_number_unsigned()) return qint64(std::min<quint64>(value->get<quint64>(), INT64_MAX));
    if (value->is_number_integer()) return std::max<qint64>(value->get<qint64>(), 0);
    const double d = std::trunc(value->get<double>());
    if (!(d > 0)) return 0;
    return d < 0x1p63 ? qint64(d) : INT64_MAX;
}

} // namespace

QCoro::Task<QList<ChatSummary>> HttpPelarvindeApi::listChats(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/chats"), accessToken);
    if (r.status != 200) co_return QList<ChatSummary>{};
    QList<ChatSummary> chats = json::recordsOf<ChatSummary>(json::parse(r.jsonBytes()));
    for (auto &chat : chats)
        if (auto bytes = co_await thumbBytes(accessToken, chat.peerAvatarMediaId)) chat.avatarBytes = bytes;
    co_return chats;
}

QCoro::Task<QList<ChatMessage>> HttpPelarvindeApi::listChatMessages(QString accessToken, QString linkId) {
    const auto path = apiPath("/me/chats/{}/messages", {linkId});
    if (!path) throw ApiException(t("errChatLoad"));
    const QPointer<QObject> alive(lifetime());
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errChatLoad"));
    // A poll reads the whole thread again: what it read before is kept and only what
    // changed is parsed. A client gone meanwhile keeps nothing.
    if (!alive) co_return json::recordsOf<ChatMessage>(json::parse(r.jsonBytes()));
    if (!m_chatThreads) m_chatThreads = std::make_shared<ChatThreadReaders>();
    co_return m_chatThreads->of(linkId).read(r.jsonBytes());
}

QCoro::Task<ChatMessage> HttpPelarvindeApi::sendChatMessage(QString accessToken, QString body,
                                                            QString groupId, QString linkId) {
    const auto path = apiPath("/me/chats/{}/messages", {linkId});
    if (!path) throw ApiException(t("errChatSend"));
    Json message = Json::object();
    message["body"] = json::from(body);
    if (!groupId.isEmpty()) message["group_id"] = json::from(groupId);
    const HttpResponse r = co_await authedPost(*path, std::move(accessToken), json::dump(message));
    // Too many messages in a short while: the sender is told how long to wait.
    if (r.status == 429)
        throw ApiException(t("chatSendTooFast", {{QStringLiteral("wait"), formatWait(retryAfterSeconds(r).value_or(60))}}),
                           429);
    if (r.status != 201) throw ApiException(t("errChatSend"));
    co_return ChatMessage::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<qint64> HttpPelarvindeApi::markChatRead(QString accessToken, QString linkId) {
    const auto path = apiPath("/me/chats/{}/read", {linkId});
    if (!path) co_return 0;
    const HttpResponse r = co_await authedPost(*path, std::move(accessToken));
    if (r.status != 200) co_return 0;
    const Json answer = json::parse(r.jsonBytes());
    if (!answer.is_object()) co_return 0;
    co_return JsonFields(answer, "ChatRead").truncatedOr("marked", 0);
}

QCoro::Task<qint64> HttpPelarvindeApi::chatUnreadTotal(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/chats"), std::move(accessToken));
    if (r.status != 200) co_return 0;
    const Json answer = json::parse(r.jsonBytes());
    if (!answer.is_array()) co_return 0;
    qint64 total = 0;
    for (const auto &thread : answer) {
        if (!thread.is_object()) continue;
        const auto it = thread.find("unread");
        const qint64 unread = it == thread.end() ? 0 : positiveCount(&*it);
        total = unread > INT64_MAX - total ? INT64_MAX : total + unread;
    }
    co_return total;
}
