/*
 * Lets a test act as signed-in accounts of a running service and set up dives, photos and buddy
 * links in a line each. Requests carry the account's token and go out through rawRequest. On top
 * of that, call checks the status and parses the JSON, and create reduces the answer to an id. The
 * helpers that return an id give an empty text when a step failed, so a test should check it
 * before building on it.
 */
#pragma once

#include "servicerunner.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QTimeZone>
#include <nlohmann/json.hpp>

namespace testing {

// One account of a running service, asked in JSON.
class Caller {
public:
    // The token must come from an earlier sign-in, such as signUp; nothing is requested here.
    Caller(LocalService &svc, QString token)
        : m_svc(svc)
        , m_token(std::move(token)) {}

    const QString &token() const { return m_token; }

    // A null body is sent as no bytes, while an empty object is sent as "{}" and so gets the JSON
    // content type.
    RawAnswer raw(const QByteArray &method, const QString &path, const nlohmann::json &body = nullptr) const {
        return rawRequest(method, QUrl(m_svc.baseUrl() + path),
                          body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
                          bearer(m_token));
    }
    // The answer's JSON; null when the status is not the one expected.
    nlohmann::json call(const QByteArray &method, const QString &path, const nlohmann::json &body = nullptr,
                        int expected = 0) const {
        const RawAnswer a = raw(method, path, body);
        // With expected at 0 any status from 200 to 299 passes. With 404, say, only a 404 passes,
        // and its body is returned.
        const bool ok = expected ? a.status == expected : a.status >= 200 && a.status < 300;
        if (!ok) {
            qWarning().noquote() << method << path << "answered" << a.status << a.body.left(300);
            return nullptr;
        }
        // Parsing doesn't throw. A body that isn't JSON, an empty one included, gives a discarded
        // value, for which is_null() is false; only a wrong status gives null.
        return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
    }
    nlohmann::json get(const QString &path) const { return call("GET", path); }
    QString create(const QString &path, const nlohmann::json &body) const {
        const nlohmann::json j = call("POST", path, body);
        return j.is_object() && j.contains("id") && j["id"].is_string()
                   ? QString::fromStdString(j["id"].get<std::string>())
                   : QString();
    }

    // A dive at the instant, with what else the body holds; its id.
    QString dive(qint64 startedAtMs, nlohmann::json body = nlohmann::json::object()) const {
        // Replaces any started_at in the body, which is this method's own copy.
        body["started_at"] = QDateTime::fromMSecsSinceEpoch(startedAtMs, QTimeZone::utc())
                                 .toString(Qt::ISODateWithMs)
                                 .toStdString();
        if (!body.contains("duration_s")) body["duration_s"] = 2400;
        return create(QStringLiteral("/dives"), body);
    }

    // A small picture uploaded and shown with the entity; the medium's id.
    QString photoOf(const QString &entityType, const QString &entityId) const {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        // The multipart form is written by hand: its boundary must match the one in the header
        // below, and the blank line separates the part's headers from the picture.
        const QByteArray form =
            "--pic\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
            "Content-Type: image/jpeg\r\n\r\n" +
            bytes + "\r\n--pic--\r\n";
        auto headers = bearer(m_token);
        // Set here because rawRequest would otherwise label the form as JSON.
        headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=pic")));
        const RawAnswer up =
            rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/media/upload")), form, headers);
        const nlohmann::json j =
            nlohmann::json::parse(up.body.constBegin(), up.body.constEnd(), nullptr, false);
        if (up.status != 201 || !j.is_object() || !j.contains("id")) return {};
        const QString id = QString::fromStdString(j["id"].get<std::string>());
        // Uploading and attaching are separate requests. If attaching fails, the result is empty
        // although the medium was uploaded.
        if (call("POST", QStringLiteral("/media/%1/attach").arg(id),
                 {{"entity_type", entityType.toStdString()}, {"entity_id", entityId.toStdString()}})
                .is_null())
            return {};
        return id;
    }

private:
    // A reference, so the service must outlive the caller. Its address is read anew for each
    // request and follows a restart on another port.
    LocalService &m_svc;
    QString m_token;
};

// Two accounts linked as buddies: the first invites, the second accepts. The link's id.
inline QString linkAccounts(const Caller &from, const Caller &to, const QString &toEmail) {
    // Each side uses its own token: the first creates the link, the second accepts it.
    const QString link = from.create(QStringLiteral("/buddy-links"), {{"email", toEmail.toStdString()}});
    if (link.isEmpty() ||
        to.call("POST", QStringLiteral("/buddy-links/%1/accept").arg(link), nlohmann::json::object())
            .is_null())
        return {};
    return link;
}

// Month and day count from 1, so utcMs(1970, 1, 2) is 86400000.
inline qint64 utcMs(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch();
}

} // namespace testing
