#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AppLocalizations;

// The width class of the signed-in frame.
enum class ShellBreakpoint { compact, medium, expanded };
// What the shell shows: the globe alone, or the logbook under a band of the globe.
enum class ShellDestination { globe, log };
// What the shell runs, in this order.
enum class ShellAction { newDive, newSite, newBuddy, more };

ShellBreakpoint shellBreakpointFor(double width);
bool shellIsShort(double height);
QString shellDestinationName(ShellDestination destination);
std::optional<ShellDestination> shellDestinationFromName(const QString &name);
QString shellActionName(ShellAction action);
std::optional<ShellAction> shellActionFromName(const QString &name);

// One item of the rail or the bottom bar.
struct ShellNavItem {
    QString id;
    QString label;     // the generated table's short label
    QString railLabel; // what the rail shows: longer for the creation items
    QString icon;      // a ShellIcon name
    std::optional<ShellDestination> destination;
    std::optional<ShellAction> action;
    bool isCreate = false;
};

QList<ShellNavItem> shellPrimaryNav(const AppLocalizations &texts);
ShellNavItem shellMoreNav(const AppLocalizations &texts);

// The proportions of the signed-in frame and its home view, for the views and the tests.
namespace shelllayout {
struct FramePadding {
    double left, top, right, bottom;
};
FramePadding framePadding(ShellBreakpoint breakpoint);
// The side panel of a globe selection beside the globe, without its gap; 0 when none.
double sidePanelWidth(ShellBreakpoint breakpoint, bool selectionShown);
// The globe band's height for the height available to the home view.
double globeBandHeight(ShellBreakpoint breakpoint, bool logMode, bool selectionShown, double height);
// How long the home view animates between layouts; 0 with reduced motion.
int animationMs(bool reduceMotion, bool logMode, bool selectionShown);
double bottomBarHeight(bool isShort);
double bottomBarGap(bool isShort, bool compact);
// The logbook's scrolling folds the globe band on narrow windows: 0 (not) to 1 (away).
double foldValue(double maxExtent, double offset, double windowHeight, double viewportHeight);
// Applies the 0.01 step rule to a new fold value.
double nextFold(double current, double value);
} // namespace shelllayout

// The frame's vocabulary and proportions for QML, as the singleton ShellMetrics.
class ShellMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor selectedFill READ selectedFill CONSTANT)
    Q_PROPERTY(QColor bannerOfflineFill READ bannerOfflineFill CONSTANT)
    Q_PROPERTY(QColor bannerOnlineFill READ bannerOnlineFill CONSTANT)
    Q_PROPERTY(QColor bannerText READ bannerText CONSTANT)
public:
    explicit ShellMetrics(QObject *parent = nullptr);

    QColor accent() const;
    QColor selectedFill() const;
    QColor bannerOfflineFill() const;
    QColor bannerOnlineFill() const;
    QColor bannerText() const;

    // "compact", "medium" or "expanded".
    Q_INVOKABLE QString breakpoint(double width) const;
    Q_INVOKABLE bool isShort(double height) const { return shellIsShort(height); }
    // The items as maps (id, label, railLabel, icon, destination, action, isCreate) in
    // the language named; passing it makes a binding follow the language.
    // Creation items whose action is not in `offered` are left out.
    Q_INVOKABLE QVariantList primaryNav(const QString &language, const QStringList &offered) const;
    Q_INVOKABLE QVariantList railNav(const QString &language, const QStringList &offered) const;
    Q_INVOKABLE QVariantMap padding(const QString &breakpoint) const;
    Q_INVOKABLE double sidePanelWidth(const QString &breakpoint, bool selectionShown) const;
    Q_INVOKABLE double globeBandHeight(const QString &breakpoint, bool logMode, bool selectionShown,
                                       double height) const;
    Q_INVOKABLE int animationMs(bool reduceMotion, bool logMode, bool selectionShown) const;
    Q_INVOKABLE double bottomBarHeight(bool isShort) const { return shelllayout::bottomBarHeight(isShort); }
    Q_INVOKABLE double bottomBarGap(bool isShort, bool compact) const {
        return shelllayout::bottomBarGap(isShort, compact);
    }
};
