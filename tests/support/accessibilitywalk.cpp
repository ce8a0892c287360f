/*
 * Walks a window's accessibility tree the way a screen reader would and returns what is wrong with
 * it as lines of the form "kind key (role "name")". walkAccessibility first works out which items
 * are drawn above the top route, lets Walker visit the tree recursively, then presses Tab through
 * the window to check where the focus goes. accessibleNames gathers just the names, and
 * unlistedAccessibilityFaults drops the faults an allowlist file permits. The walk sends real key
 * events and moves the focus, which it hands back at the end.
 */
#include "accessibilitywalk.h"

#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/navigatorroute.h"

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>

namespace testing {

namespace {

// Finds a stable label for an object. An item without an objectName takes that of its nearest
// named ancestor plus its class, as in "siteList/QQuickRectangle". The class is cut at the first
// underscore because types defined in QML get generated suffixes: "Chip_QMLTYPE_12" becomes
// "Chip", whatever the number is in this run.
QString keyOf(QObject *object) {
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
    if (!item->objectName().isEmpty()) return item->objectName();
    QString parentKey;
    for (QQuickItem *at = item->parentItem(); at && parentKey.isEmpty(); at = at->parentItem())
        parentKey = at->objectName();
    return (parentKey.isEmpty() ? QStringLiteral("window") : parentKey) + QLatin1Char('/') +
           QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
}

// These words become part of the fault lines that the allowlist patterns are matched against, so
// rewording one can make an entry stop matching. A role missing here still gives a usable text,
// "role" and its number.
QString roleName(QAccessible::Role role) {
    static const QHash<int, QString> names = {
        {QAccessible::Button, QStringLiteral("button")},       {QAccessible::CheckBox, QStringLiteral("check box")},
        {QAccessible::RadioButton, QStringLiteral("radio")},   {QAccessible::ListItem, QStringLiteral("list item")},
        {QAccessible::StaticText, QStringLiteral("label")},    {QAccessible::Heading, QStringLiteral("heading")},
        {QAccessible::EditableText, QStringLiteral("field")},  {QAccessible::PageTab, QStringLiteral("tab")},
        {QAccessible::Link, QStringLiteral("link")},           {QAccessible::Graphic, QStringLiteral("image")},
        {QAccessible::List, QStringLiteral("list")},           {QAccessible::ComboBox, QStringLiteral("combo box")},
        {QAccessible::MenuItem, QStringLiteral("menu item")},  {QAccessible::Pane, QStringLiteral("pane")},
        {QAccessible::Client, QStringLiteral("client")},       {QAccessible::Slider, QStringLiteral("slider")},
        {QAccessible::ScrollBar, QStringLiteral("scroll bar")}, {QAccessible::Dialog, QStringLiteral("dialog")},
    };
    return names.value(role, QStringLiteral("role %1").arg(int(role)));
}

QString describe(QAccessibleInterface *face) {
    return keyOf(face->object()) + QStringLiteral(" (") + roleName(face->role()) + QStringLiteral(" \"") +
           face->text(QAccessible::Name) + QStringLiteral("\")");
}

// True when the name is the key of an English text that reads differently, meaning the key is
// announced instead of its copy. A key whose text equals itself is fine, and a name with a space
// is ruled out without a lookup.
bool isCopyKey(const QString &name) {
    if (name.contains(QLatin1Char(' '))) return false;
    const std::optional<QString> text = UiCopy::raw(QStringLiteral("en"), name);
    return text && *text != name;
}

// opacity() gives an item's own value, not the product with its ancestors, so one transparent
// ancestor has to be looked for along the whole chain.
bool seen(QQuickItem *item) {
    for (QQuickItem *at = item; at; at = at->parentItem())
        if (at->opacity() <= 0) return false;
    return true;
}

// Takes clicks itself: a button, or a mouse area or tap handler of its own (not of a
// control nested inside it, which the tree shows apart).
bool clickable(QQuickItem *item) {
    if (!item || !item->isEnabled()) return false;
    if (item->inherits("QQuickAbstractButton")) return true;
    // A mouse area counts when it is enabled, visible, has width and accepts the left button; one
    // with hoverEnabled set does not count, even if it takes clicks.
    const auto takesTaps = [](QObject *object) {
        if (object->inherits("QQuickTapHandler")) return object->property("enabled").toBool();
        auto *area = qobject_cast<QQuickItem *>(object);
        return area && area->inherits("QQuickMouseArea") && area->isEnabled() && area->isVisible() &&
               area->width() > 0 && (area->property("acceptedButtons").toInt() & Qt::LeftButton) != 0 &&
               !area->property("hoverEnabled").toBool();
    };
    if (takesTaps(item)) return true;
    // Looks one level down, no further, so a handler deeper inside belongs to the item that holds
    // it.
    for (QObject *child : item->children())
        if (takesTaps(child)) return true;
    return false;
}

// Null when there is no navigator, no route or the top route is not active; the walk then treats
// nothing as covered.
QQuickItem *coveringRoute() {
    AppNavigator *navigator = AppNavigator::current();
    NavigatorRoute *top = navigator ? navigator->top() : nullptr;
    return top && top->isActive() ? top->outer() : nullptr;
}

// An item counts as being under itself.
bool under(QQuickItem *item, QQuickItem *ancestor) {
    for (QQuickItem *at = item; at; at = at->parentItem())
        if (at == ancestor) return true;
    return false;
}

// State of one walk. The route, the overlay and overRoutes have to be set before the first visit,
// because aboveAll reads them; the faults pile up in tree order.
struct Walker {
    QStringList faults;
    QQuickItem *route = nullptr;
    QQuickItem *overlay = nullptr;
    // What the navigator's host draws after its routes (the snack bars).
    QList<QQuickItem *> overRoutes;

