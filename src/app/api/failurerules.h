#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

struct HttpResponse;

// How the endpoint operations word a refused answer. Bodies are the decoded answer text
// as UTF-8 (HttpResponse::jsonBytes).

// The "detail" of a JSON object body when it is a text that is not blank, trimmed.
std::optional<QString> jsonDetailText(const QByteArray &body);
// The service's error code: a text "detail", else the "code" or "message" of an object
// "detail"; "" for anything else.
QString validationCode(const QByteArray &body);

// The text a refused queued write keeps and the offline banner shows: the storage-full
// text, the gone-buddy text, the service's own reason with the status, else the fallback
// followed by the status.
QString outboxRejectMessage(int status, const QByteArray &body, const QString &fallback);

// Refuses, with the text of `key`, an answer other than 200 or 204.
void requireNoContent(const HttpResponse &response, const char *key);

// The storage-full text when the answer's error code says so, else `fallback`.
QString quotaRuleMessage(const QByteArray &body, const QString &fallback);
bool isStorageQuotaError(const std::exception &error);
bool isStorageQuotaError(const std::exception_ptr &error);
// The wait of a 429 answer, `defaultSeconds` when it names none.
QString waitRuleMessage(const HttpResponse &response, qint64 defaultSeconds);
// The human-check refusals of a 400 or 403 answer; none for anything else.
std::optional<QString> turnstileErrorMessage(int status, const QByteArray &body);

QString registerErrorMessage(int status, const QByteArray &body);
QString passwordResetError(int status, const QByteArray &body);
QString passwordChangeError(const QByteArray &body);
QString emailChangeError(int status, const QByteArray &body);
QString accountDeleteErrorMessage(int status, const QByteArray &body);
