/*
 * Sends one HTTP request over Qt and turns the finished reply into either an HttpResponse or a
 * thrown TransportError. send() passes into sendChunked(), which builds the Qt request, picks a
 * way to hand over the body, awaits the reply and then judges it by HTTP status and error code. A
 * 4xx or 5xx answer comes back as a normal response, so callers check the status themselves. The
 * character set is worked out later from the Content-Type, when text() or jsonBytes() is called. A
 * counter shared by all transports rises and falls around each wait.
 */
#include "api/httptransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <algorithm>
#include <cstring>
#include <qcoro/qcoronetworkreply.h>

namespace {

const char *describe(TransportError::Kind kind) {
    switch (kind) {
    case TransportError::Kind::Refused:
        return "connection refused";
    case TransportError::Kind::Closed:
        return "connection closed before the answer";
    case TransportError::Kind::HostNotFound:
        return "failed host lookup";
    case TransportError::Kind::TimedOut:
        return "timed out without progress";
    case TransportError::Kind::Handshake:
        return "handshake failed";
    case TransportError::Kind::Unreachable:
        return "network is unreachable";
    case TransportError::Kind::Other:
        break;
    }
    return "network failure";
}

TransportError::Kind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return TransportError::Kind::Refused;
    case QNetworkReply::RemoteHostClosedError:
        return TransportError::Kind::Closed;
    case QNetworkReply::HostNotFoundError:
        return TransportError::Kind::HostNotFound;
    // Nothing here aborts a reply, so a cancel is the transfer time-out.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return TransportError::Kind::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError::Kind::Handshake;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return TransportError::Kind::Unreachable;
    default:
        return TransportError::Kind::Other;
    }
}

// Qt reports a 4xx or 5xx answer as an error too (a 400 as a protocol error); only the
// network-level codes mean that no whole answer came.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    // NoError is 0 and Qt's content errors start above 200, so 1 to 199 covers the network and
    // proxy codes: 1 (refused) is a failure, 203 (not found) is an answer.
    const int code = int(error);
    return code >= 1 && code <= 199;
}

bool isJsonType(QByteArrayView mime) {
    return mime == "application/json" || mime.endsWith("+json");
}

// Serves a body in chunks and tells when each starts to go out, without a copy.
class ChunkedBody final : public QIODevice {
public:
    // `chunk` must be above zero, or the loop in readData() would not end; sendChunked() checks
    // that before it builds one.
    ChunkedBody(QByteArray bytes, qint64 chunk, std::function<void(qint64)> onChunk)
        : m_bytes(std::move(bytes))
        , m_chunk(chunk)
        , m_onChunk(std::move(onChunk)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 at = pos();
        if (at >= m_bytes.size()) return -1;
        // With 10 bytes, a chunk of 4 and ample room, reads start at 0, 4 and 8, return 4, 4 and 2
        // bytes, and report those three offsets. m_next does not go back, so a rewind and second
        // read of the same bytes reports nothing again.
        while (at >= m_next) {
            if (m_onChunk) m_onChunk(m_next);
            m_next += m_chunk;
        }
        const qint64 n = std::min({maxSize, m_bytes.size() - at, m_next - at});
        std::memcpy(data, m_bytes.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_chunk;
    std::function<void(qint64)> m_onChunk;
    qint64 m_next = 0;
};

} // namespace

TransportError::TransportError(Kind kind, int code)
    : m_kind(kind) {
    m_what = QByteArray(typeName) + ": " + describe(kind);
    if (kind == Kind::Other) m_what += " (code " + QByteArray::number(code) + ")";
}

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

namespace {

// The first charset the content type names that is known; none when it names none.
std::optional<QStringConverter::Encoding> namedEncoding(const QList<QByteArray> &parts) {
    // Part 0 is the media type itself. For `text/html; charset="utf-8"` part 1 is trimmed, loses
    // the 8 characters of `charset=` and then its quotes, leaving utf-8. An unknown name moves on
    // to the next parameter.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        if (!param.toLower().startsWith("charset=")) continue;
        QByteArray name = param.mid(8).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        if (const auto encoding = QStringConverter::encodingForName(name.constData())) return encoding;
    }
    return std::nullopt;
}

} // namespace