    void add(const QString &kind, QAccessibleInterface *face) { faults << kind + QLatin1Char(' ') + describe(face); }

    // The part of the window that a popup or the top route draws over everything else.
    bool aboveAll(QQuickItem *item) const {
        return !route || under(item, route) || (overlay && under(item, overlay)) ||
               std::any_of(overRoutes.begin(), overRoutes.end(), [&](QQuickItem *over) { return under(item, over); });
    }

    // Reports on one node, then compares its children with each other and descends. The depth
    // limit ends the recursion should the tree ever lead back into itself.
    void visit(QAccessibleInterface *face, int depth) {
        if (!face || depth > 200) return;
        const QAccessible::State state = face->state();
        if (state.invisible) return;
        auto *item = qobject_cast<QQuickItem *>(face->object());
        if (item) {
            if (!seen(item)) {
                // Reported once at the top of the transparent part; returning here spares a fault
                // for each item inside it.
                add(QStringLiteral("unseen"), face);
                return;
            }
            // Something behind the top route should not be heard. Ancestors of the route are let
            // through, since the route can only be reached by way of them.
            if (route && !aboveAll(item) && !under(route, item)) {
                add(QStringLiteral("behind-sheet"), face);
                return;
            }
        }
        const QString name = face->text(QAccessible::Name).trimmed();
        QStringList actions;
        if (QAccessibleActionInterface *act = face->actionInterface()) actions = act->actionNames();
        const bool presses = actions.contains(QAccessibleActionInterface::pressAction()) ||
                             actions.contains(QAccessibleActionInterface::toggleAction());
        // Disabled items and items without an area are not asked for a name or an action.
        if (item && item->isEnabled() && item->width() > 0 && item->height() > 0) {
            if ((state.focusable || presses) && name.isEmpty()) add(QStringLiteral("unnamed"), face);
            if (!name.isEmpty() && (name == item->objectName() || looksLikeKey(name) || isCopyKey(name)))
                add(QStringLiteral("key-name"), face);
            // The item reacts to a click, but assistive technology is offered neither press nor
            // toggle to do the same.
            if (clickable(item) && !presses) add(QStringLiteral("no-press"), face);
            if (item->property("checkable").toBool() && !state.checkable) add(QStringLiteral("no-checked-state"), face);
        }
        // Both counts start afresh for each parent, so equal names or places in different branches
        // are not compared.
        QHash<QString, int> named;
        QHash<QString, int> placed;
        const int count = face->childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface *child = face->child(i);
            if (!child || child->state().invisible) continue;
            const QString childName = child->text(QAccessible::Name).trimmed();
            auto *childItem = qobject_cast<QQuickItem *>(child->object());
            const bool shown = childItem && seen(childItem) && aboveAll(childItem);
            // Objects heard where nothing of them is drawn: many siblings at one rectangle (views
            // parked at one spot), or a named or focusable one without any area.
            const QRect rect = child->rect();
            const QString at =
                QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
            // Reported exactly once per rectangle, on the third sibling: two at one place pass,
            // and a fourth adds nothing. Testing shown first keeps hidden children out of the
            // count.
            if (shown && ++placed[at] == 3) add(QStringLiteral("stacked"), child);
            if (!childName.isEmpty() && shown && child->role() != QAccessible::StaticText) {
                // Role and name together form the slot, so a button and a heading may share a name
                // while two buttons may not. The second one is reported, further ones are not.
                const QString slot = QString::number(int(child->role())) + QLatin1Char(':') + childName;
                if (++named[slot] == 2) add(QStringLiteral("same-name"), child);
            }
            if (shown && (!childName.isEmpty() || child->state().focusable) && rect.isEmpty())
                add(QStringLiteral("no-area"), child);
            // Children that are not shown are visited too; that visit is what reports them as
            // unseen or behind the sheet.
            visit(child, depth + 1);
        }
    }
};

// Names the focus by its nearest named item, so two stops inside one named component give the same
// key. The result is empty when nothing is focused or named.
QString focusKey(QQuickWindow *window) {
    for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
        if (!at->objectName().isEmpty()) return at->objectName();
    return {};
}

} // namespace

