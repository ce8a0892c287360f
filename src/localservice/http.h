#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>

namespace localservice {

using Json = nlohmann::ordered_json;
using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;

// One request as the routes see it.
struct Request {
    QByteArray method; // upper case
    QString path;      // decoded, without the query
    QUrlQuery query;
    HeaderPairs headers; // names in lower case
    QByteArray body;
    QString host; // as the client addressed the service, "127.0.0.1:8787"
    QString peer; // the client's address

    QByteArray header(const QByteArray &lowerName) const;
    // A query value, decoded; empty when absent.
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const { return query.hasQueryItem(key); }
};

struct Deferred;

struct Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HeaderPairs headers;
    // Set when the answer waits for work off the event loop (password hashing, packing an
    // export); the rest of the reply is then unused.
    std::shared_ptr<Deferred> deferred = {};

    static Reply json(int status, const Json &body);
    static Reply empty(int status = 204);
    static Reply bytes(QByteArray body, QByteArray contentType);
    // The service's form of a refusal: {"detail": text}.
    static Reply detail(int status, const QString &text);
};

// Which workers run a deferred reply's work: password hashing has its own, so that signing
// in never waits behind drawing, packing or reading.
enum class WorkLane { heavy, hashing };

// Work that would hold up every other client, run on a worker thread, and what makes the
// answer of its result back on the service's thread. `work` touches no store or service.
struct Deferred {
    std::function<void()> work;
    std::function<Reply()> then;
    WorkLane lane = WorkLane::heavy;
};
// Hashing or checking a password goes to the hashing lane.
Reply deferTo(std::function<void()> work, std::function<Reply()> then, WorkLane lane = WorkLane::heavy);

// A refusal raised anywhere below a route; the front turns it into the answer. The
// detail is a text or a {"code", "message"} object, as the client reads them.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, QString detail);
    HttpError(int status, QString code, QString message);
    int status() const { return m_status; }
    Reply reply() const;

private:
    int m_status;
    QString m_code;
    QString m_message;
};

[[noreturn]] void notFound();

} // namespace localservice