QString HttpResponse::text() const {
    const QList<QByteArray> parts = header("content-type").value_or(QByteArray()).split(';');
    if (const auto encoding = namedEncoding(parts)) {
        QStringDecoder decode(*encoding);
        return decode(body);
    }
    return isJsonType(parts.value(0).trimmed().toLower()) ? QString::fromUtf8(body) : QString::fromLatin1(body);
}

QByteArray HttpResponse::jsonBytes() const {
    // Well-formed UTF-8 reads back as it is: decoding a large answer and encoding it again
    // cost its screen a few milliseconds.
    const QList<QByteArray> parts = header("content-type").value_or(QByteArray()).split(';');
    const auto named = namedEncoding(parts);
    const bool utf8 = named ? *named == QStringConverter::Utf8 : isJsonType(parts.value(0).trimmed().toLower());
    // Bytes that are not valid UTF-8 take the path through text(), where decoding replaces the bad
    // sequences, so the result is well-formed either way.
    if (utf8 && QUtf8StringView(body).isValidUtf8()) return body;
    return text().toUtf8();
}

// m_own stays null when a manager is passed in. The initialiser of m_network reads m_own, so m_own
// must stay declared before it.
HttpTransport::HttpTransport(QNetworkAccessManager *network, int transferTimeoutMs)
    : m_own(network ? nullptr : new QNetworkAccessManager)
    , m_network(network ? network : m_own.get())
    , m_transferTimeoutMs(transferTimeoutMs) {}

// Defaulted here because m_own can only delete a complete QNetworkAccessManager, which the header
// just forward-declares.
HttpTransport::~HttpTransport() = default;

bool sameOrigin(const QUrl &a, const QUrl &b) {
    // port() gives -1 for an address without a port, so one that spells out 443 and one that
    // leaves it out count as different origins, and the token stays behind.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

HttpHeaders tokenOnlyTo(const QUrl &origin, const QUrl &url, HttpHeaders headers) {
    if (sameOrigin(url, origin)) return headers;
    headers.removeIf([](const auto &header) {
        return header.first.compare(QByteArrayLiteral("Authorization"), Qt::CaseInsensitive) == 0;
    });
    return headers;
}

namespace {
int g_transportRequestsInFlight = 0;

// Counts by scope, so the number drops also when the wait ends in an exception or the coroutine is
// destroyed. A copy would count down twice for one count up, hence no copying.
struct TransportInFlight {
    TransportInFlight() { ++g_transportRequestsInFlight; }
    ~TransportInFlight() { --g_transportRequestsInFlight; }
    TransportInFlight(const TransportInFlight &) = delete;
    TransportInFlight &operator=(const TransportInFlight &) = delete;
};
} // namespace

int HttpTransport::requestsInFlight() {
    return g_transportRequestsInFlight;
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request) {
    co_return co_await sendChunked(std::move(request), 0, {});
}

QCoro::Task<HttpResponse> HttpTransport::sendChunked(HttpRequest request, qint64 chunkBytes,
                                                     std::function<void(qint64 offset)> onChunk) {
    QNetworkRequest q(request.url);
    for (const auto &[name, value] : request.headers)
        q.setRawHeader(name, value);
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    q.setTransferTimeout(request.transferTimeoutMs.value_or(m_transferTimeoutMs));

    QNetworkReply *reply = nullptr;
    if (request.body && chunkBytes > 0) {
        auto *chunked = new ChunkedBody(*request.body, chunkBytes, std::move(onChunk));
        q.setHeader(QNetworkRequest::ContentLengthHeader, chunked->size());
        reply = m_network->sendCustomRequest(q, request.method, chunked);
        chunked->setParent(reply); // read until the reply is done, and gone with it
    } else if (request.body) {
        reply = m_network->sendCustomRequest(q, request.method, *request.body);
    } else {
        reply = m_network->sendCustomRequest(q, request.method);
    }
    // Runs on return and on throw alike. deleteLater() is needed because the coroutine may resume
    // from inside a signal of the reply, where a direct delete would destroy the sender.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    {
        const TransportInFlight inFlight;
        co_await reply;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no answer began; a network error with a status means it broke off midway,
    // and a partial body must not pass as whole.
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw TransportError(kindOf(reply->error()), int(reply->error()));

    HttpResponse response;
    response.status = status.toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers << qMakePair(name.toLower(), value);
    response.body = reply->readAll();
    co_return response;
}
