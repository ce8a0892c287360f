#pragma once

#include <QString>
#include <exception>
#include <optional>

struct HttpResponse;

// Whether the failure is one of not reaching the service (never true for ApiException).
bool isTransientNetworkError(const std::exception &error);
bool isTransientNetworkError(const std::exception_ptr &error);
// Whether a failure's text, in any case, names a failure to reach the service.
bool readsAsTransientNetworkFailure(const QString &text);

// "Too many attempts" with the wait in words.
QString rateLimitWaitMessage(qint64 seconds);
QString formatWait(qint64 seconds);
// The service's wait hint: "retry_after_s" of a JSON body, else the Retry-After header.
std::optional<qint64> retryAfterSeconds(const HttpResponse &response);
// "1023 B", "1.5 kB", "5.1 MB", "1 GB", in the default locale's number format.
QString formatStorageBytes(qint64 bytes);
