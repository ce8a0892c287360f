#pragma once

#include "testregistry.h"

#include <QImage>
#include <QPointF>
#include <QQmlEngine>
#include <QSize>
#include <QStringList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class AppNavigator;
class QQuickItem;
class QQuickWindow;
class ThemeController;

namespace testing {

// The first item with this key at or under `item` (delegates are visual children only).
QQuickItem *findKeyedItem(QQuickItem *item, const QString &key);

// The name a screen reader hears for the item: its Accessible.name, else a button's text
// (which Qt hands over once accessibility is on).
QString nameAScreenReaderHears(QQuickItem *item);
// What a screen reader reads out after the name: the item's Accessible.description.
QString descriptionAScreenReaderHears(QQuickItem *item);
// The texts shown at or under the item, one a line, in the order of its children.
QString shownTextUnder(QQuickItem *item);
// Whether a name looks like a key rather than a text a person hears ("app-shell", "pickMemberId").
bool looksLikeKey(const QString &name);
// Every shown, enabled item at or under `root` that takes the keyboard focus (by Tab, or a
// control whose focus policy takes it) yet has no accessible name, or a key for one; each
// entry names the item and what is wrong.
QStringList inaccessibleItems(QQuickItem *root);
// For QVERIFY: true when inaccessibleItems finds nothing; otherwise it warns with the list.
bool checkAccessibleNames(QQuickItem *root);
// The pixels of `area` (window coordinates) through which what lies beneath `item` shows:
// those that turn toward a loud colour that covers everything drawn before the item, and
// stay when nothing changed. Zero for an item that paints the area opaquely.
int seeThroughPixels(QQuickItem *item, const QRectF &area);

// The text of the tool tip open in the window (the one tip its controls share), or empty
// when none is open.
QString shownToolTip(QQuickWindow *window);

// Shows one view of the application in a real (offscreen) window so that a test drives it
// as a user would: controls are found by their key (objectName), clicked, typed into.
class QmlHarness {
public:
    explicit QmlHarness(QSize windowSize = QSize(1280, 800), bool dark = false);
    ~QmlHarness();
    QmlHarness(const QmlHarness &) = delete;
    // While held, a window about to close first lets the requests on their way get their
    // answers, while the view and the screen states it shows are still there to take them.
    struct SettleRequestsOnClose {
        SettleRequestsOnClose() { ++s_settleRequestsOnClose; }
        ~SettleRequestsOnClose() { --s_settleRequestsOnClose; }
        SettleRequestsOnClose(const SettleRequestsOnClose &) = delete;
        SettleRequestsOnClose &operator=(const SettleRequestsOnClose &) = delete;
    };
    QmlHarness &operator=(const QmlHarness &) = delete;

    // Creates a type of the application's module ("LoginPage") with the given initial
    // properties and shows it filling the window; null (with the reason in error()) when it
    // cannot be created.
    QQuickItem *load(const QString &typeName, const QVariantMap &initialProperties = {});
    // The same for a piece of QML text that imports what it needs.
    QQuickItem *loadData(const QByteArray &qml, const QVariantMap &initialProperties = {});
    QString error() const { return m_error; }
    // Shows the application's navigator host (with the root view's content given as QML
    // items, when any) so that show routines push their routes into this window.
    QQuickItem *hostNavigator(AppNavigator *navigator, const QByteArray &content = QByteArray());

    QQmlEngine &engine() { return *m_engine; }
    QQuickWindow *window() const;
    QQuickItem *root() const { return m_root; }
    ThemeController &theme() { return *m_theme; }

    // The item with this key anywhere in the window, popups included; null when none.
    QQuickItem *find(const QString &key) const;
    // Shown on screen: itself and all its parents visible, with a size.
    bool isShown(const QString &key) const;
    // A property of the keyed item, or an invalid value when there is no such item.
    QVariant property(const QString &key, const char *name) const;
    QString text(const QString &key) const { return property(key, "text").toString(); }

    // Lets the window lay out and draw what changed (positioners place their items then).
    void settle();
    // Clicks the centre of a shown, enabled item; false when it is missing, hidden or disabled.
    bool click(const QString &key);
    // Clicks a point of the window (in window coordinates).
    void clickAt(QPointF point);
    // Moves the keyboard focus away from whatever holds it, as a click elsewhere would.
    void clearFocus();
    // Gives the item the keyboard focus and types the text as key presses.
    bool type(const QString &key, const QString &text);
    // Presses a key on whatever holds the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The key of the item that holds the active focus, or of its nearest keyed parent.
    QString focusedKey() const;
    // inaccessibleItems over the whole window, popups included.
    QStringList inaccessibleItems() const;
    QString shownToolTip() const { return testing::shownToolTip(window()); }

    // Runs the event loop until the condition holds; false after the limit, which is as long
    // as a journey's: on a machine of two processors running four tests, a screen that loads
    // eighty photos took longer than five seconds.
    bool waitFor(const std::function<bool()> &condition, int limitMs = 15'000);
    bool waitForShown(const QString &key, int limitMs = 15'000);

    QImage grab();

private:
    static inline int s_settleRequestsOnClose = 0;
    QQuickItem *show(QObject *created);

    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
    QSize m_size;
    QString m_error;
};

} // namespace testing

// Fails the running test with the items that a screen reader could not name.
#define QVERIFY_ACCESSIBLE_NAMES(root)                                                             \
    do {                                                                                           \
        const QStringList inaccessible_ = testing::inaccessibleItems(root);                      \
        QVERIFY2(inaccessible_.isEmpty(), qPrintable(inaccessible_.join(QStringLiteral("; ")))); \
    } while (false)
