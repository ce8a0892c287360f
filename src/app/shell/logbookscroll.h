#pragma once

#include "root/scrollfold.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// How far the logbook's scrolling has folded the home view's globe band away on narrow
// windows: 0 not at all, 1 completely. One for the whole run; the logbook writes it, the
// home view reads it. QML reaches it as the singleton LogbookScrollCollapse.
class LogbookScrollCollapse : public QObject, public ScrollFold {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
public:
    static LogbookScrollCollapse &instance();
    static LogbookScrollCollapse *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    double value() const override { return m_value; }
    // Every scroll of the compact logbook's list: its maximum extent and offset, the
    // window's and the list viewport's heights.
    Q_INVOKABLE void report(double maxExtent, double offset, double windowHeight,
                            double viewportHeight) override;
    // The logbook is not compact (any more).
    Q_INVOKABLE void reset() override;

Q_SIGNALS:
    void valueChanged();

private:
    explicit LogbookScrollCollapse(QObject *parent = nullptr);
    void set(double value);
    double m_value = 0;
};
