/*
 * Builds the body of a one-file upload and words the error for a refused one. A boundary from
 * multipartBoundary must go both into multipartBody and into the request's Content-Type, or the
 * receiver cannot find the part. The error text and the error code are worked out separately from
 * the same answer.
 */
#include "api/media/mediauploadform.h"

#include "api/failurerules.h"
#include "api/media/multipartform.h"
#include "l10n/uicopy.h"

#include <QRandomGenerator>

namespace {

using l10n::t;

const QString storageQuotaCode = QStringLiteral("storage_quota_exceeded");

bool isStorageQuotaResponse(const HttpResponse &r) {
    return validationCode(r.jsonBytes()) == storageQuotaCode;
}

bool isMediaTooLargeResponse(const HttpResponse &r) {
    const QString code = validationCode(r.jsonBytes()).toLower();
    return code == QLatin1String("media_too_large") || code == QLatin1String("payload too large");
}

// The order decides. A 429 wins over a quota code, so the exception can carry the wait text
// together with the quota code. A video's 422 counts as too large, while a picture's 422 gives the
// fallback unless its code is a known one.
QString mediaRejectMessage(const HttpResponse &r, const QString &fallback, bool isVideo) {
    if (r.status == 429) return waitRuleMessage(r, 3600);
    if (isStorageQuotaResponse(r)) return t("errQuota");
    if (isMediaTooLargeResponse(r) || r.status == 413 || (isVideo && r.status == 422))
        return t(isVideo ? "errVideoTooLarge" : "errMediaTooLarge");
    return fallback;
}

} // namespace

ApiException mediaRejectException(const HttpResponse &r, const QString &fallback, bool isVideo) {
    return ApiException(mediaRejectMessage(r, fallback, isVideo), r.status,
                        isStorageQuotaResponse(r) ? std::optional<QString>(storageQuotaCode) : std::nullopt);
}

// Sixteen random bytes become 32 hex digits, 43 characters with the prefix, within the 70 that
// multipart allows.
QByteArray multipartBoundary() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return "pelarvinde-" + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

QByteArray multipartBody(const QByteArray &boundary, const QByteArray &bytes, const QString &fileName,
                         const QString &contentType) {
    QByteArray body;
    body.reserve(bytes.size() + 512);
    body += "--" + boundary + "\r\n";
    body +=
        "Content-Disposition: form-data; name=\"file\"; filename=\"" + headerSafe(fileName, true) + "\"\r\n";
    body += "Content-Type: " + headerSafe(contentType, false) + "\r\n\r\n";
    body += bytes;
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}
