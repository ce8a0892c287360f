#include "qmlharness.h"

#include "framewait.h"
#include "rootview.h"
#include "settlerequests.h"
#include "theme/apptheme.h"
#include "theme/themecontroller.h"
#include "widgets/navigator/appnavigator.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

namespace testing {

namespace {

bool shownOnScreen(const QQuickItem *item) {
    if (!item || item->width() <= 0 || item->height() <= 0) return false;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() <= 0) return false;
    return true;
}

bool takesKeyboardFocus(QQuickItem *item) {
    if (item->activeFocusOnTab()) return true;
    if (!item->inherits("QQuickControl")) return false;
    const QVariant policy = item->property("focusPolicy");
    return policy.isValid() && (policy.toInt() & Qt::TabFocus) != 0;
}

QString describeItem(QQuickItem *item) {
    QString key;
    for (QQuickItem *at = item; at && key.isEmpty(); at = at->parentItem()) key = at->objectName();
    const QString type = QString::fromLatin1(item->metaObject()->className());
    if (key.isEmpty()) return type;
    return item->objectName().isEmpty() ? type + QStringLiteral(" in \"") + key + QLatin1Char('"')
                                        : QLatin1Char('"') + key + QStringLiteral("\" (") + type + QLatin1Char(')');
}

void collectInaccessible(QQuickItem *item, QStringList &out) {
    if (!item->isVisible() || item->opacity() <= 0 || !item->isEnabled()) return;
    if (item->width() > 0 && item->height() > 0 && takesKeyboardFocus(item)) {
        const QString name = nameAScreenReaderHears(item).trimmed();
        if (name.isEmpty())
            out << describeItem(item) + QStringLiteral(": no accessible name");
        else if (name == item->objectName() || looksLikeKey(name))
            out << describeItem(item) + QStringLiteral(": its accessible name \"") + name +
                       QStringLiteral("\" is a key");
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children) collectInaccessible(child, out);
}

} // namespace

QString shownTextUnder(QQuickItem *item) {
    if (!item || !item->isVisible()) return {};
    QStringList lines;
    const QString own = item->property("text").toString();
    if (!own.isEmpty()) lines << own;
    for (QQuickItem *child : item->childItems())
        if (const QString text = shownTextUnder(child); !text.isEmpty()) lines << text;
    return lines.join(QLatin1Char('\n'));
}

QString nameAScreenReaderHears(QQuickItem *item) {
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    const QString named = face ? face->text(QAccessible::Name) : QString();
    if (!named.isEmpty() || !item || !item->inherits("QQuickAbstractButton")) return named;
    return item->property("text").toString();
}

QString descriptionAScreenReaderHears(QQuickItem *item) {
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(QAccessible::Description) : QString();
}

bool looksLikeKey(const QString &name) {
    static const QRegularExpression kebab(QStringLiteral("^[a-z][a-z0-9]*(-[a-z0-9]+)+$"));
    static const QRegularExpression camel(QStringLiteral("^[a-z]+([A-Z][a-z0-9]*)+$"));
    return kebab.match(name).hasMatch() || camel.match(name).hasMatch();
}

QStringList inaccessibleItems(QQuickItem *root) {
    QStringList out;
    if (root) collectInaccessible(root, out);
    return out;
}

bool checkAccessibleNames(QQuickItem *root) {
    const QStringList faults = inaccessibleItems(root);
    if (!faults.isEmpty()) qWarning().noquote() << "Not named for a screen reader:" << faults.join(QStringLiteral("; "));
    return faults.isEmpty();
}

int seeThroughPixels(QQuickItem *item, const QRectF &area) {
    QQuickWindow *window = item ? item->window() : nullptr;
    QQmlEngine *engine = item ? qmlEngine(item) : nullptr;
    if (!window || !engine || !item->parentItem()) return -1;
    const auto drawn = [window] {
        FrameCounter swapped(window);
        window->update();
        swapped.wait(500);
        return window->grabWindow();
    };
    const QImage before = drawn();
    QQmlComponent component(engine);
    component.setData("import QtQuick\nRectangle { color: '#ff00ff' }", QUrl());
    std::unique_ptr<QQuickItem> cover(qobject_cast<QQuickItem *>(component.create()));
    if (!cover) return -1;
    QQuickItem *parent = item->parentItem();
    cover->setParentItem(parent);
    cover->setSize(parent->size());
    cover->setZ(item->z());
    cover->stackBefore(item);
    const QImage covered = drawn();
    cover.reset();
    const QImage after = drawn();
    const qreal ratio = before.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & before.rect();
    const auto distance = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    // What shows through a page blends the cover in: green falls, red and blue rise. A pixel
    // that changed otherwise changed by itself between the pictures (a caret that blinked off
    // while covered and on again after), not through the page.
    const auto towardCover = [](QRgb was, QRgb now) {
        return qGreen(now) <= qGreen(was) + 3 && qRed(now) >= qRed(was) - 3 && qBlue(now) >= qBlue(was) - 3;
    };
    int through = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb was = before.pixel(x, y);
            const QRgb now = covered.pixel(x, y);
            if (distance(was, after.pixel(x, y)) <= 3 && distance(was, now) > 12 && towardCover(was, now)) ++through;
        }
    return through;
}

QString shownToolTip(QQuickWindow *window) {
    if (!window) return {};
    QQmlEngine *engine = nullptr;
    for (QQuickItem *child : window->contentItem()->childItems())
        if ((engine = qmlEngine(child))) break;
    // Qt Quick Controls keeps the tip that ToolTip's attached properties share on the engine.
    QObject *tip = engine ? engine->property("_q_QQuickToolTip").value<QObject *>() : nullptr;
    if (!tip || !tip->property("opened").toBool()) return {};
    return tip->property("text").toString();
}

