#include "shell/authenticatedhelp.h"

#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"

QCoro::Task<> openAuthenticatedHelp(QString accessToken, HttpPelarvindeApi *api, QString language) {
    const QUrl address = co_await api->mintHelpAccess(std::move(accessToken), std::move(language));
    // The address comes from the service; only a secure web page is handed to the browser.
    if (address.scheme() != QLatin1String("https")) throw ApiException(l10n::t("helpOpenFailed"));
    const bool opened = co_await platform::urlOpener().openUrl(address);
    if (!opened) throw ApiException(l10n::t("helpOpenFailed"));
}
