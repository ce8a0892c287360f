#include "api/handshakerefusals.h"

#include "api/errortexts.h"
#include "api/failurerules.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// The service's words unless they are only its stock phrases.
bool saysSomething(const QString &detail) {
    return !detail.isEmpty() && detail != QLatin1String("Not found") &&
           detail != QLatin1String("Internal Server Error");
}

} // namespace

QString buddyLinkActionError(int status, const QByteArray &body, const QString &fallback) {
    const QString detail = json::detail(body);
    if (status == 403 || detail == QLatin1String("Email verification required"))
        return t("errConfirmEmailFirst");
    if (!detail.isEmpty() && detail != QLatin1String("Not found")) return detail;
    return fallback;
}

QString validationError(int status, const QByteArray &body, const QString &fallback) {
    const QString code = validationCode(body);
    if (code == QLatin1String("facts_changed")) return t("errFactsChanged");
    if (code == QLatin1String("live_token_unavailable")) return t("errLiveToken");
    if (status == 409) return t("errValidationConflict");
    if (status == 404) return t("errValidation404");
    return fallback;
}

QString scanValidationError(int status, const QByteArray &body) {
    const QString code = validationCode(body);
    if (code == QLatin1String("facts_changed")) return t("errFactsChanged");
    if (code == QLatin1String("PIN required")) return t("errPinRequired");
    if (status == 400 && code.toLower().contains(QLatin1String("pin"))) return t("errPinRequired");
    if (status == 404) return t("errScanUnknown");
    return validationError(status, body, t("errScanCheck"));
}

QString adoptInviteError(int status, const QByteArray &body) {
    if (status == 429) return t("errAdoptResendSoon");
    const QString detail = json::detail(body).toLower();
    if (status == 409 || detail.contains(QLatin1String("already adopted"))) return t("errAdoptAlready");
    if (detail.contains(QLatin1String("not tagged"))) return t("errAdoptNotTagged");
    if (detail.contains(QLatin1String("no linked"))) return t("errAdoptNoAccount");
    if (detail.contains(QLatin1String("link is not accepted"))) return t("errAdoptNoLink");
    return t("errAdoptInvite");
}

QString joinAcceptError(int status, const QByteArray &body) {
    const QString detail = json::detail(body);
    if (detail == QLatin1String("Je kunt je eigen uitnodiging niet koppelen.") ||
        detail.contains(QLatin1String("eigen uitnodiging")))
        return t("errJoinSelf");
    if (status == 400 || status == 404 || status == 410) return t("errJoinInvalid");
    return t("errBuddyLink");
}

QString joinMintError(int status, const QByteArray &body) {
    const QString detail = json::detail(body);
    if (saysSomething(detail)) return detail;
    return t(status == 404 ? "errJoinMint404" : "errJoinMint");
}

QString joinQuotaMessage(std::optional<qint64> waitSeconds) {
    if (waitSeconds && *waitSeconds > 0)
        return UiCopy::t(QStringLiteral("errQrQuotaWait"),
                         {{QStringLiteral("wait"), formatWait(*waitSeconds)}});
    return t("errQrQuota");
}
