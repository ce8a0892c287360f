/*
 * Builds the rows of a menu sheet from a fixed table and runs the entry that is picked. The
 * constructor filters the table by the session and by a callback that knows which choices can run.
 * The sheet closes with a row's key, which choiceOfKey turns back into a choice through the same
 * table. showMoreSheet then opens one of three sheets itself or runs a screen from the hooks, and
 * asks for a reload where one is due.
 */
#include "shell/sheets/moresheetstate.h"

#include "l10n/uicopy.h"
#include "platform/packageinfo.h"
#include "platform/platformservices.h"
#include "shell/sheets/exportflow.h"
#include "shell/sheets/logbooksettingssheetstate.h"
#include "shell/sheets/sheetroute.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QPointer>
#include <optional>

namespace {

// Plain C strings allow the table to be constexpr. They are read as Latin-1, so entries must stay
// within it. title and subtitle are copy keys, not text, and each key must be unique, because
// choiceOfKey returns the first match.
struct MoreRowLook {
    const char *key;
    MoreChoice choice;
    const char *glyph;
    const char *accent;
    const char *title;
    const char *subtitle;
};

// In the order the sheet shows them.
constexpr MoreRowLook moreRowLooks[] = {
    {"more-horizon", MoreChoice::horizon, "explore", "#E8B86D", "moreHorizon", "moreHorizonSub"},
    {"more-new-trip", MoreChoice::newTrip, "sailing", "accent", "moreNewTrip", "moreNewTripSub"},
    {"more-spotlight", MoreChoice::spotlight, "globe", "", "moreSpotlight", "moreSpotlightSub"},
    {"more-help", MoreChoice::help, "help", "", "help", "moreHelpSub"},
    {"more-new-operator", MoreChoice::newOperator, "store", "", "moreNewSchool", "moreNewSchoolSub"},
    {"more-new-category", MoreChoice::newCategory, "label", "", "moreNewCategory", "moreNewCategorySub"},
    {"more-new-media", MoreChoice::newMedia, "addphoto", "", "moreNewMedia", "moreNewMediaSub"},
    {"more-invite-buddy", MoreChoice::inviteBuddy, "qr", "", "moreInviteBuddy", "moreInviteBuddySub"},
    {"more-buddies", MoreChoice::buddies, "groups", "", "buddies", "moreBuddiesSub"},
    {"more-enter-code", MoreChoice::enterCode, "pin", "", "moreEnterCode", "moreEnterCodeSub"},
    {"more-dashboard", MoreChoice::dashboard, "dashboard", "", "moreDashboard", "moreDashboardSub"},
    {"more-stats", MoreChoice::stats, "insights", "", "moreStats", "moreStatsSub"},
    {"more-personal", MoreChoice::personal, "badge", "", "morePersonal", "morePersonalSub"},
    {"more-equipment", MoreChoice::equipment, "inventory", "", "moreEquipment", "moreEquipmentSub"},
    {"more-logbook-settings", MoreChoice::logbook, "book", "", "logbookSettings", ""},
    {"more-slideshow", MoreChoice::slideshow, "slideshow", "", "slideshow", "slideshowMoreSub"},
    {"more-print", MoreChoice::printLog, "print", "", "morePrint", "morePrintSub"},
    {"more-import-open", MoreChoice::importData, "upload", "", "moreImport", ""},
    {"more-export-open", MoreChoice::exportData, "download", "", "moreExport", ""},
};

// These choices need no hook, since showMoreSheet has a branch for each. A choice added here
// without such a branch would be shown and then looked up among the hooks.
bool ownMoreChoice(MoreChoice choice) {
    return choice == MoreChoice::logbook || choice == MoreChoice::importData ||
           choice == MoreChoice::exportData;
}

// Read once per run; a failed query leaves the line empty for the rest of it.
const std::optional<std::pair<QString, QString>> &cachedPackageVersion() {
    // A local static is set up on the first call only, and missing package information is
    // remembered just like a found one. The platform services must therefore be in place before
    // versionLabel is first read.
    static const std::optional<std::pair<QString, QString>> info =
        []() -> std::optional<std::pair<QString, QString>> {
        const platform::Services &services = platform::services();
        if (!services.packageInfo) return std::nullopt;
        return std::make_pair(services.packageInfo->version(), services.packageInfo->buildNumber());
    }();
    return info;
}

} // namespace

