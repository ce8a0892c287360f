#pragma once

#include "../lifecycle.h"
#include <QObject>

namespace platform {

// "Resumed" is the application becoming active again after it had been active once; a
// locale change is the toolkit's, as the platform reports it.
class ApplicationLifecycle final : public QObject, public AppLifecycle {
    Q_OBJECT
public:
    explicit ApplicationLifecycle(QObject *parent = nullptr);
    // What a change of the application's state means; public for tests.
    void stateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_wasActive = false;
    bool m_leftForeground = false;
};

} // namespace platform
