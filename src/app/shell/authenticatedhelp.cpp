/*
 * Opens the help in the browser in two steps: the service mints an address for the access token,
 * and that address goes to the system only if it passes the check here. Failures travel as
 * exceptions, which helpFailureText turns into a sentence for the user.
 */
#include "shell/authenticatedhelp.h"

#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"

#include <QHostAddress>
#include <stdexcept>

namespace {

// The browser did not take the address.
struct BrowserNotStarted : std::runtime_error {
    BrowserNotStarted()
        : std::runtime_error("the browser did not open the help address") {}
};

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool helpAddressAllowed(const QUrl &address, const QString &apiBase) {
    if (!address.isValid() || address.host().isEmpty()) return false;
    if (address.scheme() == QLatin1String("https")) return true;
    if (address.scheme() != QLatin1String("http")) return false;
    const QUrl base(apiBase);
    const int defaultPort = 80;
    return base.scheme() == QLatin1String("http") && isLoopbackHost(base.host()) &&
           address.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           address.port(defaultPort) == base.port(defaultPort);
}

QCoro::Task<> openAuthenticatedHelp(QString accessToken, HttpPelarvindeApi *api, QString language) {
    const QString base = api->baseUrl();
    const QUrl address = co_await api->mintHelpAccess(std::move(accessToken), std::move(language));
    if (!helpAddressAllowed(address, base)) throw ApiException(l10n::t("helpOpenFailed"));
    const bool opened = co_await platform::urlOpener().openUrl(address);
    if (!opened) throw BrowserNotStarted();
}

// A null failure, or one of another type, gets the general text; nothing is rethrown to the
// caller.
QString helpFailureText(const std::exception_ptr &failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const BrowserNotStarted &) {
        return l10n::t("helpBrowserFailed");
    } catch (...) {
    }
    return l10n::t("helpOpenFailed");
}
