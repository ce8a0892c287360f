/*
 * Reads values out of a request and builds the replies a route can give: a finished body, a
 * refusal, or work deferred to a worker. Code below a route throws HttpError, whose reply() gives
 * the refusal as JSON under "detail". A deferred reply carries its work and follow-up in one
 * shared object and leaves its other fields at their defaults.
 */
#include "http.h"

#include <QUrl>
#include <nlohmann/json.hpp>

namespace localservice {

QByteArray Request::header(const QByteArray &lowerName) const {
    // The first of repeated headers wins, and an absent header reads the same as an empty one.
    for (const auto &[name, value] : headers)
        if (name == lowerName) return value;
    return {};
}

QString Request::queryValue(const QString &key) const {
    // Form encoding sends a space as "+"; a plus sign itself comes as "%2B".
    QByteArray raw = query.queryItemValue(key, QUrl::FullyEncoded).toUtf8();
    // Must precede the decoding: "a+b%2Bc" gives "a b+c", whereas afterwards both would become
    // spaces.
    raw.replace('+', "%20");
    return QUrl::fromPercentEncoding(raw);
}

Reply Reply::json(int status, const Json &body) {
    return {status, "application/json", QByteArray::fromStdString(body.dump()), {}, {}};
}

Reply Reply::empty(int status) {
    return {status, {}, {}, {}, {}};
}

Reply Reply::bytes(QByteArray body, QByteArray contentType) {
    return {200, std::move(contentType), std::move(body), {}, {}};
}

Reply deferTo(std::function<void()> work, std::function<Reply()> then, WorkLane lane) {
    Reply r;
    r.deferred = std::make_shared<Deferred>(Deferred{std::move(work), std::move(then), lane});
    return r;
}

Reply Reply::detail(int status, const QString &text) {
    return json(status, Json{{"detail", text.toStdString()}});
}

HttpError::HttpError(int status, QString detail)
    : std::runtime_error(detail.toStdString())
    , m_status(status)
    , m_message(std::move(detail)) {}

HttpError::HttpError(int status, QString code, QString message)
    : std::runtime_error(message.toStdString())
    , m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message)) {}

Reply HttpError::reply() const {
    if (m_code.isEmpty()) return Reply::detail(m_status, m_message);
    return Reply::json(
        m_status, Json{{"detail", {{"code", m_code.toStdString()}, {"message", m_message.toStdString()}}}});
}

void notFound() {
    throw HttpError(404, QStringLiteral("Not found"));
}

} // namespace localservice
