#pragma once

#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "api/records/mediaexport.h"
#include "fakeservice.h"
#include "taskwait.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

namespace testing {

// How an operation ended: "ok", "transport", "decoding", "limit", "invalid", or the
// ApiException's message, then "|" and its status and "|" and its code where it has them.
inline QString outcomeOf(const std::function<void()> &run) {
    try {
        run();
        return QStringLiteral("ok");
    } catch (const ApiException &e) {
        QString out = e.message;
        if (e.statusCode) out += '|' + QString::number(*e.statusCode);
        if (e.code) out += '|' + *e.code;
        return out;
    } catch (const TransportError &) {
        return QStringLiteral("transport");
    } catch (const JsonReadError &) {
        return QStringLiteral("decoding");
    } catch (const MediaExportLimitException &) {
        return QStringLiteral("limit");
    } catch (const std::invalid_argument &) {
        return QStringLiteral("invalid");
    }
}

// One part of a multipart form as sent.
struct FormPart {
    QByteArray name;
    QByteArray fileName;    // empty for a text field
    QByteArray contentType; // empty for a text field
    QByteArray value;
};

// The parts of a multipart/form-data request, in the order sent.
inline QList<FormPart> formParts(const FakeRequest &request) {
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0) return {};
    const QByteArray delimiter = "--" + type.mid(at + 9);
    QList<FormPart> parts;
    qsizetype from = request.body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        if (request.body.mid(from, 2) == "--") break;
        from += 2; // CRLF
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, from);
        if (next < 0) break;
        const QByteArray part = request.body.mid(from, next - from);
        const qsizetype split = part.indexOf("\r\n\r\n");
        FormPart p;
        for (const QByteArray &line : part.left(split).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.startsWith("Content-Disposition:")) {
                const auto quoted = [&](const QByteArray &key) {
                    const qsizetype k = l.indexOf(key + "=\"");
                    if (k < 0) return QByteArray();
                    const qsizetype s = k + key.size() + 2;
                    return l.mid(s, l.indexOf('"', s) - s);
                };
                p.name = quoted("name");
                p.fileName = quoted("filename");
            } else if (l.startsWith("Content-Type:")) {
                p.contentType = l.mid(13).trimmed();
            }
        }
        p.value = part.mid(split + 4);
        parts << p;
        from = next + 2;
    }
    return parts;
}

} // namespace testing