AccessibilityWalk walkAccessibility(QQuickWindow *window, int tabPresses) {
    AccessibilityWalk walk;
    if (!window) return walk;
    // Accessibility can be off when no assistive client is running, as in a test, so it is
    // switched on before the first interface is asked for.
    if (!QAccessible::isActive()) QAccessible::setActive(true);
    Walker walker;
    walker.route = coveringRoute();
    if (AppNavigator *navigator = AppNavigator::current(); navigator && navigator->layer()) {
        QQuickItem *layer = navigator->layer();
        const QList<QQuickItem *> siblings = layer->parentItem() ? layer->parentItem()->childItems() : QList<QQuickItem *>();
        // Later siblings with at least the same z are painted over the layer. If the layer is not
        // among the siblings, indexOf gives -1, i starts at 0 and the loop does not run.
        for (qsizetype i = siblings.indexOf(layer) + 1; i > 0 && i < siblings.size(); ++i)
            if (siblings[i]->z() >= layer->z()) walker.overRoutes << siblings[i];
    }
    // Open popups live in the overlay, not under the route; without it they would be reported as
    // behind the sheet. It is recognised by its class name.
    for (QObject *child : window->contentItem()->parent()->children())
        if (child->inherits("QQuickOverlay")) walker.overlay = qobject_cast<QQuickItem *>(child);
    walker.visit(QAccessible::queryAccessibleInterface(window), 0);
    walk.faults = walker.faults;

    // Tab from where the focus is until it comes round (or the presses run out): each stop
    // must lie in the window once the view has had its moment to scroll to it.
    QQuickItem *start = window->activeFocusItem();
    const QRectF inside(QPointF(0, 0), QSizeF(window->size()));
    QSet<QQuickItem *> met;
    // The starting item is not put into met, so it is recorded when the focus returns to it. With
    // stops A, B and C and the focus on A, the path is B, C, A, and the fourth press ends the loop
    // at B. With tabPresses at 0 no key is sent.
    for (int i = 0; i < tabPresses; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::qWait(60);
        QQuickItem *at = window->activeFocusItem();
        if (!at || met.contains(at)) break;
        met.insert(at);
        walk.tabPath << focusKey(window);
        const QRectF rect = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        // A stop that is partly in view passes. One without width or height intersects nothing, so
        // it is reported as well.
        if (!rect.intersects(inside)) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(at);
            walk.faults << (face ? QStringLiteral("tab-outside ") + describe(face)
                                 : QStringLiteral("tab-outside ") + keyOf(at));
        }
    }
    // Puts the focus back so that the caller can carry on from the state it had before the walk.
    if (start) start->forceActiveFocus(Qt::OtherFocusReason);
    // Faults with the same text merge into one, such as two unnamed buttons under the same named
    // parent.
    walk.faults.removeDuplicates();
    return walk;
}

