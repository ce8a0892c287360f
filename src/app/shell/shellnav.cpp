/*
 * Turns the window's size and the shell's state into layout numbers and navigation items. The free
 * functions hold the rules and take what they need as arguments; ShellLayout keeps the inputs a
 * view sets and calls them afresh at each read, caching nothing. Destinations and actions cross to
 * QML as strings. The item lists are built with English texts whatever the language, while
 * navLabels carries the words of the bound one, so a change of language signals the labels alone.
 */
#include "shell/shellnav.h"

#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

// The limits belong to the wider class: 1100 is expanded, 1099 and 720 are medium, 719 is compact.
// The widest is tested first, as each test relies on the one before having failed.
ShellBreakpoint shellBreakpointFor(double width) {
    if (width >= 1100) return ShellBreakpoint::expanded;
    if (width >= 720) return ShellBreakpoint::medium;
    return ShellBreakpoint::compact;
}

bool shellIsShort(double height) {
    return height < 520;
}

QString shellDestinationName(ShellDestination destination) {
    return destination == ShellDestination::log ? QStringLiteral("log") : QStringLiteral("globe");
}

std::optional<ShellDestination> shellDestinationFromName(const QString &name) {
    if (name == QLatin1String("globe")) return ShellDestination::globe;
    if (name == QLatin1String("log")) return ShellDestination::log;
    return std::nullopt;
}

QString shellActionName(ShellAction action) {
    switch (action) {
    case ShellAction::newDive:
        return QStringLiteral("newDive");
    case ShellAction::newSite:
        return QStringLiteral("newSite");
    case ShellAction::newBuddy:
        return QStringLiteral("newBuddy");
    case ShellAction::more:
        return QStringLiteral("more");
    }
    return {};
}

// Compares against shellActionName, so the spelling of each name stands in one place. An action
// missing from the list below would have a name but not be found by it.
std::optional<ShellAction> shellActionFromName(const QString &name) {
    for (ShellAction action :
         {ShellAction::newDive, ShellAction::newSite, ShellAction::newBuddy, ShellAction::more})
        if (shellActionName(action) == name) return action;
    return std::nullopt;
}

// The fields are filled by position, in the order of ShellNavItem. Each entry sets either a
// destination or an action and leaves the other empty; primaryNavItems relies on that to tell what
// may be filtered out. The creation items take a longer rail label from UiCopy, the others repeat
// their short one.
QList<ShellNavItem> shellPrimaryNav(const AppLocalizations &texts) {
    const QString language = texts.localeName();
    return {
        {QStringLiteral("globe"), texts.navGlobe(), texts.navGlobe(), QStringLiteral("globe"),
         ShellDestination::globe, std::nullopt, false},
        {QStringLiteral("log"), texts.navLogbook(), texts.navLogbook(), QStringLiteral("book"),
         ShellDestination::log, std::nullopt, false},
        {QStringLiteral("new-dive"), texts.navDive(), UiCopy::translate(language, QStringLiteral("newDive")),
         QStringLiteral("addCircle"), std::nullopt, ShellAction::newDive, true},
        {QStringLiteral("new-site"), texts.navSite(),
         UiCopy::translate(language, QStringLiteral("newDiveSite")), QStringLiteral("addPin"), std::nullopt,
         ShellAction::newSite, true},
        {QStringLiteral("new-buddy"), texts.navBuddy(),
         UiCopy::translate(language, QStringLiteral("diveNewBuddy")), QStringLiteral("addPerson"),
         std::nullopt, ShellAction::newBuddy, true},
    };
}

ShellNavItem shellMoreNav(const AppLocalizations &texts) {
    return {QStringLiteral("more"),
            texts.navMore(),
            texts.navMore(),
            QStringLiteral("menu"),
            std::nullopt,
            ShellAction::more,
            false};
}

namespace shelllayout {

FramePadding framePadding(ShellBreakpoint breakpoint) {
    // In the order left, top, right, bottom: no space above and 8 below.
    if (breakpoint == ShellBreakpoint::compact) return {4, 0, 4, 8};
    return {16, 16, 16, 16};
}

double sidePanelWidth(ShellBreakpoint breakpoint, bool selectionShown) {
    // On compact windows the selection gets no room at the side; globeBandHeight shrinks the globe
    // to a quarter of the height instead.
    if (!selectionShown || breakpoint == ShellBreakpoint::compact) return 0;
    return breakpoint == ShellBreakpoint::expanded ? 380 : 320;
}

double globeBandHeight(ShellBreakpoint breakpoint, bool logMode, bool selectionShown, double height) {
    if (breakpoint == ShellBreakpoint::compact) {
        if (logMode) return 0.375 * height;
        if (selectionShown) return 0.25 * height;
        return height;
    }
    if (logMode) {
        // The logbook under the band keeps room for a few rows below its toolbar; where that
        // leaves too thin a band for the globe, the logbook takes the whole height.
        constexpr double logbookKeeps = 360;
        constexpr double thinnestBand = 120;
        // At a height of 700, 0.38 gives 266, clamped to 248, and the logbook keeps more than its
        // 360. At 500 the clamp gives 190 but only 140 is left over, so the band is 140. At 470
        // the remainder is 110, under the thinnest band, and the result is 0. A negative remainder
        // ends as 0 too.
        const double band = std::min(std::clamp(0.38 * height, 160.0, 248.0), height - logbookKeeps);
        return band < thinnestBand ? 0 : band;
    }
    return height;
}

int animationMs(bool reduceMotion, bool logMode, bool selectionShown) {
    if (reduceMotion) return 0;
    // The logbook decides before the selection does, so a selection shown in log mode does not
    // change the duration.
    if (logMode) return 200;
    return selectionShown ? 380 : 320;
}

double bottomBarHeight(bool isShort) {
    return isShort ? 52 : 64;
}

double bottomBarGap(bool isShort, bool compact) {
    const double gap = isShort ? 6 : 12;
    return compact ? gap / 2 : gap;
}

// The extent and the viewport add up to the content's height, which must exceed the window by more
// than 160 before anything folds. With an extent of 300, a viewport of 500 and a window of 600,
// 800 is over 760, and an offset of 40 folds a quarter. Offsets below 0 or past 160 are clamped.
double foldValue(double maxExtent, double offset, double windowHeight, double viewportHeight) {
    if (!(maxExtent + viewportHeight > windowHeight + 160)) return 0;
    return std::clamp(offset / 160.0, 0.0, 1.0);
}

// Drops steps under 0.01 to spare the view tiny relayouts, but takes the two ends exactly: from
// 0.5 to 0.505 stays at 0.5, while from 0.995 to 1 goes to 1. Without that exception the band
// could stop just short of open or folded.
double nextFold(double current, double value) {
    const bool lands = value == 0 || value == 1;
    if (std::abs(value - current) < 0.01 && !(lands && current != value)) return current;
    return value;
}

} // namespace shelllayout

