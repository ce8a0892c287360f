/*
 * Gives AccessibleCover its own accessibility interface. The first cover constructed installs a
 * factory, through which Qt obtains a CoverInterface for a cover when one is queried. That
 * interface reads the cover's flag and first child on each call and stores no copy, so setCovered
 * only has to flip the flag and tell the bridge to ask again.
 */
#include "widgets/navigator/accessiblecover.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

namespace {

class CoverInterface : public QAccessibleObject {
public:
    explicit CoverInterface(AccessibleCover *cover) : QAccessibleObject(cover) {}

    AccessibleCover *cover() const { return static_cast<AccessibleCover *>(object()); }

    // The child methods all go through here, so they agree: covered, empty or destroyed covers
    // have no child, and neither does content without an interface of its own.
    QAccessibleInterface *content() const {
        QQuickItem *item = isValid() && !cover()->covered() ? cover()->content() : nullptr;
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

    QWindow *window() const override { return isValid() ? cover()->window() : nullptr; }

    // Qt's item interfaces name as parent the nearest ancestor in the tree; the cover finds
    // its own by going down from the window along its ancestors.
    QAccessibleInterface *parent() const override {
        QQuickWindow *window = isValid() ? cover()->window() : nullptr;
        QAccessibleInterface *windowFace = window ? QAccessible::queryAccessibleInterface(window) : nullptr;
        // Each pass scans one level for the cover or for an ancestor of it to step into. With
        // window, page and cover nested, the first pass steps to the page and the second finds the
        // cover among its children, so the page is returned. When no child leads further, the
        // window's interface is the answer.
        for (QAccessibleInterface *at = windowFace; at;) {
            QAccessibleInterface *next = nullptr;
            for (int i = 0, count = at->childCount(); i < count && !next; ++i) {
                QAccessibleInterface *child = at->child(i);
                auto *item = child ? qobject_cast<QQuickItem *>(child->object()) : nullptr;
                if (item == cover()) return at;
                if (item && item->isAncestorOf(cover())) next = child;
            }
            at = next;
        }
        return windowFace;
    }

    int childCount() const override { return content() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override { return index == 0 ? content() : nullptr; }
    int indexOfChild(const QAccessibleInterface *child) const override {
        QAccessibleInterface *face = content();
        return face && child == face ? 0 : -1;
    }

    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Pane; }

    QAccessible::State state() const override {
        QAccessible::State state;
        AccessibleCover *item = isValid() ? cover() : nullptr;
        // A covered item reports itself invisible although it is still drawn; so does one that is
        // fully transparent.
        state.invisible = !item || item->covered() || !item->isVisible() || !item->window() ||
                          !item->window()->isVisible() || qFuzzyIsNull(item->opacity());
        return state;
    }

    QRect rect() const override {
        AccessibleCover *item = isValid() ? cover() : nullptr;
        if (!item || !item->window() || !item->isVisible()) return {};
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Scene coordinates are relative to the window, while accessibility clients expect screen
        // coordinates.
        return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
};

QAccessibleInterface *coverFactory(const QString &className, QObject *object) {
    // Null tells Qt that this factory does not handle the class, so it can go on to others.
    if (className != QLatin1String("AccessibleCover")) return nullptr;
    auto *cover = qobject_cast<AccessibleCover *>(object);
    return cover ? new CoverInterface(cover) : nullptr;
}

} // namespace

AccessibleCover::AccessibleCover(QQuickItem *parent) : QQuickItem(parent) {
    // A function-local static runs its initialiser once, so further covers do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(coverFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QQuickItem *AccessibleCover::content() const {
    const QList<QQuickItem *> children = childItems();
    return children.isEmpty() ? nullptr : children.first();
}

void AccessibleCover::setCovered(bool covered) {
    if (m_covered == covered) return;
    // Set before the events go out, since a client may query the interface while handling them.
    m_covered = covered;
    emit coveredChanged();
    if (!QAccessible::isActive()) return;
    // The bridge hears that the cover's state and its children changed.
    QAccessible::State changed;
    // Marks which state changed, not its new value; the same event serves covering and uncovering.
    changed.invisible = true;
    QAccessibleStateChangeEvent stateEvent(this, changed);
    QAccessible::updateAccessibility(&stateEvent);
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}