namespace {

// Lists parents before their children and keeps repeated names. Unlike the walk, it does not look
// at opacity or at what covers an item, so such names are included.
void collectNames(QAccessibleInterface *face, QStringList &names, int depth) {
    if (!face || depth > 200 || face->state().invisible) return;
    if (const QString name = face->text(QAccessible::Name); !name.isEmpty()) names << name;
    const int count = face->childCount();
    for (int i = 0; i < count; ++i) collectNames(face->child(i), names, depth + 1);
}

} // namespace

QStringList accessibleNames(QQuickWindow *window) {
    QStringList names;
    if (!window) return names;
    if (!QAccessible::isActive()) QAccessible::setActive(true);
    collectNames(QAccessible::queryAccessibleInterface(window), names, 0);
    return names;
}

// Keeps the faults that no entry covers, in their given order. Entries that match nothing are not
// reported.
QStringList unlistedAccessibilityFaults(const QString &screen, const QStringList &faults) {
    struct Entry {
        QRegularExpression screen;
        QRegularExpression fault;
    };
    // Read on the first call and kept for the rest of the process, so later edits to the file show
    // up in the next run. An unreadable file aborts the run instead of counting as an empty list.
    static const QList<Entry> entries = [] {
        QList<Entry> read;
        QFile file(QStringLiteral(PELARVINDE_ACCESSIBILITY_ALLOWLIST));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) qFatal("the accessibility allowlist cannot be read");
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) continue;
            // The three parts are the screen, the fault and the reason. A further " | " inside any
            // of them makes four parts, and the line is dropped with a warning, so its faults stay
            // reported.
            const QStringList parts = line.split(QStringLiteral(" | "));
            // An entry says why it may pass; one that does not is not taken.
            if (parts.size() != 3 || parts[2].trimmed().isEmpty()) {
                qWarning().noquote() << "An accessibility allowlist entry without a reason:" << line;
                continue;
            }
            // "*" is any text, slashes of the keys included; everything else stands for itself.
            const auto wildcard = [](const QString &pattern) {
                const QStringList pieces = pattern.trimmed().split(QLatin1Char('*'));
                QStringList escaped;
                for (const QString &piece : pieces) escaped << QRegularExpression::escape(piece);
                // Anchoring makes the pattern cover the whole text: "unnamed" alone matches no
                // fault line, while "unnamed*" matches those of that kind. Escaping the pieces
                // keeps brackets and dots literal, so "a.b*" becomes "a\.b.*".
                return QRegularExpression(QRegularExpression::anchoredPattern(escaped.join(QStringLiteral(".*"))));
            };
            read << Entry{wildcard(parts[0]), wildcard(parts[1])};
        }
        return read;
    }();
    QStringList left;
    for (const QString &fault : faults) {
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const Entry &entry) {
            // Both patterns have to match, so a fault permitted on one screen is still reported on
            // another.
            return entry.screen.match(screen).hasMatch() && entry.fault.match(fault).hasMatch();
        });
        if (!listed) left << fault;
    }
    return left;
}

} // namespace testing
