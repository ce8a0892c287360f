/*
 * Carries one route from push to end and reports that end once. dismissFromBarrier() narrows to
 * dismiss() and that to close(), which hands the result to the navigator while one exists and
 * otherwise calls finish() itself. finish() clears the active flag and emits finished; m_finished
 * keeps a later call, such as the destructor's, from emitting it again.
 */
#include "widgets/navigator/navigatorroute.h"

#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>

NavigatorRoute::NavigatorRoute(AppNavigator *navigator, Look look)
    : QObject(navigator)
    , m_navigator(navigator)
    , m_look(std::move(look))
    , m_dismissible(true) {
    if (navigator) connect(navigator, &AppNavigator::topInsetChanged, this, &NavigatorRoute::topInsetChanged);
}

double NavigatorRoute::topInset() const {
    return m_navigator ? m_navigator->topInset() : 0;
}

NavigatorRoute::~NavigatorRoute() {
    // A show routine waits for this signal: it must come even when the route just goes.
    finish(QVariant());
    // The frame first: its bindings reach into the view.
    delete m_frame.data();
    delete m_item.data();
    delete m_outer.data();
}

QQuickItem *NavigatorRoute::item() const {
    return m_item;
}

QQuickItem *NavigatorRoute::outer() const {
    return m_outer ? m_outer.data() : m_item.data();
}

void NavigatorRoute::setDismissible(bool dismissible) {
    if (m_dismissible == dismissible) return;
    m_dismissible = dismissible;
    emit dismissibleChanged();
}

void NavigatorRoute::setOpaqueArea(const QRectF &area) {
    if (m_opaqueArea == area) return;
    m_opaqueArea = area;
    emit opaqueAreaChanged();
}

bool NavigatorRoute::isCurrent() const {
    return m_active && m_navigator && m_navigator->top() == this;
}

void NavigatorRoute::close(const QVariant &result) {
    // Once finish() has cleared the flag, a later close is dropped and the first result stands.
    if (!m_active) return;
    if (m_navigator)
        m_navigator->remove(this, result);
    else
        finish(result);
}

bool NavigatorRoute::dismiss() {
    if (!m_active || !m_dismissible) return false;
    close();
    return true;
}

bool NavigatorRoute::dismissFromBarrier() {
    return m_look.barrierDismissible && dismiss();
}

void NavigatorRoute::finish(const QVariant &result) {
    if (m_active) {
        // Cleared before the signals, so a handler that calls close() or dismiss() from them
        // returns at once.
        m_active = false;
        emit activeChanged();
        emit currentChanged();
    }
    if (m_finished) return;
    m_finished = true;
    emit finished(result);
}
