#include "applicationlifecycle.h"

#include <QEvent>
#include <QGuiApplication>

namespace platform {

ApplicationLifecycle::ApplicationLifecycle(QObject *parent)
    : QObject(parent) {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this, &ApplicationLifecycle::stateChanged);
    }
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool ApplicationLifecycle::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) localesChanged.notify();
    return QObject::eventFilter(watched, event);
}

void ApplicationLifecycle::stateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) {
        const bool leftNow = m_wasActive && !m_leftForeground;
        if (m_wasActive) m_leftForeground = true;
        if (leftNow) paused.notify();
        return;
    }
    const bool resumedNow = m_leftForeground;
    m_wasActive = true;
    m_leftForeground = false;
    if (resumedNow) resumed.notify();
}

} // namespace platform
