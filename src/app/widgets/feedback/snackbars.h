#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <optional>

// The short messages at the foot of the window, one at a time in the order they came:
// four seconds each, ten when they offer an action (a retry).
class SnackBars : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the navigator has the one snack bar queue")
    Q_PROPERTY(bool shown READ shown NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY currentChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY currentChanged)
    Q_PROPERTY(QString key READ key NOTIFY currentChanged)
    Q_PROPERTY(QString actionKey READ actionKey NOTIFY currentChanged)
public:
    static constexpr int plainMs = 4000;
    static constexpr int withActionMs = 10000;

    explicit SnackBars(QObject *parent = nullptr);

    // Queues a message; with an action label and action, a button that runs it.
    void show(const QString &text, const QString &actionLabel = QString(), std::function<void()> action = {});
    Q_INVOKABLE void showText(const QString &text) { show(text); }
    // A plain message shown for its own time, findable by a control key when one is given.
    void showFor(const QString &text, int durationMs, const QString &key = QString());
    // A message that takes the place of the one shown now (the queue stays). With an
    // action it stays until the action is taken or it is dismissed; without, it goes
    // after the plain time.
    struct Sticky {
        QString key;
        QString actionLabel;
        QString actionKey;
        std::function<void()> action;
    };
    void showNow(const QString &text, Sticky sticky);

    bool shown() const { return m_current.has_value(); }
    QString text() const { return m_current ? m_current->text : QString(); }
    QString actionLabel() const { return m_current ? m_current->actionLabel : QString(); }
    int durationMs() const { return m_current ? m_current->durationMs() : 0; }
    QString key() const { return m_current ? m_current->key : QString(); }
    QString actionKey() const { return m_current ? m_current->actionKey : QString(); }
    int queued() const { return int(m_queue.size()); }

    // The action button: runs the action and hides the message.
    Q_INVOKABLE void triggerAction();
    // Hides the message now; the next one follows.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void currentChanged();

private:
    struct Message {
        QString text;
        QString actionLabel;
        std::function<void()> action;
        int fixedMs = 0;
        QString key;
        QString actionKey = QString();
        bool untilActed = false;
        int durationMs() const {
            if (fixedMs > 0) return fixedMs;
            return action && !actionLabel.isEmpty() ? withActionMs : plainMs;
        }
    };
    void next();

    std::deque<Message> m_queue;
    std::optional<Message> m_current;
    platform::ClockTimer m_timer;
};

// A message on the current navigator's snack bars (dropped with a warning without one).
void showSnackBar(const QString &text, const QString &actionLabel = QString(),
                  std::function<void()> action = {});
