/*
 * Holds the one fold value of the run: each scroll report derives the next value from the current
 * one and the new measurements, and a reset returns it to 0.
 */
#include "shell/logbookscroll.h"

#include "shell/shellnav.h"

#include <QCoreApplication>
#include <QQmlEngine>

LogbookScrollCollapse::LogbookScrollCollapse(QObject *parent)
    : QObject(parent) {}

LogbookScrollCollapse &LogbookScrollCollapse::instance() {
    static auto *collapse = new LogbookScrollCollapse(QCoreApplication::instance());
    return *collapse;
}

LogbookScrollCollapse *LogbookScrollCollapse::create(QQmlEngine *, QJSEngine *) {
    LogbookScrollCollapse *collapse = &instance();
    // Without this the QML engine would take ownership and could delete an object that C++ still
    // uses.
    QQmlEngine::setObjectOwnership(collapse, QQmlEngine::CppOwnership);
    return collapse;
}

void LogbookScrollCollapse::report(double maxExtent, double offset, double windowHeight,
                                   double viewportHeight) {
    set(shelllayout::nextFold(m_value,
                              shelllayout::foldValue(maxExtent, offset, windowHeight, viewportHeight)));
}

void LogbookScrollCollapse::reset() {
    set(0);
}

void LogbookScrollCollapse::set(double value) {
    // An unchanged value emits nothing.
    if (value == m_value) return;
    m_value = value;
    Q_EMIT valueChanged();
}
