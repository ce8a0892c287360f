// A new buddy: sent at once, and kept in the outbox under a local id only when the
// service cannot take it now.
#include "api/buddybody.h"
#include "api/connectivityfailure.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QPointer>

QCoro::Task<NamedEntity> HttpPelarvindeApi::createBuddy(QString accessToken, BuddyFields fields) {
    Json body = buddyBody(fields);
    for (auto it = body.begin(); it != body.end();) {
        if (it->is_null() && it.key() != "name")
            it = body.erase(it);
        else
            ++it;
    }

    std::optional<HttpResponse> answer;
    std::exception_ptr failure;
    try {
        answer = co_await authedPost(QStringLiteral("/buddies"), accessToken, json::dump(body));
    } catch (...) {
        failure = std::current_exception();
    }
    // A replay that is running reports a failed buddy instead of queueing it behind itself.
    const bool mayQueue = m_engine && !m_flushing;
    bool queue = false;
    if (failure) {
        if (!mayQueue || !isConnectivityFailure(failure)) std::rethrow_exception(failure);
        queue = true;
    } else if (answer->status >= 500 && mayQueue) {
        queue = true;
    }
    if (!queue) {
        if (answer->status != 201) throw ApiException(UiCopy::t(QStringLiteral("errBuddyAdd")));
        const Json created = json::parse(answer->jsonBytes());
        JsonFields f(created, "Buddy");
        NamedEntity buddy;
        buddy.id = f.requiredText("id");
        buddy.name = f.textOr("name", {});
        buddy.source = QStringLiteral("buddy");
        co_return buddy;
    }

    NamedEntity local;
    const QPointer<QObject> alive(lifetime());
    local.id = co_await m_engine->queueCreateBuddy(JsonBox(body));
    if (alive) m_engine->markWaiting();
    local.name = fields.name.trimmed();
    local.source = QStringLiteral("buddy");
    co_return local;
}

bool HttpPelarvindeApi::isLocalBuddy(const QString &buddyId) const {
    return m_engine && m_engine->isLocalBuddy(buddyId);
}
