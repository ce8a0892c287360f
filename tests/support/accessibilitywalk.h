#pragma once

#include <QString>
#include <QStringList>

class QQuickWindow;

namespace testing {

// What a screen reader meets on a screen, read from the window's accessibility interface
// (the tree the platform bridge hands over), one entry a fault:
//   "unnamed KEY": a focusable or pressable object without a name;
//   "key-name KEY": its name is a control key or a copy key;
//   "no-press KEY": a clickable object that the interface cannot press;
//   "no-checked-state KEY": a checkable choice whose checked state does not reach the interface;
//   "same-name KEY": a sibling of the same role carries the same name;
//   "no-area KEY": named or focusable, yet exposed with an empty rectangle;
//   "stacked KEY": the third of the siblings (or more) exposed at one and the same rectangle;
//   "unseen KEY": exposed while nothing of it is seen (transparent);
//   "behind-sheet KEY": exposed while an open sheet or page covers it;
//   "tab-outside KEY": reached by Tab outside the window, the view not scrolled to it.
// KEY is the object's control key, or its nearest keyed parent's and its type
// ("shell-rail/QQuickText"); each entry ends with the object's role and name.
struct AccessibilityWalk {
    QStringList faults;
    // The keys Tab stopped at, in order, from the focus as it was until it came round.
    QStringList tabPath;
};

// Walks the window's accessibility tree and its Tab order (at most `tabPresses` presses;
// the focus is put back where it was). Makes the accessibility interface active first:
// without an assistive technology Qt builds no interfaces otherwise.
AccessibilityWalk walkAccessibility(QQuickWindow *window, int tabPresses = 60);

// The names of everything the window's accessibility tree exposes as shown, in tree order.
QStringList accessibleNames(QQuickWindow *window);

// The faults that the reviewed list in tests/ does not let pass for the screen.
QStringList unlistedAccessibilityFaults(const QString &screen, const QStringList &faults);

} // namespace testing
