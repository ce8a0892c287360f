/*
 * Turns the answer to a refused upload into an ApiException whose text follows the first matching
 * cause.
 */
#include "api/media/mediarefusal.h"

#include "api/failurerules.h"
#include "api/httptransport.h"
#include "l10n/uicopy.h"

ApiException mediaRefusal(const HttpResponse &r, const QString &fallback, bool isVideo) {
    static const QString quotaCode = QStringLiteral("storage_quota_exceeded");
    const QString code = validationCode(r.jsonBytes());
    const bool quota = code == quotaCode;
    QString message = fallback;
    // Only the size codes are compared without regard to case; the quota code has to match
    // exactly.
    const QString lower = code.toLower();
    // The order decides: a 429 gets the wait text even with the quota code in its body, though the
    // exception still carries that code.
    if (r.status == 429)
        message = waitRuleMessage(r, 3600);
    else if (quota)
        message = UiCopy::t(QStringLiteral("errQuota"));
    else if (r.status == 413 || lower == QLatin1String("media_too_large") ||
             lower == QLatin1String("payload too large") || (isVideo && r.status == 422))
        message =
            UiCopy::t(isVideo ? QStringLiteral("errVideoTooLarge") : QStringLiteral("errMediaTooLarge"));
    return ApiException(message, r.status, quota ? std::optional<QString>(quotaCode) : std::nullopt);
}
