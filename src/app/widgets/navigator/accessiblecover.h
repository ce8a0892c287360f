#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Holds what an open sheet or page may draw over: while `covered`, its content stays drawn
// (a translucent sheet shows it) but leaves the accessibility tree, so that a screen reader's
// browse mode reads the sheet alone; once uncovered it is exposed again.
//
// The cover and its one content item both carry an Accessible role: the cover's interface
// lists the content item as its only child while uncovered, and the content's own interface
// (Qt's) lists everything inside.
class AccessibleCover : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
public:
    explicit AccessibleCover(QQuickItem *parent = nullptr);

    bool covered() const { return m_covered; }
    void setCovered(bool covered);
    // The item the cover exposes while uncovered: its first child item.
    QQuickItem *content() const;

Q_SIGNALS:
    void coveredChanged();

private:
    bool m_covered = false;
};