QQuickItem *findKeyedItem(QQuickItem *item, const QString &key) {
    if (!item) return nullptr;
    if (item->objectName() == key) return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = findKeyedItem(child, key)) return hit;
    return nullptr;
}

QmlHarness::QmlHarness(QSize windowSize, bool dark)
    : m_theme(std::make_unique<ThemeController>(dark ? ThemeController::Mode::Dark
                                                     : ThemeController::Mode::Light))
    , m_engine(std::make_unique<QQmlEngine>())
    , m_window(std::make_unique<QQuickWindow>())
    , m_size(windowSize) {
    prepareEngine(*m_engine);
    AppTheme::useThemeController(*m_engine, m_theme.get());
    m_window->resize(m_size);
}

QmlHarness::~QmlHarness() {
    // The view goes before the window it is drawn in, and both before the engine. One more
    // frame lets the scene graph free what the view's items handed it (textures, nodes,
    // cleanup jobs) while it still can; what was left to deleteLater goes before the engine.
    if (s_settleRequestsOnClose > 0) settleRequests();
    delete m_root;
    m_root = nullptr;
    if (m_window->isExposed()) settle();
    m_window.reset();
    flushDeferredDeletes();
}

QQuickWindow *QmlHarness::window() const {
    return m_window.get();
}

QQuickItem *QmlHarness::load(const QString &typeName, const QVariantMap &initialProperties) {
    const QByteArray qml = "import Pelarvinde\n" + typeName.toUtf8() + " {}\n";
    return loadData(qml, initialProperties);
}

QQuickItem *QmlHarness::loadData(const QByteArray &qml, const QVariantMap &initialProperties) {
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/harness/View.qml")));
    // Creating from a component in error crashes Qt 6.4 instead of failing.
    QObject *created =
        component.isReady() ? component.createWithInitialProperties(initialProperties) : nullptr;
    if (!created) {
        m_error = component.errorString();
        return nullptr;
    }
    return show(created);
}

QQuickItem *QmlHarness::hostNavigator(AppNavigator *navigator, const QByteArray &content) {
    return loadData("import QtQuick\nimport Pelarvinde\nNavigatorHost {\n" + content + "\n}\n",
                    {{QStringLiteral("navigator"), QVariant::fromValue(static_cast<QObject *>(navigator))}});
}

void QmlHarness::clickAt(QPointF point) {
    settle();
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
}

void QmlHarness::clearFocus() {
    if (QQuickItem *focused = m_window->activeFocusItem()) focused->setFocus(false);
    m_window->contentItem()->forceActiveFocus(Qt::MouseFocusReason);
}

QQuickItem *QmlHarness::show(QObject *created) {
    auto *item = qobject_cast<QQuickItem *>(created);
    if (!item) {
        m_error = QStringLiteral("the view is not a visual item");
        delete created;
        return nullptr;
    }
    delete m_root;
    m_root = item;
    item->setParentItem(m_window->contentItem());
    item->setSize(m_window->contentItem()->size());
    QObject::connect(m_window->contentItem(), &QQuickItem::widthChanged, item,
                     [item, this] { item->setWidth(m_window->contentItem()->width()); });
    QObject::connect(m_window->contentItem(), &QQuickItem::heightChanged, item,
                     [item, this] { item->setHeight(m_window->contentItem()->height()); });
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) m_error = QStringLiteral("the window was never shown");
    m_window->requestActivate();
    // An offscreen window may never report itself active; key events reach it regardless.
    if (!QTest::qWaitForWindowActive(m_window.get(), 1000)) m_window->requestActivate();
    return item;
}

QQuickItem *QmlHarness::find(const QString &key) const {
    return findKeyedItem(m_window->contentItem(), key);
}

bool QmlHarness::isShown(const QString &key) const {
    return shownOnScreen(find(key));
}

QVariant QmlHarness::property(const QString &key, const char *name) const {
    QQuickItem *item = find(key);
    return item ? item->property(name) : QVariant();
}

void QmlHarness::settle() {
    FrameCounter drawn(m_window.get());
    m_window->update();
    // A shown window always draws the frame asked for, though OpenGL under a loaded machine
    // may take a good part of a second; a hidden one draws none.
    drawn.wait(m_window->isExposed() ? 3000 : 200);
}

bool QmlHarness::click(const QString &key) {
    settle();
    QQuickItem *item = find(key);
    if (!shownOnScreen(item) || !item->isEnabled()) return false;
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool QmlHarness::type(const QString &key, const QString &text) {
    QQuickItem *item = find(key);
    if (!shownOnScreen(item) || !item->isEnabled()) return false;
    item->forceActiveFocus(Qt::OtherFocusReason);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_unknown, c, Qt::NoModifier);
    return true;
}

void QmlHarness::press(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(m_window.get(), static_cast<Qt::Key>(key), modifiers);
}

QStringList QmlHarness::inaccessibleItems() const {
    return testing::inaccessibleItems(m_window->contentItem());
}

QString QmlHarness::focusedKey() const {
    for (QQuickItem *at = m_window->activeFocusItem(); at; at = at->parentItem())
        if (!at->objectName().isEmpty()) return at->objectName();
    return {};
}

bool QmlHarness::waitFor(const std::function<bool()> &condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QTest::qWait(10);
    }
    return true;
}

bool QmlHarness::waitForShown(const QString &key, int limitMs) {
    return waitFor([this, &key] { return isShown(key); }, limitMs);
}

QImage QmlHarness::grab() {
    // The grab is in device pixels; at a scale above 1 it says so, as a screen's would.
    QImage shot = m_window->grabWindow();
    shot.setDevicePixelRatio(m_window->effectiveDevicePixelRatio());
    return shot;
}

} // namespace testing
