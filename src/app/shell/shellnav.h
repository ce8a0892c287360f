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
};

// The frame's proportions for the size and the layout a view has: the view holds one,
// sets its inputs and binds to what follows from them.
class ShellLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(bool logMode READ logMode WRITE setLogMode NOTIFY changed)
    Q_PROPERTY(bool selectionShown READ selectionShown WRITE setSelectionShown NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(QStringList offered READ offered WRITE setOffered NOTIFY changed)

    // "compact", "medium" or "expanded", by the width.
    Q_PROPERTY(QString breakpoint READ breakpoint NOTIFY changed)
    Q_PROPERTY(bool isShort READ isShort NOTIFY changed)
    Q_PROPERTY(double padLeft READ padLeft NOTIFY changed)
    Q_PROPERTY(double padTop READ padTop NOTIFY changed)
    Q_PROPERTY(double padRight READ padRight NOTIFY changed)
    Q_PROPERTY(double padBottom READ padBottom NOTIFY changed)
    // The selection's side panel beside the globe, without its gap; 0 when none is shown.
    Q_PROPERTY(double sidePanelWidth READ sidePanelWidth NOTIFY changed)
    // The globe band for the height given.
    Q_PROPERTY(double globeBandHeight READ globeBandHeight NOTIFY changed)
    Q_PROPERTY(int animationMs READ animationMs NOTIFY changed)
    Q_PROPERTY(double bottomBarHeight READ bottomBarHeight NOTIFY changed)
    Q_PROPERTY(double bottomBarGap READ bottomBarGap NOTIFY changed)
    // The items without their texts' language, so that a view's delegates outlive a
    // change of language; creation items whose action is not offered are left out.
    Q_PROPERTY(QVariantList primaryNavItems READ primaryNavItems NOTIFY changed)
    Q_PROPERTY(QVariantList railNavItems READ railNavItems NOTIFY changed)
    // The items' texts by id ({label, railLabel}) in the bound language.
    Q_PROPERTY(QVariantMap navLabels READ navLabels NOTIFY navLabelsChanged)
public:
    explicit ShellLayout(QObject *parent = nullptr);
    ~ShellLayout() override;

    double width() const { return m_width; }
    void setWidth(double width) { update(m_width, width); }
    double height() const { return m_height; }
    void setHeight(double height) { update(m_height, height); }
    bool logMode() const { return m_logMode; }
    void setLogMode(bool on) { update(m_logMode, on); }
    bool selectionShown() const { return m_selectionShown; }
    void setSelectionShown(bool shown) { update(m_selectionShown, shown); }
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on) { update(m_reduceMotion, on); }
    const QStringList &offered() const { return m_offered; }
    void setOffered(const QStringList &offered) { update(m_offered, offered); }

    QString breakpoint() const;
    bool isShort() const { return shellIsShort(m_height); }
    double padLeft() const { return padding().left; }
    double padTop() const { return padding().top; }
    double padRight() const { return padding().right; }
    double padBottom() const { return padding().bottom; }
    double sidePanelWidth() const;
    double globeBandHeight() const;
    int animationMs() const { return shelllayout::animationMs(m_reduceMotion, m_logMode, m_selectionShown); }
    double bottomBarHeight() const { return shelllayout::bottomBarHeight(isShort()); }
    double bottomBarGap() const;
    QVariantList primaryNavItems() const;
    QVariantList railNavItems() const;
    QVariantMap navLabels() const;

Q_SIGNALS:
    void changed();
    void navLabelsChanged();

private:
    template <typename T> void update(T &field, const T &value) {
        if (field == value) return;
        field = value;
        Q_EMIT changed();
    }
    shelllayout::FramePadding padding() const;

    double m_width = 0;
    double m_height = 0;
    bool m_logMode = false;
    bool m_selectionShown = false;
    bool m_reduceMotion = false;
    QStringList m_offered;
    int m_languageListener = 0;
};