namespace {

QString breakpointName(ShellBreakpoint breakpoint) {
    switch (breakpoint) {
    case ShellBreakpoint::compact:
        return QStringLiteral("compact");
    case ShellBreakpoint::medium:
        return QStringLiteral("medium");
    case ShellBreakpoint::expanded:
        return QStringLiteral("expanded");
    }
    return {};
}

// A destination or action that is not set becomes an empty string, so every key is present for
// QML.
QVariantMap navItemMap(const ShellNavItem &item) {
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("label"), item.label},
            {QStringLiteral("railLabel"), item.railLabel},
            {QStringLiteral("icon"), item.icon},
            {QStringLiteral("destination"),
             item.destination ? shellDestinationName(*item.destination) : QString()},
            {QStringLiteral("action"), item.action ? shellActionName(*item.action) : QString()},
            {QStringLiteral("isCreate"), item.isCreate}};
}

// An empty language stands for the bound one, read at the time of the call.
const AppLocalizations &tableFor(const QString &language) {
    return AppLocalizations::load(language.isEmpty() ? UiCopy::boundLanguage() : language);
}

} // namespace

ShellMetrics::ShellMetrics(QObject *parent)
    : QObject(parent) {}

QColor ShellMetrics::accent() const {
    return QColor(0x14, 0xB8, 0xA6);
}
QColor ShellMetrics::selectedFill() const {
    // The accent's red, green and blue with an alpha of 71 out of 255, about 28 percent.
    return QColor(0x14, 0xB8, 0xA6, 0x47);
}
QColor ShellMetrics::bannerOfflineFill() const {
    return QColor::fromRgbF(0x0B / 255.0, 0x1C / 255.0, 0x2C / 255.0, 0.82f);
}
QColor ShellMetrics::bannerOnlineFill() const {
    return QColor::fromRgbF(0x14 / 255.0, 0xB8 / 255.0, 0xA6 / 255.0, 0.22f);
}
QColor ShellMetrics::bannerText() const {
    return QColor(0xE8, 0xF4, 0xF2);
}

ShellLayout::ShellLayout(QObject *parent)
    : QObject(parent) {
    // Emits navLabelsChanged and not changed, so bindings to the item lists are left alone.
    m_languageListener = UiCopy::boundLanguageChanged().add([this] { Q_EMIT navLabelsChanged(); });
}

ShellLayout::~ShellLayout() {
    // The listener captures this object and must not be called after it is gone.
    UiCopy::boundLanguageChanged().remove(m_languageListener);
}

QString ShellLayout::breakpoint() const {
    return breakpointName(shellBreakpointFor(m_width));
}

shelllayout::FramePadding ShellLayout::padding() const {
    return shelllayout::framePadding(shellBreakpointFor(m_width));
}

double ShellLayout::sidePanelWidth() const {
    return shelllayout::sidePanelWidth(shellBreakpointFor(m_width), m_selectionShown);
}

double ShellLayout::globeBandHeight() const {
    return shelllayout::globeBandHeight(shellBreakpointFor(m_width), m_logMode, m_selectionShown, m_height);
}

double ShellLayout::bottomBarGap() const {
    return shelllayout::bottomBarGap(isShort(), shellBreakpointFor(m_width) == ShellBreakpoint::compact);
}

QVariantList ShellLayout::primaryNavItems() const {
    // English ids and icons only: the texts come from navLabels.
    QVariantList items;
    // Items without an action stay whatever is offered; the others need their shellActionName in
    // the list. With nothing offered, as at the start, the globe and the logbook remain.
    for (const ShellNavItem &item : shellPrimaryNav(tableFor(QStringLiteral("en"))))
        if (!item.action || m_offered.contains(shellActionName(*item.action))) items << navItemMap(item);
    return items;
}

QVariantList ShellLayout::railNavItems() const {
    QVariantList items = primaryNavItems();
    // Appended after the filter, so it is there even when the offered list does not name it.
    items << navItemMap(shellMoreNav(tableFor(QStringLiteral("en"))));
    return items;
}

// Covers the items that are not offered as well, so a change of the offered list needs no new
// labels.
QVariantMap ShellLayout::navLabels() const {
    const AppLocalizations &texts = tableFor(QString());
    QList<ShellNavItem> items = shellPrimaryNav(texts);
    items << shellMoreNav(texts);
    QVariantMap labels;
    for (const ShellNavItem &item : items)
        labels.insert(item.id, QVariantMap{{QStringLiteral("label"), item.label},
                                           {QStringLiteral("railLabel"), item.railLabel}});
    return labels;
}
