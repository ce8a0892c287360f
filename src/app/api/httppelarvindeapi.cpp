#include "api/httppelarvindeapi.h"

#include "api/apibase.h"
#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/videofilecache.h"
#include "api/quitwork.h"
#include "api/records/apiexception.h"
#include "platform/detached.h"

#include <QCoreApplication>
#include <QObject>

namespace {

void putHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value) {
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header = qMakePair(name, value);
            return;
        }
    }
    headers << qMakePair(name, value);
}

const QByteArray jsonType = QByteArrayLiteral("application/json");

} // namespace

HttpPelarvindeApi::HttpPelarvindeApi(QString clientId, OutboxEngine *engine, Options options)
    : m_clientId(std::move(clientId))
    , m_engine(engine)
    , m_baseUrl(withoutTrailingSlashes(options.baseUrl.value_or(resolveCompiledApiBase())))
    , m_origin(QUrl(m_baseUrl))
    , m_http(options.network, options.transferTimeoutMs)
    , m_rotatedPersistWaitMs(options.rotatedPersistWaitMs)
    , m_avatarWaits(options.avatarWaits)
    , m_context(std::make_unique<QObject>())
    , m_answerPatienceMs(options.answerPatienceMs) {
    setApiBaseInUse(m_baseUrl);
    m_mediaBytes = std::make_unique<MediaBytesCache>();
    mediaCache = m_mediaBytes.get();
    videoFileCache().serviceOrigin = m_origin;
    // The last rotated tokens must reach the keychain before the program ends, or the
    // next start would present a revoked refresh token; the entry point waits for them.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_context.get(), [this] {
            if (m_pendingRotated) holdQuitUntilDone(persistPendingSession());
        });
}

HttpPelarvindeApi::~HttpPelarvindeApi() = default;

QUrl HttpPelarvindeApi::url(const QString &path, const QueryItems &query) const {
    Q_ASSERT(path.startsWith(QLatin1Char('/')));
    QByteArray encoded = m_baseUrl.toUtf8() + path.toUtf8();
    if (!query.isEmpty()) encoded += '?' + encodeQuery(query);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

HttpHeaders HttpPelarvindeApi::apiHeaders() const {
    HttpHeaders headers{{"Content-Type", jsonType}, {"Accept", jsonType}};
    if (!m_clientId.isEmpty()) headers << qMakePair(QByteArray("X-Pelarvinde-Client"), m_clientId.toUtf8());
    return headers;
}

HttpHeaders HttpPelarvindeApi::bearer(const QString &token, bool json) {
    HttpHeaders headers{{"Authorization", "Bearer " + token.toUtf8()}};
    if (json) headers << qMakePair(QByteArray("Content-Type"), jsonType);
    return headers;
}

QCoro::Task<HttpResponse> HttpPelarvindeApi::sendUnauthed(QByteArray method, QString path, HeaderMode mode,
                                                          std::optional<QByteArray> body, QueryItems query) {
    HttpRequest request{method, url(path, query), {}, std::move(body), std::nullopt};
    switch (mode) {
    case HeaderMode::Plain:
        request.headers = {{"Content-Type", jsonType}};
        break;
    case HeaderMode::Api:
        request.headers = apiHeaders();
        break;
    case HeaderMode::Bare:
        break;
    }
    co_return co_await m_http.send(std::move(request));
}

QCoro::Task<HttpResponse> HttpPelarvindeApi::sendWithToken(QString token, AuthedRequest r) {
    HttpRequest request{r.method, url(r.path, r.query), {}, r.body, r.transferTimeoutMs};
    // Built from the base address, a request cannot leave it; the check keeps the token
    // home should a path ever be given that could.
    if (sameOrigin(request.url, m_origin))
        request.headers = bearer(token, r.json);
    else if (r.json)
        request.headers = {{"Content-Type", jsonType}};
    for (const auto &[name, value] : r.extra)
        putHeader(request.headers, name, value);
    co_return co_await m_http.send(std::move(request));
}

QCoro::Task<HttpResponse> HttpPelarvindeApi::sendAuthed(QString token, AuthedRequest request,
                                                        bool mayRefresh) {
    const QString first = liveToken(token);
    HttpResponse answer = co_await sendWithToken(first, request);
    if (answer.status != 401) co_return answer;
    if (!m_heldAccessToken.isEmpty() && m_heldAccessToken != first)
        co_return co_await sendWithToken(m_heldAccessToken, request);
    const bool refreshed = co_await refreshAccess(mayRefresh);
    if (refreshed) co_return co_await sendWithToken(liveToken(token), request);
    co_return answer;
}

QCoro::Task<HttpResponse> HttpPelarvindeApi::authedGet(QString path, QString token, QueryItems query) {
    AuthedRequest request{"GET", std::move(path), std::move(query)};
    co_return co_await sendAuthed(std::move(token), std::move(request));
}

QCoro::Task<HttpResponse> HttpPelarvindeApi::authedPost(QString path, QString token,
                                                        std::optional<QByteArray> body, HttpHeaders extra) {
    const bool json = body.has_value();
    AuthedRequest request{"POST", std::move(path), {}, std::move(body), json, std::move(extra)};
    co_return co_await sendAuthed(std::move(token), std::move(request));
}

Json HttpPelarvindeApi::decodeJson(const HttpResponse &response, const QString &message) const {
    return json::parse(jsonText(response, message));
}

QByteArray HttpPelarvindeApi::jsonText(const HttpResponse &response, const QString &message) const {
    if (response.status < 200 || response.status > 299) throw ApiException(message);
    return response.jsonBytes();
}

QString HttpPelarvindeApi::liveToken(const QString &token) const {
    return m_heldAccessToken.isEmpty() ? token : m_heldAccessToken;
}
