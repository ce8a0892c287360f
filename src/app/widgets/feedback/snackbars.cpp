/*
 * Shows queued messages one at a time. Each way in adds to the queue, and next() alone replaces
 * the current message, sets the timer and signals the change; a timeout, a dismissal and an action
 * all lead there.
 */
#include "widgets/feedback/snackbars.h"

#include "widgets/navigator/appnavigator.h"

#include <QDebug>

SnackBars::SnackBars(QObject *parent)
    : QObject(parent)
    , m_timer(this, [this] { dismiss(); }) {}

void SnackBars::show(const QString &text, const QString &actionLabel, std::function<void()> action) {
    m_queue.push_back(Message{text, actionLabel, std::move(action), 0, QString()});
    if (!m_current) next();
}

void SnackBars::showFor(const QString &text, int durationMs, const QString &key) {
    m_queue.push_back(Message{text, QString(), {}, durationMs, key});
    if (!m_current) next();
}

void SnackBars::showNow(const QString &text, Sticky sticky) {
    // Worked out before the action is moved into the message; a label without an action, or the
    // reverse, gives a plain timed message.
    const bool acts = sticky.action && !sticky.actionLabel.isEmpty();
    Message message{text, sticky.actionLabel, std::move(sticky.action), acts ? 0 : plainMs, sticky.key,
                    sticky.actionKey, acts};
    m_queue.push_front(std::move(message));
    // Called even while a message shows: that one is dropped, not queued again, and the new one at
    // the front follows at once.
    next();
}

void SnackBars::next() {
    m_current.reset();
    if (!m_queue.empty()) {
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_current->untilActed)
            m_timer.stop();
        else
            m_timer.start(m_current->durationMs());
    } else {
        m_timer.stop();
    }
    emit currentChanged();
}

void SnackBars::triggerAction() {
    if (!m_current) return;
    // Taken first: the action may queue a new message.
    auto action = std::move(m_current->action);
    // Moves on before the action runs; the other way round, a message the action put up with
    // showNow() would be dropped at once.
    next();
    if (action) action();
}

void SnackBars::dismiss() {
    if (m_current) next();
}

void showSnackBar(const QString &text, const QString &actionLabel, std::function<void()> action) {
    if (AppNavigator *navigator = AppNavigator::current())
        navigator->snackBars()->show(text, actionLabel, std::move(action));
    else
        qWarning().noquote() << "snack bar without a navigator:" << text;
}
