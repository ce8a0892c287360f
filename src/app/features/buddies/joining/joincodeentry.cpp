/*
 * Turns an entered join code into a linked buddy or a joined group. The dialog's text is reduced
 * to a token, the token is sent to the API, and the outcome is told in a snack bar. An empty
 * result means that nothing was accepted, whatever the cause. The group opener is shared by the
 * whole process and has to be set beforehand for a joined group to open.
 */
#include "features/buddies/joining/joincodeentry.h"

#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "features/buddies/joining/jointoken.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>
#include <QPointer>

using l10n::t;

namespace {

void tell(const QPointer<AppNavigator> &navigator, const QString &text, const QString &key) {
    if (navigator) navigator->snackBars()->showFor(text, SnackBars::plainMs, key);
}

// A local static is built on first use, so setting the opener does not depend on initialisation
// order across files.
std::function<QCoro::Task<>(QString)> &joinedGroupOpener() {
    static std::function<QCoro::Task<>(QString)> opener;
    return opener;
}

} // namespace

void setJoinedGroupOpener(std::function<QCoro::Task<>(QString groupId)> opener) {
    joinedGroupOpener() = std::move(opener);
}

QCoro::Task<std::optional<JoinAccept>> acceptJoinCode(HttpPelarvindeApi *api, Session session, QString token) {
    // Taken before the request; the guarded pointer turns null if the navigator goes away during
    // the wait.
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    if (!api || !session.accessToken || session.accessToken->isEmpty()) co_return std::nullopt;
    std::optional<JoinAccept> answer;
    QString failure;
    try {
        answer = co_await api->acceptJoin(*session.accessToken, token);
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = t("errBuddyLink");
    }
    if (!answer) {
        // An API error with an empty message falls back to the general text.
        tell(navigator, failure.isEmpty() ? t("errBuddyLink") : failure, QStringLiteral("buddy-scan-failed"));
        co_return std::nullopt;
    }
    if (answer->groupId && !answer->groupId->isEmpty()) {
        // Announced before the opener is awaited, so it does not wait for the opened group.
        noteGroupsChanged();
        tell(navigator, t("scanJoinedGroup", {{QStringLiteral("name"), answer->groupName.value_or(QString())}}),
             QStringLiteral("scan-joined-group"));
        if (navigator && session.groups && joinedGroupOpener()) co_await joinedGroupOpener()(*answer->groupId);
        co_return answer;
    }
    tell(navigator, t("buddyScanLinked", {{QStringLiteral("name"), answer->peerDisplayName}}),
         QStringLiteral("buddy-scan-linked"));
    co_return answer;
}

QCoro::Task<std::optional<JoinAccept>> scanAndLinkBuddy(HttpPelarvindeApi *api, Session session) {
    if (!session.accessToken || session.accessToken->isEmpty()) co_return std::nullopt;
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("JoinCodeDialog");
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("buddy-scan-code-route");
    // fromRgba keeps the alpha: 0x73 is 115 of 255, black at about 45 percent.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QString typed = plainRouteResult(co_await showRoute(std::move(routeSpec))).toString();
    // A dismissed or blank dialog ends silently; only text without a token gets a message.
    if (!navigator || typed.trimmed().isEmpty()) co_return std::nullopt;
    const auto token = buddyJoinTokenFromScan(typed);
    if (!token) {
        tell(navigator, t("scanJoinInvalid"), QStringLiteral("scan-join-invalid"));
        co_return std::nullopt;
    }
    co_return co_await acceptJoinCode(api, std::move(session), *token);
}

QCoro::Task<bool> scanCodeAccepted(HttpPelarvindeApi *api, Session session) {
    const auto accepted = co_await scanAndLinkBuddy(api, std::move(session));
    co_return accepted.has_value();
}