MoreSheetState::MoreSheetState(const Session &session, std::function<bool(MoreChoice)> available,
                               QObject *parent)
    : ScreenState(parent) {
    for (const MoreRowLook &look : moreRowLooks) {
        const MoreChoice choice = look.choice;
        // The session is asked before the hooks: without diveValidation this row is left out even
        // when a screen is connected for it.
        if (choice == MoreChoice::enterCode && !session.diveValidation) continue;
        if (choice == MoreChoice::printLog && !session.printLogbook) continue;
        // An empty callback counts as no, which leaves just the choices of ownMoreChoice.
        if (!ownMoreChoice(choice) && !(available && available(choice))) continue;
        // Without a verified email the invite row is not dropped but shown inert, with a subtitle
        // of its own in place of the table's.
        const bool invite = choice == MoreChoice::inviteBuddy;
        const QString subtitle = invite && !session.emailVerified ? QStringLiteral("moreInviteBuddyNeedEmail")
                                                                  : QString::fromLatin1(look.subtitle);
        m_rows.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(look.key)},
                                  {QStringLiteral("glyph"), QString::fromLatin1(look.glyph)},
                                  {QStringLiteral("accent"), QString::fromLatin1(look.accent)},
                                  {QStringLiteral("title"), QString::fromLatin1(look.title)},
                                  {QStringLiteral("subtitle"), subtitle},
                                  {QStringLiteral("inert"), invite && !session.emailVerified}});
    }
}

QStringList MoreSheetState::keys() const {
    QStringList out;
    for (const QVariant &row : m_rows)
        out << row.toMap().value(QStringLiteral("key")).toString();
    return out;
}

std::optional<MoreChoice> MoreSheetState::choiceOfKey(const QString &key) {
    // Searches the whole table, not the rows of one sheet, so it needs no state. An empty or
    // unknown key gives no choice.
    for (const MoreRowLook &look : moreRowLooks)
        if (key == QLatin1String(look.key)) return look.choice;
    return std::nullopt;
}

QString MoreSheetState::appVersionLabel(const QString &version, const QString &build) {
    const QString v = version.trimmed();
    const QString b = build.trimmed();
    if (v.isEmpty()) return {};
    // Version "2.4.0" with build "118" takes the long form; with build "2.4.0" or a blank one it
    // takes the short form.
    if (!b.isEmpty() && b != v)
        return l10n::t("appVersion", {{QStringLiteral("version"), v}, {QStringLiteral("build"), b}});
    return l10n::t("appVersionShort", {{QStringLiteral("version"), v}});
}

QString MoreSheetState::versionLabel() const {
    // Only the version and build are cached. The text is put together at each read, so it follows
    // a change of language once versionLabelChanged is emitted.
    const auto &info = cachedPackageVersion();
    return info ? appVersionLabel(info->first, info->second) : QString();
}

// session and hooks are taken by value and so live in the coroutine through all its waits, while
// api is a bare pointer.
QCoro::Task<> showMoreSheet(HttpPelarvindeApi *api, Session session, MoreSheetHooks hooks) {
    // Taken before the first wait. The pointer turns null if the navigator is destroyed while the
    // sheet is open, and then nothing further is opened.
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    const auto screens = hooks.screens;
    auto *state = new MoreSheetState(session, [screens](MoreChoice choice) {
        const auto it = screens.find(choice);
        // An entry that holds an empty function counts as missing, so its row is not shown.
        return it != screens.end() && bool(it->second);
    });
    RouteSpec routeSpec = shellSheetRoute(QStringLiteral("MoreSheet"), QStringLiteral("more-sheet"), state);
    routeSpec.maxHeightFactor = 0.92;
    const QVariant answer = co_await showShellSheet(std::move(routeSpec), state);
    const std::optional<MoreChoice> choice = MoreSheetState::choiceOfKey(plainRouteResult(answer).toString());
    // A sheet closed without a pick yields no known key and ends here.
    if (!choice || !navigator) co_return;
    const std::function<void()> reload = hooks.requestReload;
    if (*choice == MoreChoice::logbook) {
        co_await showLogbookSettingsSheet(reload);
        // Whatever happened in the sheet.
        if (reload) reload();
    } else if (*choice == MoreChoice::importData) {
        ImportHooks import = hooks.import;
        // A reload set for the import itself wins; the general one only fills the gap.
        if (!import.requestReload) import.requestReload = reload;
        co_await showImportSheet(api, session, std::move(import));
    } else if (*choice == MoreChoice::exportData) {
        // No reload follows an export, unlike the other two sheets opened here.
        co_await showExportSheet(api, session);
    } else {
        // The help pages are minted for the signed-in account only.
        if (*choice == MoreChoice::help && (!session.accessToken || session.accessToken->isEmpty()))
            co_return;
        const auto it = hooks.screens.find(*choice);
        // Tested again before the call, because calling an empty std::function throws.
        if (it == hooks.screens.end() || !it->second) co_return;
        // The copy keeps the function and whatever it captured alive until the screen has
        // finished; a coroutine made from a lambda reads its captures from the lambda object, not
        // from its own frame.
        const std::function<QCoro::Task<bool>()> screen = it->second;
        const bool changed = co_await screen();
        // Here the screen decides: it answers true when the reload is needed, whereas the logbook
        // settings reload in any case.
        if (changed && reload) reload();
    }
}
