#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers; // sent in this order
    std::optional<QByteArray> body;
    // Without progress for this long the request fails; the transport's default when absent.
    std::optional<int> transferTimeoutMs;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers; // names in lower case
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const; // any case
    // The body in the character set its Content-Type names; without one, UTF-8 for JSON
    // and Latin-1 for anything else.
    QString text() const;
    // text() as UTF-8: what the JSON readers take.
    QByteArray jsonBytes() const;
};

// A request that got no answer. Its text form starts with the type's name, so
// failure texts recognise it, and never holds the address, which may carry secrets.
class TransportError : public std::exception {
public:
    enum class Kind { Refused, Closed, HostNotFound, TimedOut, Handshake, Unreachable, Other };
    static constexpr const char *typeName = "TransportError";

    TransportError(Kind kind, int code);
    const char *what() const noexcept override { return m_what.constData(); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
    QByteArray m_what;
};

// Whether two addresses share scheme, host and port: only there does a bearer token go.
bool sameOrigin(const QUrl &a, const QUrl &b);
// The headers without "Authorization" unless the address lies on `origin`.
HttpHeaders tokenOnlyTo(const QUrl &origin, const QUrl &url, HttpHeaders headers);

// The one HTTP client of the run, over Qt's network stack. Redirects are never followed,
// so a bearer token cannot travel to wherever a redirect points.
class HttpTransport {
public:
    static constexpr int defaultTransferTimeoutMs = 60'000;

    // Uses `network` when given (it must outlive the transport), else a manager of its own.
    explicit HttpTransport(QNetworkAccessManager *network = nullptr,
                           int transferTimeoutMs = defaultTransferTimeoutMs);
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // Requests sent by any transport of the run and not answered yet. Tests wait for it to
    // drop to zero before tearing a client down, so no request is cut off half-way.
    static int requestsInFlight();

    // Any answer, whatever its status; throws TransportError when none comes.
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request);
    // The same, with the body handed over in chunks of `chunkBytes`; `onChunk` hears the
    // offset of each chunk as it starts to go out.
    [[nodiscard]] QCoro::Task<HttpResponse> sendChunked(HttpRequest request, qint64 chunkBytes,
                                                        std::function<void(qint64 offset)> onChunk);

private:
    std::unique_ptr<QNetworkAccessManager> m_own;
    QNetworkAccessManager *m_network;
    int m_transferTimeoutMs;
};
